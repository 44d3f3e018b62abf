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
#include "console/orders/screen_helpers.h"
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
using rec::text;
using rec::dateOf;
using rec::trimmed;
using rec::number;
using rec::logical;

namespace {

OwnCountry ownCountryOf(const Desk& d) {
    return {d.profile.orders.ownPostcodePrefix, d.profile.orders.ownCountry};
}

struct RecipientLookup {
    std::optional<CarrierRecipient> recipient;
    std::string logEvent;      // when not found
    std::string message;
    bool logUser = true;
};

RecipientLookup recipientOf(Desk& d, xbase::Table& fakt) {
    RecipientLookup out;
    std::string invoice = documentNumber(fakt);
    std::string kdnr = trimmed(fakt, "KDNR");
    OwnCountry own = ownCountryOf(d);
    bool branch = d.profile.kind == desk::BuildKind::Branch;
    if (logical(fakt, "DVERSAND")) {
        xbase::Table* dv = d.session.find("DV");
        bool found = false;
        if (dv) {
            common::KeepPosition keep(*dv);
            dv->setOrder(std::min(1, dv->orderCount()));
            // The street: STRASSE in the home and export tables, ADR1 in the branch tables; a table
            // with neither fails naming it.
            const common::FieldResolver f(*dv);
            int streetField = f.optional("STRASSE");
            if (streetField < 0) streetField = f("ADR1");
            found = dv->seek(Value(invoice), false) && trimmed(*dv, "BELEGNUM") == invoice;
            if (found) {
                auto [country, postcode] = directDispatchCountry(text(*dv, "PLZ"), own);
                std::string street = dv->str(streetField);
                out.recipient = CarrierRecipient{text(*dv, "NAME"), "", street, country, postcode, text(*dv, "ORT"), "DV"};
            }
        }
        if (!found) {
            out.logEvent = "Direktversand '" + invoice + "' nicht gefunden !!!";
            out.message = "Import Datei zu Dachser - Direktversand '" + invoice + "' nicht gefunden !!!;;";
        }
        return out;
    }
    if (branch && logical(fakt, "WH_SHIP")) {
        xbase::Table* wh = d.session.find("WH");
        bool found = false;
        if (wh) {
            common::KeepPosition keep(*wh);
            wh->setOrder(std::min(1, wh->orderCount()));
            found = wh->seek(Value(kdnr), false) && trimmed(*wh, "KDNR") == kdnr;
            if (found)
                out.recipient = CarrierRecipient{text(*wh, "NAME1"), text(*wh, "NAME2"), text(*wh, "ADR1"),
                                                 xq::upper(trimmed(*wh, "NATION")), carrierPostcode(text(*wh, "PLZ"), own),
                                                 text(*wh, "ORT"), "WH"};
        }
        if (!found) {
            out.logEvent = "Warehouse für '" + invoice + "' nicht gefunden !";
            out.message = "Import Datei zu Dachser - WHouseAdr für '" + invoice + "' nicht gefunden !!!; ;";
        }
        return out;
    }
    std::string adrNo = trimmed(fakt, "LF_ADR");
    if (!adrNo.empty()) {
        xbase::Table* adr = d.session.find("ADR");
        bool found = false;
        if (adr) {
            common::KeepPosition keep(*adr);
            adr->setOrder(std::min(1, adr->orderCount()));
            std::string key = xq::padr(text(fakt, "KDNR"), 6) + xq::padr(text(fakt, "LF_ADR"), 2);
            found = adr->seek(Value(key), false) && trimmed(*adr, "KDNR") == kdnr && trimmed(*adr, "ADR_NO") == adrNo;
            if (found)
                out.recipient = CarrierRecipient{text(*adr, "NAME1"), text(*adr, "NAME2"), text(*adr, "ADR1"),
                                                 xq::upper(trimmed(*adr, "NAT")), carrierPostcode(text(*adr, "ZIP"), own),
                                                 text(*adr, "CITY"), adrNo};
        }
        if (!found) {
            out.logEvent = "alternative Lieferadr. '" + invoice + "' nicht gefunden !";
            out.message = "Import Datei zu Dachser - alternative Lieferadr. '" + invoice + "' nicht gefunden !!!; ;";
        }
        return out;
    }
    xbase::Table& kd = d.session.area("KD");
    const common::CustomerFields kf(kd);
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
    if (d.profile.kind == desk::BuildKind::Usa) return std::nullopt;
    fs::path folder = d.settings.str(kCarrierFolder);
    if (folder.is_relative()) folder = settings::findNoCase(desk::dataRoot(d), folder.string());
    return folder;
}

bool PUTINV2DACHS(Desk& d, bool onlyOnce) {
    xbase::Table& fakt = register_(d);
    auto folder = carrierFolder(d);
    // Goods that never leave our stores go to no carrier: depot sales, trans documents.
    RegisterKind rk = invoiceProfile(d.profile).registerKind(int(number(fakt, "DEPOTINV")));
    if (!folder || !isInvoice(fakt) || rk == RegisterKind::DepotSale || rk == RegisterKind::Trans) return false;
    std::string invoice = documentNumber(fakt);
    CarrierFile file(*folder, d.userCode);
    RecipientLookup r = recipientOf(d, fakt);
    if (!r.recipient) {
        file.log(invoice, r.logEvent, r.logUser);
        say(d, r.message);
        return false;
    }
    CarrierFile::Result result = file.send(invoice, *r.recipient, trimmed(fakt, "KDNR"), onlyOnce);
    if (!result.message.empty()) say(d, result.message);
    return result.sent;
}

namespace goods {

// The way change's hand-over to the forwarding agent: a changed way sends an invoice not yet
// sent; the same "08" chosen again sends an unsent invoice at once and a sent one after asking.
void carrierAfterWayChange(Desk& d, bool changed) {
    xbase::Table& fakt = register_(d);
    auto folder = carrierFolder(d);
    if (!folder) return;
    std::string invoice = documentNumber(fakt);
    if (changed) {
        PUTINV2DACHS(d, true);
        return;
    }
    CarrierFile file(*folder, d.userCode);
    auto last = file.lastTransfer(invoice);
    if (last) {
        const Texts& t = texts(d);
        std::string when = last->when, who = last->user;
        std::vector<std::string> lines = english(d)
            ? std::vector<std::string>{fill(t.resendQuestion[0], {invoice}), fill(t.resendQuestion[1], {when, who}),
                                       t.resendQuestion[2]}
            : std::vector<std::string>{fill(t.resendQuestion[0], {invoice, when}), fill(t.resendQuestion[1], {who}),
                                       t.resendQuestion[2]};
        if (!desk::LJANEINBOX(d.kit, lines, false)) return;
    }
    PUTINV2DACHS(d, false);
}

}  // namespace goods

}  // namespace xq::orders
