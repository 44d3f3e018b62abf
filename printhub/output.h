#pragma once
// Where a list goes: the PDF question, then the PDF printer without preview, or the normal printer
// through the preview, without a printer dialog.
#include "platform/print/document.h"
#include "printhub/printhub.h"

namespace xq::printhub {

enum class Language { German, Usa };

// Asks whether the list goes to a PDF file (default No). Yes with the PDF printer installed sets
// the PDF flag; yes without it says so and leaves the list on the normal printer.
void askPdf(PrintHub& h, Language lang = Language::German);

// Prints the list where the PDF flag says. A job that cannot be written or printed is an error.
Result printList(PrintHub& h, const print::Document& doc);
// What the preview tells a user whose printer cannot be used: a default printer or the user's own.
std::string printerAdvice(const PrintHub& h);
// The normal printer with preview, whatever the PDF answer was.
Result printWithPreview(PrintHub& h, const print::Document& doc);

}  // namespace xq::printhub
