/*
 * Runs the order documents as the desk would start them: a test writes its data set, turns a
 * handover call into command-line arguments, passes them to root.run and compares the returned log
 * with a golden file or searches it for text. For the code 11 forms the order-number file has to
 * exist before the run, and its length is one of the arguments, so it is written first. Prepared
 * confirmations hand over the names of line tables instead, and the order overview takes its order
 * numbers directly. One test skips the command line and renders the pages into a recording sink.
 */
#include "printhub/orderdocs.h"

#include <gtest/gtest.h>

#include "common/handover.h"
#include "platform/values/text.h"
#include "printhub/printhub_testsupport.h"

using namespace xq::printhub;
using namespace xq::printhub::testing;
namespace handover = xq::common::handover;
namespace fs = std::filesystem;

namespace {

// The letterhead and the signatory come from the settings, so a change here also changes the
// golden files of the tests that load this text. Tests that assign no settings text run without
// it.
const char* const kLetterheadSettings =
    "[printhub]\nletterhead_1 = Brelton Musik GmbH\nletterhead_2 = Musikinstrumente\nletterhead_3 = Gewerbepark 7\n"
    "letterhead_4 = 63450 Hanau\nletterhead_5 = Tel. 06181 1234 / Fax 06181 1235\nexport_signatory = Jane Export\n";

bool contains(const std::string& log, const std::string& part) { return log.find(part) != std::string::npos; }

// Writes the order-number file as the desk does; its length goes on the command line.
size_t numbers(Root& root, const std::string& kdnr, const std::vector<std::string>& orderNumbers) {
    return handover::writeOrderNumberFile(root.hub().paths, "MKL", kdnr, orderNumbers);
}

// A folder with its own article table (copied from the root) for the USA data set.
fs::path usFolder(Root& root) {
    fs::path us = root.path() / "us";
    fs::create_directories(us);
    for (const auto& e : fs::directory_iterator(root.path())) {
        std::string name = e.path().filename().string();
        std::string ext = e.path().extension().string();
        // rfind with position 0 is a prefix test, so only names beginning with "Artikel" pass it.
        // Index files are taken by extension, in two spellings because the comparison is
        // case-sensitive.
        if (name.rfind("Artikel", 0) == 0 || ext == ".ntx" || ext == ".NTX")
            fs::copy_file(e.path(), us / name, fs::copy_options::overwrite_existing);
    }
    // Comes after the copy on purpose: with overwrite_existing, a later copy would replace files
    // of the same name in this data set with those of the root.
    writeOrderData(us, "kunden@us");
    return us;
}

// The cases share one root and one data set and differ in branch, customer, orders, kind and depot
// flag. Kind 1 stands for the confirmation and 2 for the invoiced orders.
TEST(OrderDocuments, GermanForms) {
    Root root;
    root.settingsText = kLetterheadSettings;
    writeOrderData(root.path(), "kunden");
    struct Case {
        const char* golden;
        std::string branch, kdnr;
        std::vector<std::string> orders;
        int kind;
        bool depot;
    };
    const Case cases[] = {
        {"confirmation_ger.txt", "GER", "100001", {"00A01", "00A02"}, 1, false},
        {"confirmation_ger_depot.txt", "GER", "100002", {"00B02"}, 1, true},
        {"invoiced_orders.txt", "GER", "100001", {"00A03"}, 2, false},
        {"confirmation_xq.txt", "XQ", "100001", {"00A01", "00A02"}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // Must run before the call is built, since the length it returns becomes an argument of
        // that call.
        size_t length = numbers(root, c.kdnr, c.orders);
        auto call = handover::orderDocumentsHome(c.branch, c.kdnr, length, c.kind, c.depot, "DE 123456789");
        expectGolden(c.golden, root.run(handover::argv(call)));
    }
}

// The English forms read their data from the folder the run is given, so each case names its own:
// the branch folder, xq_cz, the root for the export form and the folder with its own article table
// for the USA form.
TEST(OrderDocuments, EnglishForms) {
    Root root;
    root.settingsText = kLetterheadSettings;
    writeOrderData(root.branch(), "kunden@branch");
    fs::path cz = root.path() / "xq_cz";
    fs::create_directories(cz);
    writeOrderData(cz, "kunden@us");
    writeOrderData(root.path(), "xkd", "X");
    fs::path us = usFolder(root);
    struct Case {
        const char* golden;
        handover::Call call;
        std::vector<std::string> orders;
        fs::path folder;
    };
    // One order number repeated twenty times gives the USA form a long list. Both USA cases use it
    // and differ only in the last flag, which chooses A4 or Letter.
    std::vector<std::string> many(20, "00B01");
    const Case cases[] = {
        {"confirmation_eng.txt", handover::orderDocumentsBranch("ENG", "100001", 0, false, false), {"00A01", "00A02"},
         root.branch()},
        {"cancellation_eng.txt", handover::orderDocumentsBranch("ENG", "100002", 0, true, false), {"00B01"},
         root.branch()},
        {"confirmation_cz.txt", handover::orderDocumentsBranch("CZ", "100001", 0, false, false), {"00A01"}, cz},
        {"credit_note_exp.txt", handover::orderDocumentsExport("100001", 0, false), {"00A01", "00B05"}, root.path()},
        {"confirmation_us_a4.txt", handover::orderDocumentsUs("100002", 0, false, false, true), many, us},
        {"confirmation_us_letter.txt", handover::orderDocumentsUs("100002", 0, false, false, false), many, us},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        handover::Call call = c.call;
        // The calls in the case table are built with length 0, because the number file does not
        // exist yet at that point. Here args[0] supplies the customer number for the file and
        // args[1] receives its real length, on a copy because the cases are const.
        call.args[1] = std::to_string(numbers(root, call.args[0], c.orders));
        expectGolden(c.golden, root.run(handover::argv(call), c.folder));
    }
}

// An unknown order or customer must end the run with its message and without a page. The unknown
// order 00X99 stands between two others, so the documents may not start printing before the whole
// list has been looked up.
TEST(OrderDocuments, StopBeforePrinting) {
    Root root;
    writeOrderData(root.path(), "kunden");
    struct Case {
        std::string kdnr;
        std::vector<std::string> orders;
        std::string message;
    };
    const Case cases[] = {
        {"100001", {"00A01", "00X99", "00A02"}, "Auftrag mit AufNr '00X99' nicht gefunden !"},
        {"100077", {"00A01"}, "Kunde mit KdNr '100077' nicht gefunden !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        size_t length = numbers(root, c.kdnr, c.orders);
        std::string log = root.run(handover::argv(handover::orderDocumentsHome("GER", c.kdnr, length, 1, false, "")));
        EXPECT_TRUE(contains(log, c.message)) << log;
        // The log of a printed document contains "document ", so its absence shows that nothing
        // was printed.
        EXPECT_FALSE(contains(log, "document ")) << log;
        // The error path has to close its tables too. An alias left open would also carry over
        // into the next case, which uses the same root.
        EXPECT_TRUE(root.hub().session.aliases().empty());
    }
}

TEST(OrderDocuments, PreparedConfirmations) {
    Root root;
    std::vector<std::string> head = {"Brelton Musik GmbH", "   Auftragsbestätigung Nr. 4711", ""};
    // Builds n numbered lines with umlauts, so the golden files also cover non-ASCII text on its
    // way through the line table.
    auto bodyOf = [](int n) {
        std::vector<std::string> body;
        for (int i = 1; i <= n; ++i) body.push_back("Zeile " + std::to_string(i) + "   ÄÖÜ");
        return body;
    };
    fs::path folder = root.path() / "temp" / "MKL";
    ASSERT_TRUE(handover::writeLineTable(folder / "MKL_HEAD.DBF", head));
    ASSERT_TRUE(handover::writeLineTable(folder / "MKL_AUFB.DBF", bodyOf(30)));
    std::string bodyName = handover::lineTableName("MKL", "_AUFB.DBF");
    std::string headName = handover::lineTableName("MKL", "_HEAD.DBF");
    expectGolden("prepared_confirmation.txt",
                 root.run(handover::argv(handover::preparedConfirmation("GER", bodyName, headName))));

    // Overwrites the body table under the same name, so bodyName and headName stay valid for the
    // second form, now with 100 lines instead of 30.
    ASSERT_TRUE(handover::writeLineTable(folder / "MKL_AUFB.DBF", bodyOf(100)));
    expectGolden("prepared_confirmation_pages.txt",
                 root.run(handover::argv(handover::preparedConfirmationPages("GER", bodyName, headName))));

    // Only the body is missing here, the head table still exists, so the message has to name the
    // body table.
    std::string log = root.run(handover::argv(handover::preparedConfirmation("GER", "c:\\temp\\NOPE.DBF", headName)));
    EXPECT_TRUE(contains(log, " c:\\temp\\NOPE.DBF  nicht gefunden !")) << log;
}

// Page breaks of the prepared confirmation: 28 body lines per page, the head again on every page.
TEST(OrderDocuments, PreparedConfirmationBreaksEvery28Lines) {
    std::vector<std::string> body;
    for (int i = 1; i <= 30; ++i) body.push_back("L" + std::to_string(i));
    xq::print::Document doc = preparedConfirmation({"H1", "H2"}, body, false);
    xq::print::RecordingSink sink;
    doc.render(sink);
    ASSERT_EQ(sink.pages.size(), 4u);   // two copies of two pages
    // Pages 1 and 3 are the first pages of the two copies. Their last text is L28, so the receipt
    // line may not appear on the first page of the second copy.
    for (int page : {1, 3}) {
        auto texts = sink.onPage(page);
        EXPECT_EQ(texts.front().text, "H1");
        EXPECT_EQ(texts.back().text, "L28");
    }
    auto second = sink.onPage(4);
    // Page 4 ends the second copy: H1, H2, L29, L30 and the receipt line make five texts.
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(second[0].text, "H1");
    EXPECT_EQ(second[3].text, "L30");
    EXPECT_EQ(second[4].text.rfind("Kunde erhielt Bestätigung am", 0), 0u);
}

}  // namespace

namespace {

// Only the forms that print the shipping address look it up: without the delivery-address table
// the German form and the order overview print without a word, the XQ form says what is missing.
TEST(OrderDocuments, DeliveryAddressLookedUpOnlyWhereItIsPrinted) {
    Root root;
    root.settingsText = kLetterheadSettings;
    writeOrderData(root.path(), "kunden");
    // Compares the stem in upper case and ignores the extension, so the table goes together with
    // files of the same stem, however their names are spelt.
    for (const auto& e : fs::directory_iterator(root.path()))
        if (xq::upper(e.path().stem().string()) == "LF_ADR") fs::remove(e.path());
    const std::string missing = "LF_ADR.DBF  not found !";
    std::string log = root.run(handover::argv(
        handover::orderDocumentsHome("GER", "100001", numbers(root, "100001", {"00A01", "00A02"}), 1, false, "DE 1")));
    EXPECT_FALSE(contains(log, missing)) << log;
    EXPECT_TRUE(contains(log, "document ")) << log;
    // The overview carries its order numbers in the call itself, so no number file is written for
    // it.
    log = root.run(handover::argv(handover::orderOverview("GER", "100001", {"00A01", "00A02"}, false)));
    EXPECT_FALSE(contains(log, missing)) << log;
    log = root.run(handover::argv(
        handover::orderDocumentsHome("XQ", "100001", numbers(root, "100001", {"00A01", "00A02"}), 1, false, "DE 1")));
    EXPECT_TRUE(contains(log, missing)) << log;
}

TEST(OrderOverview, PerBranch) {
    Root root;
    writeOrderData(root.path(), "kunden");
    expectGolden("order_overview.txt",
                 root.run(handover::argv(handover::orderOverview("GER", "100001", {"00A01", "00A02"}, false))));
    // The golden file covers the German column heads; the XQ run checks only that English ones
    // appear.
    std::string log = root.run(handover::argv(handover::orderOverview("XQ", "100002", {"00B01"}, false)));
    EXPECT_TRUE(contains(log, "\"Ord-No.\"")) << log;
    EXPECT_TRUE(contains(log, "\"netto EUR\"")) << log;
    // An empty order list is no error: the overview still comes out and says that there is no
    // order.
    log = root.run(handover::argv(handover::orderOverview("GER", "100001", {}, false)));
    EXPECT_TRUE(contains(log, "\"kein Auftrag\"")) << log;
    // Order 00B04 names article Q-9, which the article table lacks; the message must name both the
    // order and the article.
    log = root.run(handover::argv(handover::orderOverview("GER", "100002", {"00B04"}, false)));
    EXPECT_TRUE(contains(log, "  Auftrag mit AufNr '00B04' mit\n  Artikel  'Q-9'\n  \n  Artikel in 'ARTIKEL.DBF' nicht gefunden !"))
        << log;
}

}  // namespace
