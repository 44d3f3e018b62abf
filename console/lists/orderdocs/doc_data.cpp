/*
 * Turns records of the order, customer and users tables into trimmed plain values for the order
 * documents, and hands a finished job to the pick-up folder. The order line and user reads move a
 * table under a KeepPosition guard, while the customer is taken from wherever KD currently stands,
 * so the caller must have selected it first. A missing table or record comes back as nullopt or
 * empty text, and a missing field raises an error. The date, number and language helpers at the
 * end give the documents one way of printing.
 */
#include "console/lists/orderdocs/doc_data.h"

#include "common/company.h"
#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "console/core/notices.h"
#include "console/customers/customer_rules.h"
#include "console/orders/order_lines.h"
#include "platform/textui/dialogs.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::lists {

std::optional<DocLine> readOrderLine(Desk& d, std::string_view aufNr) {
    xbase::Table& auf = orders::orderTable(d);
    const orders::LineFields f(auf);
    auto text = [&auf](int field) { return xq::alltrim(auf.str(field)); };
    std::optional<DocLine> out;
    {
        // The guard lives in this inner block so that the order table has its order and record
        // back before the text is read below.
        common::KeepPosition keep(auf);
        auf.setOrder(common::orders::AUF_ORDER_NO.number);
        std::string nr = xq::alltrim(aufNr);
        // An empty number is refused before the seek. After a hit the trimmed number must still be
        // equal, so a seek that stops on a longer number, such as A0001 for A00, counts as
        // missing.
        if (nr.empty() || !auf.seek(xq::Value(nr), false) || text(f.AUF_NR) != nr) return std::nullopt;
        DocLine l;
        l.aufNr = text(f.AUF_NR);
        l.kdnr = text(f.KDNR);
        l.aufNrKd = text(f.AUFNRKD);
        l.artnr = text(f.ARTNR);
        l.artgrp = text(f.ARTGRP);
        l.aufArt = text(f.AUF_ART);
        l.bearb = text(f.BEARB);
        l.vknr = text(f.VKNR);
        l.curr = text(f.CURR);
        l.ekname = text(f.EKNAME);
        l.lfAdr = text(f.LF_ADR);
        l.anz = auf.num(f.ANZ);
        l.gesamt = auf.num(f.GESAMT);
        l.skonto = auf.num(f.SKONTO);
        l.zz1 = auf.num(f.ZZ1);
        l.zz2 = auf.num(f.ZZ2);
        l.zz3 = auf.num(f.ZZ3);
        l.gsart = auf.num(f.GSART);
        l.aufVom = auf.date(f.AUF_VOM);
        l.lftermin = auf.date(f.LFTERMIN);
        out = std::move(l);
    }
    // The order text is read after the order table is back in place (it may share the alias's file).
    if (d.session.find("AUTXT")) out->text = xq::alltrim(orders::CGETAUFTXT(d, out->kdnr, out->aufNr));
    return out;
}

DocCustomer readCustomer(Desk& d) {
    DocCustomer c;
    xbase::Table* kd = d.session.find("KD");
    if (!kd) return c;
    // The fields are resolved before the end-of-file test, so a customer table lacking one is
    // reported even when no customer is current.
    const common::CustomerFields f(*kd);
    // With no current record the result has empty fields, and callers then see an empty mail
    // address and stop.
    if (kd->eof()) return c;
    // STRASSE, ADR1, ADR2 and DIC_NO are fields of some data sets' customers only: the others
    // read as empty (a document prints the address lines its customers have).
    auto text = [kd](int field) { return field < 0 ? std::string() : xq::alltrim(kd->str(field)); };
    c.kdnr = text(f.KDNR);
    c.name1 = text(f.NAME1);
    c.name2 = text(f.NAME2);
    c.strasse = text(f.STRASSE);
    c.adr1 = text(f.ADR1);
    c.adr2 = text(f.ADR2);
    c.plz = text(f.PLZ);
    c.ort = text(f.ORT);
    c.land = text(f.LAND);
    c.nation = text(f.NATION);
    c.vorwahl = text(f.VORWAHL);
    c.telefax = text(f.TELEFAX);
    c.zahlart = text(f.ZAHLART);
    c.euroid = text(f.EUROID);
    c.dicNo = text(f.DIC_NO);
    c.mail = customers::CGETEML(*kd, 1);
    return c;
}

std::string userField(Desk& d, const char* field) {
    xbase::Table* sec = d.session.find("SEC");
    if (!sec) return {};
    // Resolved before the user is looked up, so a wrong field name shows up as an error and not as
    // an empty value.
    const int wanted = common::FieldResolver(*sec)(field);
    common::KeepPosition keep(*sec);
    sec->setOrder(common::orders::SEC_USER.number);
    // An unknown user code gives empty text, the same result as a missing users table.
    if (!sec->seek(xq::Value(d.userCode), false)) return {};
    return xq::alltrim(sec->str(wanted));
}

std::string deskSender(Desk& d) { return common::sellerSender(d.settings, userField(d, "VKNR")); }

std::string deliveryDate(Date lftermin, const DateFormat& f) {
    // The placeholder year becomes blanks as wide as a printed empty date, so columns after it
    // stay aligned: 31.12.2999 prints as blanks, 01.02.2024 as a date.
    if (!lftermin.empty() && lftermin.year() == 2999) return std::string(dtoc(Date(), f).size(), ' ');
    return dtoc(lftermin, f);
}

// Currencies are compared exactly as given, and a linear search keeps the order of first
// occurrence. Adding EUR 398, USD 10 and EUR 149.5 leaves EUR 547.5 followed by USD 10.
void CurrencyTotals::add(std::string_view currency, double amount) {
    for (auto& [c, sum] : sums_)
        if (c == currency) {
            sum += amount;
            return;
        }
    sums_.emplace_back(std::string(currency), amount);
}

bool putJob(Desk& d, const common::JobFile& job, std::string_view extension) {
    common::JobName name;
    name.extension = std::string(extension);
    common::JobWriteResult r = desk::CMAKEEMLFILE(d, job, name);
    if (r) return true;
    // The message language follows the build's german flag, while the documents themselves follow
    // documents.texts.
    const bool en = !d.profile.german;
    std::filesystem::path folder = desk::deskPickupFolder(d);
    std::string where = folder.empty() ? (en ? "(no pick-up folder in the configuration)" : "(kein Fax-Pfad in der Konfiguration)")
                                       : folder.string();
    // The reason is appended only when a folder is configured. Without one, the bracketed text in
    // place of the path already says what is wrong.
    docMessage(d, (en ? "The mail/fax job could not be written into;" : "Der Mail-/Fax-Auftrag konnte nicht abgelegt werden in;") +
                      where + (r.error.empty() || folder.empty() ? std::string() : ";" + r.error));
    return false;
}

void docMessage(Desk& d, std::string_view text) { tui::alert(d.screen(), text, {}, "gr+/b, r/w*,,,w/b"); }

}  // namespace xq::lists

namespace xq::lists {

std::string pic(double value, std::string_view picture) { return xq::transform(xq::Value(value, 14, 2), picture); }

DateFormat docDateFormat(const Desk& d) {
    const std::string& pattern = d.profile.documents.datePattern;
    // A pattern of the documents' own replaces just the layout, and the epoch still comes from the
    // build's date format.
    if (!pattern.empty()) return DateFormat{pattern, d.profile.dateFormat.epoch};
    return d.profile.dateFormat;
}

// The Export texts do not count as English here, so code that needs them must test for Export
// itself, as the partial-delivery notice does.
bool englishDocs(const Desk& d) {
    return d.profile.documents.texts == desk::DeskTexts::English;
}

std::string jobExtension(const Desk& d) { return englishDocs(d) ? "FAX" : "fax"; }

}  // namespace xq::lists
