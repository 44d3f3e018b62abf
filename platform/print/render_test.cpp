#include "platform/print/render.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/print/preview.h"
#include "platform/print/stamp.h"
#include "platform/settings/settings.h"
#include "platform/values/temp_folder_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::print;

namespace {

std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

bool haveTool(const char* name) { return run(std::string("command -v ") + name).size() > 0; }

int pdfPages(const fs::path& pdf) {
    std::istringstream in(run("pdfinfo '" + pdf.string() + "'"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Pages:", 0) == 0) return std::atoi(line.c_str() + 6);
    return -1;
}

// A two-page list as the print program lays them out.
Document twoPageList() {
    Document doc("Lagerliste");
    for (int page = 1; page <= 2; ++page) {
        if (page > 1) doc.newPage();
        doc.setFont("Arial", 12, true);
        doc.text(10, 14, "XQ - Lagerliste");
        doc.setFont("Arial", 10);
        doc.text(10, 175, pageStamp(xq::Date::fromYmd(2011, 2, 3), 9, 5, "MKL"), HAlign::Right);
        doc.text(10, 185, std::to_string(page), HAlign::Right);
        doc.setFont("Arial", 10, true);
        doc.text(23, 15, "Artikel Nr.");
        doc.setFont("Arial", 10);
        doc.text(23, 65, "Bezeichnung");
        doc.text(23, 158, "Menge", HAlign::Right);
        doc.rule(24, 14, 88);
        for (int i = 0; i < 20; ++i) {
            double y = 9 + 5 * (i + 4);
            doc.setFont("Courier New", 10);
            doc.text(y, 15, "ART-" + std::to_string(page * 100 + i));
            doc.setFont("Arial", 10);
            doc.text(y, 65, "Gitarrensaite Größe " + std::to_string(i));
            doc.text(y, 158, std::to_string(i * 17), HAlign::Right);
        }
        doc.text(140, 105, "Seite " + std::to_string(page) + " von " + std::string(Document::kPageCount), HAlign::Center);
        // A vertical rule at 100 mm, so that the position on paper can be measured.
        doc.line(100, 150, 100, 200, 0.5);
    }
    return doc;
}

}  // namespace

TEST(PrintFonts, WindowsFamiliesMapToMetricCompatibleOnes) {
    EXPECT_EQ(substituteFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(substituteFamily("courier new"), "Liberation Mono");
    EXPECT_EQ(substituteFamily("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(substituteFamily("Liberation Sans"), "Liberation Sans");
    // Courier New is fixed-pitch: ten characters are ten times one (6 mm at 10 pt = 0.6 em).
    double one = textWidthMm({"Courier New", 10}, "W");
    EXPECT_NEAR(textWidthMm({"Courier New", 10}, "iiiiiiiiii"), 10 * one, 0.01);
    EXPECT_NEAR(one, 10 * 25.4 / 72 * 0.6, 0.05);
}

TEST(PrintPdf, TwoPagesRenderedAndRasterised) {
    if (!haveTool("pdftoppm") || !haveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
    xq::testkit::TempFolder tmp("print");
    Document doc = twoPageList();
    fs::path pdf = tmp.path() / "list.pdf";
    PrintResult r = writePdf(doc, pdf, 5);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(pdfPages(pdf), 2);
    std::string text = run("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_NE(text.find("XQ - Lagerliste"), std::string::npos);
    EXPECT_NE(text.find("03.02.11 09:05 MKL"), std::string::npos);
    EXPECT_NE(text.find("Gitarrensaite Größe 19"), std::string::npos);
    EXPECT_NE(text.find("Seite 2 von 2"), std::string::npos);

    // 50 dpi raster: the 100 mm rule lies 105 mm (with the 5 mm border) from the page's left edge.
    run("pdftoppm -r 50 -png '" + pdf.string() + "' '" + (tmp.path() / "page").string() + "'");
    QImage page1(QString::fromStdString((tmp.path() / "page-1.png").string()));
    ASSERT_FALSE(page1.isNull());
    EXPECT_TRUE(fs::exists(tmp.path() / "page-2.png"));
    const double pxPerMm = 50 / 25.4;
    int x = static_cast<int>(105 * pxPerMm + 0.5);
    int y = static_cast<int>((5 + 175) * pxPerMm);
    auto darkAround = [&](int cx, int cy) {
        for (int dx = -1; dx <= 1; ++dx)
            if (qGray(page1.pixel(cx + dx, cy)) < 128) return true;
        return false;
    };
    EXPECT_TRUE(darkAround(x, y));
    EXPECT_FALSE(darkAround(x + 10, y));
    if (const char* keep = std::getenv("XQ_KEEP_RENDER")) {
        fs::copy_file(tmp.path() / "page-1.png", fs::path(keep) / "page-1.png", fs::copy_options::overwrite_existing);
        fs::copy_file(tmp.path() / "page-2.png", fs::path(keep) / "page-2.png", fs::copy_options::overwrite_existing);
        fs::copy_file(pdf, fs::path(keep) / "list.pdf", fs::copy_options::overwrite_existing);
    }
}

TEST(PrintPreview, PrintButtonPrintsWithoutAskingForAPrinter) {
    xq::testkit::TempFolder tmp("print");
    Document doc = twoPageList();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((tmp.path() / "preview.pdf").string()));
    PreviewDialog dlg(doc, printer);
    dlg.view()->updatePreview();
    EXPECT_EQ(dlg.pageCount(), 2);
    dlg.printButton()->click();
    EXPECT_TRUE(dlg.printed());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_TRUE(fs::exists(tmp.path() / "preview.pdf"));
    if (haveTool("pdfinfo")) {
        EXPECT_EQ(pdfPages(tmp.path() / "preview.pdf"), 2);
    }
}

TEST(PrintPreview, AFailedPrintIsReportedAndKeepsThePreviewOpen) {
    Document doc = twoPageList();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringLiteral("/nonexistent-xq-folder/preview.pdf"));
    PreviewDialog dlg(doc, printer);
    QString reported;
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            if (auto* mb = qobject_cast<QMessageBox*>(box)) reported = mb->text();
            box->close();
        }
    });
    dlg.printNow();
    EXPECT_FALSE(dlg.printed());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(reported.isEmpty());
}

TEST(PrintPdf, LetterPaper) {
    if (!haveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
    xq::testkit::TempFolder tmp("print");
    Document doc = twoPageList();
    doc.setPaper(Paper::Letter);
    ASSERT_TRUE(writePdf(doc, tmp.path() / "letter.pdf").ok);
    EXPECT_NE(run("pdfinfo '" + (tmp.path() / "letter.pdf").string() + "'").find("(letter)"), std::string::npos);
    doc.setPaper(Paper::A4);
    ASSERT_TRUE(writePdf(doc, tmp.path() / "a4.pdf").ok);
    EXPECT_NE(run("pdfinfo '" + (tmp.path() / "a4.pdf").string() + "'").find("(A4)"), std::string::npos);
    // Turned sideways: the page is wider than high.
    doc.setLandscape(true);
    ASSERT_TRUE(writePdf(doc, tmp.path() / "wide.pdf").ok);
    std::string info = run("pdfinfo '" + (tmp.path() / "wide.pdf").string() + "'");
    EXPECT_NE(info.find("842 x 595 pts"), std::string::npos) << info;
    EXPECT_NE(dumpDocument(doc).find("A4 landscape pages 2"), std::string::npos);
}

TEST(PrintPdfPrinter, MapsToTheConfiguredFolder) {
    xq::testkit::TempFolder tmp("print");
    using xq::settings::IniFile;
    using xq::settings::Settings;
    Settings none;
    EXPECT_FALSE(printerInstalled(kPdfPrinterName, none));
    PrintResult missing = output(twoPageList(), kPdfPrinterName, none, true);
    EXPECT_FALSE(missing.ok);

    Settings s(IniFile::parse("[print]\npdf_folder=" + (tmp.path() / "pdf").string() + "\n"));
    EXPECT_TRUE(printerInstalled(kPdfPrinterName, s));
    PrintResult r = output(twoPageList(), kPdfPrinterName, s, true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.file.parent_path(), tmp.path() / "pdf");
    EXPECT_EQ(r.file.extension(), ".pdf");
    EXPECT_EQ(r.file.filename().string().rfind("Lagerliste_", 0), 0u);
    EXPECT_TRUE(fs::exists(r.file));
}

TEST(PrintPdf, UnwritableFileIsReportedWithItsName) {
    PrintResult r = writePdf(twoPageList(), "/nonexistent-xq-folder/list.pdf");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("/nonexistent-xq-folder/list.pdf"), std::string::npos);
}
