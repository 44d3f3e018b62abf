/*
 * Reworks records already present in the home data set so that chosen customers and order lines
 * show special cases, and supplies the settings text for the documents' mails. Customers are found
 * by their trimmed number, order lines by their customer and their place in the table. A number
 * without a match changes nothing and raises no error, while a refused record lock throws.
 */
#include "tools/xqdemo/demo_documents.h"

#include <stdexcept>

#include "console/core/buildprofile.h"
#include "platform/settings/pathmap.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;

namespace xq::demo {

using xbase::Table;

namespace {

std::unique_ptr<Table> openExclusive(const fs::path& folder, const char* table) {
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    return Table::open(settings::findNoCase(folder, std::string(table) + ".dbf"), o);
}

// Sets fields of the records whose `key` field holds `value`.
void change(Table& t, const char* key, const std::string& value,
            const std::vector<std::pair<const char*, xq::Value>>& fields) {
    // Every record with the value is changed, not just the first. The stored key is trimmed before
    // comparing because character fields are padded with blanks, so the value has to be passed
    // without padding.
    int k = t.field(key);
    for (t.goTop(); !t.eof(); t.skip()) {
        if (xq::alltrim(t.str(k)) != value) continue;
        if (!t.lockRecord()) throw std::runtime_error("cannot lock " + t.path().string());
        for (const auto& [f, v] : fields) t.put(t.field(f), v);
        t.commit();
        t.unlock();
    }
}

}  // namespace

void shapeDemoDocuments(const fs::path& root) {
    const desk::BuildProfile* home = desk::buildProfile("deskhome");
    fs::path dir = (root / home->dataFolder).lexically_normal();
    {
        // The inner block gives up the exclusively opened customer table before the order lines
        // are opened.
        auto kd = openExclusive(dir, "kunden");
        // "DEMO KNAPP" gets its confirmations by mail, 100001 by fax only, 100002 neither way.
        change(*kd, "KDNR", "190004", {{"AB_AN", xq::Value("einkauf@demo-knapp.example")}, {"EUROID", xq::Value("DE811234567")}});
        change(*kd, "KDNR", "100001", {{"AB_AN", xq::Value("")}, {"EMAIL", xq::Value("*")}, {"VORWAHL", xq::Value("069")},
                                       {"TELEFAX", xq::Value("4711080")}});
        change(*kd, "KDNR", "100002", {{"AB_AN", xq::Value("")}, {"EMAIL", xq::Value("*")}, {"TELEFAX", xq::Value("")}});
    }
    auto auf = openExclusive(dir, "auftrag");
    int kdnr = auf.get()->field("KDNR"), nr = auf->field("AUF_NR");
    // Counts the customer's lines in the order the table is walked. With three lines, the first
    // gets group and seller, the second date and seller, and the third is committed unchanged.
    int seen = 0;
    for (auf->goTop(); !auf->eof(); auf->skip()) {
        if (xq::alltrim(auf->str(kdnr)) != "190004") continue;
        ++seen;
        if (!auf->lockRecord()) throw std::runtime_error("cannot lock the demo order lines");
        if (seen == 1) auf->put(auf->field("ARTGRP"), xq::Value("028"));   // an instrument with the surcharge
        if (seen == 2) auf->put(auf->field("LFTERMIN"), xq::Value(Date::fromYmd(2999, 12, 31)));   // no date agreed
        if (seen <= 2) auf->put(auf->field("BEARB"), xq::Value("VKA"));   // a female seller
        auf->commit();
        auf->unlock();
        (void)nr;
    }
}

// The text has no section heading, so the caller has to add it while [company] is the current
// section.
std::string demoDocumentCompanySettings() {
    std::string s;
    s += "mail_footer = Brelton Musikinstrumente GmbH | Musterstraße 1 | 12345 Musterstadt\n";
    s += "seller_mail_domain = brelton.example\n";
    s += "default_sender = verkauf@brelton.example\n";
    s += "; confirmation_archiver in [documents] is left unset: the site's archiver is not part of the demo\n";
    return s;
}

}  // namespace xq::demo
