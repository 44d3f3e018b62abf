#include "console/lists/orderdocs/doc_data.h"

#include "common/company.h"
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

namespace {

std::string text(const xbase::Table& t, const char* field) {
    int f = t.fieldIndex(field);
    return f < 0 ? std::string() : xq::alltrim(t.str(f));
}

double number(const xbase::Table& t, const char* field) {
    int f = t.fieldIndex(field);
    return f < 0 ? 0.0 : t.num(f);
}

Date date(const xbase::Table& t, const char* field) {
    int f = t.fieldIndex(field);
    return f < 0 ? Date() : t.date(f);
}

}  // namespace

std::optional<DocLine> readOrderLine(Desk& d, std::string_view aufNr) {
    xbase::Table& auf = orders::orderTable(d);
    std::optional<DocLine> out;
    {
        common::KeepPosition keep(auf);
        auf.setOrder(common::orders::AUF_ORDER_NO.number);
        std::string nr = xq::alltrim(aufNr);
        if (nr.empty() || !auf.seek(xq::Value(nr), false) || text(auf, "AUF_NR") != nr) return std::nullopt;
        DocLine l;
        l.aufNr = text(auf, "AUF_NR");
        l.kdnr = text(auf, "KDNR");
        l.aufNrKd = text(auf, "AUFNRKD");
        l.artnr = text(auf, "ARTNR");
        l.artgrp = text(auf, "ARTGRP");
        l.aufArt = text(auf, "AUF_ART");
        l.bearb = text(auf, "BEARB");
        l.vknr = text(auf, "VKNR");
        l.curr = text(auf, "CURR");
        l.ekname = text(auf, "EKNAME");
        l.lfAdr = text(auf, "LF_ADR");
        l.anz = number(auf, "ANZ");
        l.gesamt = number(auf, "GESAMT");
        l.skonto = number(auf, "SKONTO");
        l.zz1 = number(auf, "ZZ1");
        l.zz2 = number(auf, "ZZ2");
        l.zz3 = number(auf, "ZZ3");
        l.gsart = number(auf, "GSART");
        l.aufVom = date(auf, "AUF_VOM");
        l.lftermin = date(auf, "LFTERMIN");
        out = std::move(l);
    }
    // The order text is read after the order table is back in place (it may share the alias's file).
    if (d.session.find("AUTXT")) out->text = xq::alltrim(orders::CGETAUFTXT(d, out->kdnr, out->aufNr));
    return out;
}

DocCustomer readCustomer(Desk& d) {
    DocCustomer c;
    xbase::Table* kd = d.session.find("KD");
    if (!kd || kd->eof()) return c;
    c.kdnr = text(*kd, "KDNR");
    c.name1 = text(*kd, "NAME1");
    c.name2 = text(*kd, "NAME2");
    c.strasse = text(*kd, "STRASSE");
    c.adr1 = text(*kd, "ADR1");
    c.adr2 = text(*kd, "ADR2");
    c.plz = text(*kd, "PLZ");
    c.ort = text(*kd, "ORT");
    c.land = text(*kd, "LAND");
    c.nation = text(*kd, "NATION");
    c.vorwahl = text(*kd, "VORWAHL");
    c.telefax = text(*kd, "TELEFAX");
    c.zahlart = text(*kd, "ZAHLART");
    c.euroid = text(*kd, "EUROID");
    c.dicNo = text(*kd, "DIC_NO");
    c.mail = customers::CGETEML(*kd, 1);
    return c;
}

std::string userField(Desk& d, const char* field) {
    xbase::Table* sec = d.session.find("SEC");
    if (!sec) return {};
    common::KeepPosition keep(*sec);
    sec->setOrder(common::orders::SEC_USER.number);
    if (!sec->seek(xq::Value(d.userCode), false)) return {};
    return text(*sec, field);
}

std::string deskSender(Desk& d) { return common::sellerSender(d.settings, userField(d, "VKNR")); }

std::string deliveryDate(Date lftermin, const DateFormat& f) {
    if (!lftermin.empty() && lftermin.year() == 2999) return std::string(dtoc(Date(), f).size(), ' ');
    return dtoc(lftermin, f);
}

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
    std::filesystem::path folder = desk::deskPickupFolder(d);
    common::JobWriteResult r;
    if (!folder.empty()) r = common::writeJob(job, folder, name);
    if (r) return true;
    const bool en = !d.profile.german;
    std::string where = folder.empty() ? (en ? "(no pick-up folder in the configuration)" : "(kein Fax-Pfad in der Konfiguration)")
                                       : folder.string();
    docMessage(d, (en ? "The mail/fax job could not be written into;" : "Der Mail-/Fax-Auftrag konnte nicht abgelegt werden in;") +
                      where + (r.error.empty() ? std::string() : ";" + r.error));
    return false;
}

void docMessage(Desk& d, std::string_view text) { tui::alert(d.screen(), text, {}, "gr+/b, r/w*,,,w/b"); }

}  // namespace xq::lists

namespace xq::lists {

std::string pic(double value, std::string_view picture) { return xq::transform(xq::Value(value, 14, 2), picture); }

DateFormat docDateFormat(const Desk& d) {
    if (d.profile.kind == desk::BuildKind::Home) return DateFormat{"dd.mm.yy", d.profile.dateFormat.epoch};
    return d.profile.dateFormat;
}

bool englishDocs(const Desk& d) {
    return d.profile.kind == desk::BuildKind::Branch || d.profile.kind == desk::BuildKind::Usa;
}

std::string jobExtension(const Desk& d) { return englishDocs(d) ? "FAX" : "fax"; }

}  // namespace xq::lists
