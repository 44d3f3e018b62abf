/*
 * Builds a small but real installation in a temporary folder for the caretaker's tests, and gives
 * them short ways to change and read it. The constructor lays down the configuration table and the
 * data dictionary with its tables; addMarketTables then widens this to the catalogue's full
 * layouts and further folders. Values pass through the helpers as text, converted by the type of
 * the field, and records are addressed by number, so the order in which they are added here
 * matters to callers. A forked process can also hold a table open, to play a second user.
 */
#include "caretaker/caretaker_testsupport.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "common/catalogue.h"
#include "platform/settings/inifile.h"
#include "platform/values/number.h"
#include "platform/xbase/table.h"

namespace xq::caretaker::testing {

namespace fs = std::filesystem;
using xbase::Table;

ProgramFolder::ProgramFolder() : testkit::TempFolder("caretaker") {
    fs::create_directories(data());
    fs::create_directories(mail());
    fs::create_directories(attachments());
    Table::create(data() / "XQ_CNF.DBF", "FAX_PFAD,C,40;ATTACHMENT,C,40");
    auto cnf = Table::open(data() / "XQ_CNF.DBF");
    cnf->append();
    cnf->putStr(cnf->field("FAX_PFAD"), "G:\\BRELTON\\mail\\");
    cnf->putStr(cnf->field("ATTACHMENT"), "G:\\BRELTON\\attach\\");
    cnf->commit();
    cnf->close();
    makeDictionary(data());
}

// Needs the dictionary the constructor has written, since its last step edits an index record
// there.
void ProgramFolder::addMarketTables() const {
    const fs::path home = data();
    for (fs::path dir : {home, home / "XQ_ENG", home / "XQ_CZ", home / "XQ_PL", home / "XQ_BN", us()}) {
        fs::create_directories(dir);
        createLike(dir / "AUFTRAG.DBF", "auftrag");
        createLike(dir / "AU_DEPOT.DBF", "au_depot");
    }
    for (fs::path dir : {home, us()}) {
        createLike(dir / "XQ_CNF.DBF", "xq_cnf");
        createLike(dir / "ARTIKEL.DBF", "artikel");
        createLike(dir / "BESTPOS.DBF", "bestpos");
        createLike(dir / "BESTSYS.DBF", "bestsys");
    }
    for (const char* t : {"XAUFTRAG.DBF", "AUVVJ.DBF", "POSVORJ.DBF"}) createLike(home / t, "auftrag");
    createLike(home / "FX_POS.DBF", "fx_pos");
    // The two paths are given again because the configuration table has just been laid out anew,
    // now with the CONST_ fields as well.
    addRecord(home / "XQ_CNF.DBF", {{"FAX_PFAD", "G:\\BRELTON\\mail\\"}, {"ATTACHMENT", "G:\\BRELTON\\attach\\"},
                                    {"CONST_USD", "2"}, {"CONST_GBP", "0.5"}, {"CONST_PLN", "0"}});
    addRecord(us() / "XQ_CNF.DBF", {{"CONST_USD", "1"}});
    fs::create_directories(path() / "Telefonliste");
    Table::create(path() / "Telefonliste" / "TAUSW_JJ.DBF", "ID,C,10;KDNR,C,6;DATUM,D,8;XQ_NAME,C,3",
                  xbase::MemoKind::Fpt);
    // Record 3 is ARTIKEL's index, written by makeDictionary with the key artnr for its own
    // one-field table. The key is changed to artcode to go with the "artikel" layout created
    // above.
    setField(home / "XQ_IDX.DBF", 3, "IDX_BLOCK", "artcode");
}

// The extra text lands in the [caretaker] section unless it opens a section of its own; the
// [paths] header follows it in either case, so the mapping is not affected.
settings::Settings ProgramFolder::settings(const std::string& extra) const {
    std::string ini = "[caretaker]\nprogram_folder = G:\\BRELTON\\\nlive_program_folder = G:\\BRELTON\\\n"
                      "live_recipients = it@example.com, boss@example.com\nsender = reorg@example.com\n" +
                      extra + "\n[paths]\nG:\\BRELTON\\ = " + path().string() + "\n";
    return settings::Settings(settings::IniFile::parse(ini));
}

namespace {

// Only "T" sets a logical field to true. Everything else is stored as text, so numbers and dates
// need addRecord instead. The deletion mark is set before the commit, so the record is written
// with it.
void add(Table& t, std::initializer_list<std::pair<const char*, std::string>> values, bool deleted = false) {
    t.append();
    for (const auto& [f, v] : values) {
        const auto& def = t.fieldDef(t.field(f));
        if (def.type == 'L') t.putLogical(t.field(f), v == "T");
        else t.putStr(t.field(f), v);
    }
    if (deleted) t.deleteRecord();
    t.commit();
}

}  // namespace

// Record numbers are part of what this offers: tests delete dictionary records from 6 on and
// change index record 3, so new entries belong at the end.
void makeDictionary(const fs::path& folder) {
    Table::create(folder / "XQ_DBF.DBF",
                  "FILENAME,C,12;PATH,C,20;RDDNAME,C,12;HAS_MEMO,L,1;NOT2PACK,L,1;SAVE_DATE,D,8;SAVE_TIME,C,8");
    Table::create(folder / "XQ_IDX.DBF",
                  "FILENAME,C,12;IDX_NAME,C,12;IDX_BLOCK,C,60;FOR_BLOCK,C,60;IS_UNIQUE,L,1;IDX_DATE,D,8;IDX_TIME,C,8");
    {
        auto d = Table::open(folder / "XQ_DBF.DBF");
        add(*d, {{"FILENAME", "XQ_CNF"}, {"RDDNAME", "DBFNTX"}});
        add(*d, {{"FILENAME", "KUNDEN"}, {"RDDNAME", "DBFNTX"}});
        add(*d, {{"FILENAME", "ARTIKEL"}, {"RDDNAME", "DBFCDX"}});
        // CALLS alone sets NOT2PACK, and its table below begins with a deleted record, so its
        // record count shows whether a run packed it.
        add(*d, {{"FILENAME", "CALLS"}, {"RDDNAME", "DBFNTX"}, {"NOT2PACK", "T"}});
        add(*d, {{"FILENAME", "EMPTYCDX"}, {"RDDNAME", "COMIX"}});
        auto i = Table::open(folder / "XQ_IDX.DBF");
        add(*i, {{"FILENAME", "KUNDEN"}, {"IDX_NAME", "kdnr"}, {"IDX_BLOCK", "kdnr"}});
        // The condition keeps customer 400, whose name is blank, out of this index, while kdnr has
        // no condition.
        add(*i, {{"FILENAME", "KUNDEN"}, {"IDX_NAME", "kdname"}, {"IDX_BLOCK", "upper(name)"},
                 {"FOR_BLOCK", "!empty(name)"}});
        add(*i, {{"FILENAME", "ARTIKEL"}, {"IDX_NAME", "ARTNR"}, {"IDX_BLOCK", "artnr"}, {"IS_UNIQUE", "T"}});
        add(*i, {{"FILENAME", "CALLS"}, {"IDX_NAME", "callkd"}, {"IDX_BLOCK", "kdnr"}});
        // An index whose table is neither in the dictionary nor on disk, for code that has to cope
        // with such a leftover.
        add(*i, {{"FILENAME", "NOWHERE"}, {"IDX_NAME", "nowhere"}, {"IDX_BLOCK", "x"}});
    }
    // With the fields of the order desk's customer orders, which a step writing the table keeps,
    // and those the revenue and last-call steps write.
    Table::create(folder / "KUNDEN.DBF",
                  "KDNR,C,6;NAME,C,20;SUCHWORT,C,20;PLZ,C,10;KDSPERRE,L,1;AUSBLENDEN,L,1;PARENT_NO,C,6;"
                  "UMSATZLFDJ,N,10,2;UMSLAST_Y,N,10,2;UMSLLAST_Y,N,10,2;LETZTVK,D,8;LAST_CALL,C,12");
    Table::create(folder / "ARTIKEL.DBF", "ARTNR,C,8", xbase::MemoKind::Fpt);
    Table::create(folder / "CALLS.DBF", "KDNR,C,6");
    Table::create(folder / "EMPTYCDX.DBF", "X,C,2", xbase::MemoKind::Fpt);
    {
        auto k = Table::open(folder / "KUNDEN.DBF");
        // The customers are neither in number nor in name order, and a deleted one lies between
        // them, so sorting and packing both leave a visible difference.
        add(*k, {{"KDNR", "300"}, {"NAME", "Zander"}});
        add(*k, {{"KDNR", "100"}, {"NAME", "Gone"}}, true);
        add(*k, {{"KDNR", "200"}, {"NAME", "Adler"}});
        add(*k, {{"KDNR", "400"}, {"NAME", ""}});
        auto a = Table::open(folder / "ARTIKEL.DBF");
        add(*a, {{"ARTNR", "B"}});
        add(*a, {{"ARTNR", "A"}});
        // The second "A" is deleted, so the unique index on ARTNR meets a repeated key only if
        // deleted records are counted.
        add(*a, {{"ARTNR", "A"}}, true);
        auto c = Table::open(folder / "CALLS.DBF");
        add(*c, {{"KDNR", "9"}}, true);
        add(*c, {{"KDNR", "1"}});
    }
    // Both files hold plain text and not an index, so a run that opened them instead of building
    // new ones could not use them. EMPTYCDX has no index record at all.
    std::ofstream(folder / "EMPTYCDX.cdx") << "old";
    std::ofstream(folder / "kdnr.ntx") << "stale";
}

// Opens the table exclusively, so it fails while anyone else has it open. No index is attached, so
// index files do not follow the change.
void setField(const fs::path& table, uint32_t recno, const char* field, const std::string& value) {
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    auto t = Table::open(table, o);
    t->goTo(recno);
    int f = t->field(field);
    if (t->fieldDef(f).type == 'L') t->putLogical(f, value == "T");
    else t->putStr(f, value);
    t->commit();
}

void deleteFrom(const fs::path& table, uint32_t from) {
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    auto t = Table::open(table, o);
    // Deleting only marks a record, so lastRec stays the same during the loop and the numbers do
    // not shift. A start beyond the last record changes nothing.
    for (uint32_t n = from; n <= t->lastRec(); ++n) {
        t->goTo(n);
        t->deleteRecord();
        t->commit();
    }
}

// Returns the number of the new record, which fieldOf and setField take to find it again.
uint32_t addRecord(const fs::path& table, std::initializer_list<std::pair<const char*, std::string>> values,
                   bool deleted) {
    auto t = Table::open(table);
    t->append();
    for (const auto& [name, v] : values) {
        int f = t->field(name);
        switch (t->fieldDef(f).type) {
            case 'L': t->putLogical(f, v == "T"); break;
            // The text must begin with a number: stod throws on an empty string.
            case 'N': t->putNum(f, std::stod(v)); break;
            case 'D':
                // Dates come as year, month and day without separators: "20260307" is cut into
                // 2026, 03 and 07. An empty string stores an empty date, and fewer than seven
                // characters make substr or stoi throw.
                t->putDate(f, v.empty() ? Date() : Date::fromYmd(std::stoi(v.substr(0, 4)), std::stoi(v.substr(4, 2)),
                                                                 std::stoi(v.substr(6, 2))));
                break;
            default: t->putStr(f, v);
        }
    }
    if (deleted) t->deleteRecord();
    t->commit();
    return t->recno();
}

// Gives a value back in the form addRecord takes it: T or F, the year-month-day digits, or text
// without its trailing blanks. An empty date and an all-blank text both give an empty string.
std::string fieldOf(const fs::path& table, uint32_t recno, const char* name) {
    xbase::TableOptions o;
    o.readOnly = true;
    auto t = Table::open(table, o);
    t->goTo(recno);
    int f = t->field(name);
    switch (t->fieldDef(f).type) {
        case 'L': return t->logical(f) ? "T" : "F";
        // Uses the field's own number of decimals, so a field with two gives 2.50 and not 2.5.
        case 'N': return xq::str(t->num(f), 0, t->fieldDef(f).decimals);
        case 'D': {
            Date d = t->date(f);
            if (d.empty()) return "";
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
            return buf;
        }
        default: {
            std::string v = t->str(f);
            size_t e = v.find_last_not_of(' ');
            return e == std::string::npos ? "" : v.substr(0, e + 1);
        }
    }
}

// The layout must be a name the catalogue knows, because the result is dereferenced without a
// test.
void createLike(const fs::path& table, const char* layout) {
    common::createTable(table, *common::tableLayout(layout));
}

// Counts deleted records too, until a pack removes them: KUNDEN as created by makeDictionary gives
// 4.
uint32_t recordCount(const fs::path& table) {
    auto t = Table::open(table);
    return t->lastRec();
}

// Starts a child process that opens the table and keeps it open until release(). One pipe carries
// a byte from the child once the table is open; the other carries nothing, and its closing is the
// signal to let go.
HeldElsewhere::HeldElsewhere(const fs::path& table) {
    int ready[2], release[2];
    if (::pipe(ready) != 0) return;
    if (::pipe(release) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    pid_t child = ::fork();
    if (child == 0) {
        // Only the ends this side uses stay open: the release pipe then reads end-of-file as soon
        // as the test lets go or dies, and never because of a copy held here.
        ::close(ready[0]);
        ::close(release[1]);
        // The exit code tells release() what happened: 1 if the table could not be opened or the
        // byte not sent, 2 if nobody let go within 30 seconds, 0 after a proper release.
        int rc = 1;
        try {
            auto t = Table::open(table);
            char c = 1;
            if (::write(ready[1], &c, 1) == 1) {
                // No byte is ever sent on this pipe; poll returns 1 when the last write end is
                // closed, which also happens if the test process dies.
                pollfd p{release[0], POLLIN, 0};
                rc = ::poll(&p, 1, 30000) == 1 ? 0 : 2;
            }
        } catch (...) {
        }
        ::_exit(rc);
    }
    ::close(ready[1]);
    ::close(release[0]);
    if (child < 0) {
        ::close(ready[0]);
        ::close(release[1]);
        return;
    }
    pid_ = child;
    releaseFd_ = release[1];
    char c = 0;
    // Waits until the child has the table open. If the child ends without that, the read returns
    // 0, since this side has closed its own write end, and nothing counts as held.
    holding_ = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
}

// True only if the child had the table open and ended with code 0. The pipe has to be closed
// before the wait, or the child would sit out its 30 seconds first.
bool HeldElsewhere::release() {
    if (pid_ < 0) return false;
    ::close(releaseFd_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Makes a second call return at once, so the descriptor is not closed twice and no other child
    // is waited for.
    pid_ = -1;
    return holding_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Ends and collects the child even when a test leaves early; after an explicit release() this does
// nothing.
HeldElsewhere::~HeldElsewhere() { release(); }

}  // namespace xq::caretaker::testing
