/*
 * Writes the files that the print program's list codes read, and a text file with a sample start
 * for each code. Nearly all the content comes from one list of open order lines, read once at the
 * beginning. The order-number file has to be written before the samples, because its length
 * becomes an argument of the code 11 start. The hand-over writers report failure by their return
 * value and an error text, which is turned into an exception here.
 */
#include "tools/xqdemo/demo_handover.h"

#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/catalogue.h"
#include "common/handover.h"
#include "platform/settings/pathmap.h"
#include "platform/settings/settings.h"
#include "platform/values/codepage.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;
namespace handover = xq::common::handover;

namespace xq::demo {

namespace {

constexpr const char* kUser = "DEM";

std::unique_ptr<xbase::Table> openRead(const fs::path& file) {
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Shared;
    o.readOnly = true;
    return xbase::Table::open(file, o);
}

// The value is the total of the line (GESAMT), not the price of one piece.
struct OpenLine {
    std::string kdnr, aufNr, artnr;
    double quantity = 0, value = 0;
    xq::Date ship;
};

// The open (not invoiced) order lines of the home order table, in physical order.
std::vector<OpenLine> openLines(const fs::path& root) {
    std::vector<OpenLine> out;
    fs::path file = settings::findNoCase(root, "auftrag.dbf");
    // A missing order table gives an empty list, which the caller treats like a table without open
    // lines.
    if (!xbase::Table::exists(file)) return out;
    auto t = openRead(file);
    // Without indexes the walk follows the records, so the first customer and the lines picked do
    // not depend on an index order.
    t->closeIndexes();
    for (t->goTop(); !t->eof(); t->skip()) {
        // An invoice number marks a line as invoiced; a field of blanks only counts as open.
        if (!xq::alltrim(t->str(t->field("FAKT_NR"))).empty()) continue;
        // Only the article number is trimmed here, as it becomes the key of the totals. The
        // customer and order numbers keep their padding and are trimmed where they are printed as
        // arguments.
        out.push_back({t->str(t->field("KDNR")), t->str(t->field("AUF_NR")), xq::alltrim(t->str(t->field("ARTNR"))),
                       t->num(t->field("ANZ")), t->num(t->field("GESAMT")), t->date(t->field("LFTERMIN"))});
    }
    return out;
}

// Creates the table, fills it and builds its index last, in one go over the finished records. The
// names in each record have to be fields of the layout. The index gets the table's name with the
// ending .NTX, so HIT_DEM.DBF is joined by HIT_DEM.NTX, the pair that the sample starts name.
void makeWorkTable(const fs::path& file, const common::TableLayout& layout,
                   const std::vector<std::map<std::string, xq::Value>>& records, const std::string& indexKey) {
    xbase::Table::create(file, layout.fields, layout.memo);
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    auto t = xbase::Table::open(file, o);
    for (const auto& rec : records) {
        if (!t->append()) throw std::runtime_error("append refused: " + file.string());
        for (const auto& [name, value] : rec) t->put(t->field(name), value);
        t->commit();
    }
    fs::path index = file;
    index.replace_extension(".NTX");
    t->createIndex(xbase::IndexSpec{index, "", indexKey, ""});
    t->close();
}

// Quotes inside the text are not escaped, so it must not contain any.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

void writeHandOver(const fs::path& root) {
    settings::PathMap paths;
    paths.add("c:\\temp\\", root / "temp");
    std::vector<OpenLine> lines = openLines(root);
    // Everything below relies on at least one line; front() on an empty list would be undefined.
    if (lines.empty()) throw std::runtime_error("the demo root has no open order lines");

    // Code 11: the open lines of the first customer that has some (at most four).
    const std::string kdnr = lines.front().kdnr;
    // Holds one to four numbers, since the first line always matches its own customer. An order
    // with two open lines appears twice, as the numbers are not made unique.
    std::vector<std::string> numbers;
    for (const OpenLine& l : lines)
        if (l.kdnr == kdnr && numbers.size() < 4) numbers.push_back(xq::alltrim(l.aufNr));
    std::string error;
    // The length is kept for the code 11 sample below; 0 means that the file was not written.
    size_t length = handover::writeOrderNumberFile(paths, kUser, kdnr, numbers, &error);
    if (length == 0) throw std::runtime_error(error);

    // Code 17: the contact text as the customer deletion writes it (CP1252).
    std::string contacts = "Einkauf: Herr Müller  Tel. 069 123456\r\nBuchhaltung: Frau Schäfer  Fax 069 123457\r\n";
    if (!handover::writeHandOverFile(handover::mapPath(paths, kUser, handover::kContactTextFile),
                                     xq::fromUtf8(contacts, xq::CodePage::Cp1252), &error))
        throw std::runtime_error(error);

    // Codes 10, 15 and 18: a customer's article turnover and a prepared confirmation.
    fs::path temp = handover::userTempFolder(paths, kUser);
    std::vector<std::string> turnover = {"Artikel-Umsatz Kunde " + kdnr, "Artikel              Anzahl      Umsatz",
                                         "", std::string(60, '-')};
    std::vector<std::string> body;
    // Both lists take the same lines, at most 40. A row is 20 + 1 + 6 + 1 + 11 = 39 characters
    // wide if the article number fits its column: 3 pieces for 178.5 end in "     3      178.50".
    // The confirmation's rows are indented by two, like the column titles in its head.
    for (size_t i = 0; i < lines.size() && i < 40; ++i) {
        char row[120];
        std::snprintf(row, sizeof row, "%-20s %6.0f %11.2f", lines[i].artnr.c_str(), lines[i].quantity, lines[i].value);
        turnover.push_back(row);
        body.push_back(std::string("  ") + row);
    }
    std::vector<std::string> head = {"Brelton Musik GmbH", "Auftragsbestätigung für Kunde " + kdnr, "",
                                     "  Artikel              Anzahl      Betrag", "  " + std::string(40, '-')};
    // The files are named after the user, as in DEM_UMDE.DBF. The samples build their names from
    // the same user and suffixes, so a suffix changed here has to change there too.
    for (const auto& [suffix, content] : std::vector<std::pair<const char*, std::vector<std::string>>>{
             {"_UMDE.DBF", turnover}, {"_HEAD.DBF", head}, {"_AUFB.DBF", body}})
        if (!handover::writeLineTable(temp / (std::string(kUser) + suffix), content, &error))
            throw std::runtime_error(error);

    // Codes 7 and 8: the hit table of the articles on order and the backorder table of all open lines.
    std::map<std::string, std::pair<double, double>> sold;
    std::vector<std::map<std::string, xq::Value>> backorders;
    for (const OpenLine& l : lines) {
        // Adds up per article: lines of 2 pieces for 99.00 and 3 for 148.50 become one hit of 5
        // for 247.50. The backorder table keeps one record for each line.
        sold[l.artnr].first += l.quantity;
        sold[l.artnr].second += l.value;
        backorders.push_back({{"KDNR", l.kdnr}, {"ARTNR", l.artnr}, {"ANZ", xq::Value(l.quantity, 5)},
                              {"GESAMT", xq::Value(l.value, 10, 2)}, {"LFTERMIN", l.ship}});
    }
    std::vector<std::map<std::string, xq::Value>> hits;
    // The map delivers the articles sorted by number. The same totals fill both the GER and the
    // GES fields, as only the home order table is read.
    for (const auto& [artnr, qv] : sold)
        hits.push_back({{"ARTNR", artnr}, {"QTY_GER", xq::Value(qv.first, 6)}, {"UMS_GER", xq::Value(qv.second, 10, 2)},
                        {"QTY_GES", xq::Value(qv.first, 6)}, {"UMS_GES", xq::Value(qv.second, 10, 2)}});
    // The code 7 sample passes the same 5 that selects the index key here; keep the two alike.
    makeWorkTable(root / "HIT_DEM.DBF", handover::homeHitTable(), hits, handover::hitIndexKey(5));
    makeWorkTable(root / "BO_DEM.DBF", handover::backorderTable(), backorders, std::string(handover::kBackorderIndexKey));

    // Binary mode keeps the line ends as plain line feeds on every platform, and an older file is
    // replaced.
    std::ofstream out(root / "printhub-samples.txt", std::ios::binary | std::ios::trunc);
    out << "# One start of the print program per list code, as the order desk of DEM starts it.\n"
           "# ./run xqdemo demo --handover writes the hand-over files anew (code 11 deletes its file).\n";
    // Each entry holds the arguments of one start, beginning with the list code. Customer numbers
    // are trimmed because their padding would otherwise end up among the arguments.
    const std::vector<std::string> samples = {
        "1 GER", "2 GER \"A\" \"M\"", "3 GER", "4 GER 1 000 \"Alle Warengruppen\" 1 1", "5 GER 2.00 00 \"Alle\" 1 1",
        "6 GER", "7 GER HIT_DEM.DBF HIT_DEM.NTX 5 " + quoted("010"),
        "8 GER BO_DEM.DBF BO_DEM.NTX \"Rückstände aller Artikel\"", "9 GER",
        "10 GER " + quoted(handover::lineTableName(kUser, "_UMDE.DBF")) + " 4",
        "11 GER " + xq::alltrim(kdnr) + " " + std::to_string(length) + " 1 0 \"DE 123456789\"", "12 GER", "13 GER",
        "14 GER " + xq::alltrim(kdnr) + " " + quoted(handover::joinOrderNumbers(numbers)) + " 0",
        "16 EXP \"600001\"",
        "15 GER " + quoted(handover::lineTableName(kUser, "_AUFB.DBF")) + " " +
            quoted(handover::lineTableName(kUser, "_HEAD.DBF")),
        "17 GER 3 \"" + xq::alltrim(kdnr) + "     Demo-Kunde\" \"60311 Frankfurt\"",
        "18 GER " + quoted(handover::lineTableName(kUser, "_AUFB.DBF")) + " " +
            quoted(handover::lineTableName(kUser, "_HEAD.DBF")),
    };
    // A line reads, for example, "XQ_NAME=DEM ./run printhub 9 GER". The prefix sets the variable
    // for that start only, to the user whose name the files carry.
    for (const std::string& s : samples) out << "XQ_NAME=" << kUser << " ./run printhub " << s << "\n";
}

}  // namespace xq::demo
