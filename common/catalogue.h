#pragma once
// The table catalogue: every table of every program, with its layout, its folder, its alias and its
// index files or compound tags in the order they are attached.
//
//   const common::Catalogue& cat = common::catalogueOf("deskhome");
//   xbase::Table& art = common::openTable(session, {dataDir}, cat.table("artikel"));   // tableopen.h
//   art.setOrder(common::orders::ART_ISN);                                              // orders.h
//   const ArticleFields f(art);              // field handles, resolved once (fields.h)
//
// Layouts. Programs read whatever widths an existing file has; the layout says what a new file gets
// and which fields a program relies on. Layouts are grouped by the code that owns the tables; each
// group lives in its own layouts_*.cpp file and is collected here.
//
// Table lists. A program's catalogue lists the tables it opens, in its opening order. Each index
// file is defined once: where two programs or builds select differently from one file, the file
// keeps one key and condition and the build's own selection is a filter on that order
// (IndexDef::filter). Every program that opens a table for writing attaches every index the list
// names for it (tableopen.h), so no program leaves another program's index stale.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/dbf.h"
#include "platform/xbase/field.h"

namespace xq::common {

struct TableLayout {
    std::string table;                      // file name without extension, as the programs name it
    std::vector<xbase::FieldDef> fields;    // in physical order (screens address fields by position)
    xbase::MemoKind memo = xbase::MemoKind::Dbt;   // flavour of the memo file when there are M fields

    // A layout from the text form "KDNR,C,6,0;NAME,C,40,0;...".
    static TableLayout of(std::string table, std::string_view fieldList,
                          xbase::MemoKind memo = xbase::MemoKind::Dbt);
};

// The layout of a table by name, without regard to case; nullptr when the catalogue has none.
const TableLayout* tableLayout(std::string_view table);
const std::vector<TableLayout>& allTableLayouts();

// Whether any layout of the catalogue has a field of this name (without regard to case).
bool knownField(std::string_view name);

// Creates an empty table file with the layout (replacing an existing file).
void createTable(const std::filesystem::path& path, const TableLayout& layout);

// ---- table lists -------------------------------------------------------------------------------------

enum class Driver { Ntx, Cdx };

// What the opening program does with a table beyond opening it (the order desk's start-up reads
// these; other programs open Plain tables).
enum class TableRole {
    Plain,
    Users,          // seek the user code; register an unknown user without rights
    Customers,      // order families by the user lists, class filter, go top
    WorkTable,      // the user's order work table: recreated, exclusive, behind a user lock
    GroupMap,       // read into the group map and closed
    CheckOnly,      // opened only so that its indexes exist; closed again
    DeletionLog,    // created with the order-line structure when missing
    OnDemand,       // not opened at start: the code that needs it opens it and skips it when missing
};

struct IndexDef {
    std::string name;          // NTX file stem, or CDX tag name
    std::string key;
    std::string condition;     // FOR condition; empty: none
    bool unique = false;
    bool descending = false;
    std::string message;       // written before a missing index is built; empty: silent
    bool restricted = false;   // customers: one of the family without blocked-and-hidden customers
    std::string filter;        // this program's own selection on top of the order; empty: none
};

struct TableDef {
    int no = 0;                        // position in the program's list
    std::string table;                 // file name without extension (for the work table: its suffix)
    std::string alias;
    Driver driver = Driver::Ntx;
    std::vector<IndexDef> indexes;     // in the order they are attached
    std::string focus;                 // the controlling order after opening; empty: the first one
    std::string failMessage;           // the table cannot be opened
    std::string missingMessage;        // the file does not exist (empty: failMessage)
    // Folder relative to the program's working folder: "" the working folder itself, ".." the
    // data root above a branch folder, "../prod" and the like; a legacy absolute folder
    // ("c:\temp\") goes through the installation's path map.
    std::string folder;
    TableRole role = TableRole::Plain;
    std::string layout;                // catalogue layout for a new file; empty: the table name
    // Missing index files are built on opening. Off where the program reaches a folder whose
    // indexes another program keeps (a branch build's shared tables in the data root): a missing
    // file there is an error, never a build with the wrong key.
    bool buildsIndexes = true;
    bool readOnly = false;             // the program only reads the table (may attach fewer orders)

    const IndexDef* index(std::string_view name) const;   // by name without regard to case
    int orderOf(std::string_view name) const;             // 1-based attach position; 0 when absent
    const std::string& layoutName() const { return layout.empty() ? table : layout; }
};

struct Catalogue {
    std::string program;               // "deskhome", "printhub", ...
    // The program's working folder below the data root: "" the data root itself, "xq_pl" for a
    // branch data set, "xq_us" for the USA set. Entries' folders are relative to it.
    std::string folder;
    bool reorgCheck = false;           // compare the reorganisation date with today first
    bool exportProbe = false;          // create and keep the user's probe table first
    bool customerUserOrdering = false; // the hidden-customers user list chooses the family order
    bool customerClassFilter = false;
    std::vector<TableDef> tables;

    const TableDef* find(std::string_view table) const;       // by file name without regard to case
    const TableDef* findAlias(std::string_view alias) const;
    // The same, throwing std::out_of_range naming program and table when the list has none.
    const TableDef& table(std::string_view table) const;
};

// The catalogue of a program by name: the seven desk builds (deskhome, deskexport, deskpoland,
// deskbenelux, deskbritain, deskczech, deskusa) and the windowed programs. std::out_of_range for
// an unknown name.
const Catalogue& catalogueOf(std::string_view program);
// Every program's catalogue, the desk builds first.
const std::vector<Catalogue>& allCatalogues();

// The entries of the table files a data set keeps, the data set named by its folder below the data
// root ("" the root itself, "xq_bn", "../prod"; compared without case): for each file the entry of
// the first list that writes it, else of the first that reads it, with its folder made "" (the
// data set's own). Work tables are left out.
std::vector<TableDef> dataSetEntries(std::string_view folder);

// The message of a table of a list that has none of its own.
std::string genericFailMessage(const std::string& table);

// The desk builds' and the windowed programs' lists, each defined in its own file.
std::vector<Catalogue> deskCatalogues();
std::vector<Catalogue> windowedCatalogues();

// The groups, each defined beside the code that owns its tables.
std::vector<TableLayout> configLayouts();   // configuration record, users, group map, protocols
std::vector<TableLayout> deskLayouts();     // the other tables the order desk opens at start
std::vector<TableLayout> purchaseLayouts(); // purchase-order headers and texts
std::vector<TableLayout> chainSalesLayouts(); // chain orders, positions, addresses, brokers, counters
std::vector<TableLayout> articleLayouts();  // storage places, transfer comments
std::vector<TableLayout> planningLayouts(); // parts lists, sales targets and master groups

}  // namespace xq::common
