// Chain documents: the spool lines and their pages, the copies of each mode and their routes, the
// golden page documents of an invoice set, a credit note and a two-page confirmation, and the
// customer mail job.
#include "chainbill/documents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "chainbill/chainbill_testsupport.h"
#include "chainbill/invoice.h"
#include "chainbill/notice.h"
#include "chainbill/order.h"
#include "platform/print/render.h"
#include "platform/settings/settings.h"
#include "platform/values/golden_testsupport.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

using namespace xq::chainbill;
using xq::chainbill::testing::ChainRoot;
using xq::chainbill::testing::expectGolden;
using xq::chainbill::testing::filesIn;
using xq::chainbill::testing::slurp;
namespace fs = std::filesystem;

namespace {

// Each test gets its own ChainRoot with customer 600001, order 000101 with two positions and order
// 000103, the one laid out as a credit note. The settings and the notice hook are shared by the
// whole test program, so SetUp() replaces them and TearDown() must put them back.
class ChainDocuments : public ::testing::Test {
protected:
    ChainRoot root;
    // The hook that was installed before the test, as setNoticeHook() returned it; TearDown()
    // installs it again.
    NoticeHook oldNotice;
    void SetUp() override {
        root.customer("600001", "Alpha Music");
        root.article("GT-1", "001", "A1", 60);
        root.order("600001", "000101", {{"GT-1", 10, 60, "001", "001", "00010101"}, {"GT-2", 20, 20, "001", "040", "00010102"}});
        root.order("600001", "000103", {{"GT-1", 5, 100, "001", "040", "00010301"}}, false, true);
        // The record id 00010102 ties this text to the second position of order 000101. Its "&"
        // gives the archive golden a value from which the character has to be removed.
        root.add("fx_postx", {{"CUST_ID", xq::Value("600001")}, {"REC_ID", xq::Value("00010102")}, {"TEXT", xq::Value("Red & gold")}});
        std::string ini = "[print]\npdf_folder = " + (root.path() / "pdf").string() +
                          "\n[chainbill]\narchive_id = {A&B-1}\nletterhead = XQ Musik GmbH, Am Markt 1, DE123456789\n"
                          "sender = export@xq.example\ncontact = Anna Berg\ncompany = XQ Musik GmbH\n"
                          "china_office = XQ Shanghai Office\nphone = +49 1\nfax = +49 2\n"
                          "bank_usd = Bank|Hansabank;IBAN|DE00 1234;BIC|HANSDEFF;Account|1234;Currency|USD\n";
        xq::settings::setCurrent(xq::settings::Settings(xq::settings::IniFile::parse(ini)));
        oldNotice = setNoticeHook([](const std::string&, double) {});
    }
    void TearDown() override {
        setNoticeHook(oldNotice);
        xq::settings::setCurrent(xq::settings::Settings());
    }
    // Call this before anything that prints: it starts the program on the test folder, sends all
    // printers to PDF and maps the old drive path of the attachments to a folder below the root.
    ChainBill& start() {
        ChainBill& cb = root.start();
        // With the PDF printer in every slot a printed copy turns up as a file, so the tests can
        // count copies by counting files.
        cb.printers.fill(std::string(xq::print::kPdfPrinterName));
        cb.paths.add("g:\\david\\attach\\", root.path() / "attach");
        // The setting is written through a second handle on the table, under a record lock and
        // committed before the unlock. The CF area was opened earlier and still stands on the old
        // contents, hence the skip(0) on it afterwards.
        auto t = xq::xbase::Table::open(root.path() / "xq_cnf.dbf", {});
        t->goTop();
        t->lockRecord();
        t->put(t->field("ATTACHMENT"), xq::Value("g:\\david\\attach\\"));
        t->commit();
        t->unlock();
        t->close();
        cb.area("CF").skip(0);
        return cb;
    }
    // Fixed values replace the defaults for the invoice date and the first importer, so that
    // golden documents come out the same on every run.
    void invoice(ChainBill& cb, const std::string& poNo) {
        InvoiceData d = invoiceDefaults(cb, poNo);
        d.invDate = xq::Date::fromYmd(2026, 12, 17);
        d.importers[0] = "Import GmbH";
        ASSERT_TRUE(SAVEINV(cb, poNo, d).saved);
    }
    // Reads the first head record, which is order 000101 because SetUp() adds it first. front()
    // needs at least one record.
    std::string head(const std::vector<std::string>& fields) { return root.records("fx_head", fields).front(); }
};

// CHECK4PAGES() returns the number of pages and marks, in the lines it was given, the ones that
// start a new page.
TEST(ChainDocumentPages, APositionThatDoesNotFitStartsTheNextPage) {
    std::vector<SpoolLine> lines;
    // Three positions of nine lines each: indexes 0 to 8, 9 to 17 and 18 to 26. Every line carries
    // the size of its whole position in `lines`.
    for (int p = 1; p <= 3; ++p)
        for (int i = 0; i < 9; ++i) {
            SpoolLine l;
            l.pos = p;
            l.lines = 9;
            lines.push_back(l);
        }
    EXPECT_EQ(CHECK4PAGES(lines), 2);
    EXPECT_FALSE(lines[9].newPage);
    EXPECT_TRUE(lines[18].newPage);   // 18 lines on page 1, the third position would make 27
    // A footer block that does not fit the page moves as a whole.
    std::vector<SpoolLine> two(lines.begin(), lines.begin() + 18);
    // Eight footer lines after the 18 position lines make 26. The break has to come at index 18,
    // the first footer line, and not somewhere inside the block.
    for (int i = 0; i < 8; ++i) {
        SpoolLine f;
        f.footer = true;
        two.push_back(f);
    }
    EXPECT_EQ(CHECK4PAGES(two), 2);
    EXPECT_TRUE(two[18].newPage);
}

TEST(ChainDocumentCopies, CopiesOfEachMode) {
    // Writes each copy as title/printer/mode with an L for a letterhead, so "Original
    // Invoice/5/4L" is the invoice on printer 5 in mode 4 with letterhead. The order of the copies
    // is checked along with their contents.
    auto titles = [](const std::vector<Copy>& c) {
        std::string s;
        for (const auto& x : c) s += x.title + "/" + std::to_string(x.printer) + "/" + std::to_string(x.mode) + (x.letterhead ? "L" : "") + ";";
        return s;
    };
    EXPECT_EQ(titles(copiesFor(0, false, false, false)),
              "Original Invoice/0/0L;Ablage numerisch/0/0;Copy for BUY/0/0;Original Invoice/5/4L;");
    EXPECT_EQ(titles(copiesFor(0, true, true, false)), "Original Creditnote/0/0L;Ablage numerisch/0/0;Copy for BUY/0/0;");
    EXPECT_EQ(titles(copiesFor(2, false, true, false)), "Original Invoice/3/2L;");
    // One requested mode can yield copies of another: the last copy of mode 7 goes to printer 5 in
    // mode 4, as the last copy of the complete set does.
    EXPECT_EQ(titles(copiesFor(7, false, false, false)),
              "Order Confirmation/0/7;Order Confirmation/3/7L;Order Confirmation/5/4L;");
    // A confirmation is named after the order number and an invoice after the invoice number, so
    // both numbers are passed and the mode of the copy picks one.
    EXPECT_EQ(copyFileName("000101", "008001", copiesFor(9, false, false, false)[0]), "po000101.pdf");
    EXPECT_EQ(copyFileName("000101", "008001", copiesFor(1, false, false, false)[0]), "rg008001.pdf");
}

TEST_F(ChainDocuments, CompleteSetPrintsFourCopiesThenThreeAndMarksThePrintOnce) {
    ChainBill& cb = start();
    invoice(cb, "000101");
    EXPECT_EQ(DOCPRINT(cb, "000101", 0, false), 0);
    EXPECT_EQ(filesIn(root.path() / "pdf", ".pdf").size(), 4u);
    EXPECT_EQ(head({"PRINT_DATE", "PRINT_TIME"}), "PRINT_DATE=20261217 PRINT_TIME=10:30");
    // The second run leaves out the copy for printer 5, so the folder grows from 4 files to 4 + 3
    // = 7.
    EXPECT_EQ(DOCPRINT(cb, "000101", 0, false), 0);
    EXPECT_EQ(filesIn(root.path() / "pdf", ".pdf").size(), 7u);
    // The archive copy with its capture lines ("&" removed from values), golden.
    std::vector<SpoolLine> lines = spoolLines(cb, "000101");
    expectGolden("invoice_archive.txt", xq::print::dumpDocument(layoutCopy(cb, "000101", copiesFor(4, false, true, false)[0], lines)));
    std::string log = slurp(root.path() / "log" / "Dreieck_PDF.log");
    EXPECT_EQ(log, "\r\n\r\n");
}

TEST_F(ChainDocuments, CreditNoteAndTwoPageConfirmationGolden) {
    ChainBill& cb = start();
    invoice(cb, "000103");
    expectGolden("creditnote.txt",
                 xq::print::dumpDocument(layoutCopy(cb, "000103", copiesFor(1, true, false, false)[0], spoolLines(cb, "000103"))));
    std::vector<ChainRoot::Line> many;
    // Eight positions, with the record ids 00010501 to 00010508, are enough to run over the first
    // page.
    for (int i = 1; i <= 8; ++i) many.push_back({"GT-1", double(i), 10, "001", "127", "0001050" + std::to_string(i % 10)});
    // A second root keeps this order apart from the fixture's. The first ChainBill stays in use,
    // as the credit note picture at the end is laid out from it.
    ChainRoot r2;
    r2.customer("600001", "Alpha Music");
    r2.article("GT-1", "127", "A1", 10);
    r2.order("600001", "000105", many);
    ChainBill& c2 = r2.start();
    auto lines = spoolLines(c2, "000105");
    xq::print::Document doc = layoutCopy(c2, "000105", copiesFor(8, false, false, false)[0], lines);
    std::string dump = xq::print::dumpDocument(doc);
    // These two texts are looked for apart from the golden file, so the page break stays covered
    // when the golden is written anew.
    EXPECT_NE(dump.find("\"Continued On Page 2\""), std::string::npos);
    EXPECT_NE(dump.find("\"Page 1 / 2\""), std::string::npos);
    expectGolden("confirmation_two_pages.txt", dump);
    // The first page as a picture, to be looked at.
    if (const char* dir = std::getenv("XQ_SCREENSHOTS")) {
        // Runs when XQ_SCREENSHOTS names a folder; without it the test ends after the golden
        // comparison.
        xq::print::writePdf(doc, fs::path(dir) / "confirmation.pdf");
        xq::print::writePdf(layoutCopy(cb, "000103", copiesFor(2, true, false, false)[0], spoolLines(cb, "000103")),
                            fs::path(dir) / "creditnote.pdf");
    }
}

TEST_F(ChainDocuments, InvoiceMailJobAndAnInvalidAddressFailsItsCopy) {
    ChainBill& cb = start();
    invoice(cb, "000101");
    // Stands in for the user's answers. forCC is looked at first, so the question for a further
    // recipient gets an empty answer whatever forMail says; then come the mail address and the fax
    // number.
    auto ask = [](ChainBill&, const std::string&, bool forMail, bool forCC) -> std::string {
        return forCC ? "" : forMail ? "buyer@alpha.example" : "0033123";
    };
    EXPECT_EQ(DOCPRINT(cb, "000101", 2, false, ask), 0);
    // The file lands below the root because start() mapped the stored attachment path to this
    // folder.
    EXPECT_TRUE(fs::exists(root.path() / "attach" / "rg000001.pdf"));
    auto jobs = filesIn(root.path() / "fax", ".fax");
    // An ASSERT, because jobs[0] is read next and must exist.
    ASSERT_EQ(jobs.size(), 1u);
    expectGolden("invoice_mail.fax", slurp(jobs[0]));
    EXPECT_EQ(filesIn(root.path() / "faxe", ".fax").size(), 1u);
    // Fax: the same PDF and a fax job.
    EXPECT_EQ(DOCPRINT(cb, "000101", 5, false, ask), 0);
    jobs = filesIn(root.path() / "fax", ".fax");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_NE(slurp(jobs[1]).find("@@NUMMER 0033123"), std::string::npos);
    // A confirmation to a customer without a valid address: the local and archive copies print,
    // the mail copy fails, no job is written and CONF2CUST stays.
    auto bad = [](ChainBill&, const std::string&, bool, bool) -> std::string { return "nobody"; };
    // The result is 1 for the one copy that failed; the runs in which all copies went through
    // return 0.
    EXPECT_EQ(DOCPRINT(cb, "000101", 7, false, bad), 1);
    EXPECT_EQ(filesIn(root.path() / "fax", ".fax").size(), 2u);
    EXPECT_EQ(head({"CONF2CUST"}), "CONF2CUST=");
    EXPECT_NE(std::find(root.boxes.begin(), root.boxes.end(), " ACHTUNG|Der Kunde hat keine gültige Email-Adresse|OK"),
              root.boxes.end());
    // The same request with a valid address now goes through and sets the date the failed run left
    // empty.
    EXPECT_EQ(DOCPRINT(cb, "000101", 7, false, ask), 0);
    EXPECT_EQ(head({"CONF2CUST"}), "CONF2CUST=20261217");
}

// The old attachment of a copy: none there, removed at the second try, never removable.
TEST_F(ChainDocuments, AnOldAttachmentIsRemovedOrFailsItsCopy) {
    ChainBill& cb = start();
    const fs::path pdf = root.path() / "attach" / "rg000009.pdf";
    fs::create_directories(pdf.parent_path());
    int waits = 0;
    // Counts the pauses instead of sleeping, which keeps the test fast and makes their number
    // checkable.
    auto wait = [&] { ++waits; };
    // With no old file there is nothing to remove: the call succeeds at once and does not wait.
    EXPECT_TRUE(removeOldAttachment(cb, pdf, {}, wait));
    std::ofstream(pdf) << "old";
    int tries = 0;
    // At the first try ++tries is 1, so the && stops before fs::remove() and the try fails. The
    // second try deletes the file, with one pause in between.
    EXPECT_TRUE(removeOldAttachment(cb, pdf, [&](const fs::path& p) { return ++tries == 2 && fs::remove(p); }, wait));
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(waits, 1);
    std::ofstream(pdf) << "old";
    tries = 0;
    // ++tries < 0 does not come true, so every try fails. Five tries have four pauses between
    // them, which with the one from before makes waits 5.
    EXPECT_FALSE(removeOldAttachment(cb, pdf, [&](const fs::path&) { return ++tries < 0; }, wait));
    EXPECT_EQ(tries, 5);
    EXPECT_EQ(waits, 5);
    EXPECT_EQ(root.boxes, (std::vector<std::string>{" ACHTUNG|Der ALTE Dateianhang\nrg000009.pdf\nkonnte nicht innerhalb 10 "
                                                    "Sekunden gelöscht werden!|OK"}));
    // The first call logged the missing file and the third the one that could not be removed. The
    // second call, which succeeded at its second try, left no line.
    EXPECT_EQ(slurp(root.path() / "log" / "Dreieck_PDF.log"),
              "17.12.2026 10:30 DEM rg000009.pdf  NICHT gefunden !\r\n"
              "17.12.2026 10:30 DEM rg000009.pdf  NICHT gelöscht ( 10sec ) !\r\n");
}

TEST_F(ChainDocuments, AMissingPrinterFailsItsCopyWithItsName) {
    ChainBill& cb = start();
    invoice(cb, "000101");
    // The name is changed after start() has filled all slots; slot 0 is the printer that the copy
    // of mode 1 uses.
    cb.printers[0] = "Nowhere Laser";
    EXPECT_EQ(DOCPRINT(cb, "000101", 1, false), 1);
    EXPECT_NE(std::find(root.boxes.begin(), root.boxes.end(), " ACHTUNG|The printer \"Nowhere Laser\" is not installed.|OK"),
              root.boxes.end());
}

}  // namespace
