/*
 * Builds the test world of the order documents on top of the order desk: settings, extra tables, a
 * mapped pick-up folder and, on request, a customer with two order lines. The constructor has to
 * map the folder and create the table files before it opens the tables. A test then calls
 * standardWorld, runs a document function and reads the result back from the folder or the archive
 * table. The bytes can be compared with a golden file.
 */
#include "console/lists/orderdocs/docs_testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/catalogue.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "platform/values/text.h"
#include "platform/values/golden_testsupport.h"

namespace xq::lists::testing {

namespace fs = std::filesystem;
using orders::testing::addRecord;
using orders::testing::setFields;

// The text a test passes in is appended to this one. As the last section here is [company], added
// keys for another section need that section's heading in front.
const char* const kDocSettings =
    "[printhub]\nletterhead_1 = Brelton Musik GmbH\nletterhead_2 = Musikinstrumente & Zubehör\n"
    "letterhead_3 = Gewerbepark 7\nletterhead_4 = 63450 Hanau\nletterhead_5 = Tel. 06181 1234-0 / Fax 06181 1234-99\n"
    "export_signatory = Jane Miller, Export Department\n"
    "[company]\nmail_footer = Brelton Musik GmbH | Gewerbepark 7 | 63450 Hanau\nvat_id = DE999999999\n"
    "seller_mail_domain = brelton.example\ndefault_sender = info@brelton.example\n";

namespace {
// Tables this desk creates and opens itself. A build whose catalogue lacks one of them simply goes
// without it.
const char* const kOwnTables[] = {"pr_conf", "kd_telnr", "xkdtelnr"};
}  // namespace

void DocDesk::openOwnTables() {
    common::Place place{data(), &d().paths};
    for (const char* name : kOwnTables) {
        const common::TableDef* def = d().profile.catalogue.find(name);
        if (!def) continue;
        common::OpenOptions o;
        o.buildMissing = true;
        common::openTable(d().session, place, *def, o);
    }
}

// The base desk reopens its own tables first, and the additional ones are then opened in the same
// session.
void DocDesk::reopenAll() {
    reopen();
    openOwnTables();
}

// The desk works as user ABC, and the caller's settings follow the standard ones.
DocDesk::DocDesk(std::string_view program, std::string_view ini)
    : OrderDesk(program, std::string(kDocSettings) + std::string(ini), {"ABC", "12"}) {
    fs::create_directories(faxFolder());
    // The configuration names a drive path, and this entry leads it to the test's own folder. A
    // job written to that path therefore lands where jobs() looks.
    d().paths.add("g:\\fax\\", faxFolder());
    setFields(area("CNF"), {{"FAX_PFAD", "g:\\fax\\"}, {"PR_CONF_NO", "41"}});
    common::Place place{data(), &d().paths};
    // The files are created from the layout named in the catalogue, and this must come before
    // openOwnTables, which opens them.
    for (const char* name : kOwnTables)
        if (const common::TableDef* def = d().profile.catalogue.find(name))
            common::createTable(common::tableFile(place, *def), *common::tableLayout(def->layoutName()));
    openOwnTables();
    xbase::Table& sec = area("SEC");
    // In natural order goTop reaches the first record written, whatever the keys are, and that
    // user gets the mail address.
    sec.setOrder(common::orders::NATURAL);
    sec.goTop();
    setFields(sec, {{"EMAIL", "abc@brelton.example"}});
}

void DocDesk::standardWorld() {
    addRecord(area("SEC"), {{"USR_NAME", "VKA"}, {"FULLNAME", "Karin Vogel"}, {"FEMALE", "J"}, {"VKNR", "13"}});
    addRecord(area("SEC"), {{"USR_NAME", "LAG"}, {"FULLNAME", "Lars Lager"}, {"VKNR", "11"}});
    // The markup and the ampersand in the description show whether a document escapes article
    // texts.
    addArticle({{"ARTCODE", "GIT-100"}, {"ARTGRP", "028"}, {"BEZ", "<b>Gitarre & Koffer"}, {"ZUSTEXT", "mit Gurt"}});
    addArticle({{"ARTCODE", "AMP-20"}, {"ARTGRP", "124"}, {"BEZ", "Verstärker 20 W"}});
    addCustomer({{"KDNR", "100200"}, {"NAME1", "Musikhaus Beispiel"}, {"NAME2", "Inh. Max Muster"}, {"PLZ", "10115"}, {"ORT", "Berlin"}, {"LAND", "Deutschland"},
                 {"NATION", "DE"}, {"VORWAHL", "030"}, {"TELEFAX", "1234567"}, {"ZAHLART", "Rechnung"},
                 {"EUROID", "DE123456789"}, {"AB_AN", "einkauf@musikhaus.example"}});
    // The customer must be current before the address is filled in, since setCustomer writes to
    // the record KD stands on.
    selectCustomer("100200");
    // Data sets differ in their address fields: with STRASSE there is one street line, without it
    // two address lines.
    if (area("KD").fieldIndex("STRASSE") >= 0) setCustomer({{"STRASSE", "Hauptstr. 1"}});
    else setCustomer({{"ADR1", "Hauptstr. 1"}, {"ADR2", "Hinterhaus"}});
    // Two pieces for 398 give a unit price of 199. Group 028 adds 2 x 5.5 = 11 for DE, so the
    // order mail counts 409 for this line.
    addLine({{"KDNR", "100200"}, {"AUF_NR", "A0001"}, {"AUF_VOM", "20240110"}, {"AUF_ART", "TEL"}, {"BEARB", "VKA"},
             {"VKNR", "13"}, {"ARTNR", "GIT-100"}, {"ARTGRP", "028"}, {"ANZ", "2"}, {"GESAMT", "398"}, {"CURR", "EUR"},
             {"SKONTO", "2"}, {"ZZ1", "10"}, {"ZZ2", "30"}, {"LFTERMIN", "20240201"}, {"EKNAME", "Herr Kaufmann"},
             {"AUFNRKD", "B-77"}});
    // Group 124 adds 2.5 to 149.5, which makes 152. The date in 2999 must print as blanks, and the
    // missing AUFNRKD leaves out the row for the customer's own number.
    addLine({{"KDNR", "100200"}, {"AUF_NR", "A0002"}, {"AUF_VOM", "20240112"}, {"AUF_ART", "ADM"}, {"BEARB", "VKA"},
             {"VKNR", "13"}, {"ARTNR", "AMP-20"}, {"ARTGRP", "124"}, {"ANZ", "1"}, {"GESAMT", "149.5"}, {"CURR", "EUR"},
             {"ZZ1", "30"}, {"LFTERMIN", "29991231"}, {"EKNAME", "Herr Kaufmann"}});
    // Of the two lines just this one has a text, again with characters that need escaping.
    addText("100200", "A0002", "Bitte vor 12 Uhr & <sofort> liefern");
}

std::vector<std::array<std::string, 3>> DocDesk::archive() {
    std::vector<std::array<std::string, 3>> out;
    xbase::Table& prc = area("PRC");
    // Natural order returns the records as they were written. The table is left in that order at
    // its end, so a test that needs another position must set it again.
    prc.setOrder(common::orders::NATURAL);
    for (prc.goTop(); !prc.eof(); prc.skip())
        out.push_back({std::string(prc.raw(prc.field("CONF_NO"))), xq::trim(prc.raw(prc.field("TEXT"))),
                       std::string(prc.raw(prc.field("NAT")))});
    return out;
}

void DocDesk::addLine(FieldValues values) { addRecord(area("AUF"), values); }

void DocDesk::addText(const char* kdnr, const char* aufNr, const char* text) {
    addRecord(area("AUTXT"), {{"KDNR", kdnr}, {"AUF_NR", aufNr}, {"TEXT", text}});
}

void DocDesk::setCustomer(FieldValues values) { setFields(area("KD"), values); }

std::vector<fs::path> DocDesk::jobs() const {
    std::vector<fs::path> out;
    // A folder that does not exist counts as having no jobs, and the iterator is not called on it.
    if (fs::exists(faxFolder()))
        for (const auto& e : fs::directory_iterator(faxFolder())) out.push_back(e.path());
    // Directory iteration has no defined order, so the names are sorted to keep tests repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

std::string DocDesk::onlyJob() const {
    auto j = jobs();
    EXPECT_EQ(j.size(), 1u);
    // The expectation above records a failure but does not stop, so this return keeps j[0] from
    // being read in an empty list.
    if (j.size() != 1) return {};
    // Binary mode keeps carriage returns and line feeds as written, which an exact comparison
    // needs.
    std::ifstream in(j[0], std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void expectGolden(const std::string& name, const std::string& bytes) {
    testkit::expectGoldenFile(fs::path(XQ_SOURCE_DIR) / "console/lists/orderdocs/testdata" / name, bytes);
}

}  // namespace xq::lists::testing
