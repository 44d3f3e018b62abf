// bomkeeper as a user meets it: the main window, a new model entered in its real dialog, then
// deleted after the real question; parts-list lines entered in the line dialog; the tables read
// back with the table engine. Every window is drawn to a picture under the build folder's
// scenarios/bomkeeper.
#include <QAbstractButton>
#include <QComboBox>
#include <QTableView>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "bomkeeper/bomkeeper_testsupport.h"
#include "bomkeeper/windows.h"
#include "platform/archive/zipfile.h"
#include "platform/settings/settings.h"
#include "platform/values/text.h"
#include "platform/winui/drive_testsupport.h"
#include "platform/xbase/table.h"

#include <QRadioButton>
#include <fstream>

namespace fs = std::filesystem;
using namespace xq::winui::testing;

namespace xq::bomkeeper {
namespace {

constexpr const char* kProgram = "bomkeeper";

std::string fileBytes(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

QAbstractButton* barButton(QWidget& w, int id) {
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (b->property("xqControlId").toInt() == id) return b;
    return nullptr;
}

// The models in the table (deleted ones left out): code -> description.
std::map<std::string, std::string> models(const fs::path& root) {
    std::map<std::string, std::string> out;
    xbase::TableOptions o;
    o.readOnly = true;
    o.mode = xbase::OpenMode::Shared;
    auto t = xbase::Table::open(root / "qk_model.dbf", o);
    t->closeIndexes();
    for (t->goTop(); !t->eof(); t->skip())
        if (!t->deleted()) out[xq::alltrim(t->str(t->field("MODEL")))] = xq::alltrim(t->str(t->field("DESCR")));
    return out;
}

TEST(BomkeeperScenario, ANewModelThroughItsDialogAndDeletedAfterTheQuestion) {
    testing::BomRoot root;
    root.model("ABC123", "Stratocaster Classic");
    root.partType("001", "Body");
    root.supplier("S01", "Wood Ltd");
    root.article("BODY-S", "010", "Body alder");
    std::unique_ptr<PartsBook> book = root.open();
    MainWindow w(*book);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    shoot(w, kProgram, "01_main");

    {
        ModalDriver drive(kProgram);
        drive.then("02_new_model", [](QWidget& d) {
            auto edits = d.findChildren<QLineEdit*>();
            ASSERT_GE(edits.size(), 2);
            typeInto(*edits[0], QStringLiteral("tel52"));   // "@!": upper case as typed
            typeInto(*edits[1], QStringLiteral("Telecaster 52"));
            shoot(d, kProgram, "03_new_model_typed");
            clickButton(d, QStringLiteral("OK"));
        });
        QAbstractButton* add = barButton(w, bar::kNewModel);
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(add, Qt::LeftButton);
    }
    EXPECT_EQ(models(root.path()), (std::map<std::string, std::string>{{"ABC123", "Stratocaster Classic"},
                                                                       {"TEL52", "Telecaster 52"}}));
    shoot(w, kProgram, "04_main_with_new_model");

    int row = -1;
    for (int r = 0; r < w.modelGrid()->model()->rowCount(); ++r)
        if (w.modelGrid()->model()->cellText(r, 0) == "TEL52") row = r;
    ASSERT_GE(row, 0);
    w.modelGrid()->view()->setCurrentRow(row);
    {
        ModalDriver drive(kProgram);
        drive.thenAnswer("05_delete_question", QStringLiteral("Ja"), QStringLiteral("TEL52"));
        QTest::mouseClick(barButton(w, bar::kDelModel), Qt::LeftButton);
    }
    EXPECT_EQ(models(root.path()), (std::map<std::string, std::string>{{"ABC123", "Stratocaster Classic"}}));
}

// A parts-list line entered through the real line dialog: an article given with the quantity 0
// (on either hand) cannot be taken, since such a line would explode into no parts at all; with a
// quantity above 0 the line is stored as typed.
TEST(BomkeeperScenario, ALineWithAnArticleNeedsAQuantityAboveZero) {
    testing::BomRoot root;
    root.model("ABC123", "Stratocaster Classic");
    root.partType("001", "Body");
    root.partType("002", "Neck");
    root.supplier("S01", "Wood Ltd");
    root.article("NECK-S", "010", "Neck maple");
    root.article("NECK-SL", "010", "Neck maple left");
    std::unique_ptr<PartsBook> book = root.open();
    MainWindow w(*book);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    {
        ModalDriver drive(kProgram);
        drive.then("21_new_line", [](QWidget& win) {
            auto& d = static_cast<winui::Dialog&>(win);
            auto* combo = d.controlAs<QComboBox>(artdlg::kPart);
            combo->setCurrentIndex(combo->findText(QStringLiteral("002"), Qt::MatchStartsWith));
            typeInto(d, artdlg::kArt, QStringLiteral("NECK-S"));
            typeInto(d, artdlg::kQty, QStringLiteral("0"));
            shoot(d, kProgram, "22_new_line_quantity_0");
            EXPECT_FALSE(d.control(winui::kIdOk)->isEnabled());
            typeInto(d, artdlg::kQty, QStringLiteral("2"));
            EXPECT_TRUE(d.control(winui::kIdOk)->isEnabled());
            // The left-hand article with no quantity is refused the same way.
            typeInto(d, artdlg::kArtL, QStringLiteral("NECK-SL"));
            typeInto(d, artdlg::kQtyL, QString());
            EXPECT_FALSE(d.control(winui::kIdOk)->isEnabled());
            typeInto(d, artdlg::kQtyL, QStringLiteral("1"));
            shoot(d, kProgram, "23_new_line_typed");
            clickControl(d, winui::kIdOk);
        });
        QTest::mouseClick(barButton(w, bar::kNewLine), Qt::LeftButton);
    }
    xbase::TableOptions o;
    o.readOnly = true;
    auto t = xbase::Table::open(root.path() / "qk_plst.dbf", o);
    t->closeIndexes();
    std::vector<std::string> lines;
    for (t->goTop(); !t->eof(); t->skip())
        if (!t->deleted())
            lines.push_back(xq::alltrim(t->str(t->field("PART"))) + " " + xq::alltrim(t->str(t->field("ARTNR"))) + " " +
                            xq::alltrim(t->str(t->field("QTY"))) + " " + xq::alltrim(t->str(t->field("ARTNR_L"))) + " " +
                            xq::alltrim(t->str(t->field("QTY_L"))));
    EXPECT_EQ(lines, std::vector<std::string>{"002 NECK-S 2 NECK-SL 1"});
}

// The article taken from the list with the "<" button is an article entered: the line can be
// stored with "&OK" at once.
TEST(BomkeeperScenario, AnArticleTakenFromTheListCanBeStored) {
    testing::BomRoot root;
    root.model("ABC123", "Stratocaster Classic");
    root.partType("001", "Body");
    root.supplier("S01", "Wood Ltd");
    root.article("BODY-S", "010", "Body alder");
    std::unique_ptr<PartsBook> book = root.open();
    MainWindow w(*book);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    {
        ModalDriver drive(kProgram);
        drive.then("24_new_line_take", [](QWidget& win) {
            auto& d = static_cast<winui::Dialog&>(win);
            auto* combo = d.controlAs<QComboBox>(artdlg::kPart);
            combo->setCurrentIndex(combo->findText(QStringLiteral("001"), Qt::MatchStartsWith));
            auto* articles = dynamic_cast<RowGrid*>(d.control(artdlg::kArticles));
            ASSERT_TRUE(articles && articles->isEnabled());
            QTableView* v = articles->view()->frozenColumns() > 0 ? articles->view()->frozenView() : articles->view()->scrollView();
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(articles->model()->index(0, 0)).center());
            ASSERT_EQ(articles->current(), 0);
            EXPECT_FALSE(d.control(winui::kIdOk)->isEnabled());
            clickControl(d, artdlg::kTake);
            EXPECT_EQ(d.text(artdlg::kArt), QStringLiteral("BODY-S"));
            shoot(d, kProgram, "25_new_line_taken");
            EXPECT_TRUE(clickControl(d, winui::kIdOk));
            if (d.isVisible()) clickControl(d, winui::kIdCancel);
        });
        QTest::mouseClick(barButton(w, bar::kNewLine), Qt::LeftButton);
    }
    ASSERT_EQ(w.lineGrid()->model()->rowCount(), 1);
    EXPECT_EQ(w.lineGrid()->model()->cellText(0, 1), QStringLiteral("BODY-S"));
}

// The parts of a written workbook by name (an .xlsx file is a zip archive of XML parts).
std::map<std::string, std::string> workbookParts(const fs::path& file) {
    std::map<std::string, std::string> out;
    std::string error;
    for (auto& item : archive::readZip(file, &error)) out[item.name] = std::move(item.data);
    EXPECT_TRUE(error.empty()) << error;
    return out;
}

// The <c> element of one cell in a sheet's XML, "" when it is missing.
std::string cellXml(const std::string& xml, const std::string& ref) {
    size_t at = xml.find("<c r=\"" + ref + "\"");
    if (at == std::string::npos) return {};
    size_t end = xml.find("</c>", at);
    size_t close = xml.find("/>", at);
    if (close != std::string::npos && (end == std::string::npos || close < end)) end = close;
    return end == std::string::npos ? std::string() : xml.substr(at, end - at);
}

// The workbooks the program left for the user in the folder, oldest first.
std::vector<fs::path> workbooksIn(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".xlsx") out.push_back(e.path());
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
    return out;
}

// The requirement lists as a user makes them: the bar's "Listendruck" opens the real list dialog,
// the period is typed, "&OK" builds the workbook (the progress window comes and goes) and leaves it
// to the viewer; first the models list, then the parts list. The workbooks are read back from the
// files the program wrote; nothing is printed and no table changes.
TEST(BomkeeperScenario, RequirementListsThroughTheListDialog) {
    testing::BomRoot root;
    root.model("ABC123", "Strat");
    root.model("XYZ001", "Jazz");
    root.partType("001", "Body");
    root.partType("002", "Neck");
    root.line("ABC123", "001", "BODY-S", 1, "S01", "BODY-SL", 1, "S02");
    root.line("ABC123", "002", "NECK-S", 1, "S01");
    root.line("XYZ001", "001", "BODY-J", 1, "S01");
    root.supplier("S01", "Wood Ltd");
    root.supplier("S02", "Metal Co");
    root.article("ABC123", "002");
    root.article("abc123l", "002");
    root.article("XYZ001", "002");
    root.chainHead("P00001", testing::ymd(2026, 3, 10));
    root.chainHead("P00002", testing::ymd(2026, 4, 20));
    root.chainPos("P00001", "ABC123", 4, testing::ymd(2026, 1, 5));
    root.chainPos("P00001", "ABC123L", 3, testing::ymd(2026, 1, 6));
    root.chainPos("P00001", "ABC123", 1, testing::ymd(2026, 1, 7));
    root.chainPos("P00002", "XYZ001", 2, testing::ymd(2026, 1, 8));
    root.orderLine("H00010", "XYZ001", 5, testing::ymd(2026, 1, 10), testing::ymd(2026, 3, 20));
    const fs::path sheets = root.path() / "sheets";
    {
        std::ofstream ini(root.path() / "xq.ini");
        ini << "[sheet]\nfolder=" << sheets.string() << "\nviewer=/bin/true\n";
    }
    settings::setCurrent(settings::Settings::load(root.path() / "xq.ini"));
    std::unique_ptr<PartsBook> book = root.open();
    std::map<std::string, std::string> tablesBefore;
    for (const char* t : {"qk_model.dbf", "qk_parts.dbf", "qk_plst.dbf", "qk_supl.dbf", "fx_pos.dbf", "bestpos.dbf"})
        tablesBefore[t] = fileBytes(root.path() / t);
    MainWindow w(*book);
    w.resize(965, 690);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    shoot(w, kProgram, "11_lists_main");

    auto period = [](winui::Dialog& d) {
        typeInto(d, listdlg::kFrom, QStringLiteral("01.01.2026"));
        typeInto(d, listdlg::kTo, QStringLiteral("31.03.2026"));
    };
    {
        ModalDriver drive(kProgram);
        drive.then("12_list_dialog_models", [&](QWidget& d) {
            auto& dlg = static_cast<winui::Dialog&>(d);
            EXPECT_TRUE(dlg.isChecked(listdlg::kChain));
            EXPECT_TRUE(dlg.isChecked(listdlg::kOrders));
            EXPECT_TRUE(dlg.isChecked(listdlg::kCumulate));
            period(dlg);
            shoot(d, kProgram, "13_list_dialog_models_typed");
            clickControl(dlg, listdlg::kOk);
        });
        QTest::mouseClick(barButton(w, bar::kLists), Qt::LeftButton);
    }
    std::vector<fs::path> written = workbooksIn(sheets);
    ASSERT_EQ(written.size(), 1u);
    auto parts = workbookParts(written[0]);
    EXPECT_NE(parts["xl/workbook.xml"].find("name=\"Dreieck\""), std::string::npos);
    EXPECT_NE(parts["xl/workbook.xml"].find("name=\"OrderProgramm\""), std::string::npos);
    const std::string& strings = parts["xl/sharedStrings.xml"];
    for (const char* text : {"offene Veltrane VKs aus Dreiecksverkäufen von 01.01.2026 bis 31.03.2026 nach Modellen (kumuliert)",
                             "offene Veltrane Supplier Orders von 01.01.2026 bis 31.03.2026 nach Modellen (kumuliert)",
                             "ABC123L", "P00002", "H00010", "Summary"})
        EXPECT_NE(strings.find(text), std::string::npos) << text;
    // The chain sheet: P00001 holds ABC123 4 + 1 = 5 and ABC123L 3, its total 8.
    const std::string& chain = parts["xl/worksheets/sheet1.xml"];
    EXPECT_NE(cellXml(chain, "D5").find("<v>5</v>"), std::string::npos) << cellXml(chain, "D5");
    EXPECT_NE(cellXml(chain, "D6").find("<v>3</v>"), std::string::npos) << cellXml(chain, "D6");
    EXPECT_NE(cellXml(chain, "D7").find("<v>8</v>"), std::string::npos) << cellXml(chain, "D7");

    {
        ModalDriver drive(kProgram);
        drive.then("14_list_dialog_parts", [&](QWidget& d) {
            auto& dlg = static_cast<winui::Dialog&>(d);
            auto* parts = dlg.controlAs<QRadioButton>(listdlg::kParts);
            QTest::mouseClick(parts, Qt::LeftButton, {}, QPoint(8, parts->height() / 2));   // on its circle
            EXPECT_TRUE(parts->isChecked());
            EXPECT_TRUE(dlg.isChecked(listdlg::kCumulate));
            EXPECT_FALSE(dlg.control(listdlg::kCumulate)->isEnabled());
            period(dlg);
            shoot(d, kProgram, "15_list_dialog_parts_typed");
            clickControl(dlg, listdlg::kOk);
        });
        QTest::mouseClick(barButton(w, bar::kLists), Qt::LeftButton);
    }
    written = workbooksIn(sheets);
    ASSERT_EQ(written.size(), 2u);
    parts = workbookParts(written[1]);
    const std::string& partStrings = parts["xl/sharedStrings.xml"];
    // The left-hand position takes BODY-SL from S02; P00002 is delivered after the period.
    for (const char* text : {"nach Bauteilen", "S01 - Wood Ltd", "S02 - Metal Co", "BODY-S", "BODY-SL", "NECK-S", "P00001",
                             "H00010", "BODY-J"})
        EXPECT_NE(partStrings.find(text), std::string::npos) << text;
    shoot(w, kProgram, "16_lists_main_after");

    // Nothing printed, no table written.
    book->close();
    for (const auto& [t, content] : tablesBefore) EXPECT_EQ(fileBytes(root.path() / t), content) << t;
    settings::setCurrent(settings::Settings());
}

}  // namespace
}  // namespace xq::bomkeeper
