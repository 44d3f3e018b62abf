/*
 * Builds a small customer database in a folder and, on request, a complete desk around it for
 * tests. The TestDesk constructor picks a build profile, fills the desk's settings, then creates
 * and opens the users, configuration, customer and contact tables in one session. openCustomers
 * and openContacts also work alone with a session and a folder, and create their table only when
 * its file is missing. Tables stay open under their aliases, through which later calls such as
 * addUser find them.
 */
#include "console/customers/customers_testsupport.h"

#include "common/catalogue.h"
#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "platform/settings/inifile.h"
#include "platform/values/number.h"

namespace xq::customers::testing {
namespace fs = std::filesystem;

xbase::Table& openCustomers(xbase::Session& s, const fs::path& dir, bool restrictedFirst, LayoutVariant v) {
    fs::path file = dir / "kunden.dbf";
    if (!fs::exists(file)) common::createTable(file, customerLayout(v));
    xbase::TableOptions opt;
    opt.alias = "KD";
    xbase::Table& kd = s.open(file, opt);
    // Drops only customers with both flags set; one that is blocked but not hidden stays in the
    // index.
    const char* cond = "!( kdsperre .AND. ausblenden )";
    struct Ix {
        const char* name;
        const char* key;
    };
    const Ix plain[] = {{"kdsuch", "suchwort"}, {"kdnum", "kdnr"}, {"kdplz", "plz"}, {"kdboss", "parent_no"}};
    // The export twin has neither head-office links nor the family without hidden customers.
    // The US data set has no hide flag, so no family without hidden customers either.
    bool twin = v == LayoutVariant::Export || kd.fieldIndex("AUSBLENDEN") < 0;
    auto family = [&](bool restricted) {
        if (twin && restricted) return;
        for (const auto& ix : plain) {
            // A layout without the key field simply gets no such index.
            if (kd.fieldIndex(ix.key) < 0) continue;
            xbase::IndexSpec want;
            // The suffix lets both families share the folder, for example kdsuch.ntx and
            // kdsuchX.ntx.
            want.file = dir / (std::string(ix.name) + (restricted ? "X" : "") + ".ntx");
            want.key = ix.key;
            if (restricted) want.forCondition = cond;
            kd.ensureIndex(want);
        }
    };
    // Order numbers follow the sequence of attachment. With all key fields present and
    // restrictedFirst set, the restricted family gets 1 to 4 and the plain one 5 to 8. For a twin
    // the restricted call does nothing, so the plain family starts at 1 either way.
    family(restrictedFirst);
    family(!restrictedFirst);
    kd.setOrder(common::orders::KD_SEARCH);
    kd.goTop();
    return kd;
}

xbase::Table& openContacts(xbase::Session& s, const fs::path& dir) {
    fs::path file = dir / "kd_telnr.dbf";
    if (!fs::exists(file))
        xbase::Table::create(file, "KDNR,C,6,0;AP_NAME,C,30,0;AP_FUER,C,20,0;GEBDAT,D,8,0;EMAIL,C,60,0;"
                                   "VORWAHL,C,10,0;TELEFON,C,10,0");
    xbase::TableOptions opt;
    opt.alias = "TEL";
    xbase::Table& tel = s.open(file, opt);
    xbase::IndexSpec want;
    want.file = dir / "kdnr_tel.ntx";
    want.key = "kdnr";
    tel.ensureIndex(want);
    tel.setOrder(common::orders::TEL_CUSTOMER);
    return tel;
}

namespace {
// Leaves the table on the new record, so a caller that needs the old position must save it first.
void putUser(xbase::Table& sec, const UserSpec& u) {
    if (!sec.append()) throw std::runtime_error("append refused");
    sec.putStr(sec.field("USR_NAME"), u.code);
    sec.putStr(sec.field("FULLNAME"), u.fullName);
    sec.putLogical(sec.field("KD_EDIT"), u.kdEdit);
    sec.putLogical(sec.field("KD_ZAHLART"), u.kdZahlart);
    sec.putStr(sec.field("VKBNR_DE"), u.vkbnrDe);
    sec.putStr(sec.field("VKBNR_AT"), u.vkbnrAt);
    sec.putNum(sec.field("KD_CLASS"), u.kdClass);
    sec.putNum(sec.field("KD_ONLY"), u.kdOnly);
    sec.commit();
    sec.unlock();
}
}  // namespace

TestDesk::TestDesk(std::string_view program, std::string_view ini, UserSpec user) {
    const desk::BuildProfile* p = desk::buildProfile(program);
    if (!p) throw std::runtime_error("unknown build");
    desk = std::make_unique<desk::Desk>(*p, screen);
    desk->settings = settings::Settings(settings::IniFile::parse(ini));
    desk->userCode = user.code;
    desk->branchCode = p->branchCode;
    desk->dataDir = dir.path();
    // A fixed day keeps results that depend on the date repeatable.
    desk->today = Date::fromYmd(2026, 12, 16);
    desk->kit.entry.dateFormat = p->dateFormat;
    fs::create_directories(dir.path() / "pickup");
    desk->paths.add("g:\\david\\fax\\", dir.path() / "pickup");
    desk->paths.add("c:\\temp\\", dir.path() / "temp");

    common::createTable(dir.path() / "secfor.dbf", *common::tableLayout("secfor"));
    xbase::TableOptions so;
    so.alias = "SEC";
    xbase::Table& sec = desk->session.open(dir.path() / "secfor.dbf", so);
    putUser(sec, user);
    // Remembered so that the constructor can end with SEC on this user's record.
    uint32_t mine = sec.recno();

    common::createTable(dir.path() / "xq_cnf.dbf", *common::tableLayout("xq_cnf"));
    xbase::TableOptions co;
    co.alias = "CNF";
    xbase::Table& cnf = desk->session.open(dir.path() / "xq_cnf.dbf", co);
    if (!cnf.append()) throw std::runtime_error("append refused");
    cnf.putStr(cnf.field("FAX_PFAD"), "g:\\david\\fax\\");
    cnf.commit();
    cnf.unlock();

    // The customer layout follows the profile's mask, and a mask not named here gets the Home
    // layout.
    const desk::MaskVariant mask = p->customers.mask;
    LayoutVariant v = mask == desk::MaskVariant::Export   ? LayoutVariant::Export
                      : mask == desk::MaskVariant::Branch ? LayoutVariant::Branch
                      : mask == desk::MaskVariant::Usa    ? LayoutVariant::Usa
                                                          : LayoutVariant::Home;
    openCustomers(desk->session, dir.path(), true, v);
    openContacts(desk->session, dir.path());
    sec.goTo(mine);
}

TestDesk::~TestDesk() {
    // Runs before the members are destroyed, so the tables are closed while the folder object
    // still exists. The check covers a test that has already released the desk.
    if (desk) desk->session.closeAll();
}

void TestDesk::addUser(const UserSpec& u) {
    xbase::Table& sec = desk->session.area("SEC");
    // putUser moves to the appended record, so the current user's record number is saved here and
    // restored afterwards.
    uint32_t rec = sec.recno();
    putUser(sec, u);
    sec.goTo(rec);
}

}  // namespace xq::customers::testing
