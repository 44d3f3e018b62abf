/*
 * Builds a throwaway data root on disk and runs the program's tables on it. The constructor
 * creates empty tables from the catalogue's layouts, adds the configuration records and hooks the
 * message boxes; the helpers then append records straight to the table files. start() comes after
 * them: it builds the indexes over those records, sets a fixed clock and opens the tables through
 * OPENDBFS. Results are read back with records(), which opens the file anew, so a test sees what
 * reached the disk and not the state of the program's own table areas.
 */
#include "chainbill/chainbill_testsupport.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "chainbill/startup.h"
#include "common/catalogue.h"
#include "common/tableopen.h"
#include "platform/values/golden_testsupport.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;

namespace xq::chainbill::testing {

namespace {

const common::Catalogue& cat() { return common::catalogueOf("chainbill"); }

}  // namespace

ChainRoot::ChainRoot() {
    for (const auto& def : cat().tables) {
        // Work tables are left out here and again when start() builds the indexes.
        if (def.role == common::TableRole::WorkTable) continue;
        common::createTable(dir_.path() / (def.table + ".dbf"), *common::tableLayout(def.layoutName()));
    }
    // The exchange rates are round figures that make expected values easy to work out; the two
    // folders are old drive paths that start() maps into the temporary folder.
    add("xq_cnf", {{"USD_KURS", xq::Value(0.9, 12, 6)},
                   {"RMB_KURS", xq::Value(0.125, 12, 6)},
                   {"GBP_KURS", xq::Value(1.2, 12, 6)},
                   {"FAX_PFAD", xq::Value("g:\\david\\fax\\")},
                   {"ATTACHMENT", xq::Value("g:\\david\\attach\\")}});
    add("exp_cnf", {{"FX_HEAD", xq::Value(100.0)}, {"FX_POS", xq::Value(1000.0)}});
    // The hook captures this object, so it must stay in place while installed; the destructor puts
    // the previous hook back.
    previous_ = winui::setMessageHook([this](const winui::MessageRequest& r) {
        boxes.push_back(r.title.toStdString() + "|" + r.text.toStdString() + "|" + r.buttons.join(',').toStdString());
        // With no scripted answer left, a box gets its default button, so a test queues answers
        // only where it wants another one.
        if (answers.empty()) return r.defaultButton;
        int a = answers.front();
        answers.pop_front();
        return a;
    });
}

ChainRoot::~ChainRoot() {
    // Tables are closed while their folder still exists: dir_ is declared before cb_ and is
    // therefore destroyed after it.
    if (cb_) cb_->session.closeAll();
    winui::setMessageHook(previous_);
}

void ChainRoot::add(const std::string& table, const Fields& record) {
    common::testing::appendToFile(dir_.path() / (table + ".dbf"), record);
}

// Goes through the whole table without stopping at the first hit, so several records with the same
// key value are all rewritten. The stored key is trimmed before the comparison, so `value` must
// come without trailing blanks.
void ChainRoot::change(const std::string& table, const char* key, const std::string& value, const Fields& fields) {
    auto t = xbase::Table::open(dir_.path() / (table + ".dbf"), {});
    for (t->goTop(); !t->eof(); t->skip()) {
        if (xq::trim(t->str(t->field(key))) != value) continue;
        t->lockRecord();
        for (const auto& [f, v] : fields) t->put(t->field(f), v);
        t->commit();
        t->unlock();
    }
}

void ChainRoot::customer(const std::string& kdnr, const std::string& name, int dispColor) {
    add("xkd", {{"KDNR", xq::Value(kdnr)},
                {"SUCHWORT", xq::Value(xq::upper(name))},
                {"NAME1", xq::Value(name)},
                {"LAND", xq::Value("France")},
                {"INHABER", xq::Value("Jean Dupont")},
                {"VORWAHL", xq::Value("0033")},
                {"TELEFON", xq::Value("123456")},
                {"EMAIL", xq::Value("info@" + kdnr + ".example")},
                {"VERTR", xq::Value(3.0, 1, 0)},
                {"DISP_COLOR", xq::Value(double(dispColor), 1, 0)},
                {"ZZ3E1", xq::Value(30.0, 3, 0)},
                {"UMSATZLFDJ", xq::Value(1000.0, 10, 2)}});
}

void ChainRoot::article(const std::string& code, const std::string& group, const std::string& supplier, double price4,
                        double packsize, double volume, double weight, int minFob, double price16) {
    add("artikel", {{"ARTCODE", xq::Value(code)},
                    {"ARTGRP", xq::Value(group)},
                    {"LIEFERANT", xq::Value(supplier)},
                    {"USD_CHN", xq::Value(price4, 9, 2)},
                    {"USA_DLR", xq::Value(price16, 9, 2)},
                    {"PACKSIZE", xq::Value(packsize, 5, 0)},
                    {"SINGLEVOL", xq::Value(volume, 6, 3)},
                    {"WEIGHT", xq::Value(weight, 6, 2)},
                    {"MINVK_FOB", xq::Value(double(minFob), 4, 0)}});
}

void ChainRoot::group(const std::string& g, bool autoJunior) {
    add("atgrpneu", {{"ARTGRP", xq::Value(g)}, {"AUTOJUNIOR", xq::Value(autoJunior)}});
}

void ChainRoot::supplier(const std::string& lfnr, const std::string& email) {
    add("liefer", {{"LFNR", xq::Value(lfnr)},
                   {"NAME1", xq::Value("Supplier " + lfnr)},
                   {"EMAIL1", xq::Value(email)},
                   {"ANREDE1", xq::Value("Dear Sirs,")},
                   {"ENDETXT1", xq::Value("Best regards")}});
}

// Writes the positions first, summing their value, and then the head with that sum. For a credit
// note the positions' quantity, total and euro value are negative while the head's values stay
// positive: 10 pieces at 5.00 give N_TOTAL -50 and VAL_EURO -45 in the position, but 50 and 45 in
// the head. A valEuro other than 0 replaces the head's euro value.
void ChainRoot::order(const std::string& kdnr, const std::string& poNo, const std::vector<Line>& lines, bool sent,
                      bool credit, const std::string& invNo, double valEuro) {
    double sign = credit ? -1 : 1, value = 0;
    int n = 0;
    for (const auto& l : lines) {
        double total = l.qty * l.price;
        value += total;
        // The counter moves only for lines without their own id: order 000101 gets 00010101, then
        // 00010102, and a line with a given id in between uses up no number.
        std::string recId = l.recId.empty() ? poNo + xq::strZero(++n, 2) : l.recId;
        add("fx_pos", {{"CUST_ID", xq::Value(kdnr)},
                       {"PO_NO", xq::Value(poNo)},
                       {"REC_ID", xq::Value(recId)},
                       {"ARTNR", xq::Value(l.artnr)},
                       {"ORDER_QTY", xq::Value(sign * l.qty, 8, 0)},
                       {"CURRENCY", xq::Value("USD")},
                       {"EXCHG_RATE", xq::Value(0.9, 12, 6)},
                       {"B_PRICE", xq::Value(l.price, 12, 2)},
                       {"N_PRICE", xq::Value(l.price, 12, 2)},
                       {"N_TOTAL", xq::Value(sign * total, 12, 2)},
                       {"VAL_EURO", xq::Value(sign * total * 0.9, 12, 2)},
                       {"INV_NO", xq::Value(invNo)},
                       {"LFNR", xq::Value(l.lfnr)},
                       {"ARTGRP", xq::Value(l.artgrp)}});
    }
    Fields head = {{"CUST_ID", xq::Value(kdnr)},
                   {"PO_NO", xq::Value(poNo)},
                   {"PO_DATE", xq::Value(xq::Date::fromYmd(2026, 12, 1))},
                   {"DELIV_DATE", xq::Value(xq::Date::fromYmd(2026, 12, 20))},
                   {"CURRENCY", xq::Value("USD")},
                   {"EXCHG_RATE", xq::Value(0.9, 12, 6)},
                   {"VAL_GOODS", xq::Value(value, 12, 2)},
                   {"VAL_EURO", xq::Value(valEuro ? valEuro : value * 0.9, 12, 2)},
                   {"CREDITNOTE", xq::Value(credit)},
                   {"INV_NO", xq::Value(invNo)}};
    // A missing MAIL2CHN date is how an order not yet sent is stored; INV_DATE below likewise
    // appears only together with an invoice number.
    if (sent) head.push_back({"MAIL2CHN", xq::Value(xq::Date::fromYmd(2026, 12, 2))});
    if (!invNo.empty()) head.push_back({"INV_DATE", xq::Value(xq::Date::fromYmd(2026, 12, 5))});
    add("fx_head", head);
}

// Call this after the records are added. It replaces an earlier ChainBill of this root, so
// references returned before become invalid.
ChainBill& ChainRoot::start(const std::string& user) {
    // The index files, as the order desk and chainbill keep them.
    for (const auto& def : cat().tables) {
        if (def.role == common::TableRole::WorkTable || def.indexes.empty()) continue;
        // Building an index needs the table exclusively; it is closed again below, before OPENDBFS
        // opens the tables for the program.
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        auto t = xbase::Table::open(dir_.path() / (def.table + ".dbf"), o);
        // A Cdx table keeps its orders as named tags in one file called after the table; otherwise
        // each order is an .ntx file of its own and has no tag name.
        for (const auto& i : def.indexes)
            t->ensureIndex(xbase::IndexSpec{def.driver == common::Driver::Cdx ? def.table + ".cdx" : i.name + ".ntx",
                                            def.driver == common::Driver::Cdx ? i.name : "", i.key, i.condition, i.unique,
                                            i.descending});
        t->close();
    }
    cb_ = std::make_unique<ChainBill>();
    // The code is the first three characters in upper case: "demo" becomes "DEM".
    cb_->user = {user, xq::upper(xq::left(user, 3))};
    cb_->workDir = dir_.path();
    cb_->paths.add("g:\\david\\fax\\", dir_.path() / "fax");
    cb_->paths.add("g:\\david\\attach\\", dir_.path() / "attach");
    // The clock stands at 17.12.2026, 10:30:15, so dates and times in records and documents can be
    // compared literally.
    cb_->clock = [] { return Moment{xq::Date::fromYmd(2026, 12, 17), 10 * 3600 + 30 * 60 + 15}; };
    fs::create_directories(dir_.path() / "fax");
    // OPENDBFS hands back a description when something failed; throwing makes the test stop with
    // that text.
    if (auto bad = OPENDBFS(*cb_)) throw std::runtime_error(bad->text);
    return *cb_;
}

std::vector<std::string> ChainRoot::records(const std::string& table, const std::vector<std::string>& fields) const {
    auto t = xbase::Table::open(dir_.path() / (table + ".dbf"));
    t->setDeletedHidden(true);
    std::vector<std::string> out;
    for (t->goTop(); !t->eof(); t->skip()) {
        std::string line;
        for (const auto& f : fields) {
            int i = t->field(f);
            const auto& d = t->fieldDef(i);
            // Numbers lose the blanks on both sides, since they are stored right-aligned; dates
            // come as yyyymmdd, and an empty date becomes an empty text. Logical fields are
            // replaced by T or F in the next line.
            std::string v = d.type == 'N' ? xq::alltrim(t->str(i)) : d.type == 'D' ? xq::trim(xq::dtos(t->date(i))) : xq::trim(t->str(i));
            if (d.type == 'L') v = t->logical(i) ? "T" : "F";
            line += (line.empty() ? "" : " ") + f + "=" + v;
        }
        out.push_back(line);
    }
    return out;
}

// Reads in binary mode, so CR LF stays visible to the comparison; a file that cannot be opened
// gives an empty text.
std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<fs::path> filesIn(const fs::path& dir, const std::string& ext) {
    std::vector<fs::path> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ext) out.push_back(e.path());
    // A folder is listed in no defined order, so sorting is needed for stable expectations.
    std::sort(out.begin(), out.end());
    return out;
}

void expectGolden(const std::string& name, const std::string& text) {
    xq::testkit::expectGoldenFile(fs::path(XQ_SOURCE_DIR) / "chainbill" / "testdata" / name, text);
}

}  // namespace xq::chainbill::testing
