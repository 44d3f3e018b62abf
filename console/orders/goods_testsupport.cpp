/*
 * Sets up an order desk on real table files in a temporary folder. The constructor takes a build
 * profile, gives the desk settings parsed from text, then creates each table from its catalogue
 * layout and opens it under a fixed alias. Only configuration and dispatch ways get records there.
 * The add functions append customers and documents later, finding their tables by alias in the
 * desk's session, so they depend on the constructor having opened them.
 */
#include "console/orders/goods_testsupport.h"

#include <fstream>
#include <stdexcept>

#include "common/catalogue.h"
#include "console/core/buildprofile.h"
#include "platform/settings/inifile.h"
#include "platform/xbase/session.h"

namespace xq::orders::testing {

namespace fs = std::filesystem;

namespace {

// The layout name is both the catalogue key and the file name. It must be one the catalogue knows,
// because the layout found is dereferenced at once.
xbase::Table& openTable(desk::Desk& d, const fs::path& dir, const char* layout, const char* alias,
                        std::initializer_list<std::pair<const char*, const char*>> indexes) {
    fs::path file = dir / (std::string(layout) + ".dbf");
    common::createTable(file, *common::tableLayout(layout));
    xbase::TableOptions o;
    o.alias = alias;
    xbase::Table& t = d.session.open(file, o);
    for (auto [name, key] : indexes) t.ensureIndex(xbase::IndexSpec{std::string(name) + ".ntx", "", key, "", false, false});
    // Order 1 is the first index listed, so the key that seeks rely on goes first; a table without
    // indexes gets order 0.
    t.setOrder(t.orderCount() > 0 ? 1 : 0);
    return t;
}

void fill(xbase::Table& t, std::initializer_list<std::pair<const char*, std::string>> values) {
    if (!t.append()) throw std::runtime_error("append refused");
    for (auto [f, v] : values) t.putStr(t.field(f), v);
    // Commit comes before unlock, so that the record is written while its lock is still held.
    t.commit();
    t.unlock();
}

}  // namespace

GoodsDesk::GoodsDesk(std::string_view program, std::string_view extraIni) {
    const desk::BuildProfile* p = desk::buildProfile(program);
    if (!p) throw std::runtime_error("unknown build");
    desk = std::make_unique<desk::Desk>(*p, screen);
    // The extra text follows the last section, so its lines belong to goods_issue until it opens a
    // section of its own.
    std::string ini = "[shipping_label]\nprinter = file:" + labels().string() + "\nsender1 = Musterfirma\n" +
                      "[goods_issue]\ncarrier_folder = " + carrier().string() + "\n" + std::string(extraIni);
    desk->settings = settings::Settings(settings::IniFile::parse(ini));
    desk->userCode = "MKL";
    desk->branchCode = p->branchCode;
    desk->dataDir = dir.path();
    // A fixed day, which addDocument also takes for DATUM, keeps records the same on every run.
    desk->today = Date::fromYmd(2026, 12, 16);
    desk->kit.entry.dateFormat = p->dateFormat;
    fs::create_directories(carrier() / "LOG");
    std::ofstream(dir.path() / "xq1.bin", std::ios::binary) << "FORM";

    // Builds with two address lines use the branch layouts for customers and direct dispatch; the
    // aliases stay the same, so later lookups need no distinction.
    bool branch = p->customers.twoAddressLines;
    xbase::Table& cnf = openTable(*desk, dir.path(), "xq_cnf", "CNF", {});
    fill(cnf, {{"ILN", "1234567"}});
    openTable(*desk, dir.path(), branch ? "kunden@branch" : "kunden", "KD", {{"kdnum", "kdnr"}});
    openTable(*desk, dir.path(), "faktsys", "FAKT", {{"faktnr", "belegnum + belegart"}});
    openTable(*desk, dir.path(), "auftrag", "AUF", {{"aufaktnr", "fakt_nr"}});
    openTable(*desk, dir.path(), branch ? "fakt_dv@branch" : "fakt_dv", "DV", {{"fakt_dv", "belegnum"}});
    openTable(*desk, dir.path(), "lf_adr", "ADR", {{"lf_adr", "kdnr + adr_no"}});
    xbase::Table& va = openTable(*desk, dir.path(), "vers_art", "VA", {});
    // The short name is up to five characters after the number and dash: "02-Spedition" gives
    // "Spedi".
    for (auto w : {"01-Paketdienst", "02-Spedition", "08-Dachser"}) fill(va, {{"VERS_ART", w}, {"KURZ_BEZ", std::string(w).substr(3, 5)}});
}

// The tables are closed while their folder still exists: members are destroyed in reverse order of
// declaration, the folder last.
GoodsDesk::~GoodsDesk() {
    if (desk) desk->session.closeAll();
}

void GoodsDesk::addCustomer(std::string_view kdnr, std::string_view name, std::string_view street,
                            std::string_view nation, std::string_view plz, std::string_view town) {
    xbase::Table& kd = desk->session.area("KD");
    // The open table itself tells the layout: without a STRASSE field the street goes to ADR1.
    bool branch = kd.fieldIndex("STRASSE") < 0;
    fill(kd, {{"KDNR", std::string(kdnr)},
              {"NAME1", std::string(name)},
              {branch ? "ADR1" : "STRASSE", std::string(street)},
              {"NATION", std::string(nation)},
              {"PLZ", std::string(plz)},
              {"ORT", std::string(town)}});
}

void GoodsDesk::addDocument(std::string_view number, std::string_view kind, std::string_view kdnr,
                            std::string_view way, bool shipped) {
    xbase::Table& auf = desk->session.area("AUF");
    fill(auf, {{"KDNR", std::string(kdnr)}, {"ARTNR", "EG-0100-SB"}, {"FAKT_NR", std::string(number)}});
    // The register is written field by field because fill takes only strings, and this record also
    // needs a date and a logical.
    xbase::Table& f = fakt();
    if (!f.append()) throw std::runtime_error("append refused");
    f.putStr(f.field("BELEGNUM"), number);
    f.putStr(f.field("BELEGART"), kind);
    f.putStr(f.field("KDNR"), kdnr);
    f.putStr(f.field("VERSANDART"), way);
    f.putDate(f.field("DATUM"), desk->today);
    if (shipped) {
        f.putLogical(f.field("DFUE"), true);
        f.putStr(f.field("RAUS_PER"), way);
    }
    f.commit();
    f.unlock();
}

}  // namespace xq::orders::testing
