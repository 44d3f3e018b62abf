// Start-up and the order list's readers.
#include "orderpad/tables.h"

#include <cctype>
#include <system_error>

#include "common/catalogue.h"
#include "common/config.h"
#include "common/fields.h"
#include "common/jobfile.h"
#include "common/keepposition.h"
#include "common/tableopen.h"
#include "orderpad/formats.h"
#include "platform/values/text.h"

namespace fs = std::filesystem;

namespace xq::orderpad {

// ---- start-up ------------------------------------------------------------------------------------------

namespace {

// An empty string is refused up front because the loop would let it pass. The characters are taken
// as unsigned char since std::isalpha is undefined for the negative values a plain char can hold.
bool lettersOnly(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!std::isalpha(c)) return false;
    return true;
}

// Builds the message from the table and field names the exception carries; ok keeps its default
// false, which is what stops the start.
StartResult lacking(const common::UnknownFieldError& e) {
    StartResult r;
    r.message = std::string("The table ") + e.table + " has no field " + e.field + " !\r\nProgram can not run !";
    return r;
}

// The table's own failMessage wins over the generic text, and the exception's text follows in
// brackets on a new line, so the user sees both what failed and why.
StartResult failed(const common::TableDef& def, const std::exception& e) {
    StartResult r;
    r.message = def.failMessage.empty() ? common::genericFailMessage(def.table) : def.failMessage;
    r.message += std::string("\r\n(") + e.what() + ")";
    return r;
}

// Creates the user's work table anew and opens it exclusively with its tags.
xbase::Table& recreateWorkTable(OrderPad& p, const common::TableDef& def, const std::vector<xbase::FieldDef>& fields,
                       xbase::MemoKind memo) {
    // The changes go into a copy because the definition belongs to the shared catalogue. For user
    // "DEM" the entry "_POB" becomes the table "DEM_POB".
    common::TableDef own = def;
    own.table = p.user + def.table;
    own.role = common::TableRole::Plain;
    fs::path file = common::tableFile(common::Place{p.workDir, &p.paths}, own);
    // Has to come before the removals and the create: a work table still held by another running
    // copy must stop the start while its files are untouched.
    common::requireWorkTableFree(file);
    std::error_code ec;
    // An index left from the last run would describe records that are gone. Both spellings are
    // tried because they are different files on a case-sensitive file system, and ec swallows the
    // case where neither exists.
    fs::remove(file.parent_path() / (file.stem().string() + ".cdx"), ec);
    fs::remove(file.parent_path() / (file.stem().string() + ".CDX"), ec);
    xbase::Table::create(file, fields, memo);
    common::OpenOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    // The index files were just removed, so the open has to build the tags again.
    o.buildMissing = true;
    return common::openTable(p.session, common::Place{p.workDir, &p.paths}, own, o);
}

}  // namespace

void hideHiddenSuppliers(OrderPad& p) {
    // The handle is captured by value because the filter stays on the table after this function
    // has returned.
    const int hide = p.fields.lf().HIDE_BUY;
    p.area("LF").setFilter([hide](const xbase::Table& lf) { return !common::flagAt(lf, hide); });
}

fs::path workTableFile(const OrderPad& p, std::string_view suffix) {
    // Relies on p.user as OPENDBF set it: "DEM" and "_POB" give DEM_POB.dbf in the work folder.
    return p.workDir / (p.user + std::string(suffix) + ".dbf");
}

// Walks the catalogue in its order and returns at the first failure, so a table may rely on those
// listed before it. Exceptions thrown while a table is handled end here as a StartResult; tables
// opened up to then stay open in p.session.
StartResult OPENDBF(OrderPad& p, const std::string& user) {
    const common::Catalogue& cat = common::catalogueOf("orderpad");
    common::Place place{p.workDir, &p.paths};
    p.session.setDeletedHidden(true);
    p.session.setSoftSeek(true);
    p.session.setDateFormat(DateFormat{"dd.mm.yyyy", 1990});
    // Cut and upper-cased before its first use in file names and in the rights lookup: "demo"
    // becomes "DEM".
    p.user = xq::upper(xq::left(user, 3));
    for (const auto& def : cat.tables) {
        if (def.role == common::TableRole::OnDemand) continue;
        try {
            if (def.role == common::TableRole::WorkTable) {
                // The user is checked when the first work table needs the name, so a failure of a
                // table listed earlier is reported first. The empty case is tested before the
                // letters, as lettersOnly would refuse it with the other message.
                if (def.table == "_POB" && user.empty()) {
                    StartResult r;
                    r.message = "Environment variable 'XQ_NAME';is not set !\r\nProgram can not run !";
                    return r;
                }
                // The code becomes the start of file names, so "1AB" is refused before a file is
                // created.
                if (def.table == "_POB" && !lettersOnly(p.user)) {
                    StartResult r;
                    r.message = "User code '" + p.user + "' is not valid: three letters expected !\r\nProgram can not run !";
                    return r;
                }
                // This table copies its fields from the open BP table instead of a fixed layout,
                // so BP must come earlier in the catalogue.
                if (def.table == "_BST") {
                    xbase::Table& bp = p.area("BP");
                    p.fields.take(def.alias, recreateWorkTable(p, def, bp.fields(), bp.memoKind()));
                } else {
                    const common::TableLayout* l = common::tableLayout(def.layoutName());
                    p.fields.take(def.alias, recreateWorkTable(p, def, l->fields, l->memo));
                }
                continue;
            }
            // An absent bs_info table is created empty, so the open below finds a file instead of
            // stopping the start.
            if (def.table == "bs_info" && !fs::exists(common::tableFile(place, def)))
                common::createTable(common::tableFile(place, def), *common::tableLayout("bs_info"));
            xbase::Table& t = common::openTable(p.session, place, def);
            p.fields.take(def.alias, t);
            if (def.table == "secfor") {
                // p.buyer keeps its earlier value when the user is empty, not found or has no full
                // name. The table is needed just for this lookup and is closed in each case.
                if (!user.empty())
                    if (auto u = common::findUserRights(t, p.user); u && !u->fullName.empty()) p.buyer = u->fullName;
                p.session.close(def.alias);
            } else if (def.table == "liefer") {
                // The filter reads HIDE_BUY through the handles taken above, so it can't be set
                // earlier. goTop follows it to land on a supplier that is shown.
                hideHiddenSuppliers(p);
                t.goTop();
            }
        } catch (const common::UnknownFieldError& e) {
            return lacking(e);
        } catch (const std::exception& e) {
            return failed(def, e);
        }
    }
    StartResult r;
    r.ok = true;
    return r;
}

// ---- readers of the order list ---------------------------------------------------------------------------

std::string CGETLFNAME(OrderPad& p, std::string_view lfnr) {
    xbase::Table& lf = p.area("LF");
    common::KeepPosition keep(lf);
    // With the filter on, a hidden supplier would come back as unknown although older orders may
    // still name it.
    lf.clearFilter();
    lf.setOrder("lfnr");
    std::string name = "Unknown Supplier";
    const common::SupplierFields& f = p.fields.lf();
    if (lf.seek(xq::Value(std::string(lfnr)), false)) {
        name = common::textAt(lf, f.NAME1);
        if (std::string n2 = common::textAt(lf, f.NAME2); !n2.empty()) name += ", " + n2;
    }
    // Puts the filter back before keep goes out of scope, so the position is restored on the
    // filtered table.
    hideHiddenSuppliers(p);
    return name;
}

std::vector<PoLine> AGETPOS(OrderPad& p, std::string_view bestnr, bool& hasLines) {
    xbase::Table& bp = p.area("BP");
    common::KeepPosition keep(bp);
    bp.setOrder("bsnr");
    std::vector<PoLine> out;
    std::string nr(bestnr);
    if (!nr.empty() && bp.seek(xq::Value(nr), false)) {
        const common::SupplierLineFields& f = p.fields.bp();
        // In the bsnr order the lines of one purchase order stand together, so the walk can end at
        // the first other number or at the end of the table.
        for (; !bp.eof() && common::textAt(bp, f.BESTNR) == xq::trim(nr); bp.skip()) {
            out.push_back({common::textAt(bp, f.BESTNR), common::textAt(bp, f.ARTNR), common::numberAt(bp, f.BESTANZ),
                           common::numberAt(bp, f.GET_ANZ), CFMTSHORT(common::dateAt(bp, f.LF_TERMIN)),
                           common::flagAt(bp, f.ENTREEDONE)});
        }
    }
    // Must be set before the placeholder goes in, which would make an order without lines look as
    // if it had one.
    hasLines = !out.empty();
    if (out.empty()) out.push_back({"", "", 0, 0, "  .  .  ", false});
    return out;
}

std::string CGETBSINFO(OrderPad& p, std::string_view bestnr) {
    xbase::Table& bsi = p.area("BSI");
    common::KeepPosition keep(bsi);
    bsi.setOrder("bestnr");
    // An empty number is answered without a seek, so it can't match a record whose number is
    // blank.
    if (bestnr.empty() || !bsi.seek(xq::Value(std::string(bestnr)), false)) return "";
    return infoForDisplay(bsi.memo(p.fields.bsi().BS_INFO));
}

fs::path pickupFolderOf(OrderPad& p) {
    xbase::Table& cnf = p.area("CNF");
    // Without a configuration record an empty path goes to pickupFolder, the same as for a record
    // whose field is empty.
    auto rec = common::readConfigRecord(cnf);
    return common::pickupFolder(rec ? rec->faxPfad : std::string(), p.paths);
}

fs::path attachmentFolderOf(OrderPad& p) {
    xbase::Table& cnf = p.area("CNF");
    auto rec = common::readConfigRecord(cnf);
    return common::pickupFolder(rec ? rec->attachment : std::string(), p.paths);
}

}  // namespace xq::orderpad
