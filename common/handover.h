#pragma once
// What the order desk and the print program say to each other: the command line of a print job
// and the hand-over files beside it.
//
// The desk starts printhub with a list code, its branch code and up to five list arguments
// (arguments 3 to 7), waits until it has ended and then removes the work tables it handed over.
// Both sides use this module: the desk builds a Call with one of the builders below and starts it
// with runPrintHub(); printhub parses its argv into a Call and asks listOf() which list it is.
// Arguments travel as an argument vector (never through a shell), in UTF-8; an empty argument
// stays an argument.
//
// Hand-over files keep their old names ("C:\TEMP\AufNum_<customer>.TXT", "C:\Temp\XQPrint17.Log",
// "c:\temp\<USR>_UMDE.DBF", ...). The folder "c:\temp\" is mapped to one private folder per user
// code below the mapped temporary folder, so that users who share a host never read each other's
// order numbers; a printhub started by hand finds the same folder.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/launch/launch.h"

namespace xq::common {
struct TableLayout;
}

namespace xq::settings {
class PathMap;
class Setting;
class Settings;
}  // namespace xq::settings

namespace xq::common::handover {

// The configured program file of the print program (absolute, or beside the running program).
extern const settings::Setting kPrintHubProgram;

// The list codes of the command line.
enum class Code : int {
    StockAll = 1,
    StockRange = 2,
    NegativeStock = 3,
    GroupValues = 4,
    SupplierValues = 5,
    RepresentativeStock = 6,
    HitList = 7,
    Backorders = 8,
    BackorderTotals = 9,
    LineTable = 10,
    OrderDocuments = 11,
    ShipmentCheck = 12,
    DispatchList = 13,
    OrderOverview = 14,
    PreparedConfirmation = 15,
    ExportConditions = 16,
    DeletionNote = 17,
    PreparedConfirmationPages = 18,
};

// One start of the print program.
struct Call {
    std::string code;                 // the list code as passed ("1" .. "18"; anything else is kept)
    std::string branch;               // the branch code as passed
    std::vector<std::string> args;    // arguments 3 to 7 as passed
    bool hasCode = false;             // false: started without any argument
    bool hasBranch = false;

    // Arguments passed in all, list code and branch code included.
    int count() const;
    // Argument n (3 to 7) as passed; empty when not passed.
    const std::string& arg(int n) const;
    // Argument n read by its numeric value ("4.00" reads as 4).
    double number(int n) const;
    // Argument n as a flag: "1" is yes, anything else no.
    bool flag(int n) const;
    // The list code as a number, 0 when it is not a number from 1 to 18.
    int codeNumber() const;
    bool usa() const { return branch == "US"; }
    bool homeForm() const { return branch == "GER" || branch == "XQ"; }
};

// argv[1..] of the print program for a call.
std::vector<std::string> argv(const Call& c);
// A call from argv[1..] (the program name left out).
Call parse(const std::vector<std::string>& args);
Call parse(int argc, const char* const* argv);

// The list function a call selects, by its name in the print program ("APRLAGERLIST",
// "APRLAGERWERTE_LFNR", "APRAUFTRAG_ENG", ...); empty for an unknown list code and for an order
// document of a branch code that has none.
std::string listOf(const Call& c);

// ---- the desk's calls ----------------------------------------------------------------------------
// Flags are passed as "1" or "0"; the USA lists take the paper flag ("1" A4, else Letter).
Call stockList(std::string_view branch);
Call stockListUs(bool a4);
Call stockRange(std::string_view branch, std::string_view from, std::string_view to);
Call stockRangeUs(bool a4, std::string_view from, std::string_view to);
Call negativeStock(std::string_view branch);
// `valueMode` 1 to 6 of the desk's menu; `group` "000" for all groups.
Call groupValues(std::string_view branch, int valueMode, std::string_view group, std::string_view groupName,
                 int stockMode, bool valueRight);
Call groupValuesUs(bool a4, int valueMode, std::string_view group, std::string_view groupName, bool valueRight);
// `menuChoice` 1 to 5 of the supplier menu, written with two decimals as the desk always did;
// `supplier` the two last characters of the supplier number, "00" for all.
Call supplierValues(std::string_view branch, int menuChoice, std::string_view supplier,
                    std::string_view supplierName, int stockMode, bool valueRight);
Call representativeStock(std::string_view branch);
// GER and XQ: with the sort number; the other branches without.
Call hitList(std::string_view branch, std::string_view table, std::string_view index, int sortNumber,
             std::string_view group);
Call hitListExport(std::string_view branch, std::string_view table, std::string_view index, std::string_view group);
Call backorders(std::string_view branch, std::string_view table, std::string_view index, std::string_view title);
Call backorderTotals(std::string_view branch);
Call lineTable(std::string_view branch, std::string_view table, int headLines);
// Code 11; `length` is the byte length of the order-number file written before.
Call orderDocumentsHome(std::string_view branch, std::string_view kdnr, size_t length, int kind, bool depot,
                        std::string_view vatId);
Call orderDocumentsExport(std::string_view kdnr, size_t length, bool cancellation);
Call orderDocumentsBranch(std::string_view branch, std::string_view kdnr, size_t length, bool cancellation, bool depot);
Call orderDocumentsUs(std::string_view kdnr, size_t length, bool cancellation, bool depot, bool a4);
Call shipmentCheck(std::string_view branch);
Call dispatchList(std::string_view branch);
Call orderOverview(std::string_view branch, std::string_view kdnr, const std::vector<std::string>& orderNumbers,
                   bool depot);
Call preparedConfirmation(std::string_view branch, std::string_view bodyTable, std::string_view headTable);
Call exportConditions(std::string_view branch, std::string_view kdnr);
// `area` the representative area (one digit); the customer's name and town are trimmed.
Call deletionNote(std::string_view branch, int area, std::string_view kdnr, std::string_view name1,
                  std::string_view plz, std::string_view ort);
Call preparedConfirmationPages(std::string_view branch, std::string_view bodyTable, std::string_view headTable);

// Runs the configured print program with the call and waits for it. It works in `workDir` (the
// desk's working folder, where the hit and backorder tables lie); empty: ours. `userName` (the
// whole XQ_NAME of the user) is passed on, so printhub finds the user's hand-over folder.
launch::Result runPrintHub(const settings::Settings& s, const Call& c, const std::filesystem::path& workDir = {},
                           std::string_view userName = {});

// ---- hand-over files -----------------------------------------------------------------------------

// The legacy names.
inline constexpr std::string_view kTempFolder = "c:\\temp\\";
inline constexpr std::string_view kContactTextFile = "C:\\Temp\\XQPrint17.Log";
std::string orderNumberFile(std::string_view kdnr);   // "C:\TEMP\AufNum_" + kdnr + ".TXT"
// A line table of the user: "c:\temp\" + the first three letters of the user code + suffix
// ("_UMDE.DBF", "_KDDE.DBF", "_AUFB.DBF", "_HEAD.DBF").
std::string lineTableName(std::string_view userCode, std::string_view suffix);

// The folder name of a user below the mapped temporary folder: the user code's first three
// characters in upper case; any character but a letter or a digit becomes '_' ("_" when empty).
std::string userFolderName(std::string_view userCode);
// The user's folder for "c:\temp\" (created private when missing).
std::filesystem::path userTempFolder(const settings::PathMap& paths, std::string_view userCode);
// A legacy path as both sides find it: below "c:\temp\" in the user's folder, any other path
// through the path map.
std::filesystem::path mapPath(const settings::PathMap& paths, std::string_view userCode, std::string_view legacy);

// The order numbers as the order-number file holds them: joined by ",", no blanks, no line end.
std::string joinOrderNumbers(const std::vector<std::string>& orderNumbers);
// Splits a text into trimmed lines at CR LF or LF; an empty text gives no line.
std::vector<std::string> splitLines(std::string_view text);
// Splits a list of order numbers at "," (each trimmed).
std::vector<std::string> splitOrderNumbers(std::string_view text);

// Writes a hand-over file whole (replacing it); false with *error when it cannot be written.
bool writeHandOverFile(const std::filesystem::path& file, std::string_view bytes, std::string* error = nullptr);

// The desk's side of code 11: writes the customer's order-number file and returns its length in
// bytes (the argument the print program checks); 0 with *error when it cannot be written.
size_t writeOrderNumberFile(const settings::PathMap& paths, std::string_view userCode, std::string_view kdnr,
                            const std::vector<std::string>& orderNumbers, std::string* error = nullptr);

// ---- work tables ------------------------------------------------------------------------------------
// The desk creates them anew before a start, in its working folder (hit and backorder tables, under
// temporary names) or as "c:\temp\" line tables, and removes them after printhub has ended;
// printhub opens them shared, by the names passed, and never writes them. Texts are stored in the
// OEM code page.

// The hit table of code 7. The home build's holds the four markets and their sum (11 fields), the
// export build's the export and chain-sales sums and their sum (7 fields). A quantity column the
// table lacks counts as 0 on the list.
const TableLayout& homeHitTable();
const TableLayout& exportHitTable();
// The index of a home hit table: descending quantity of sort number 1 (domestic), 2 (UK), 3 (Czech
// Republic), 4 (Poland) or 5 (all together); the export table is indexed by sort number 5.
std::string hitIndexKey(int sortNumber);

// The backorder table of code 8, indexed by article (kBackorderIndexKey).
const TableLayout& backorderTable();
inline constexpr std::string_view kBackorderIndexKey = "artnr";

// A line table of codes 10, 15 and 18: one field ZEILE, one print line per record in physical order.
const TableLayout& lineTable();
// Creates the line table `file` anew with the lines; false with *error when it cannot be written.
bool writeLineTable(const std::filesystem::path& file, const std::vector<std::string>& lines,
                    std::string* error = nullptr);

// A time-named work table and its index in the working folder: "HHMMSS.dbf" and "HHMMSS.ntx" of
// the first second from now whose two names are both free. Both files are created empty and
// exclusively (O_EXCL), so two desks that start a list in the same second get two names and never
// write over each other's tables; the table is then created in the reserved file.
struct WorkTableName {
    std::filesystem::path table;   // "<folder>/HHMMSS.dbf"
    std::filesystem::path index;   // "<folder>/HHMMSS.ntx"
    std::string tableName() const { return table.filename().string(); }
    std::string indexName() const { return index.filename().string(); }
};
// `secondsOfDay` the start (0 .. 86399; negative: now). Empty paths with *error when the folder
// takes no file.
WorkTableName reserveWorkTable(const std::filesystem::path& folder, int secondsOfDay = -1,
                               std::string* error = nullptr);
// Removes a work table and its index (missing files are no error).
void removeWorkTable(const WorkTableName& w);

}  // namespace xq::common::handover
