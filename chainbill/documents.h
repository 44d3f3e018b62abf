#pragma once
// The chain documents: order confirmation, order cancellation, invoice and credit note, laid out as
// page documents and sent on their routes: the local printer, the PDF file in the attachment
// folder with a mail job, the same PDF with a fax job, and the archive's capture printer with its
// capture lines.
//
// Printers come from `<USR>_prnt.ini` (ChainBill::printers: 1 local, 4 PDF, 5 fax, 6 archive).
// The PDF route writes the file itself (no PDF printer driver, no waiting for one); a printer that
// is not installed fails its copy with a message naming it.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "chainbill/chainbill.h"
#include "chainbill/order.h"
#include "platform/print/document.h"

namespace xq::chainbill {

// One line of the spool (the fields of the spool table `<usr>drspl`).
struct SpoolLine {
    int pos = 0;
    int lines = 0;           // lines of its position
    bool lastPos = false, separator = false, footer = false, newPage = false, bold = false;
    std::string col1, col2, col3, col4, col5, col6, col7;
};

// A copy of a document.
struct Copy {
    std::string title;
    bool letterhead = false;
    int printer = 0;         // index into Printers: 0 local, 3 PDF, 4 fax, 5 archive
    int mode = 0;
    bool revised = false;
};

// The copies of a document mode for the current head; `printedBefore`: PRINT_DATE is set.
std::vector<Copy> copiesFor(int mode, bool creditNote, bool printedBefore, bool revised);

// The spool lines of the order `poNo`: positions, then the footer lines.
std::vector<SpoolLine> spoolLines(ChainBill& cb, const std::string& poNo);
// Marks the page breaks (25 lines a page); returns the number of pages.
int CHECK4PAGES(std::vector<SpoolLine>& lines);

// The page document of one copy.
print::Document layoutCopy(ChainBill& cb, const std::string& poNo, const Copy& copy, std::vector<SpoolLine> lines);

// The file name of a copy's PDF: "po<PO_NO>.pdf" for confirmations and cancellations,
// "rg<INV_NO>.pdf" otherwise.
std::string copyFileName(const std::string& poNo, const std::string& invNo, const Copy& c);

// Clears the way for a copy's PDF in the attachment folder: an old file of that name is removed,
// tried 5 times with `wait` (2 seconds in the program) between the tries. Logs "NICHT gefunden !"
// when there was none; when it stays, logs and says so and returns false (the copy fails, no mail
// names the old file). `remove` is the file system's unless a test passes its own.
using RemoveFile = std::function<bool(const std::filesystem::path&)>;
bool removeOldAttachment(ChainBill& cb, const std::filesystem::path& pdf, const RemoveFile& remove = {},
                         const std::function<void()>& wait = {});

// Prints the document of the order in the mode; returns the number of failed copies. Asks for mail
// addresses and fax numbers through `contact` (tests pass their own; empty: CGETCONTACT).
using ContactAsk = std::function<std::string(ChainBill&, const std::string& kdnr, bool forMail, bool forCC)>;
int DOCPRINT(ChainBill& cb, const std::string& poNo, int mode, bool revised, const ContactAsk& contact = {});
// Prints each copy in turn on its printer (the PDF copies into the attachment folder with their
// mail or fax job, after the old attachment is removed) and returns the number of copies that
// failed; the remaining copies still print. `archived` (when given) is set once an archive copy
// printed.
int DOPRINT(ChainBill& cb, const std::string& poNo, const OrderHead& h, const std::vector<Copy>& copies,
            const std::vector<SpoolLine>& lines, const ContactAsk& ask, bool* archived = nullptr);

// The editor's "Print Order" and "Mail Order Confirmation".
bool PRINTORDER(ChainBill& cb, const std::string& poNo);
bool MAILORDER(ChainBill& cb, const std::string& poNo);

// Sets the call points of documents (invoice print menu, order editor, cancellation).
void installDocuments(CallPoints& calls);

}  // namespace xq::chainbill
