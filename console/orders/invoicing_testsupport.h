#pragma once
// Small data folders for the invoicing tests: every table invoicing and the register touch, made
// from the catalogue layouts and opened under the build's aliases with the catalogue's indexes,
// on a desk with a 43 x 80 memory screen.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/core/desk.h"
#include "console/orders/invoice_commit.h"
#include "console/orders/orders_testsupport.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/screen.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/xbase/table.h"

namespace xq::orders::invoicetest {

// Records are added and changed with the order tests' addRecord() and setFields().
using testing::addRecord;
using testing::setFields;

// Every visible record of a table file as "F1|F2|..." of the named fields, trimmed.
std::vector<std::string> rows(const std::filesystem::path& table, const std::vector<std::string>& fields);

// Creates the tables in `dir` (empty) when they do not exist, in the layouts of the build's
// catalogue when a build is named (the branch and US registers have fields of their own) and
// under the build's own names (the export twins).
void createInvoiceTables(const std::filesystem::path& dir, const desk::BuildProfile* build = nullptr);

class InvoiceDesk {
public:
    // A desk on `dir` (the tables made when missing) for the build, user "DEM" with every right.
    explicit InvoiceDesk(const std::filesystem::path& dir, std::string_view program = "deskhome");
    ~InvoiceDesk();

    tui::MemoryBackend backend{43, 80};
    tui::Screen screen{backend};
    std::unique_ptr<desk::Desk> desk;
    desk::Desk& d() { return *desk; }
    xbase::Table& t(std::string_view alias) { return desk->session.area(alias); }
    std::string text() const;   // the whole screen, rows joined with '\n'
};

// Enters an order line of customer 100001 for the article as the entry pass saves it (quantity
// and net unit price; a credit-note pass makes both negative; `rebook` answers the question of
// reasons 5-7; `vknr` is the salesperson entered), with the customer current in KD. The numbers
// of the lines written.
std::vector<std::string> enterLine(InvoiceDesk& x, std::string_view artnr, std::string_view artgrp, double quantity,
                                   double net, bool creditNote = false, int reason = 0, bool rebook = false,
                                   std::string_view vknr = "00");

// The head of a document of the kind for the demo customer 100001 (date today, EUR, "Rechnung"),
// without lines.
InvoiceDraft draftHead(InvoiceDesk& x, DocKind kind);

// A document of the kind over the order lines with these numbers (as the invoicing run copies
// them), in EUR without VAT or charges, numbers not yet drawn.
InvoiceDraft draftOfLines(InvoiceDesk& x, DocKind kind, const std::vector<std::string>& numbers);

}  // namespace xq::orders::invoicetest
