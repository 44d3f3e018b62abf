/*
 * Sends the current invoice of the register to the forwarding agent's file and finds out who
 * receives the goods. PUTINV2DACHS resolves the fields of all tables concerned, filters out
 * documents that get no delivery, lets recipientOf choose the address, and leaves writing and
 * logging to CarrierFile. carrierAfterWayChange sits above it and decides whether a repeated
 * transfer is allowed, asking the user where the invoice was sent before. Table positions moved
 * during the search are restored, so the desk's current records stay as they were.
 */
#include "console/orders/goods_carrier.h"

#include <algorithm>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "console/core/datasets.h"
#include "console/core/kit_box.h"
#include "console/core/startup.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_ops.h"
#include "console/orders/carrier_file.h"
#include "console/orders/goods_texts.h"
#include "console/orders/invoice_profile.h"
#include "console/orders/order_lines.h"
#include "console/orders/register_fields.h"
#include "platform/settings/settings.h"
#include "platform/values/text.h"

namespace xq::orders {

namespace fs = std::filesystem;
using desk::Desk;
using goods::documentNumber;
using goods::english;
using goods::fill;
using goods::isInvoice;
using goods::register_;
using goods::say;
using goods::texts;
using goods::Texts;
using common::flagAt;
using common::numberAt;
using common::textAt;
using common::trimmedAt;

namespace {

OwnCountry ownCountryOf(const Desk& d) {
    return {d.profile.orders.ownPostcodePrefix, d.profile.orders.ownCountry};
}

// Either `recipient` is set, or `logEvent` and `message` say why there is none: the first for the
// agent's log, the second for the screen.
struct RecipientLookup {
    std::optional<CarrierRecipient> recipient;
    std::string logEvent;      // when not found
    std::string message;
    bool logUser = true;
};

// The tables a recipient comes from, with their fields resolved when the hand-over takes them:
// a table lacking a field the carrier's file needs stops the hand-over before anything is read
// or written, naming table and field. DV, WH and ADR only where the data set has them open.
struct RecipientTables {
    // Members are initialised in the order declared here, so `kd` has to stay before `kf`, which
    // is built from it.
    xbase::Table& kd;
    const common::CustomerFields kf;
    xbase::Table* dv;
    std::optional<DispatchFields> df;
    // Remains -1 when DV is not open; it is read only after `dv` has been tested.
    int dvStreet = -1;
    xbase::Table* wh;
    std::optional<common::WarehouseFields> wf;
    xbase::Table* adr;
    std::optional<common::AddressFields> af;

    explicit RecipientTables(Desk& d)
        : kd(d.session.area("KD")), kf(kd), dv(d.session.find("DV")), wh(d.session.find("WH")),
          adr(d.session.find("ADR")) {
        if (dv) {
            // The street: STRASSE in the home and export tables, ADR1 in the branch tables; a table
            // with neither fails naming ADR1.
            const common::FieldResolver f(*dv);
            dvStreet = f.optional("STRASSE");
            if (dvStreet < 0) dvStreet = f("ADR1");
            df.emplace(*dv, "BELEGNUM");
        }
        if (wh) wf.emplace(*wh);
        if (adr) af.emplace(*adr);
    }
};

// The sources are tried in a fixed order: direct dispatch, warehouse, delivery address, customer.
// The first one the invoice is marked for decides alone. If its record is missing, the search ends
// with a message instead of falling back to the customer, since the goods would then go to an
// address the invoice does not name.
RecipientLookup recipientOf(Desk& d, const xbase::Table& fakt, const RegisterFields& rf, RecipientTables& t) {
    RecipientLookup out;
    std::string invoice = documentNumber(fakt, rf);
    std::string kdnr = trimmedAt(fakt, rf.KDNR);
    OwnCountry own = ownCountryOf(d);
    bool warehouses = d.profile.modules.warehouses;
    if (flagAt(fakt, rf.DVERSAND)) {
        bool found = false;
        if (xbase::Table* dv = t.dv) {
            const DispatchFields& f = *t.df;
            common::KeepPosition keep(*dv);
            // Selects the first order, or 0 when the table has no order at all.
            dv->setOrder(std::min(1, dv->orderCount()));
            // The number found is compared again after trimming, so a record whose key merely
            // begins with the invoice number does not count.
            found = dv->seek(Value(invoice), false) && trimmedAt(*dv, f.NUMBER) == invoice;
            if (found) {
                // The dispatch table keeps country and postcode together in PLZ; they are
                // separated here with the desk's own prefix and country as reference.
                auto [country, postcode] = directDispatchCountry(dv->str(f.PLZ), own);
                out.recipient =
                    CarrierRecipient{dv->str(f.NAME), "", dv->str(t.dvStreet), country, postcode, dv->str(f.ORT), "DV"};
            }
        }
        if (!found) {
            out.logEvent = "Direktversand '" + invoice + "' nicht gefunden !!!";
            out.message = "Import Datei zu Dachser - Direktversand '" + invoice + "' nicht gefunden !!!;;";
        }
        return out;
    }
    // WH_SHIP: only the registers of the data sets with warehouses have it (-1 elsewhere, read as no).
    if (warehouses && flagAt(fakt, rf.WH_SHIP)) {
        // Stays false when WH is not open, so an invoice marked for a warehouse then gets the same
        // message as one whose warehouse record is missing.
        bool found = false;
        if (xbase::Table* wh = t.wh) {
            const common::WarehouseFields& f = *t.wf;
            common::KeepPosition keep(*wh);
            wh->setOrder(std::min(1, wh->orderCount()));
            // Warehouses are found by customer number, unlike direct dispatches, which are found
            // by invoice number.
            found = wh->seek(Value(kdnr), false) && trimmedAt(*wh, f.KDNR) == kdnr;
            if (found)
                out.recipient = CarrierRecipient{wh->str(f.NAME1), wh->str(f.NAME2), wh->str(f.ADR1),
                                                 xq::upper(xq::alltrim(wh->str(f.NATION))),
                                                 carrierPostcode(wh->str(f.PLZ), own), wh->str(f.ORT), "WH"};
        }
        if (!found) {
            out.logEvent = "Warehouse für '" + invoice + "' nicht gefunden !";
            out.message = "Import Datei zu Dachser - WHouseAdr für '" + invoice + "' nicht gefunden !!!; ;";
        }
        return out;
    }
    std::string adrNo = trimmedAt(fakt, rf.LF_ADR);
    // A blank LF_ADR means that no separate delivery address was chosen, and the customer's own
    // address below is used.
    if (!adrNo.empty()) {
        bool found = false;
        if (xbase::Table* adr = t.adr) {
            const common::AddressFields& f = *t.af;
            common::KeepPosition keep(*adr);
            adr->setOrder(std::min(1, adr->orderCount()));
            // Both parts have fixed widths in the key, six for the customer and two for the
            // address: 600001 with address 1 is sought as "6000011 ".
            std::string key = xq::padr(textAt(fakt, rf.KDNR), 6) + xq::padr(textAt(fakt, rf.LF_ADR), 2);
            found = adr->seek(Value(key), false) && trimmedAt(*adr, f.KDNR) == kdnr &&
                    trimmedAt(*adr, f.ADR_NO) == adrNo;
            if (found)
                out.recipient = CarrierRecipient{adr->str(f.NAME1), adr->str(f.NAME2), adr->str(f.ADR1),
                                                 xq::upper(xq::alltrim(adr->str(f.NAT))),
                                                 carrierPostcode(adr->str(f.ZIP), own), adr->str(f.CITY), adrNo};
        }
        if (!found) {
            out.logEvent = "alternative Lieferadr. '" + invoice + "' nicht gefunden !";
            out.message = "Import Datei zu Dachser - alternative Lieferadr. '" + invoice + "' nicht gefunden !!!; ;";
        }
        return out;
    }
    xbase::Table& kd = t.kd;
    const common::CustomerFields& kf = t.kf;
    // Other code relies on the current customer of KD, so the move to the invoice's customer is
    // undone on return.
    common::KeepPosition keep(kd);
    auto rec = customers::findCustomerRecord(kd, kdnr);
    if (!rec) {
        out.logEvent = "Kunde '" + kdnr + "' nicht gefunden !";
        out.message = "Import Datei zu Dachser - Kunde '" + kdnr + "' nicht gefunden !!!; ;";
        return out;
    }
    kd.goTo(*rec);
    out.recipient = CarrierRecipient{kd.str(kf.NAME1), kd.str(kf.NAME2), kd.str(kf.street()),
                                     xq::upper(xq::alltrim(kd.str(kf.NATION))), carrierPostcode(kd.str(kf.PLZ), own),
                                     kd.str(kf.ORT), "KD"};
    return out;
}

}  // namespace

std::optional<fs::path> carrierFolder(const Desk& d) {
    if (!d.profile.orders.carrierFile) return std::nullopt;
    fs::path folder = d.settings.str(kCarrierFolder);
    // A relative setting is taken as lying under the data root and matched there without regard to
    // case; an absolute one is used as it stands.
    if (folder.is_relative()) folder = settings::findNoCase(desk::dataRoot(d), folder.string());
    return folder;
}

bool PUTINV2DACHS(Desk& d, bool onlyOnce) {
    xbase::Table& fakt = register_(d);
    const RegisterFields rf(fakt);
    // Built before the tests below, so a table lacking a needed field stops the call even for a
    // document that would not be handed over.
    RecipientTables tables(d);
    auto folder = carrierFolder(d);
    // Goods that never leave our stores go to no carrier: depot sales, trans documents.
    RegisterKind rk = invoiceProfile(d.profile).registerKind(int(numberAt(fakt, rf.DEPOTINV)));
    // These documents leave silently, with neither a log entry nor a message, as there is nothing
    // to hand over.
    if (!folder || !isInvoice(fakt, rf) || rk == RegisterKind::DepotSale || rk == RegisterKind::Trans) return false;
    std::string invoice = documentNumber(fakt, rf);
    CarrierFile file(*folder, d.userCode);
    RecipientLookup r = recipientOf(d, fakt, rf, tables);
    if (!r.recipient) {
        // The failure goes into the log as well as on the screen, so it can be traced after the
        // message is closed.
        file.log(invoice, r.logEvent, r.logUser);
        say(d, r.message);
        return false;
    }
    // The number passed on is that of the invoice's customer, also when the goods go to a
    // warehouse or another address.
    CarrierFile::Result result = file.send(invoice, *r.recipient, trimmedAt(fakt, rf.KDNR), onlyOnce);
    // Tested apart from `sent`, because the result can carry a message whichever way the transfer
    // went.
    if (!result.message.empty()) say(d, result.message);
    return result.sent;
}

namespace goods {

// The way change's hand-over to the forwarding agent: a changed way sends an invoice not yet
// sent; the same "08" chosen again sends an unsent invoice at once and a sent one after asking.
void carrierAfterWayChange(Desk& d, bool changed) {
    xbase::Table& fakt = register_(d);
    const RegisterFields rf(fakt);
    auto folder = carrierFolder(d);
    // Without a carrier folder there is no transfer to repeat, so the question below must not
    // appear.
    if (!folder) return;
    std::string invoice = documentNumber(fakt, rf);
    if (changed) {
        // With `onlyOnce` set, an invoice already listed is not sent again, and no question is
        // asked.
        PUTINV2DACHS(d, true);
        return;
    }
    CarrierFile file(*folder, d.userCode);
    auto last = file.lastTransfer(invoice);
    if (last) {
        const Texts& t = texts(d);
        std::string when = last->when, who = last->user;
        // The two languages spread the values differently over the lines. English has the invoice
        // in the first line and time and user in the second; German has invoice and time in the
        // first and only the user in the second. Each argument list must match the placeholders of
        // its text.
        std::vector<std::string> lines = english(d)
            ? std::vector<std::string>{fill(t.resendQuestion[0], {invoice}), fill(t.resendQuestion[1], {when, who}),
                                       t.resendQuestion[2]}
            : std::vector<std::string>{fill(t.resendQuestion[0], {invoice, when}), fill(t.resendQuestion[1], {who}),
                                       t.resendQuestion[2]};
        if (!desk::LJANEINBOX(d.kit, lines, false)) return;
    }
    // Either no transfer is listed or the user agreed to another one; `onlyOnce` would suppress
    // that repeat.
    PUTINV2DACHS(d, false);
}

}  // namespace goods

}  // namespace xq::orders
