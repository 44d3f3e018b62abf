#pragma once
// Opening a table of the catalogue: the one way system code opens a shared table.
//
//   const common::Catalogue& cat = common::catalogueOf("deskhome");
//   xbase::Table& auf = common::openTable(session, {dataDir, &paths}, cat.table("auftrag"));
//   auf.setOrder(common::orders::AUF_AUFNR);
//
//   common::OpenOptions o;                 // a program chooses its controlling order ...
//   o.controlling = "artnr";
//   xbase::Table& art = common::openTable(session, place, cat.table("artikel"), o);
//
// A table opened for writing gets every index file (or compound tag) its catalogue entry lists,
// built first when missing and the entry allows it, so that every change keeps every order of every
// program current. A program may attach them in another order (the order desk's customer families)
// or choose another controlling order, never fewer. A table the catalogue marks read-only, or one
// opened with OpenOptions::readOnly, may attach just the orders its readers use; the engine refuses
// every write through it.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/catalogue.h"
#include "platform/settings/pathmap.h"
#include "platform/xbase/session.h"

namespace xq::common {

// Where a program works: its working folder (the data set of its organisation) and the map of the
// installation's legacy folders.
struct Place {
    std::filesystem::path folder;
    const settings::PathMap* paths = nullptr;
};

class OpenError : public std::runtime_error {
public:
    enum class Kind {
        Missing,        // the table file does not exist
        Refused,        // it exists but cannot be opened (held exclusively elsewhere, no access)
        IndexMissing,   // an index file the entry lists is missing and may not be built here
        IndexDamaged,   // an index file cannot be opened or built
        NotAllIndexes,  // a write open asked to leave out one of the table's indexes
        Damaged,        // a write open met a header that contradicts its file (what(): the contradiction)
    };
    OpenError(Kind k, std::string file, const std::string& what, bool inUse = false)
        : std::runtime_error(what), kind(k), file(std::move(file)), inUse(inUse) {}
    Kind kind;
    std::string file;   // the table or index file concerned
    bool inUse;         // Refused because another program holds the table (else the file is at fault)
};

struct OpenOptions {
    std::string alias;                         // empty: the entry's alias
    xbase::OpenMode mode = xbase::OpenMode::Shared;
    bool readOnly = false;                     // also implied by the entry's readOnly
    // The orders to attach, by name, in this order. For writing: every order of the entry in any
    // order (a missing one is NotAllIndexes). For reading: any of them. Empty: the entry's list.
    std::vector<std::string> attach;
    std::string controlling;                   // empty: the entry's focus, else the first order
    std::optional<bool> buildMissing;          // empty: the entry's buildsIndexes
    // Called with an index's build message before a missing index is built (messages that are
    // empty are not passed on).
    std::function<void(const std::string&)> announce;
};

// The folder of an entry for a program working at `where`, and its table file there (found
// without regard to case; the would-be path when missing).
std::filesystem::path folderOf(const Place& where, const TableDef& def);
std::filesystem::path tableFile(const Place& where, const TableDef& def);

// Opens the entry's table in the session under its alias, attaches its orders as described above
// and selects the controlling order. Throws OpenError; the session holds no area of the alias then.
xbase::Table& openTable(xbase::Session& s, const Place& where, const TableDef& def, const OpenOptions& o = {});

// The same for a table the caller holds on its own, outside the session's areas (a queue opened
// for one record and closed again; closing releases its lock). `context` is the session whose
// areas and functions the table's expressions may name; nullptr: none.
std::unique_ptr<xbase::Table> openOwnTable(const Place& where, const TableDef& def, const OpenOptions& o = {},
                                           xbase::Session* context = nullptr);

// The entry of a table that a program reaches by a file of its own choosing (a setting, a path it
// was given): the entry the catalogue lists for `table` in any program's list, found at `file`.
// Folder and table name come from the file; alias, indexes and messages from the catalogue.
// std::out_of_range when no list has the table.
struct Located {
    Place where;
    TableDef def;
};
Located entryAt(std::string_view table, const std::filesystem::path& file);

// An entry placed in a folder of the caller's choosing instead of its folder rule (a setting that
// names the folder, a data set the maintenance program works on): everything else as listed.
Located entryIn(const TableDef& def, const std::filesystem::path& folder);

// Creates the entry's table from its catalogue layout when the file is missing, never replacing a
// file another process created meanwhile (made under a name of its own and linked into place).
// true when the table exists afterwards.
bool createMissingTable(const Place& where, const TableDef& def);

// Before a user's own work table is made anew at a program's start: throws xbase::TableInUseError
// when another copy of the program under the same user holds it (made anew, its rows would be cut
// away under that copy's feet). A file that does not open for another reason (left damaged by a
// start killed while making it) is nobody's, and the caller makes it anew.
void requireWorkTableFree(const std::filesystem::path& file);

// The start of a small program over its catalogue in one folder: creates the tables named in
// `created` when missing, then opens every entry of the catalogue, those named in `ifPresent` only
// when their file exists. "" when all are open, else the message: "<table>.dbf kann nicht angelegt
// werden." (nothing opened then), "<file> nicht gefunden." for a missing table, or the error's text.
std::string openProgramTables(xbase::Session& s, const Place& where, const Catalogue& cat,
                              const std::vector<std::string>& created, const std::vector<std::string>& ifPresent = {});

// Selects an order by name and, where the entry gives this program a selection of its own on
// that order (IndexDef::filter), sets it as the table's filter (else clears the filter).
// false when the table has no such order.
bool selectOrder(xbase::Table& t, const TableDef& def, std::string_view order);

}  // namespace xq::common
