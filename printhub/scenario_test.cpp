// The print program as the order desk starts it, on the demo data, with its real windows: every
// list code from its command line through the real start dialogs (the dispatch date box, the PDF
// question answered both ways), the preview and the boxes, each drawn to a picture under the build
// folder's scenarios/printhub.
#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "common/handover.h"
#include "platform/print/preview.h"
#include "platform/settings/pathmap.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/winui/dialog.h"
#include "platform/winui/drive_testsupport.h"
#include "printhub/dispatcher.h"
#include "printhub/shipments.h"
#include "tools/xqdemo/demo_handover.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::winui::testing;

namespace xq::printhub {
namespace {

const xq::Date kToday = xq::Date::fromYmd(2026, 12, 17);
constexpr const char* kProgram = "printhub";

// The command lines of the demo's samples file, split as a shell splits them (quotes kept out).
std::map<int, std::vector<std::string>> sampleCalls(const fs::path& root) {
    std::map<int, std::vector<std::string>> out;
    std::ifstream in(root / "printhub-samples.txt");
    std::string line;
    const std::string marker = "./run printhub ";
    while (std::getline(in, line)) {
        size_t at = line.find(marker);
        if (line.empty() || line[0] == '#' || at == std::string::npos) continue;
        std::vector<std::string> args;
        std::string cur;
        bool quoted = false, any = false;
        for (char c : line.substr(at + marker.size())) {
            if (c == '"') {
                quoted = !quoted;
                any = true;
            } else if (c == ' ' && !quoted) {
                if (any) args.push_back(cur);
                cur.clear();
                any = false;
            } else {
                cur += c;
                any = true;
            }
        }
        if (any) args.push_back(cur);
        out[std::stoi(args[0])] = args;
    }
    return out;
}

std::set<fs::path> pdfs(const fs::path& folder) {
    std::set<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".pdf") out.insert(e.path());
    return out;
}

class PrintHubScenario : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new testkit::TempFolder("printhub_scenario");
        demo::testing::copyScenarioRoot(root_->path(), kToday);
        demo::writeHandOver(root_->path());
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }

    const fs::path& root() const { return root_->path(); }

    // The state runPrintHub makes, in the demo root, for the demo user, without a printer (the
    // test machine has none), on the demo's day.
    PrintHub& hub() {
        hub_ = std::make_unique<PrintHub>();
        hub_->user = "DEM";
        hub_->printer = "";
        hub_->settings = settings::Settings::load(root() / "xq.ini");
        hub_->paths = settings::PathMap::fromSettings(hub_->settings);
        hub_->workDir = root();
        hub_->clock = [] { return Clock{kToday, 9, 5}; };
        return *hub_;
    }

    void start(const std::vector<std::string>& args) { dispatch(hub(), common::handover::parse(args)); }

    std::vector<std::string> call(int code) {
        auto calls = sampleCalls(root());
        EXPECT_TRUE(calls.count(code)) << "no sample for code " << code;
        return calls[code];
    }

    // The preview: pictured, then closed without printing.
    static void closePreview(QWidget& w) {
        auto* p = qobject_cast<print::PreviewDialog*>(&w);
        if (!p) {
            // A box in its place: said, and closed, so that the scenario goes on.
            ADD_FAILURE() << "not the preview: " << w.windowTitle().toStdString() << ": " << boxText(w).toStdString();
            if (auto* d = qobject_cast<QDialog*>(&w)) d->reject();
            return;
        }
        EXPECT_GE(p->pageCount(), 1);
        clickButton(w, QStringLiteral("Schließen"));
    }

    static testkit::TempFolder* root_;
    std::unique_ptr<PrintHub> hub_;
};

testkit::TempFolder* PrintHubScenario::root_ = nullptr;

// How a list code starts: with the PDF question (answered both ways), with the display of the
// totals, or straight into the preview.
enum class Start { PdfQuestion, Preview };

struct ListCase {
    int code;
    Start start;
};

const ListCase kLists[] = {
    {1, Start::PdfQuestion},  {2, Start::PdfQuestion},  {3, Start::PdfQuestion},  {4, Start::PdfQuestion},
    {5, Start::PdfQuestion},  {6, Start::Preview},      {7, Start::PdfQuestion},  {8, Start::PdfQuestion},
    {9, Start::Preview},      {10, Start::PdfQuestion}, {12, Start::Preview},     {14, Start::Preview},
    {15, Start::Preview},     {16, Start::Preview},     {17, Start::Preview},     {18, Start::Preview},
};

TEST_F(PrintHubScenario, EveryListCodeThroughItsRealWindows) {
    const fs::path pdfFolder = root() / "pdf";
    for (const ListCase& c : kLists) {
        SCOPED_TRACE("list code " + std::to_string(c.code));
        const std::string n = "code" + std::to_string(c.code);
        std::vector<std::string> args = call(c.code);
        if (c.start == Start::PdfQuestion) {
            // "Nein": the list goes to the preview.
            {
                ModalDriver drive(kProgram);
                drive.thenAnswer(n + "_pdf_question", QStringLiteral("Nein"), QStringLiteral("PDF"))
                    .then(n + "_preview", closePreview);
                start(args);
            }
            // "Ja": the PDF printer writes a file into the demo's PDF folder, with no preview.
            std::set<fs::path> before = pdfs(pdfFolder);
            {
                ModalDriver drive(kProgram);
                drive.thenAnswer(n + "_pdf_question_yes", QStringLiteral("Ja"));
                start(args);
            }
            std::set<fs::path> after = pdfs(pdfFolder);
            ASSERT_EQ(after.size(), before.size() + 1);
            for (const fs::path& p : after)
                if (!before.count(p)) {
                    EXPECT_GT(fs::file_size(p), 1000u);
                    shootPdfPage(p, kProgram, n + "_pdf_page1");
                }
        } else {
            ModalDriver drive(kProgram);
            drive.then(n + "_preview", closePreview);
            start(args);
        }
    }
}

// The USA build starts the print program in its own data set: its stock list and its stock values
// find every article index file the print program tests there.
TEST_F(PrintHubScenario, TheUsaStockListsInTheUsaDataSet) {
    const std::vector<std::vector<std::string>> calls = {{"1", "US", "1"}, {"4", "US", "1", "1", "000", "Alle", "1"}};
    for (const auto& args : calls) {
        SCOPED_TRACE("list code " + args[0]);
        const std::string n = "us_code" + args[0];
        PrintHub& h = hub();
        h.workDir = root() / "xq_us";
        ModalDriver drive(kProgram);
        drive.thenAnswer(n + "_pdf_question", QStringLiteral("Nein"), QStringLiteral("PDF"))
            .then(n + "_preview", closePreview);
        dispatch(h, common::handover::parse(args));
        EXPECT_EQ(drive.pending(), 0u);
    }
}

// The order documents (11) read and delete the order-number file the desk handed over.
TEST_F(PrintHubScenario, OrderDocumentsFromTheHandOverFile) {
    demo::writeHandOver(root());
    std::vector<std::string> args = call(11);
    {
        ModalDriver drive(kProgram);
        drive.then("code11_preview", closePreview);
        start(args);
    }
    // The file is gone: a second start says that it is missing.
    ModalDriver drive(kProgram);
    drive.thenAnswer("code11_again", QStringLiteral("OK"), QStringLiteral("nicht gefunden"));
    start(args);
}

// The dispatch list (13): the real date box, a date after today asked again, OK prints; Cancel
// prints nothing.
TEST_F(PrintHubScenario, DispatchListAsksTheDateInItsBox) {
    std::vector<std::string> args = call(13);
    {
        ModalDriver drive(kProgram);
        drive
            .then("code13_date_box",
                  [](QWidget& w) {
                      auto& d = dynamic_cast<winui::Dialog&>(w);
                      EXPECT_EQ(d.windowTitle(), "Editieren Datum");
                      EXPECT_EQ(d.text(kDispatchPrompt), "Ausliefer-Datum");
                      EXPECT_EQ(d.text(kDispatchDate), "17.12.2026");
                      typeInto(d, kDispatchDate, QStringLiteral("18122026"));   // tomorrow: asked again
                      clickControl(d, winui::kIdOk);
                  })
            .then("code13_date_box_again",
                  [](QWidget& w) {
                      auto& d = dynamic_cast<winui::Dialog&>(w);
                      EXPECT_EQ(d.text(kDispatchDate), "17.12.2026");
                      clickControl(d, winui::kIdOk);
                  })
            .then("code13_preview", closePreview);
        start(args);
    }
    ModalDriver drive(kProgram);
    drive.thenClick("code13_date_box_cancel", QStringLiteral("Abbruch"));
    start(args);
}

// "Drucken" in the preview on a machine without a printer names what was tried and what to set;
// the preview stays open.
TEST_F(PrintHubScenario, PrintingWithoutAPrinterSaysWhatToSet) {
    QString said;
    ModalDriver drive(kProgram);
    drive
        .then("code6_preview_print",
              [](QWidget& w) {
                  clickButton(w, QStringLiteral("Drucken"));   // the box below comes and goes
                  EXPECT_TRUE(w.isVisible());
                  clickButton(w, QStringLiteral("Schließen"));
              })
        .then("code6_no_printer", [&said](QWidget& w) {
            said = boxText(w);
            clickButton(w, QStringLiteral("OK"));
        });
    start(call(6));
    EXPECT_TRUE(said.contains(QStringLiteral("keinen Standarddrucker"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("[printhub] user_printers = DEM = "))) << said.toStdString();
}

}  // namespace
}  // namespace xq::printhub
