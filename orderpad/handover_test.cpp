/*
 * Runs the hand-over to the head office and the China workbook against real tables and folders of
 * a fixture, then reads back what they left behind. Most tests first make order H00123, call the
 * function and compare tables, archive, workbook and job files with the live records or with
 * stored golden files. The failure tests damage one precondition at a time and check that the
 * message names it and that no job or delivery date appears. Since makeOrder itself sends an
 * order, it clears the jobs of that step, and the job counts in the tests rely on this.
 */
#include "orderpad/handover.h"
#include "orderpad/formats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "orderpad/dialogs.h"
#include "orderpad/orderpad_testsupport.h"
#include "orderpad/purchase.h"
#include "orderpad/tables.h"
#include "platform/archive/zipfile.h"
#include "platform/sheet/dump_testsupport.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;

namespace xq::orderpad {
namespace {

class Handover : public OrderPadFixture {
protected:
    std::string art;

    // The order H00123 of supplier 001: the known article (40 pieces) and a second one (24 pieces).
    void makeOrder() {
        // `art` is kept in the fixture because the workbook test compares a cell with it and adds
        // another line for the same article.
        art = knownArticle();
        xbase::Table& a = p.area("ART");
        a.setOrder("artlf");
        ASSERT_TRUE(a.seek(xq::Value(std::string("01")), false));
        // One step on in the supplier index from the first article found gives the second article
        // of the order.
        a.skip();
        workLines("001", {{art, 40}, {text(a, "ARTCODE"), 24}});
        SendResult s = sendOrder(p, composeValues(p, SendMode::New, "H00123", "001", p.today(), Date()));
        ASSERT_TRUE(s.sent) << s.message;
        // Sending the order has written jobs of its own; without removing them the later counts
        // would include them.
        for (const auto& j : jobs()) fs::remove(j);
    }
    Date delivery() {
        xbase::Table& bs = p.area("BS");
        bs.setOrder("bestnr");
        // A missing order is reported here as well, so an empty date in a test means an unmarked
        // order and not a failed search.
        EXPECT_TRUE(bs.seek(xq::Value(std::string("H00123")), false));
        return date(bs, "DELIVERY");
    }
    // The first 32 bytes of a dBASE file are its fixed header; the field descriptors follow after
    // them.
    static std::string headerBytes(const fs::path& f) { return slurp(f).substr(0, 32); }
    fs::path attach() const { return root.path() / "attach"; }
};

// The stored bytes of every record of an order in a table, in its index order.
std::vector<std::string> liveRecords(xbase::Table& t, const char* order) {
    std::vector<std::string> out;
    t.setOrder(order);
    for (t.seek(xq::Value(std::string("H00123")), false); !t.eof() && text(t, "BESTNR") == "H00123"; t.skip())
        out.emplace_back(t.recordData(), t.dbf().recordLength());
    return out;
}

// Reads the copy in its natural order. As the hand-over appends the records in index order, the
// result can be compared directly with liveRecords. It is opened read-only so that checking leaves
// the file as it was.
std::vector<std::string> copiedRecords(const fs::path& file) {
    std::vector<std::string> out;
    xbase::TableOptions o;
    o.readOnly = true;
    auto t = xbase::Table::open(file, o);
    for (t->goTop(); !t->eof(); t->skip()) out.emplace_back(t->recordData(), t->dbf().recordLength());
    return out;
}

TEST_F(Handover, PacksHeaderAndLinesIntoTheArchiveAndMarksTheOrder) {
    makeOrder();
    // The records as they were handed over (the mark comes after the copy).
    const std::vector<std::string> liveHeads = liveRecords(p.area("BS"), "bestnr");
    // Taken before the call, because handOver writes the DELIVERY date into the live header
    // afterwards and a later reading would differ from the copy.
    const std::vector<std::string> liveLines = liveRecords(p.area("BP"), "bsnr");
    SendOutResult r = handOver(p, "H00123");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "OK, die Daten und Email an's Office wurden gesendet!");
    EXPECT_EQ(delivery(), p.today());

    // Exactly the two tables, deflated, under bare names, equal to the files of the working folder.
    std::string error;
    auto items = archive::readZip(attach() / "bsH00123.zip", &error);
    // The test has to stop here on another count, since the next lines access both items by index.
    ASSERT_EQ(items.size(), 2u) << error;
    EXPECT_EQ(items[0].name, "BSH00123.dbf");
    EXPECT_EQ(items[1].name, "BPH00123.dbf");
    for (const auto& it : items) {
        EXPECT_TRUE(it.deflated) << it.name;
        EXPECT_EQ(it.data, slurp(root.path() / it.name)) << it.name;
    }
    EXPECT_EQ(slurp(attach() / "bsH00123.zip"), slurp(root.path() / "bsH00123.zip"));

    // The copies: the live field descriptors and record bytes, no memo and no structural index.
    struct Case {
        const char* alias;
        const char* file;
        size_t records;
        const std::vector<std::string>& live;
    };
    for (const Case& c : {Case{"BS", "BSH00123.dbf", 1, liveHeads}, Case{"BP", "BPH00123.dbf", 2, liveLines}}) {
        SCOPED_TRACE(c.file);
        xbase::Table& live = p.area(c.alias);
        fs::path copy = root.path() / c.file;
        std::string head = headerBytes(copy);
        EXPECT_EQ(uint8_t(head[0]), 0x03);          // dBASE III without memo
        EXPECT_EQ(uint8_t(head[28]) & 0x01, 0);     // no structural index
        EXPECT_FALSE(fs::exists(fs::path(copy).replace_extension(".fpt")));
        EXPECT_FALSE(fs::exists(fs::path(copy).replace_extension(".cdx")));
        std::string liveHeader = slurp(live.path());
        std::string copyHeader = slurp(copy);
        // Each descriptor takes 32 bytes, so this is the length of the whole field list behind the
        // header. The comparison also shows that no field was left out: one skipped field would
        // shift all those behind it.
        size_t fields = 32 * size_t(live.fieldCount());
        EXPECT_EQ(copyHeader.substr(32, fields), liveHeader.substr(32, fields));
        auto records = copiedRecords(copy);
        EXPECT_EQ(records.size(), c.records);
        EXPECT_EQ(records, c.live);
    }

    ASSERT_EQ(jobs().size(), 1u);
    golden("handover.fax", slurp(jobs()[0]));
}

TEST_F(Handover, ANewOrderIsHandedOverOnceItIsSent) {
    art = knownArticle();
    workLines("001", {{art, 40}});
    std::string nr;
    // The number is given out while composing and comes back in `nr`, so the archive name and the
    // search below are built from it.
    ASSERT_TRUE(LCOMPOSEMAIL(p, p.today(), false, false, "", "001", &nr));
    EXPECT_TRUE(fs::exists(attach() / ("bs" + nr + ".zip")));
    xbase::Table& bs = p.area("BS");
    bs.setOrder("bestnr");
    ASSERT_TRUE(bs.seek(xq::Value(nr), false));
    EXPECT_EQ(date(bs, "DELIVERY"), p.today());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "OK, die Daten und Email an's Office wurden gesendet!");
    EXPECT_EQ(jobs().size(), 2u);   // the order and the hand-over
}

TEST_F(Handover, ASecondHandOverReplacesTheTablesAndMovesTheDate) {
    makeOrder();
    ASSERT_TRUE(handOver(p, "H00123").ok);
    // A changed quantity between the two calls makes an old copy recognizable: if the first tables
    // were kept, the 70 would be missing.
    change("BP", "bsnr", "H00123", {}, {{"BESTANZ", 70}});
    // The clock of the program is replaced, so that the second date differs from the one set by
    // the first hand-over.
    p.today = [] { return Date::fromYmd(2026, 12, 18); };
    SendOutResult r = handOver(p, "H00123");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(delivery(), Date::fromYmd(2026, 12, 18));
    auto items = archive::readZip(attach() / "bsH00123.zip");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].data, slurp(root.path() / "BPH00123.dbf"));
    auto records = copiedRecords(root.path() / "BPH00123.dbf");
    ASSERT_EQ(records.size(), 2u);
    // The number is searched as stored, right-aligned with blanks in front, in the raw bytes of
    // the first line.
    EXPECT_NE(records[0].find("     70"), std::string::npos);
    // Tables and archive are replaced, but each hand-over writes its own job.
    EXPECT_EQ(jobs().size(), 2u);
}

TEST_F(Handover, AFailedStepIsNamedAndNothingIsMarked) {
    // A plain file where a folder is expected makes the folder check and the writing into it fail,
    // without touching access rights.
    auto folderAsFile = [](const fs::path& f) {
        fs::remove_all(f);
        std::ofstream(f) << "not a folder";
    };
    struct Case {
        // breakIt spoils one precondition before the call. mendIt is for damage that must be
        // undone before delivery() looks for the order, such as the renamed header; the other
        // cases leave it empty.
        const char* what;
        std::function<void()> breakIt, mendIt;
        const char* message;
    };
    const Case cases[] = {
        {"attachment folder", [&] { folderAsFile(attach()); }, {}, "Der Anhang-Ordner (ATTACHMENT)"},
        {"pick-up folder", [&] { folderAsFile(root.path() / "fax"); }, {},
         "Kann keine Email für Offline-Bestellung erzeugen!"},
        {"recipients",
         [&] {
             settings::IniFile ini = p.settings.ini();
             ini.set("orderpad", "head_office_recipients", "");
             p.settings = settings::Settings(ini);
         },
         {}, "keine Empfänger eingerichtet"},
        {"order", [&] { change("BS", "bestnr", "H00123", {{"BESTNR", "H00124"}}); },
         [&] { change("BS", "bestnr", "H00124", {{"BESTNR", "H00123"}}); }, "Die Bestellung H00123 wurde nicht gefunden."},
    };
    makeOrder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Kept for each round, because the recipients case replaces the settings as a whole.
        settings::Settings before = p.settings;
        c.breakIt();
        SendOutResult r = handOver(p, "H00123");
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
        if (c.mendIt) c.mendIt();
        EXPECT_TRUE(delivery().empty());
        // Puts back whichever folder the case has turned into a file, so the next case fails for
        // its own reason only.
        for (const char* f : {"attach", "fax"})
            if (!fs::is_directory(root.path() / f)) {
                fs::remove(root.path() / f);
                fs::create_directories(root.path() / f);
            }
        EXPECT_TRUE(jobs().empty());
        p.settings = before;
    }
}

TEST_F(Handover, ChinaWorkbookAndMail) {
    makeOrder();
    // A line without quantity is listed with nothing to pay.
    {
        // Added directly to the table as a third line of the order, which puts it in sheet row 6
        // and the sums in row 7.
        xbase::Table& bp = p.area("BP");
        ASSERT_TRUE(bp.append());
        put(bp, "BESTNR", "H00123");
        put(bp, "ARTNR", art);
        put(bp, "LFNR", "001");
        put(bp, "BESTANZ", 0);
        bp.commit();
        bp.unlock();
    }
    SendOutResult r = mailToChina(p, "H00123");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Mail to Shanghai have been sent.");
    EXPECT_EQ(r.archive, attach() / "xqH00123.xlsx");

    // A second workbook is built in memory to look at its cells, while the file written by
    // mailToChina is checked further down through its XML.
    SheetApp app("DEM", p.settings);
    chinaWorkbook(p, app, "H00123");
    ASSERT_EQ(app.sheetCount(), 1);
    const sheet::Sheet& s = app.workbook().sheet(0);
    EXPECT_EQ(s.name(), "PO-No. H00123");
    EXPECT_EQ(s.frozenAt(), (sheet::CellRef{4, 3}));
    auto num = [&](int row, int col) { return std::get<double>(*s.value(row, col)); };
    EXPECT_EQ(std::get<std::string>(*s.value(1, 1)), "PO NumberH00123");
    EXPECT_DOUBLE_EQ(num(4, 1), 40);     // numbers stay numbers in the text-formatted column
    EXPECT_DOUBLE_EQ(num(4, 7), 0.5);    // 5.00 per unit of 10
    // 40 pieces at 0.5 each.
    EXPECT_DOUBLE_EQ(num(4, 9), 20);
    EXPECT_EQ(std::get<std::string>(*s.value(4, 2)), art);
    EXPECT_DOUBLE_EQ(num(6, 1), 0);      // the line without quantity
    for (int c : {4, 6, 7, 9}) EXPECT_DOUBLE_EQ(num(6, c), 0);
    EXPECT_EQ(std::get<std::string>(*s.value(7, 2)), "Summery");
    golden("china_sheet.txt", sheet::testing::dumpWorkbook(app.workbook()));

    auto items = archive::readZip(r.archive);
    std::string xml;
    for (const auto& it : items)
        if (it.name == "xl/worksheets/sheet1.xml") xml = it.data;
    ASSERT_FALSE(xml.empty());
    golden("china_sheet1.xml", xml);

    ASSERT_EQ(jobs().size(), 1u);
    golden("china_mail.fax", slurp(jobs()[0]));

    // For a person to look at, when ORDERPAD_SHOTS names a folder: the wait window and the box
    // that ends the China mail, and the one that ends a hand-over.
    if (const char* dir = std::getenv("ORDERPAD_SHOTS"); dir && *dir) {
        {
            winui::WaitWindow wait(winui::messageText(std::string("\r\nPlease wait...\r\nCreating ExcelFile ...")),
                                   QStringLiteral(" Creating Excel Files"));
            wait.widget()->grab().save(QString::fromStdString((fs::path(dir) / "to_excel.png").string()));
        }
        // With an empty hook the real boxes appear instead of being answered by the fixture. The
        // former hook is kept and set again at the end.
        winui::MessageHook hook = winui::setMessageHook({});
        auto grabBox = [dir](const char* name) {
            // The timer is started before the box opens, because the box blocks the test. It fires
            // inside the box's own event loop, saves the picture and closes the box, and so lets
            // the call return.
            QTimer::singleShot(50, [dir, name] {
                if (QWidget* box = QApplication::activeModalWidget()) {
                    box->grab().save(QString::fromStdString((fs::path(dir) / name).string()));
                    box->close();
                }
            });
        };
        grabBox("china_sent.png");
        MAIL2CHINA(p, "H00123");
        grabBox("handover_sent.png");
        PUTBS2XQ(p, "H00123");
        // The attachment folder becomes a file, so that the last call ends with the failure box.
        fs::remove_all(attach());
        std::ofstream(attach()) << "not a folder";
        grabBox("handover_failed.png");
        PUTBS2XQ(p, "H00123");
        winui::setMessageHook(hook);
    }
}

TEST_F(Handover, ChinaWorkbookThatCannotBeWrittenSendsNothing) {
    makeOrder();
    fs::remove_all(attach());
    std::ofstream(attach()) << "not a folder";
    SendOutResult r = mailToChina(p, "H00123");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("ATTACHMENT"), std::string::npos);
    EXPECT_TRUE(jobs().empty());
}

// A number of the shared table that is not "H" and five digits never names a file: the hand-over
// and the China workbook refuse it with a message naming the order, and write nothing.
TEST_F(Handover, ANumberOfAnotherFormNamesNoFile) {
    makeOrder();
    // Lists, sorted, the names in both folders that begin like a table, an archive or a workbook
    // of an order. Comparing the lists before and after shows a new file even if its name were cut
    // short or changed.
    auto files = [&] {
        std::vector<std::string> out;
        for (const fs::path& dir : {root.path(), attach()})
            for (const auto& e : fs::directory_iterator(dir)) {
                std::string n = e.path().filename().string();
                if (n.rfind("BS", 0) == 0 || n.rfind("BP", 0) == 0 || n.rfind("bs", 0) == 0 || n.rfind("xq", 0) == 0)
                    out.push_back(n);
            }
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> before = files();
    std::string current = "H00123";
    // Each value breaks one part of the form: a path, too few digits, a small letter, a blank, a
    // slash and another first letter. All but "H0012" have six characters, so the length check
    // alone would not stop them.
    for (const char* bad : {"../H00", "H0012", "h00123", "H00 23", "H0/123", "X00123"}) {
        SCOPED_TRACE(bad);
        // Header and lines really get the bad number, so the refusal comes from its form and not
        // from an order that cannot be found. `current` remembers the value now stored, by which
        // the next round finds the records.
        change("BS", "bestnr", current, {{"BESTNR", bad}});
        change("BP", "bsnr", current, {{"BESTNR", bad}});
        current = bad;
        for (int way = 0; way < 2; ++way) {
            // Both ways out are tried with the same number, as each has its own check at the
            // start.
            SendOutResult r = way == 0 ? handOver(p, bad) : mailToChina(p, bad);
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.message.find(std::string("Die Bestellung '") + bad + "'"), std::string::npos) << r.message;
            EXPECT_NE(r.message.find("Es wurde keine Datei geschrieben"), std::string::npos) << r.message;
            EXPECT_TRUE(jobs().empty());
            EXPECT_EQ(files(), before);
        }
    }
    EXPECT_TRUE(isOrderNumber("H00123"));
    EXPECT_TRUE(isOrderNumber("H99999"));
}

}  // namespace
}  // namespace xq::orderpad
