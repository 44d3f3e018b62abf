#pragma once
// Putting a Document on paper: a printer by name (no printer dialog), our own preview whose print
// button prints straight to that printer, or a PDF file. Qt is needed here, so console code must
// not include this header.
//
// The PDF printer of the old installations ("FreePDF XP") is a PDF file writer here: a document
// sent to that printer name becomes a PDF file in the configured folder (setting print/pdf_folder).
// It counts as installed when that folder is configured.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/print/document.h"

class QPainter;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace xq::settings {
class Setting;
class Settings;
}  // namespace xq::settings

namespace xq::print {

inline constexpr std::string_view kPdfPrinterName = "FreePDF XP";

extern const settings::Setting kPdfFolderSetting;
extern const settings::Setting kPdfMarginSetting;

struct PrintResult {
    bool ok = false;
    bool cancelled = false;          // the user closed the preview without printing
    std::string error;               // what failed, naming the printer or file
    std::filesystem::path file;      // the PDF written, if any
};

// The metric-compatible free family for a Windows family ("Arial" -> "Liberation Sans").
std::string substituteFamily(std::string_view family);
// Registers the substitutions with Qt's font database as well (called by the renderers).
void installFontSubstitutions();

// Width of a text in a font, in millimetres (for layouts in character widths).
double textWidthMm(const Font& font, std::string_view text);
double lineHeightMm(const Font& font);

// Draws every page of the document on a painter that is active on `device` (a page break between
// pages). Millimetres become device pixels by the device's size in pixels over its size in mm.
void renderPages(const Document& doc, QPainter& painter, QPagedPaintDevice& device);

// True when a printer of that name exists (the PDF printer: when its folder is configured).
bool printerInstalled(std::string_view name, const settings::Settings& s);
// The name of the system's default printer; empty when there is none.
std::string defaultPrinterName();

// Prints without any dialog on the printer named (empty: the default printer).
PrintResult printDocument(const Document& doc, std::string_view printerName);
// Writes the document as a PDF file (A4, `marginMm` of unprintable border on every side).
PrintResult writePdf(const Document& doc, const std::filesystem::path& file, double marginMm = 5);
// The PDF printer: a file named after the document and the time in the configured folder.
PrintResult printToPdfPrinter(const Document& doc, const settings::Settings& s);

// Our preview: shows the pages; its "Drucken" button prints to `printerName` (empty: default)
// without asking for a printer, "Schließen" closes. Modal. A printer that cannot be used is named
// in a box with `advice` (what to set; empty: set up a default printer).
PrintResult previewDocument(const Document& doc, std::string_view printerName, QWidget* parent = nullptr,
                            std::string_view advice = {});

// The route of the lists: the PDF printer name goes to printToPdfPrinter, any other printer
// through the preview (preview true) or straight to the printer.
PrintResult output(const Document& doc, std::string_view printerName, const settings::Settings& s,
                   bool preview = true, QWidget* parent = nullptr);

// Scripted runs (process tests, demonstrations without a person): with a log file set, the preview
// and the printer show and print nothing; they append the document's dump (dumpDocument) to the log
// and count as printed. The PDF printer still writes its file and logs the dump as well. An empty
// path ends the scripted mode.
void setScriptLog(const std::filesystem::path& log);
const std::filesystem::path& scriptLog();

}  // namespace xq::print
