#include "platform/print/render.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>

#include "platform/print/preview.h"
#include "platform/settings/settings.h"

namespace xq::print {

const settings::Setting kPdfFolderSetting{
    "print", "pdf_folder", "",
    "folder where the PDF printer 'FreePDF XP' writes its files; empty: no PDF printer installed"};
const settings::Setting kPdfMarginSetting{"print", "pdf_margin_mm", "5",
                                          "unprintable border of the PDF pages in millimetres"};

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

struct Substitution {
    const char* windows;
    const char* free;
};
// Families of the same metrics, so that columns computed for the Windows fonts still line up.
constexpr Substitution kSubstitutions[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
};

QFont makeFont(const Font& f, double pxPerMm) {
    QFont font(q(substituteFamily(f.family)));
    // Points -> millimetres -> device pixels; a pixel size keeps the layout independent of the
    // device's idea of its logical resolution.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(f.points * 25.4 / 72.0 * pxPerMm))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setKerning(false);
    return font;
}

class PainterSink : public Sink {
public:
    PainterSink(QPainter& p, QPagedPaintDevice& d) : p_(p), d_(d) {
        pxX_ = d.widthMM() > 0 ? static_cast<double>(d.width()) / d.widthMM() : 1.0;
        pxY_ = d.heightMM() > 0 ? static_cast<double>(d.height()) / d.heightMM() : 1.0;
    }
    void beginPage(int page) override {
        if (page > 1) d_.newPage();
    }
    void text(const TextRun& r) override {
        QFont font = makeFont(r.font, pxY_);
        p_.setFont(font);
        p_.setPen(Qt::black);
        QFontMetricsF fm(font, &d_);
        QString t = q(r.text);
        double w = fm.horizontalAdvance(t);
        double x = r.x * pxX_;
        if (r.align == HAlign::Right) x -= w;
        if (r.align == HAlign::Center) x -= w / 2;
        p_.drawText(QPointF(x, r.y * pxY_ + fm.ascent()), t);
    }
    void line(const LineRun& r) override {
        QPen pen(Qt::black);
        pen.setWidthF(std::max(1.0, r.width * pxY_));
        p_.setPen(pen);
        p_.drawLine(QPointF(r.x1 * pxX_, r.y1 * pxY_), QPointF(r.x2 * pxX_, r.y2 * pxY_));
    }
    void image(const ImageRun& r) override {
        QImage img(QString::fromStdString(r.file));
        if (img.isNull()) return;
        p_.drawImage(QRectF(r.x * pxX_, r.y * pxY_, r.width * pxX_, r.height * pxY_), img);
    }
    void endPage(int) override {}

private:
    QPainter& p_;
    QPagedPaintDevice& d_;
    double pxX_ = 1, pxY_ = 1;
};

QPageSize pageSize(const Document& doc) {
    return QPageSize(doc.paper() == Paper::Letter ? QPageSize::Letter : QPageSize::A4);
}

void preparePrinter(QPrinter& printer, const Document& doc, std::string_view printerName) {
    if (!printerName.empty()) printer.setPrinterName(q(printerName));
    printer.setDocName(q(doc.name()));
    printer.setFullPage(false);   // origin at the top-left corner of the printable area
    printer.setPageSize(pageSize(doc));
    printer.setPageOrientation(doc.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
}

std::filesystem::path& scriptLogPath() {
    static std::filesystem::path p;
    return p;
}

void logDocument(std::string_view how, std::string_view target, const Document& doc) {
    std::ofstream out(scriptLogPath(), std::ios::binary | std::ios::app);
    out << how << " \"" << target << "\"\n" << dumpDocument(doc);
}

std::string safeFilePart(std::string s) {
    for (char& c : s)
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    if (s.empty() || s[0] == '.') s.insert(s.begin(), 'x');
    return s;
}

}  // namespace

std::string substituteFamily(std::string_view family) {
    for (const auto& s : kSubstitutions)
        if (settings::equalsNoCase(family, s.windows)) return s.free;
    return std::string(family);
}

void installFontSubstitutions() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const auto& s : kSubstitutions) QFont::insertSubstitution(s.windows, s.free);
}

double textWidthMm(const Font& f, std::string_view text) {
    constexpr double kScale = 100.0;   // pixels per mm of a virtual fine device
    QFont font = makeFont(f, kScale);
    QFontMetricsF fm(font);
    return fm.horizontalAdvance(q(text)) / kScale;
}

double lineHeightMm(const Font& f) {
    constexpr double kScale = 100.0;
    QFontMetricsF fm(makeFont(f, kScale));
    return fm.height() / kScale;
}

void renderPages(const Document& doc, QPainter& painter, QPagedPaintDevice& device) {
    installFontSubstitutions();
    PainterSink sink(painter, device);
    doc.render(sink);
}

bool printerInstalled(std::string_view name, const settings::Settings& s) {
    if (name == kPdfPrinterName) return !s.str(kPdfFolderSetting).empty();
    return QPrinterInfo::availablePrinterNames().contains(q(name));
}

std::string defaultPrinterName() { return QPrinterInfo::defaultPrinterName().toStdString(); }

void setScriptLog(const std::filesystem::path& log) { scriptLogPath() = log; }
const std::filesystem::path& scriptLog() { return scriptLogPath(); }

PrintResult printDocument(const Document& doc, std::string_view printerName) {
    PrintResult res;
    if (!scriptLogPath().empty()) {
        logDocument("print", printerName, doc);
        res.ok = true;
        return res;
    }
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, doc, printerName);
    if (!printer.isValid()) {
        res.error = "printer not available: " + (printerName.empty() ? std::string("(default)") : std::string(printerName));
        return res;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        res.error = "cannot print on " + printer.printerName().toStdString();
        return res;
    }
    renderPages(doc, painter, printer);
    res.ok = painter.end();
    if (!res.ok) res.error = "printing failed on " + printer.printerName().toStdString();
    return res;
}

PrintResult writePdf(const Document& doc, const std::filesystem::path& file, double marginMm) {
    PrintResult res;
    res.file = file;
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setTitle(q(doc.name()));
    writer.setCreator(QStringLiteral("xq"));
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(pageSize(doc), doc.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) {
        res.error = "cannot write PDF file " + file.string();
        return res;
    }
    renderPages(doc, painter, writer);
    res.ok = painter.end();
    if (res.ok && !std::filesystem::exists(file)) res.ok = false;
    if (!res.ok) res.error = "cannot write PDF file " + file.string();
    return res;
}

PrintResult printToPdfPrinter(const Document& doc, const settings::Settings& s) {
    PrintResult res;
    std::filesystem::path folder = s.path(kPdfFolderSetting);
    if (folder.empty()) {
        res.error = std::string(kPdfPrinterName) + ": no output folder configured";
        return res;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string stem = safeFilePart(doc.name().empty() ? std::string("Dokument") : doc.name()) + "_" +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
    std::filesystem::path file = folder / (stem + ".pdf");
    for (int n = 2; std::filesystem::exists(file); ++n) file = folder / (stem + "_" + std::to_string(n) + ".pdf");
    res = writePdf(doc, file, s.number(kPdfMarginSetting));
    if (res.ok && !scriptLogPath().empty()) logDocument("pdf", file.string(), doc);
    return res;
}

PrintResult previewDocument(const Document& doc, std::string_view printerName, QWidget* parent,
                            std::string_view advice) {
    PrintResult res;
    if (!scriptLogPath().empty()) {
        logDocument("preview", printerName, doc);
        res.ok = true;
        return res;
    }
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, doc, printerName);
    PreviewDialog dlg(doc, printer, parent);
    if (!advice.empty()) dlg.setPrinterAdvice(q(advice));
    dlg.exec();
    // A print that failed was reported in the preview; closing it afterwards prints nothing.
    res.ok = true;
    res.cancelled = !dlg.printed();
    return res;
}

PrintResult output(const Document& doc, std::string_view printerName, const settings::Settings& s, bool preview,
                   QWidget* parent) {
    if (printerName == kPdfPrinterName) return printToPdfPrinter(doc, s);
    return preview ? previewDocument(doc, printerName, parent) : printDocument(doc, printerName);
}

}  // namespace xq::print
