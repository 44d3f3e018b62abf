/*
 * Builds a desk with real tables in a temporary folder, so that screens run in tests as they do on
 * a branch. The constructor creates and opens the tables, then adds the user and the STREET dealer
 * type; tests add the other records and read the screen back through data and colour.
 */
#include "console/branch/branch_testsupport.h"

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "platform/textui/colour.h"
#include "platform/values/number.h"

namespace xq::branch::testing {

namespace {
// Catalogue names, not the aliases such as ART or AG that area() takes.
const char* const kTables[] = {"artikel", "atgrpneu", "VKFAKTOR", "liefer", "dlr_def", "dlr_rab", "secfor", "bestpos"};
// The data window's corner on the screen: data(2, 16, 7) reads screen row 4 from column 38.
constexpr int kTop = 2, kLeft = 22;
}  // namespace

ArticleDesk::ArticleDesk(std::string_view program) {
    desk = std::make_unique<desk::Desk>(*desk::buildProfile(program), screen);
    desk->userCode = "MKL";
    desk->streetType = "STREET";
    desk->dataDir = dir.path();
    desk->today = Date::fromYmd(2024, 1, 15);
    desk->kit.entry.dateFormat = desk->profile.dateFormat;
    desk->session.setDeletedHidden(true);
    // The home catalogue's entries: every table in this one folder.
    const common::Catalogue& home = common::catalogueOf("deskhome");
    common::Place place{dir.path(), &desk->paths};
    for (const char* name : kTables) {
        const common::TableDef& def = home.table(name);
        common::createTable(common::tableFile(place, def), *common::tableLayout(def.layoutName()));
        common::OpenOptions o;
        o.buildMissing = true;
        common::openTable(desk->session, place, def, o);
    }
    addRecord(area("SEC"), {{"USR_NAME", "MKL"}, {"SKEY_AT", "3"}, {"AT_EDIT", "J"}, {"PR_VT_SHOW", "J"}});
    addRecord(area("DLR_DEF"), {{"REC_ID", "000001"}, {"TYP", "STREET"}});
    area("SEC").goTop();
}

// Closes the tables while the temporary folder still exists.
ArticleDesk::~ArticleDesk() {
    if (desk) desk->session.closeAll();
}

void ArticleDesk::rights(FieldValues values) {
    xbase::Table& sec = area("SEC");
    sec.goTop();
    if (!sec.lockRecord()) throw std::runtime_error("lock refused");
    for (auto [n, v] : values) {
        // The field's type decides: numeric fields take the parsed number, all others are written
        // as flags, true only for "J".
        int f = sec.field(n);
        if (sec.fieldDef(f).type == 'N') sec.putNum(f, xq::val(v));
        else sec.putLogical(f, std::string_view(v) == "J");
    }
    sec.commit();
    sec.unlock();
    sec.goTop();
}

std::string ArticleDesk::data(int row, int col, int width) const { return screen.text(kTop + row, kLeft + col, width); }

std::string ArticleDesk::colour(int row, int col) const { return tui::colourName(screen.attrAt(kTop + row, kLeft + col)); }

}  // namespace xq::branch::testing
