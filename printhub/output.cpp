/*
 * Decides where a finished document goes and turns a failed job into a Result. askPdf must run
 * before printList, because it sets the flag in PrintHub that printList reads; printWithPreview
 * ignores that flag. Both print paths end in fromPrint, so callers get the same kind of error
 * text.
 */
#include "printhub/output.h"

#include "platform/print/render.h"
#include "platform/winui/msgbox.h"

namespace xq::printhub {

void askPdf(PrintHub& h, Language lang) {
    // Cleared first, so that a No or a lacking PDF printer leaves the list on the normal printer,
    // whatever an earlier answer was.
    h.pdf = false;
    QString question = lang == Language::Usa
                           ? QStringLiteral("Output list as a PDF file")
                           : QStringLiteral("Ausgabe Druckliste als PDF-Datei\nOutput list as a PDF file");
    if (!winui::msgYesNo(question, QStringLiteral("printhub"), false, h.parent)) return;
    if (print::printerInstalled(print::kPdfPrinterName, h.settings)) {
        h.pdf = true;
        return;
    }
    winui::msgStop(QStringLiteral(" 'FreePDF XP'  not found !"),
                   lang == Language::Usa ? QStringLiteral(" Error PDF-Printer !!!")
                                         : QStringLiteral(" Fehler Drucker-Auswahl !!!"),
                   h.parent);
}

namespace {
// Puts the document name before the printing layer's own error text.
Result fromPrint(const print::PrintResult& r, const print::Document& doc) {
    if (r.ok) return Result::done();
    return Result::error("Druckauftrag '" + doc.name() + "' fehlgeschlagen:\n" + r.error);
}
}  // namespace

Result printList(PrintHub& h, const print::Document& doc) {
    if (h.pdf) return fromPrint(print::printToPdfPrinter(doc, h.settings), doc);
    return printWithPreview(h, doc);
}

std::string printerAdvice(const PrintHub& h) {
    return "Bitte einen Standarddrucker im System einrichten oder dem Benutzer " + h.user +
           " einen Drucker zuweisen: Einstellung [" + kUserPrinters.section() + "] " + kUserPrinters.key() + " = " +
           h.user + " = <Drucker>";
}

Result printWithPreview(PrintHub& h, const print::Document& doc) {
    return fromPrint(print::previewDocument(doc, h.printer, h.parent, printerAdvice(h)), doc);
}

}  // namespace xq::printhub
