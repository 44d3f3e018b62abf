/*
 * Turns a print job into a command line and back, and writes the files and work tables that travel
 * beside it. A builder fills a Call through make(), and runPrintHub() flattens it with argv() and
 * starts the program; on the other side parse() rebuilds the Call and listOf() picks the list from
 * code and branch. Arguments have no names, only positions, so the order inside each builder's
 * braces is the contract between both sides. The order-number file comes before its call, because
 * the call carries the length that writeOrderNumberFile() returns. Work table names are first
 * reserved as empty files and filled later.
 */
#include "common/handover.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include "common/catalogue.h"
#include "platform/settings/inifile.h"
#include "platform/settings/pathmap.h"
#include "platform/settings/settings.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;

namespace xq::common::handover {

const settings::Setting kPrintHubProgram{"printhub", "program", "printhub",
                                         "the print program the order desk starts for its lists and documents"};

namespace {

std::string flagText(bool on) { return on ? "1" : "0"; }

// Both flags are set even for an empty branch, so argv() still emits the branch as an argument and
// the list arguments keep starting at position 3.
Call make(Code code, std::string_view branch, std::vector<std::string> args) {
    Call c;
    c.code = std::to_string(static_cast<int>(code));
    c.branch = std::string(branch);
    c.hasCode = c.hasBranch = true;
    c.args = std::move(args);
    return c;
}

std::string s(std::string_view v) { return std::string(v); }

}  // namespace

int Call::count() const { return (hasCode ? 1 : 0) + (hasBranch ? 1 : 0) + static_cast<int>(args.size()); }

// Position 3 is args[0]. With two list arguments, n = 5 gives i = 2, which is past the end, and
// the shared empty string is returned. A position below 3 wraps to a huge index, but the test of n
// comes first. The reference otherwise points into args, so it lasts no longer than the Call and
// its unchanged vector.
const std::string& Call::arg(int n) const {
    static const std::string none;
    size_t i = static_cast<size_t>(n - 3);
    return n >= 3 && i < args.size() ? args[i] : none;
}

double Call::number(int n) const { return xq::val(arg(n)); }

bool Call::flag(int n) const { return arg(n) == "1"; }

int Call::codeNumber() const {
    // The length and digit tests keep std::stoi from throwing: it only ever sees one or two
    // digits. "07" is read as 7, while "0", "19" and "1a" give 0.
    if (code.empty() || code.size() > 2) return 0;
    for (char ch : code)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return 0;
    int n = std::stoi(code);
    return n >= 1 && n <= 18 ? n : 0;
}

// The inverse of parse(). A Call with list arguments but without hasBranch would not survive the
// round trip: its first list argument would move up and be read as the branch.
std::vector<std::string> argv(const Call& c) {
    std::vector<std::string> out;
    if (c.hasCode) out.push_back(c.code);
    if (c.hasBranch) out.push_back(c.branch);
    out.insert(out.end(), c.args.begin(), c.args.end());
    return out;
}

// The has-flags tell an empty argument from one that was not passed: {"1", "", "A"} gives an empty
// branch with hasBranch set and "A" as argument 3.
Call parse(const std::vector<std::string>& args) {
    Call c;
    if (!args.empty()) {
        c.hasCode = true;
        c.code = args[0];
    }
    if (args.size() > 1) {
        c.hasBranch = true;
        c.branch = args[1];
    }
    if (args.size() > 2) c.args.assign(args.begin() + 2, args.end());
    return c;
}

Call parse(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parse(args);
}

std::string listOf(const Call& c) {
    const std::string& b = c.branch;
    switch (c.codeNumber()) {
        case 1:
        case 2: return c.usa() ? "APRLAGERLIST_US" : "APRLAGERLIST";
        case 3: return "APRLAGERLIST_MINUS";
        // The branch decides among three lists here: EXP and US have their own, and every other
        // branch code, an empty one included, gets the common list.
        case 4: return b == "EXP" ? "APRLAGERWERTEXP_ARTGRP" : c.usa() ? "APRLAGERWERTEUS_ARTGRP" : "APRLAGERWERTE_ARTGRP";
        case 5: return "APRLAGERWERTE_LFNR";
        case 6: return "APRVERTRLIST";
        case 7: return c.homeForm() ? "APRHITLIST" : "APRHITLIST_EXP";
        case 8: return "APRARTBO";
        case 9: return "APRATBOSUMMLIST";
        case 10: return "APRLISTTMP";
        case 11:
            if (b == "GER") return "APRAUFTRAG";
            // The comparison is exact: "PL" gives APRAUFTRAG_PL, but "pl" or an unlisted branch
            // ends in the empty name below.
            for (const char* known : {"XQ", "EXP", "ENG", "CZ", "PL", "BN", "US"})
                if (b == known) return "APRAUFTRAG_" + b;
            return {};
        case 12: return "APRAUSCHECK";
        case 13: return "APRAUSGLIST";
        case 14: return "APRAUFLIST";
        case 15: return "APRAUFBEST";
        case 16: return "APRXKDKOND";
        case 17: return "APR_2ROWS";
        case 18: return "APRAUFBEST_SELF";
        default: return {};
    }
}

// ---- builders ---------------------------------------------------------------------------------------

Call stockList(std::string_view branch) { return make(Code::StockAll, branch, {}); }
Call stockListUs(bool a4) { return make(Code::StockAll, "US", {flagText(a4)}); }
Call stockRange(std::string_view branch, std::string_view from, std::string_view to) {
    return make(Code::StockRange, branch, {s(from), s(to)});
}
// The paper flag takes position 3 in the US form, which moves the range to positions 4 and 5;
// stockRange() has it at 3 and 4.
Call stockRangeUs(bool a4, std::string_view from, std::string_view to) {
    return make(Code::StockRange, "US", {flagText(a4), s(from), s(to)});
}
Call negativeStock(std::string_view branch) { return make(Code::NegativeStock, branch, {}); }

Call groupValues(std::string_view branch, int valueMode, std::string_view group, std::string_view groupName,
                 int stockMode, bool valueRight) {
    return make(Code::GroupValues, branch,
                {std::to_string(valueMode), s(group), s(groupName), std::to_string(stockMode), flagText(valueRight)});
}

// The paper flag in front and the value flag at the end fill positions 3 to 7 together with mode,
// group and name, so this form carries no stock mode. In groupValues() the mode stands at position
// 3, here at 4.
Call groupValuesUs(bool a4, int valueMode, std::string_view group, std::string_view groupName, bool valueRight) {
    return make(Code::GroupValues, "US",
                {flagText(a4), std::to_string(valueMode), s(group), s(groupName), flagText(valueRight)});
}

Call supplierValues(std::string_view branch, int menuChoice, std::string_view supplier, std::string_view supplierName,
                    int stockMode, bool valueRight) {
    // Choice 4 becomes "4.00", which Call::number() reads back as 4. The buffer holds the longest
    // int with its sign, the decimals and the closing zero.
    char choice[32];
    std::snprintf(choice, sizeof choice, "%d.00", menuChoice);
    return make(Code::SupplierValues, branch,
                {choice, s(supplier), s(supplierName), std::to_string(stockMode), flagText(valueRight)});
}

Call representativeStock(std::string_view branch) { return make(Code::RepresentativeStock, branch, {}); }

// Position 5 is the sort number here but the group in hitListExport(). Neither builder checks the
// branch, while listOf() chooses the list by homeForm(), so the caller must pick the builder that
// fits the branch.
Call hitList(std::string_view branch, std::string_view table, std::string_view index, int sortNumber,
             std::string_view group) {
    return make(Code::HitList, branch, {s(table), s(index), std::to_string(sortNumber), s(group)});
}

Call hitListExport(std::string_view branch, std::string_view table, std::string_view index, std::string_view group) {
    return make(Code::HitList, branch, {s(table), s(index), s(group)});
}

Call backorders(std::string_view branch, std::string_view table, std::string_view index, std::string_view title) {
    return make(Code::Backorders, branch, {s(table), s(index), s(title)});
}

Call backorderTotals(std::string_view branch) { return make(Code::BackorderTotals, branch, {}); }

Call lineTable(std::string_view branch, std::string_view table, int headLines) {
    return make(Code::LineTable, branch, {s(table), std::to_string(headLines)});
}

// Customer and length stand at positions 3 and 4 in all four order document builders. Position 5
// is the kind here and the cancellation flag in the other three; position 7 is the VAT id here and
// the paper flag in the US form.
Call orderDocumentsHome(std::string_view branch, std::string_view kdnr, size_t length, int kind, bool depot,
                        std::string_view vatId) {
    return make(Code::OrderDocuments, branch,
                {s(kdnr), std::to_string(length), std::to_string(kind), flagText(depot), s(vatId)});
}

Call orderDocumentsExport(std::string_view kdnr, size_t length, bool cancellation) {
    return make(Code::OrderDocuments, "EXP", {s(kdnr), std::to_string(length), flagText(cancellation)});
}

Call orderDocumentsBranch(std::string_view branch, std::string_view kdnr, size_t length, bool cancellation,
                          bool depot) {
    return make(Code::OrderDocuments, branch,
                {s(kdnr), std::to_string(length), flagText(cancellation), flagText(depot)});
}

Call orderDocumentsUs(std::string_view kdnr, size_t length, bool cancellation, bool depot, bool a4) {
    return make(Code::OrderDocuments, "US",
                {s(kdnr), std::to_string(length), flagText(cancellation), flagText(depot), flagText(a4)});
}

Call shipmentCheck(std::string_view branch) { return make(Code::ShipmentCheck, branch, {}); }
Call dispatchList(std::string_view branch) { return make(Code::DispatchList, branch, {}); }

Call orderOverview(std::string_view branch, std::string_view kdnr, const std::vector<std::string>& orderNumbers,
                   bool depot) {
    // The order numbers travel inside the argument itself, joined by commas, so no order-number
    // file is needed; splitOrderNumbers() takes such a text apart again.
    return make(Code::OrderOverview, branch, {s(kdnr), joinOrderNumbers(orderNumbers), flagText(depot)});
}

Call preparedConfirmation(std::string_view branch, std::string_view bodyTable, std::string_view headTable) {
    return make(Code::PreparedConfirmation, branch, {s(bodyTable), s(headTable)});
}

Call exportConditions(std::string_view branch, std::string_view kdnr) {
    return make(Code::ExportConditions, branch, {s(kdnr)});
}

Call deletionNote(std::string_view branch, int area, std::string_view kdnr, std::string_view name1,
                  std::string_view plz, std::string_view ort) {
    // The clamp keeps the area to one digit: 12 becomes 9 and -3 becomes 0. Number and name share
    // one argument, as do postcode and town, so the receiver gets two ready-made texts and not
    // four fields.
    return make(Code::DeletionNote, branch,
                {std::to_string(std::clamp(area, 0, 9)), s(kdnr) + "     " + xq::alltrim(name1),
                 s(plz) + " " + xq::alltrim(ort)});
}

Call preparedConfirmationPages(std::string_view branch, std::string_view bodyTable, std::string_view headTable) {
    return make(Code::PreparedConfirmationPages, branch, {s(bodyTable), s(headTable)});
}

launch::Result runPrintHub(const settings::Settings& st, const Call& c, const fs::path& workDir,
                           std::string_view userName) {
    launch::Command cmd = launch::configured(st, kPrintHubProgram, argv(c));
    cmd.workDir = workDir;
    if (!userName.empty()) cmd.env.emplace_back("XQ_NAME", std::string(userName));
    // Checked before the start, so that a missing setting reaches the caller as its own status and
    // not as a failed launch.
    if (cmd.program.empty()) {
        launch::Result r;
        r.status = launch::Status::NotConfigured;
        r.detail = "no print program configured";
        return r;
    }
    return launch::run(cmd);
}

// ---- hand-over files ------------------------------------------------------------------------------

std::string orderNumberFile(std::string_view kdnr) { return "C:\\TEMP\\AufNum_" + s(kdnr) + ".TXT"; }

std::string lineTableName(std::string_view userCode, std::string_view suffix) {
    return s(kTempFolder) + xq::upper(xq::left(userCode, 3)) + s(suffix);
}

// Works on bytes, not characters: a two-byte UTF-8 letter turns into two underscores and uses up
// two of the three places. "a.b" gives "A_B". Since separators and dots are replaced as well, the
// result is a single path component.
std::string userFolderName(std::string_view userCode) {
    std::string out;
    for (char ch : userCode.substr(0, std::min<size_t>(3, userCode.size()))) {
        unsigned char u = static_cast<unsigned char>(ch);
        out += std::isalnum(u) && u < 0x80 ? static_cast<char>(std::toupper(u)) : '_';
    }
    // An empty name would make the joined path the shared temporary folder itself.
    return out.empty() ? "_" : out;
}

// Errors are swallowed here: the path is returned even when the folder could not be created, and
// the failure shows when a file in it is opened. Permissions are set only on a folder created by
// this call; an existing one keeps its own.
fs::path userTempFolder(const settings::PathMap& paths, std::string_view userCode) {
    fs::path dir = paths.map(kTempFolder) / userFolderName(userCode);
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    return dir;
}

// The prefix is compared without regard to case, so "C:\TEMP\..." from orderNumberFile() and
// "c:\temp\..." from lineTableName() end in the same user folder. The bare folder name has nothing
// after the prefix and goes through the path map like any other path. A path below the prefix
// creates the user's folder as a side effect.
fs::path mapPath(const settings::PathMap& paths, std::string_view userCode, std::string_view legacy) {
    std::string norm = settings::PathMap::normalize(legacy);
    constexpr std::string_view kTemp = "c:/temp/";
    if (norm.size() > kTemp.size() && settings::equalsNoCase(std::string_view(norm).substr(0, kTemp.size()), kTemp))
        return settings::findNoCase(userTempFolder(paths, userCode), norm.substr(kTemp.size()));
    return paths.map(legacy);
}

// An empty entry in the middle stays visible ("A", "", "B" gives "A,,B"), but leading empty
// entries vanish, because the comma is added only once there is text before it.
std::string joinOrderNumbers(const std::vector<std::string>& orderNumbers) {
    std::string out;
    for (const auto& n : orderNumbers) {
        if (!out.empty()) out += ',';
        out += xq::alltrim(n);
    }
    return out;
}

// Text after the last line break counts as a line even when it is empty: "A\n" gives "A" and "".
// Callers that do not want the closing empty line have to drop it.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t pos = 0;
    while (true) {
        size_t nl = text.find('\n', pos);
        std::string_view piece = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        out.push_back(xq::alltrim(piece));
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return out;
}

// Commas are turned into line breaks, so numbers separated by either are accepted: "1001, 1002"
// gives "1001" and "1002". An empty place between two commas stays as an empty entry.
std::vector<std::string> splitOrderNumbers(std::string_view text) {
    std::string lines(text);
    for (char& ch : lines)
        if (ch == ',') ch = '\n';
    return splitLines(lines);
}

bool writeHandOverFile(const fs::path& file, std::string_view bytes, std::string* error) {
    std::error_code ec;
    // A failure here needs no handling of its own, since the stream then cannot open the file and
    // the check below reports it.
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, because buffered bytes may fail to reach the disk only at this
    // point.
    out.close();
    if (!out) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

// The length is that of the joined text: " 1001 " and "1002" are written as "1001,1002" and give
// 9. An empty list also returns 0 although its file was written, so only *error tells that case
// from a failure.
size_t writeOrderNumberFile(const settings::PathMap& paths, std::string_view userCode, std::string_view kdnr,
                            const std::vector<std::string>& orderNumbers, std::string* error) {
    std::string text = joinOrderNumbers(orderNumbers);
    if (!writeHandOverFile(mapPath(paths, userCode, orderNumberFile(kdnr)), text, error)) return 0;
    return text.size();
}

// ---- work tables ------------------------------------------------------------------------------------

const TableLayout& homeHitTable() {
    static const TableLayout l = TableLayout::of(
        "hit", "ARTNR,C,20,0;QTY_GER,N,6,0;UMS_GER,N,10,2;QTY_UK,N,6,0;UMS_UK,N,10,2;QTY_CZ,N,6,0;UMS_CZ,N,10,2;"
               "QTY_PL,N,6,0;UMS_PL,N,10,2;QTY_GES,N,6,0;UMS_GES,N,10,2");
    return l;
}

const TableLayout& exportHitTable() {
    static const TableLayout l = TableLayout::of(
        "hit", "ARTNR,C,20,0;XP_QTY_GES,N,6,0;XP_UMS_GES,N,10,2;FX_QTY_GES,N,6,0;FX_UMS_GES,N,10,2;QTY_GES,N,6,0;"
               "UMS_GES,N,10,2");
    return l;
}

// The subtraction turns an ascending index into a descending list: quantity 300 gives 999699 and
// sorts before quantity 25 with 999974. A sort number outside 1 to 5 falls back to qty_ges, the
// only one of these columns that the export table has too.
std::string hitIndexKey(int sortNumber) {
    static const char* const fields[] = {"qty_ger", "qty_uk", "qty_cz", "qty_pl", "qty_ges"};
    int i = sortNumber >= 1 && sortNumber <= 5 ? sortNumber - 1 : 4;
    return std::string("str( 999999 - field->") + fields[i] + " )";
}

const TableLayout& backorderTable() {
    static const TableLayout l =
        TableLayout::of("botmp", "KDNR,C,6,0;ARTNR,C,20,0;ANZ,N,5,0;GESAMT,N,10,2;LFTERMIN,D,8,0");
    return l;
}

const TableLayout& lineTable() {
    static const TableLayout l = TableLayout::of("zeile", "ZEILE,C,128,0");
    return l;
}

bool writeLineTable(const fs::path& file, const std::vector<std::string>& lines, std::string* error) {
    try {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        const TableLayout& l = lineTable();
        xbase::Table::create(file, l.fields, l.memo);
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        auto t = xbase::Table::open(file, o);
        const int zeile = t->field("ZEILE");
        for (const std::string& line : lines) {
            // A refused append comes back as false, not as an exception; throwing here sends it
            // through the same handler as the errors of the table library. The handler leaves the
            // unfinished file in place.
            if (!t->append()) throw std::runtime_error("append refused");
            // Cut to the field after encoding: a cut of the UTF-8 bytes would split characters.
            t->putStr(zeile, line);
            t->commit();
        }
        t->close();
    } catch (const std::exception& e) {
        if (error) *error = "cannot write " + file.string() + ": " + e.what();
        return false;
    }
    return true;
}

namespace {

// Test and creation are one step of the system, so of two processes asking for the same name only
// one succeeds. On failure errno must reach the caller unchanged, as reserveWorkTable() decides by
// it whether to go on.
bool createExclusive(const fs::path& p) {
    int fd = ::open(p.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Local time, for example 14:05:09 gives 50709. A leap second at the end of the day would give
// 86400, which the modulo in reserveWorkTable() folds back to 0.
int secondsNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

}  // namespace

WorkTableName reserveWorkTable(const fs::path& folder, int secondsOfDay, std::string* error) {
    constexpr int kDay = 24 * 3600;
    int start = secondsOfDay < 0 ? secondsNow() : secondsOfDay % kDay;
    for (int i = 0; i < kDay; ++i) {
        // Wraps past midnight: after 86399 ("235959") comes 0 ("000000"), so each second of the
        // day is tried at most once.
        int t = (start + i) % kDay;
        char base[16];
        std::snprintf(base, sizeof base, "%02d%02d%02d", t / 3600, t / 60 % 60, t % 60);
        WorkTableName w{folder / (std::string(base) + ".dbf"), folder / (std::string(base) + ".ntx")};
        std::error_code ec;
        // A name taken in either case form (an old desk writes upper case) counts as taken.
        if (xbase::Table::exists(w.table) || fs::exists(settings::findNoCase(folder, w.indexName()), ec)) continue;
        // The test above only skips names known to be taken; this creation is what claims one.
        // EEXIST means another process was faster, so the next second is tried. Other errors, such
        // as a missing folder, would hit every name alike, so the loop ends.
        if (!createExclusive(w.table)) {
            if (errno == EEXIST) continue;
            break;
        }
        if (!createExclusive(w.index)) {
            // Saved at once, because removing the table file may change errno. The table goes so
            // that no half of a pair keeps the name occupied.
            int e = errno;
            fs::remove(w.table, ec);
            if (e == EEXIST) continue;
            break;
        }
        return w;
    }
    // Reached after a hard error as well as when all names of the day are taken.
    if (error) *error = "no work table can be created in " + folder.string();
    return {};
}

// The empty paths of a failed reservation are skipped, so a caller may clean up without checking
// first. Other removal errors are ignored too.
void removeWorkTable(const WorkTableName& w) {
    std::error_code ec;
    if (!w.table.empty()) fs::remove(w.table, ec);
    if (!w.index.empty()) fs::remove(w.index, ec);
}

}  // namespace xq::common::handover
