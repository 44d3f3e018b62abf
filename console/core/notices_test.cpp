// The daily notices, the seller table and the INI files of the order desk, on small tables made in
// a temporary folder.
#include "console/core/notices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/orders.h"
#include "common/records_testsupport.h"
#include "console/core/buildprofile.h"
#include "console/core/startup.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/values/codepage.h"
#include "platform/values/text.h"

namespace fs = std::filesystem;
using namespace xq;
using namespace xq::desk;

namespace {

// Fixed so that the birthday window runs from 16.12.2026 to 21.12.2026 and does not cross the end
// of the year.
const Date kToday = Date::fromYmd(2026, 12, 16);

// Binary mode keeps CR LF and the code page bytes as written, because the tests compare them.
std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A desk over a handful of tables: users, customers (orders 1 search word, 2 number), contacts,
// the configuration record and the dealer types.
class NoticeDesk {
public:
    // The ini text is added after the [company] section, so it can carry that section on or open
    // one of its own, as the description test does with [desk].
    explicit NoticeDesk(const std::string& program = "deskhome", const std::string& ini = "") {
        static std::atomic<int> counter{0};
        // Process number and counter give every desk its own folder, so two desks within one test,
        // or test programs running side by side, do not share tables.
        dir_ = fs::temp_directory_path() / ("xq_notices_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // The fax folder has to exist even before a job is written, since jobs() walks it and a
        // missing directory would throw.
        fs::create_directories(dir_ / "fax");
        d = std::make_unique<Desk>(*buildProfile(program), screen);
        // The two path entries send the legacy prefixes into the temporary folder:
        // "\Brelton\XQ93\Street_Preis.INI" ends up as Street_Preis.INI directly in dir_.
        std::string text = "[paths]\n\\Brelton\\XQ93\\ = " + dir_.string() + "\ng:\\fax\\ = " + (dir_ / "fax").string() +
                           "\n[mail]\nbirthday_sender = gw@firma.example\nsoldout_recipients = a@firma.example, "
                           "b@firma.example\n[company]\nfooter_1 = Firma GmbH\nfooter_8 = USt-IdNr. DE1\n" +
                           "signature_branch = Group Ltd.|Firma GmbH\n" + ini;
        prepareDesk(*d, settings::Settings(settings::IniFile::parse(text)), dir_);
        // Date and user are set after prepareDesk, so they hold whatever the preparation put in.
        d->today = kToday;
        d->userCode = "DEM";
        for (const char* t : {"secfor", "kunden", "kd_telnr", "xq_cnf"}) common::createTable(dir_ / (std::string(t) + ".dbf"), *common::tableLayout(t));
        for (const char* t : {"kd_dlr", "dlr_def"}) xbase::Table::create(dir_ / (std::string(t) + ".dbf"), common::tableLayout(t)->fields, xbase::MemoKind::Fpt);
        open("secfor", "SEC");
        open("kunden", "KD");
        open("kd_telnr", "TEL");
        open("xq_cnf", "CNF");
        open("kd_dlr", "KD_DLR");
        open("dlr_def", "DLR_DEF");
        auto& cnf = d->session.area("CNF");
        cnf.append();
        // Stored as the legacy path on purpose: deskPickupFolder has to map it before a job can
        // land in the fax folder below dir_.
        cnf.putStr(cnf.field("FAX_PFAD"), "g:\\fax\\");
        cnf.unlock();
    }
    ~NoticeDesk() {
        // The desk goes first because its session holds the tables open in the folder. The error
        // code keeps a failed removal from throwing out of the destructor.
        d.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The alias matters more than the file name here, since the notices look their tables up by
    // alias, such as SEC for secfor.
    xbase::Table& open(const std::string& table, const std::string& alias) {
        xbase::TableOptions o;
        o.alias = alias;
        return d->session.open(dir_ / (table + ".dbf"), o);
    }
    // Appends a record and sets fields by name (values as text, numbers, dates or flags).
    template <typename... Pairs>
    void add(const std::string& alias, std::initializer_list<std::pair<const char*, Value>> fields) {
        auto& t = d->session.area(alias);
        // A failed assertion leaves only this helper; it is recorded as a failure, but the calling
        // test runs on.
        ASSERT_TRUE(t.append());
        for (const auto& [name, v] : fields) t.put(t.field(name), v);
        t.unlock();
    }
    // The order of creation gives the order numbers, so the search word has to come before the
    // customer number. It ends on the search order, which lets a test see whether a check that
    // switched to the number order has put it back.
    void indexCustomers() {
        auto& kd = d->session.area("KD");
        kd.createIndex(xbase::IndexSpec{"kdsuch.ntx", "", "suchwort", "", false, false});
        kd.createIndex(xbase::IndexSpec{"kdnum.ntx", "", "kdnr", "", false, false});
        kd.setOrder(xq::common::orders::KD_SEARCH);
    }
    std::vector<fs::path> jobs() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_ / "fax")) out.push_back(e.path());
        // A directory is walked in no fixed order, so the paths are sorted to make positions such
        // as jobs()[0] dependable.
        std::sort(out.begin(), out.end());
        return out;
    }
    const fs::path& dir() const { return dir_; }
    // Replaces the table of `alias` by an empty one of the layout `layout` (default: its own)
    // without the field `dropped` ("" drops nothing).
    void replaceTable(const std::string& table, const std::string& alias, const std::string& dropped,
                      const std::string& layout = {}) {
        // The table is closed before its file is removed and made anew. The new table is empty, so
        // a test has to replace it before adding records.
        d->session.close(alias);
        fs::remove(dir_ / (table + ".dbf"));
        if (dropped.empty())
            xbase::Table::create(dir_ / (table + ".dbf"), common::tableLayout(layout.empty() ? table : layout)->fields,
                                 common::tableLayout(layout.empty() ? table : layout)->memo);
        else
            common::testing::createTableWithout(dir_, table, dropped, layout);
        open(table, alias);
    }

    // The order of these members matters: the screen is built on the backend and the desk on the
    // screen, and destruction runs the other way round.
    tui::MemoryBackend backend{43, 80};
    tui::Screen screen{backend};
    std::unique_ptr<Desk> d;

private:
    fs::path dir_;
};

TEST(DeskNotices, StreetPriceIniThroughThePathMap) {
    struct Case {
        const char* content;   // nullptr: no file
        const char* result;
        const char* message;
    };
    // A missing file, a good value, a literal "-" and a key in the wrong section. The last two
    // share one message because CGETINI_STREET turns a missing value into "-" before it tests.
    const Case cases[] = {
        {nullptr, "-", "nicht gefunden !"},
        {"[TYPKDVER]\r\nMAX_TYPKDVER=STREET\r\n", "STREET", ""},
        {"[TYPKDVER]\r\nMAX_TYPKDVER=-\r\n", "-", "Street_Preis.INI - Wert 'MAX_TYPKDVER' nicht gefunden !"},
        {"[ANDERES]\r\nMAX_TYPKDVER=X\r\n", "-", "Street_Preis.INI - Wert 'MAX_TYPKDVER' nicht gefunden !"},
    };
    for (const auto& c : cases) {
        NoticeDesk n;
        if (c.content) std::ofstream(n.dir() / "Street_Preis.INI", std::ios::binary) << c.content;
        EXPECT_EQ(streetPriceIni(*n.d), n.dir() / "Street_Preis.INI");
        if (*c.message) {
            // The first call gets no key, so the alert runs out of script and throws while its box
            // is still on the screen to be searched. The second call below gets Enter and can
            // return its result.
            try {
                CGETINI_STREET(*n.d);
                ADD_FAILURE() << "no message";
            } catch (const tui::ScriptExhausted&) {
                EXPECT_NE(n.screen.dump().find(c.message), std::string::npos) << n.screen.dump();
            }
            n.backend.feed(tui::key::kEnter);
        }
        EXPECT_EQ(CGETINI_STREET(*n.d), c.result);
    }
}

TEST(DeskNotices, SoldOutRecipientsFromTheirIniFile) {
    NoticeDesk n;
    // Missing: written with the configured defaults first.
    EXPECT_EQ(CGETNRL(*n.d), "@@NRL a@firma.example\r\n@@NRL b@firma.example\r\n");
    std::string ini = readFile(n.dir() / "auslauf_mails.ini");
    EXPECT_NE(ini.find("[MAIN]"), std::string::npos);
    // The byte FC is ü in the ANSI code page, which shows that the file is not written in UTF-8.
    EXPECT_NE(ini.find("Description=Email-Adresslisten f\xFCr Benachrichtigung"), std::string::npos);
    // Overwrites the file just created. The next call has to show the three new addresses, so it
    // must read the file again and must not write the defaults over it.
    std::ofstream(n.dir() / "auslauf_mails.ini", std::ios::binary)
        << "[Email-Adressen]\r\n1=x@a.example\r\n2=y@a.example\r\n3=z@a.example\r\n";
    EXPECT_EQ(CGETNRL(*n.d), "@@NRL x@a.example\r\n@@NRL y@a.example\r\n@@NRL z@a.example\r\n");

    auto r = MSGATAUSLAUF(*n.d, "EG-0100-SB   ");
    ASSERT_TRUE(r.ok) << r.error;
    // The literal is split after \x81 because the letters b and e that follow would be read as
    // further hex digits. The article code was passed with trailing blanks, and the expected line
    // ends without them.
    EXPECT_EQ(readFile(r.path),
              "@@EMAIL\r\n@@NRL x@a.example\r\n@@NRL y@a.example\r\n@@NRL z@a.example\r\n"
              "@@BETREFF Nachricht \x81" "ber Auslaufartikel\r\nDer ( Auslauf- ) Artikel EG-0100-SB\r\n"
              "wurde heute ausverkauft. ( Bestand ist Null. )\r\n\r\nAuto-Nachricht vom Programm XQ-GER.\r\n");
}

TEST(DeskNotices, FooterAndGreetingJobs) {
    NoticeDesk n;
    std::string footer = CMAILFOOTER(*n.d);
    std::string dashes(56, '-');
    EXPECT_EQ(footer.substr(0, 58), dashes + "\r\n");
    EXPECT_EQ(footer.substr(footer.size() - 56), dashes);
    // "Firma GmbH" has 10 characters, so 46 blanks fill it up to 56.
    EXPECT_NE(footer.find("Firma GmbH" + std::string(46, ' ') + "\r\n"), std::string::npos);
    // Two rows of hyphens and eight configured lines make ten lines with nine breaks between them.
    // Lines without a setting still count, as they come out blank.
    EXPECT_EQ(std::count(footer.begin(), footer.end(), '\n'), 9);

    auto mail = DOGEBMAIL(*n.d, 2, "Anna Koch", "anna@kunde.example", Date::fromYmd(2026, 12, 20));
    ASSERT_TRUE(mail.ok) << mail.error;
    // The console writes its jobs in OEM 850: ü is 0x81.
    EXPECT_NE(readFile(mail.path).find("@@BETREFF Herzlichen Gl\x81" "ckwunsch\r\n"), std::string::npos);
    // Turned back into UTF-8 so that the expected text can be written with plain umlauts. The
    // comparison stops at the closing formula; the footer after it is checked on its own.
    std::string text = toUtf8(readFile(mail.path), CodePage::Cp850);
    EXPECT_EQ(text.substr(0, text.find("Mit freundlichen")),
              "@@EMAIL\r\n@@AN anna@kunde.example\r\n@@VON gw@firma.example\r\n@@BETREFF Herzlichen Glückwunsch\r\n"
              "@@TERMIN 20.12.2026 09:00\r\nHallo Anna Koch,\r\n\r\n"
              "an diesem besonderen Tag wünschen wir Ihnen alles Gute zum Geburtstag.\r\n\r\n");
    EXPECT_NE(text.find("Ihr Brelton Team\r\n\r\n" + dashes), std::string::npos);

    auto fax = DOGEBMAIL(*n.d, 1, "Peter", "0301234", Date::fromYmd(2026, 12, 20));
    ASSERT_TRUE(fax.ok);
    // A fax has its number and two blank lines where a mail has recipient, sender and subject; the
    // sending time follows in both.
    const std::string faxHead = "@@NUMMER 0301234\r\n\r\n\r\n@@TERMIN 20.12.2026 09:00\r\nHallo Peter,\r\n";
    EXPECT_EQ(readFile(fax.path).substr(0, faxHead.size()), faxHead);

    // This build takes the signature lines instead of the company footer: the entry "Group
    // Ltd.|Firma GmbH" has to follow the body as two lines, with no blank line or hyphens before
    // them.
    NoticeDesk pl("deskpoland");
    auto plMail = DOGEBMAIL(*pl.d, 2, "Jan", "jan@k.example", Date::fromYmd(2026, 12, 20));
    ASSERT_TRUE(plMail.ok) << plMail.error;
    EXPECT_EQ(plMail.path.extension(), ".FAX");
    std::string plText = readFile(plMail.path);
    EXPECT_NE(plText.find("@@BETREFF Happy Birthday\r\n"), std::string::npos);
    EXPECT_NE(plText.find("Dzien dobry Jan,\r\n"), std::string::npos);
    EXPECT_NE(plText.find("Brelton Team\r\nGroup Ltd.\r\nFirma GmbH\r\n"), std::string::npos) << plText;
}

// Jobs written in one second get names of their own; without a pick-up folder nothing is written.
TEST(DeskNotices, JobsGoIntoThePickupFolderUnderNamesOfTheirOwn) {
    NoticeDesk n;
    common::JobFile job = deskJob();
    job.line("eins");
    // Both jobs are normally written within one second, where a name made from the time alone
    // would be the same twice.
    auto first = CMAKEEMLFILE(*n.d, job);
    auto second = CMAKEEMLFILE(*n.d, job);
    ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
    EXPECT_NE(first.path, second.path);
    EXPECT_EQ(first.path.parent_path(), n.dir() / "fax");
    EXPECT_EQ(first.path.extension(), ".fax");
    EXPECT_EQ(n.jobs().size(), 2u);

    auto& cnf = n.d->session.area("CNF");
    cnf.goTop();
    ASSERT_TRUE(cnf.lockRecord());
    // The record stays and only its path is emptied, so this covers the empty folder and not a
    // missing record. It takes effect at once because the record is read again for each job.
    cnf.putStr(cnf.field("FAX_PFAD"), "");
    cnf.unlock();
    auto none = CMAKEEMLFILE(*n.d, job);
    EXPECT_FALSE(none.ok);
    EXPECT_FALSE(none.error.empty());
    EXPECT_EQ(n.jobs().size(), 2u);
}

TEST(DeskNotices, SellerTableAndPickList) {
    NoticeDesk n;
    // The users are entered out of number order, two of them hold two numbers each and the last
    // has none. The result therefore shows sorting, one entry per number and the leaving out of
    // users without a number.
    n.add("SEC", {{"USR_NAME", "BBB"}, {"NAME", "Berg"}, {"VKBNR_DE", "12"}, {"VKBNR_CZ", "21"}});
    n.add("SEC", {{"USR_NAME", "AAA"}, {"NAME", "Adler"}, {"VKBNR_DE", "11"}, {"VKBNR_PL", "41"}});
    n.add("SEC", {{"USR_NAME", "CCC"}, {"NAME", "Cramer"}});
    auto& sec = n.d->session.area("SEC");
    // The middle one of three records: a walk that stayed at the end or went back to the top would
    // be noticed below.
    sec.goTo(2);
    ASSERT_TRUE(LGET_VKBNRDATA(*n.d));
    EXPECT_EQ(sec.recno(), 2u);   // the users table stays where it was
    std::vector<Seller> expected = {{"11", "AAA", "Adler"}, {"12", "BBB", "Berg"}, {"21", "BBB", "Berg"}, {"41", "AAA", "Adler"}};
    EXPECT_EQ(n.d->sellers, expected);
    EXPECT_EQ(AGET_SELLER4VKB(*n.d, "21"), std::vector<Seller>{expected[2]});
    // The seller table is filled, so an unknown or empty number returns nothing without a message,
    // and no key has to be fed.
    EXPECT_TRUE(AGET_SELLER4VKB(*n.d, "99").empty());
    EXPECT_TRUE(AGET_SELLER4VKB(*n.d, "").empty());

    // Only the home market's sellers; Esc puts the first line in.
    std::string field = "12";
    n.backend.feed({tui::key::kEsc});
    EXPECT_FALSE(PICKVK4BNR(*n.d, field, 5, 10));
    EXPECT_EQ(field, "    --------    ");
    field = "12";
    n.backend.feed({tui::key::kDown, tui::key::kEnter});   // starts on "12 Berg", the last line
    PICKVK4BNR(*n.d, field, 5, 10);
    EXPECT_EQ(field, "12 Berg");
    try {
        // No key is fed, so the list is still open when the script runs out and can be read from
        // the screen. The field holds "12 Berg" by now, and its first two characters still find
        // the line.
        PICKVK4BNR(*n.d, field, 5, 10);
    } catch (const tui::ScriptExhausted&) {
        std::string dump = n.screen.dump();
        EXPECT_NE(dump.find("    --------"), std::string::npos) << dump;
        EXPECT_NE(dump.find("11 Adler"), std::string::npos) << dump;
        EXPECT_EQ(dump.find("21 Berg"), std::string::npos) << dump;
    }
}

TEST(DeskNotices, PaymentMethodsPerBuild) {
    NoticeDesk n;
    std::string field = "Vorkasse       ";
    // The list opens on the method already in the field, so one step down from "Vorkasse" reaches
    // "Kreditkarte". Opened on the first line, it would give another result.
    n.backend.feed({tui::key::kDown, tui::key::kEnter});
    EXPECT_FALSE(PICKZAHLART(*n.d, field, 3, 3));
    EXPECT_EQ(field, "Kreditkarte    ");
    NoticeDesk uk("deskbritain");
    field = "";
    // The empty field matches no method, so the list opens on its first line and Enter takes that
    // one.
    uk.backend.feed({tui::key::kEnter});
    PICKZAHLART(*uk.d, field, 3, 3);
    EXPECT_EQ(field, "Direct Debit   ");
    // Esc writes the first method, so the field never stays empty.
    field = "";
    n.backend.feed({tui::key::kEsc});
    PICKZAHLART(*n.d, field, 3, 3);
    EXPECT_EQ(field, "Lastschrift    ");
}

TEST(DeskNotices, BirthdayCheck) {
    NoticeDesk n;
    // The check looks customers up by number, so the number order has to exist before it runs.
    n.indexCustomers();
    n.add("KD", {{"KDNR", "100001"}, {"NAME1", "Musikhaus Koch"}, {"ORT", "Köln"}});
    n.add("KD", {{"KDNR", "100002"}, {"NAME1", "Gesperrt GmbH"}, {"ORT", "Bonn"}, {"KDSPERRE", true}});
    struct C {
        const char* kdnr;
        const char* name;
        Date born;
        Date done;
        const char* mail;
    };
    // One contact for each outcome on 16.12.2026: the last day inside the window, the first day
    // outside it, greeted this year, greeted last year, a blocked customer and no birth date.
    const C contacts[] = {
        {"100001", "In fünf Tagen", Date::fromYmd(1970, 12, 21), Date(), "a@k.example"},
        {"100001", "In sechs Tagen", Date::fromYmd(1970, 12, 22), Date(), "b@k.example"},
        {"100001", "Schon gegrüßt", Date::fromYmd(1980, 12, 18), Date::fromYmd(2026, 12, 1), "c@k.example"},
        {"100001", "Voriges Jahr", Date::fromYmd(1990, 12, 16), Date::fromYmd(2025, 12, 16), "d@k.example"},
        {"100002", "Gesperrter Kunde", Date::fromYmd(1975, 12, 17), Date(), "e@k.example"},
        {"100001", "Ohne Datum", Date(), Date(), "f@k.example"},
    };
    for (const auto& c : contacts)
        n.add("TEL", {{"KDNR", c.kdnr}, {"AP_NAME", c.name}, {"AP_ANREDE", "Herr"}, {"GEBDAT", c.born},
                      {"GEB_DONE", c.done}, {"EMAIL", c.mail}});
    // One Esc is enough, since all due contacts share a single list.
    n.backend.feed({tui::key::kEsc});
    CHK4GEBDAT(*n.d);
    auto& tel = n.d->session.area("TEL");
    // Read back in the order the contacts were added, so the marks line up with the array above.
    std::vector<Date> done;
    for (tel.goTop(); !tel.eof(); tel.skip()) done.push_back(tel.date(tel.field("GEB_DONE")));
    // The fifth entry carries today's date although its customer is blocked, because the mark is
    // set before the customer is looked at.
    std::vector<Date> expected = {kToday, Date(), Date::fromYmd(2026, 12, 1), kToday, kToday, Date()};
    EXPECT_EQ(done, expected);
    EXPECT_EQ(n.jobs().size(), 2u);   // five days ahead and last year's; not the blocked customer's
    // The list after its Esc is gone; run again to see it (nothing is due any more).
    EXPECT_EQ(n.d->session.area("KD").order(), 1);
    // Runs without a key: if a contact were still due, the list would open and the script would
    // run out with an exception.
    CHK4GEBDAT(*n.d);
    EXPECT_EQ(n.jobs().size(), 2u);
}

TEST(DeskNotices, BirthdayListShowsThreeLinesPerContact) {
    NoticeDesk n;
    n.indexCustomers();
    n.add("KD", {{"KDNR", "100001"}, {"NAME1", "Musikhaus Koch"}, {"ORT", "Köln"}});
    // There is no e-mail address, so the fax number decides the channel; area code 0221 and number
    // 4711 are joined to 02214711.
    n.add("TEL", {{"KDNR", "100001"}, {"AP_NAME", "Anna"}, {"AP_ANREDE", "Frau"}, {"GEBDAT", Date::fromYmd(1976, 12, 18)},
                  {"TELEFAX", "4711"}, {"VORWAHL", "0221"}});
    try {
        CHK4GEBDAT(*n.d);
        ADD_FAILURE() << "no list";
    } catch (const tui::ScriptExhausted&) {
        std::string dump = n.screen.dump();
        EXPECT_NE(dump.find("Geburtstage der nächsten 5 Tage"), std::string::npos) << dump;
        EXPECT_NE(dump.find("18.12.1976  50 Jahre Frau  Anna"), std::string::npos) << dump;
        EXPECT_NE(dump.find("               Kunde Musikhaus Koch Köln"), std::string::npos) << dump;
        EXPECT_NE(dump.find("               erledigt am 16.12.2026"), std::string::npos) << dump;
    }
    // The job is written before the list is shown, so it is there even though the check ended in
    // an exception.
    ASSERT_EQ(n.jobs().size(), 1u);
    // Twenty bytes: 17 for the number line, two for its CR LF and the CR of the first blank line.
    EXPECT_EQ(readFile(n.jobs()[0]).substr(0, 20), "@@NUMMER 02214711\r\n\r");
}

// The branch builds read two-digit birth years around today, the US build takes the stored date;
// both list in English and put the build's date format back afterwards.
TEST(DeskNotices, BirthdayListOfTheBranchAndUsBuilds) {
    // The British contact is stored as 2065. Its digits 65 lie above 26, so it is read as 1965 and
    // the age is 61. By the same rule the Polish 1976 stays 1976, and the US build does not apply
    // the rule at all.
    struct Case {
        const char* program;
        Date stored;
        const char* line;
    } cases[] = {{"deskbritain", Date::fromYmd(2065, 12, 18), "18.12.1965  61 Years Mr  Anna"},
                 {"deskpoland", Date::fromYmd(1976, 12, 18), "18.12.1976  50 Years Mr  Anna"},
                 {"deskusa", Date::fromYmd(1976, 12, 18), "18.12.1976  50 Years Mr  Anna"}};
    for (const Case& c : cases) {
        NoticeDesk n(c.program);
        n.indexCustomers();
        n.add("KD", {{"KDNR", "300001"}, {"NAME1", "Music Shop"}, {"ORT", "Leeds"}});
        n.add("TEL", {{"KDNR", "300001"}, {"AP_NAME", "Anna"}, {"AP_ANREDE", "Mr"}, {"GEBDAT", c.stored},
                      {"EMAIL", "anna@shop.example"}});
        try {
            CHK4GEBDAT(*n.d);
            ADD_FAILURE() << c.program << ": no list";
        } catch (const tui::ScriptExhausted&) {
            std::string dump = n.screen.dump();
            EXPECT_NE(dump.find("Birthdays of the next 5 Days"), std::string::npos) << c.program << "\n" << dump;
            EXPECT_NE(dump.find(c.line), std::string::npos) << c.program << "\n" << dump;
            EXPECT_NE(dump.find("               Cust. Music Shop"), std::string::npos) << c.program << "\n" << dump;
            EXPECT_NE(dump.find("               done at     16.12.2026"), std::string::npos) << c.program;
        }
        // The exception left the list window open, so it is closed before the check runs a second
        // time.
        n.screen.closeAll();
        n.backend.feed({tui::key::kEsc});
        CHK4GEBDAT(*n.d);   // nothing due any more: the format is put back at the end
        EXPECT_EQ(n.d->session.settings().dateFormat.pattern, n.d->profile.dateFormat.pattern) << c.program;
        // Gives the comparison above its meaning: if the build's own pattern were the long one of
        // the list, a format that was not put back would go unnoticed.
        EXPECT_NE(n.d->profile.dateFormat.pattern, "dd.mm.yyyy");
        // The first run marked the contact before it was cut short, so the second one writes no
        // further job.
        EXPECT_EQ(n.jobs().size(), 1u) << c.program;
    }
}

TEST(DeskNotices, CustomerDescription) {
    // The diagnostic user is ADM while the desk runs as DEM, so the diagnostic lines stay off and
    // the ordinary description is tested.
    NoticeDesk n("deskhome", "[desk]\ndiagnostic_user = ADM\n");
    n.indexCustomers();
    n.d->sellers = {{"11", "AAA", "Adler"}};
    // Entered with Silberhändler before Fachhändler, so the expected order can only come from
    // sorting the names.
    n.add("DLR_DEF", {{"REC_ID", "000001"}, {"TYP", "Silberhändler"}});
    n.add("DLR_DEF", {{"REC_ID", "000002"}, {"TYP", "Fachhändler mit langem Namen"}});
    n.add("DLR_DEF", {{"REC_ID", "000003"}, {"TYP", "Abgelaufen"}});
    auto& dd = n.d->session.area("DLR_DEF");
    // AGETKDDESCR selects its orders by name, so this tag has to be called rec_id and the one of
    // the links kdnr.
    dd.createIndex(xbase::IndexSpec{"dlr_def.cdx", "rec_id", "rec_id", "", false, false});
    // Four links: one valid around today, one valid today alone, one that ended yesterday and one
    // of another customer. Only the first two may appear.
    n.add("KD_DLR", {{"KDNR", "100001"}, {"DLR_DEF_ID", "000001"}, {"START", kToday - 10}, {"END", kToday + 10}});
    n.add("KD_DLR", {{"KDNR", "100001"}, {"DLR_DEF_ID", "000002"}, {"START", kToday}, {"END", kToday}});
    n.add("KD_DLR", {{"KDNR", "100001"}, {"DLR_DEF_ID", "000003"}, {"START", kToday - 10}, {"END", kToday - 1}});
    n.add("KD_DLR", {{"KDNR", "100009"}, {"DLR_DEF_ID", "000001"}, {"START", kToday - 10}, {"END", kToday + 10}});
    auto& kdDlr = n.d->session.area("KD_DLR");
    kdDlr.createIndex(xbase::IndexSpec{"kd_dlr.cdx", "kdnr", "kdnr", "", false, false});
    // The depot type "WK" shows that the K is found at any place in the field and not just at its
    // start.
    n.add("KD", {{"KDNR", "100001"}, {"VKBNR", "11"}, {"DEPO_TYPE", "WK"}});
    auto& kd = n.d->session.area("KD");
    kd.goTop();
    std::vector<std::string> lines = AGETKDDESCR(*n.d);
    // The long type is cut after 16 characters with ä counted as one, which leaves "Fachhändler
    // mit " with its trailing blank. Shorter texts are padded to the same width.
    std::vector<std::string> expected = {"Sell. Adler     ", "Fachhändler mit ", "Silberhändler   ", "hat Kommi-Lager "};
    while (expected.size() < 12) expected.push_back(std::string(16, ' '));
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(kd.recno(), 1u);
}

// Each notice resolves the fields it reads when it takes the table: a data set whose table lacks one
// stops with the table and the field named instead of showing or writing nothing.
TEST(DeskNotices, ATableLackingAFieldTheNoticesReadIsNamed) {
    struct Case {
        const char* table;
        const char* alias;
        const char* field;
        void (*run)(Desk&);
    };
    const Case cases[] = {
        {"secfor", "SEC", "USR_NAME", [](Desk& d) { LGET_VKBNRDATA(d); }},
        {"kunden", "KD", "ORT", [](Desk& d) { GETKDNAMORT(d, "100001"); }},
        {"kunden", "KD", "KDSPERRE", [](Desk& d) { CHK4GEBDAT(d); }},
        {"kd_telnr", "TEL", "GEB_DONE", [](Desk& d) { CHK4GEBDAT(d); }},
        {"kd_telnr", "TEL", "EMAIL", [](Desk& d) { CHK4GEBDAT(d); }},
        {"kunden", "KD", "DEPO_TYPE", [](Desk& d) { AGETKDDESCR(d); }},
        {"kd_dlr", "KD_DLR", "DLR_DEF_ID", [](Desk& d) { AGETKDDESCR(d); }},
        {"dlr_def", "DLR_DEF", "TYP", [](Desk& d) { AGETKDDESCR(d); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " without " + c.field);
        NoticeDesk n;
        n.replaceTable(c.table, c.alias, c.field);
        // The customer needs a number, because AGETKDDESCR resolves the dealer fields only for a
        // customer that has one.
        n.add("KD", {{"KDNR", "100001"}, {"NAME1", "Musikhaus"}});
        n.d->session.area("KD").goTop();
        try {
            // No index is made for these cases: each function resolves its fields before it
            // selects an order, so the exception comes first.
            c.run(*n.d);
            ADD_FAILURE() << "the missing field went unnoticed";
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.field, c.field);
            // The error names alias and file together, for example "KD (kunden.dbf)".
            EXPECT_EQ(e.table, std::string(c.alias) + " (" + c.table + ".dbf)");
        }
    }
}

// The US customers have no seller of a sales area: their description names no seller.
TEST(DeskNotices, CustomerDescriptionWithoutSellerField) {
    NoticeDesk n("deskusa");
    n.replaceTable("kunden", "KD", "", "kunden@us");
    n.d->session.area("DLR_DEF").createIndex(xbase::IndexSpec{"dlr_def.cdx", "rec_id", "rec_id", "", false, false});
    n.d->session.area("KD_DLR").createIndex(xbase::IndexSpec{"kd_dlr.cdx", "kdnr", "kdnr", "", false, false});
    // With a seller in the table, the dashes must come from the customer's lack of a number and
    // not from an empty seller table.
    n.d->sellers = {{"11", "AAA", "Adler"}};
    n.add("KD", {{"KDNR", "100001"}});
    n.d->session.area("KD").goTop();
    EXPECT_EQ(AGETKDDESCR(*n.d).front(), "Sell.  -------- ");
}

}  // namespace
