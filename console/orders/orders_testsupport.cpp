/*
 * Sets up a working desk on real table files in a temporary folder and moves its work areas for
 * the tests. The constructor prepares profile, settings and paths, creates the tables, opens them
 * and adds the user and configuration records. The code under test reads the current records of KD
 * and ART, so the last add or select call decides which customer and article it sees. Closing the
 * tables loses those positions, and reopen() restores only the user's.
 */
#include "console/orders/orders_testsupport.h"
#include "common/orders.h"

#include <stdexcept>

#include "common/catalogue.h"
#include "console/core/buildprofile.h"
#include "common/records_testsupport.h"
#include "common/tableopen.h"
#include "platform/settings/inifile.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders::testing {
namespace fs = std::filesystem;

namespace {

// One list serves every build: names the build's catalogue does not know are skipped both when
// creating and when opening.
const char* const kTables[] = {"secfor",  "xq_cnf",  "kunden",  "xkd",     "artikel", "atgrpneu", "auftrag",
                               "xauftrag", "auftxt",  "xauftxt", "auf_dv",  "logaudel", "updprot", "cuatdis",
                               "cuagdis",  "kd_dlr",  "dlr_rab", "au_depot", "lf_adr", "XAUFSCHL", "xkdkond", "prodterm"};

}  // namespace

OrderDesk::OrderDesk(std::string_view program, std::string_view ini, UserSpec user, Date today) {
    const desk::BuildProfile* p = desk::buildProfile(program);
    if (!p) throw std::runtime_error("unknown build");
    desk = std::make_unique<desk::Desk>(*p, screen);
    desk->settings = settings::Settings(settings::IniFile::parse(ini));
    desk->userCode = user.code;
    desk->branchCode = p->branchCode;
    // The folder must exist before the loop below creates table files in it.
    fs::create_directories(data());
    desk->dataDir = data();
    desk->today = today;
    desk->kit.entry.dateFormat = p->dateFormat;
    desk->session.setDeletedHidden(true);
    common::Place place{data(), &desk->paths};
    for (const char* name : kTables) {
        const common::TableDef* def = p->catalogue.find(name);
        if (def) common::createTable(common::tableFile(place, *def), *common::tableLayout(def->layoutName()));
    }
    openTables();
    xbase::Table& sec = desk->session.area("SEC");
    addRecord(sec, {{"USR_NAME", user.code}, {"VKNR", user.vknr}, {"FULLNAME", "Anna Beispiel"},
                    {"AU_DELETE", user.auDelete ? "J" : "N"}, {"AU_PREIS", user.auPreis ? "J" : "N"}});
    addRecord(desk->session.area("CNF"), {{"LASTUNIQUE", "100"}});
}

void OrderDesk::openTables() {
    common::Place place{data(), &desk->paths};
    for (const char* name : kTables) {
        const common::TableDef* def = desk->profile.catalogue.find(name);
        // The constructor still creates the depot table's file; it is only left closed here.
        if (!def || std::string(name) == "au_depot") continue;   // the depot table: by the depot switch
        common::OpenOptions o;
        o.buildMissing = true;   // the data root's shared indexes of a branch build, too
        common::openTable(desk->session, place, *def, o);
    }
}

void OrderDesk::reopen() {
    desk->session.closeAll();
    openTables();
    xbase::Table& sec = desk->session.area("SEC");
    // Record order needs no index key. The code is padded to three characters for the comparison,
    // so "AB" is looked for as "AB ". Without a match SEC ends at end of file and no error is
    // raised.
    sec.setOrder(common::orders::NATURAL);
    for (sec.goTop(); !sec.eof() && sec.str(sec.field("USR_NAME")) != xq::padr(desk->userCode, 3); sec.skip()) {
    }
}

// Tables are closed before the members are destroyed. The temporary folder is declared first and
// so goes last, after the desk and its screen.
OrderDesk::~OrderDesk() {
    if (desk) desk->session.closeAll();
}

void OrderDesk::addCustomer(FieldValues values) { addRecord(area("KD"), values); }
void OrderDesk::addArticle(FieldValues values) { addRecord(area("ART"), values); }

// The number is compared as given, without padding. A missing customer throws, so a test with a
// wrong setup stops here instead of pricing an empty record.
void OrderDesk::selectCustomer(std::string_view kdnr) {
    xbase::Table& kd = area("KD");
    int f = kd.field("KDNR");
    kd.setOrder(common::orders::NATURAL);
    for (kd.goTop(); !kd.eof(); kd.skip())
        if (kd.str(f) == kdnr) return;
    throw std::runtime_error("no customer " + std::string(kdnr));
}

void OrderDesk::selectArticle(std::string_view code) {
    xbase::Table& art = area("ART");
    art.setOrder(common::orders::ART_CODE);
    if (!art.seek(xq::Value(std::string(code)), false)) throw std::runtime_error("no article " + std::string(code));
}

double OrderDesk::articleNum(std::string_view code, const char* field) {
    selectArticle(code);
    xbase::Table& art = area("ART");
    // A skip of 0 moves nowhere; in xBase it is the usual way to refresh the current record before
    // reading it.
    art.skip(0);
    return art.num(art.field(field));
}

// All records of the table are lost, so call this before adding any to it.
void OrderDesk::dropField(std::string_view alias, std::string_view field) {
    const common::TableDef* def = desk->profile.catalogue.findAlias(alias);
    if (!def) throw std::runtime_error("no table " + std::string(alias));
    common::Place place{data(), &desk->paths};
    fs::path file = common::tableFile(place, *def);
    // The table is closed before its files are removed. Both index forms go with it, because they
    // belong to the old file; removing a file that does not exist is no error. The open at the end
    // builds them anew.
    desk->session.close(alias);
    fs::remove(file);
    fs::remove(file.parent_path() / (def->table + ".cdx"));
    for (const auto& i : def->indexes) fs::remove(file.parent_path() / (i.name + ".ntx"));
    // This is a copy, so the shared layout keeps the field for later desks.
    common::TableLayout layout = *common::tableLayout(def->layoutName());
    layout.fields = common::testing::fieldsWithout(layout, field);
    common::createTable(file, layout);
    common::OpenOptions o;
    o.buildMissing = true;
    common::openTable(desk->session, place, *def, o);
}

}  // namespace xq::orders::testing
