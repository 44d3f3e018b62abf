/*
 * Runs supplier numbering, storing and deleting against the fixture's demo tables, then drives the
 * same work through the dialog, and ends with the data behind a sales chart. The fixture's asked
 * list collects the texts of messages and questions, and answerYes decides how questions are
 * answered, so tests clear the list before a step whose questions they count. The expected numbers
 * rest on the demo data, where the highest supplier is 008. Pictures of the windows are written if
 * ORDERPAD_SHOTS names a folder.
 */
#include "orderpad/suppliers.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <cstdlib>

#include "orderpad/orderpad_testsupport.h"
#include "orderpad/purchase.h"
#include "orderpad/supplier_dialog.h"
#include "orderpad/tables.h"

namespace fs = std::filesystem;

namespace xq::orderpad {
namespace {

TEST(SupplierNumbers, NextNumberCountsInBase36) {
    // Covers the step from 9 to A, the carry from the third place into the second, the last
    // number, the end of the range and an empty table.
    const std::pair<const char*, const char*> cases[] = {
        {"001", "002"}, {"009", "00A"}, {"00Z", "010"}, {"0AZ", "0B0"}, {"0ZY", "0ZZ"}, {"0ZZ", "!!!"}, {"", "001"}};
    for (const auto& [highest, next] : cases) EXPECT_EQ(nextSupplierNumber(highest), next) << highest;
}

class Suppliers : public OrderPadFixture {
protected:
    // Counts the hidden suppliers too, so a record stored by mistake shows up whatever its flag.
    // LF is left at its end.
    size_t supplierCount() {
        xbase::Table& lf = p.area("LF");
        lf.clearFilter();
        size_t n = 0;
        for (lf.goTop(); !lf.eof(); lf.skip()) ++n;
        // Leaves the hidden suppliers out again, as the code under test expects to find the table.
        lf.setFilter([](const xbase::Table& t) { return !logical(t, "HIDE_BUY"); });
        return n;
    }
    // Values that pass every check: the four mandatory ones and one good mail address. A test then
    // alters just what it is about.
    SupplierValues someone(const std::string& lfnr) {
        SupplierValues v;
        v.lfnr = lfnr;
        v.name1 = "Guangzhou Strings";
        v.strasse = "Pearl Road 5";
        v.zip = "510000";
        v.ort = "Guangzhou";
        v.email[0] = "orders@gz-strings.example";
        v.copy2buy = true;
        return v;
    }
    // The backorder quantity kept with the article; sending an order raises it and deleting the
    // order must take it back.
    double suppbo(const std::string& artnr) {
        xbase::Table& a = p.area("ART");
        a.setOrder("artnr");
        EXPECT_TRUE(a.seek(xq::Value(artnr), false));
        return number(a, "SUPPBO");
    }
};

TEST_F(Suppliers, TheHiddenHighestSupplierCountsForTheNextNumber) {
    // The demo's 008 is hidden from the buyers; the next number still follows it.
    EXPECT_EQ(CMAKENEWLFNR(p), "009");
    SupplierValues v = HGETSUPLDATA(p, true);
    EXPECT_EQ(v.lfnr, "009");
    // A new supplier starts with the buyer's copy on and the other copies off.
    EXPECT_TRUE(v.copy2buy);
    EXPECT_FALSE(v.copy2chn);
    auto stored = SUPLSAVE(p, someone(v.lfnr), true);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, "009");
    auto back = readSupplier(p, "009");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name1, "Guangzhou Strings");
    EXPECT_TRUE(back->copy2buy);
    // The stored 009 is now the highest, and the count goes on with a letter.
    EXPECT_EQ(CMAKENEWLFNR(p), "00A");
}

TEST_F(Suppliers, AfterTheLastNumberNothingIsStored) {
    // Renaming the highest supplier brings the table to the end of the range without filling it.
    change("LF", "lfnr", "008", {{"LFNR", "0ZZ"}});
    EXPECT_EQ(CMAKENEWLFNR(p), "!!!");
    size_t before = supplierCount();
    // Fails under the file lock, before anything is appended; the count below proves it.
    EXPECT_FALSE(SUPLSAVE(p, someone("0ZZ"), true));
    EXPECT_EQ(supplierCount(), before);
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked.back().find("0ZZ"), std::string::npos);
}

TEST_F(Suppliers, ANumberTakenMeanwhileIsToldAndTheNextOneUsed) {
    ASSERT_TRUE(SUPLSAVE(p, someone("009"), true));   // another buyer was quicker
    answerYes = false;
    size_t before = supplierCount();
    // 009 is expected but 00A is drawn, so the question comes, and the no ends the save with
    // nothing stored.
    EXPECT_FALSE(SUPLSAVE(p, someone("009"), true));
    EXPECT_NE(asked.back().find("In the meanwhile a new supplier"), std::string::npos);
    // The question names the supplier that now holds the number.
    EXPECT_NE(asked.back().find("009, Guangzhou Strings"), std::string::npos);
    EXPECT_EQ(supplierCount(), before);
    answerYes = true;
    // The yes leads to a second round, in which 00A is both expected and drawn.
    auto stored = SUPLSAVE(p, someone("009"), true);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, "00A");
}

TEST_F(Suppliers, ChangesOfAnExistingSupplierKeepItsNumber) {
    SupplierValues v = someone("002");
    v.email[1] = "second@gz.example";
    // As an existing supplier the record is found by its number, and no new one is drawn.
    ASSERT_EQ(SUPLSAVE(p, v, false), std::optional<std::string>("002"));
    auto back = readSupplier(p, "002");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name1, "Guangzhou Strings");
    EXPECT_EQ(back->email[1], "second@gz.example");
}

TEST_F(Suppliers, ValuesNeedNameStreetPostcodeTownAndGoodMailAddresses) {
    EXPECT_EQ(supplierValuesProblem(someone("009")), "");
    struct Case {
        std::function<void(SupplierValues&)> spoil;
        const char* says;
    };
    // Each case spoils one value of a good set, so the message can come from that value alone. The
    // blank name shows that spaces don't count as input, and the fourth mail address that the
    // check goes beyond the first.
    const Case cases[] = {{[](SupplierValues& v) { v.name1 = " "; }, "name"},
                          {[](SupplierValues& v) { v.strasse = ""; }, "street"},
                          {[](SupplierValues& v) { v.zip = ""; }, "postcode"},
                          {[](SupplierValues& v) { v.ort = ""; }, "town"},
                          {[](SupplierValues& v) { v.email[3] = "no-at-sign.example"; }, "keine gültige E-Mail-Adresse"}};
    for (const auto& c : cases) {
        SupplierValues v = someone("009");
        c.spoil(v);
        EXPECT_NE(supplierValuesProblem(v).find(c.says), std::string::npos) << c.says;
    }
}

TEST_F(Suppliers, DeletingASupplierWithAnOpenOrderAsksAndGivesTheBackorderBack) {
    std::string art = knownArticle();
    workLines("003", {{art, 40}});
    ASSERT_TRUE(sendOrder(p, composeValues(p, SendMode::New, "H12001", "003", p.today(), Date())).sent);
    EXPECT_EQ(suppbo(art), 4);
    answerYes = false;
    // Sending the order may have left texts behind; from here on LFDEL()'s question is the one
    // counted.
    asked.clear();
    EXPECT_FALSE(LFDEL(p, "003"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("There are open backorders"), std::string::npos);
    // After a no the supplier must still be there.
    EXPECT_TRUE(readSupplier(p, "003"));
    answerYes = true;
    EXPECT_TRUE(LFDEL(p, "003"));
    EXPECT_FALSE(readSupplier(p, "003"));
    // The purchase order went with the supplier, and its quantity no longer counts as backorder.
    EXPECT_EQ(suppbo(art), 0);
    xbase::Table& bs = p.area("BS");
    // A scope left on the table could hide a remaining order from the search and let the check
    // pass wrongly.
    bs.clearScope();
    bs.setOrder("liefnr");
    EXPECT_FALSE(bs.seek(xq::Value(std::string("003")), false));
}

TEST_F(Suppliers, DeletingASupplierWithoutOpenOrdersAsksNothingMore) {
    asked.clear();
    // With no open order there is nothing to ask: confirming the deletion itself is the dialog's
    // part, not LFDEL()'s.
    EXPECT_TRUE(LFDEL(p, "004"));
    EXPECT_TRUE(asked.empty());
}

// The dialog: the buttons follow the new and changed state; Delete asks twice for a supplier with
// open orders.
TEST_F(Suppliers, TheDialogEnablesItsButtonsByState) {
    SupplierDialog d(p);
    auto enabled = [&](int id) { return d.controlAs<QPushButton>(id)->isEnabled(); };
    // The constructor has already loaded the first supplier, so the dialog starts unchanged with
    // its fields filled.
    EXPECT_FALSE(d.isChanged());
    EXPECT_TRUE(enabled(SupplierDialog::kNew));
    EXPECT_TRUE(enabled(SupplierDialog::kDelete));
    EXPECT_FALSE(enabled(SupplierDialog::kSave));
    EXPECT_FALSE(d.text(SupplierDialog::kName1).isEmpty());

    d.click(SupplierDialog::kNew);
    EXPECT_TRUE(d.isNew());
    EXPECT_EQ(d.text(SupplierDialog::kNumber), "009");
    // New counts as changed at once: Save is on before anything is typed, while New and Delete
    // wait until the values are stored.
    EXPECT_FALSE(enabled(SupplierDialog::kNew));
    EXPECT_FALSE(enabled(SupplierDialog::kDelete));
    EXPECT_TRUE(enabled(SupplierDialog::kSave));
    if (const char* dir = std::getenv("ORDERPAD_SHOTS"); dir && *dir) {
        SupplierValues v = someone("009");
        d.setText(SupplierDialog::kName1, QString::fromStdString(v.name1));
        d.setText(SupplierDialog::kStreet, QString::fromStdString(v.strasse));
        d.show();
        d.grab().save(QString::fromStdString((fs::path(dir) / "lief_edit.png").string()));
        // The next step needs the street missing, so the value set for the picture is taken out
        // again.
        d.setText(SupplierDialog::kStreet, "");
    }
    // Saving without a street is refused before the question.
    d.setText(SupplierDialog::kName1, "Guangzhou Strings");
    asked.clear();
    d.click(SupplierDialog::kSave);
    // One text means that the refusal came and the question whether to save did not.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("street"), std::string::npos);
    d.setText(SupplierDialog::kStreet, "Pearl Road 5");
    d.setText(SupplierDialog::kZip, "510000");
    d.setText(SupplierDialog::kTown, "Guangzhou");
    d.click(SupplierDialog::kSave);
    // Saving reloads the list and selects the stored supplier, which brings the dialog back to the
    // unchanged state.
    EXPECT_FALSE(d.isChanged());
    EXPECT_EQ(d.text(SupplierDialog::kNumber), "009");
    EXPECT_TRUE(readSupplier(p, "009"));

    // An edited field marks the values changed.
    auto* name2 = d.controlAs<QLineEdit>(SupplierDialog::kName2);
    name2->setText("Export");
    // QLineEdit::setText() clears the modified flag, and fieldLeft() ignores a field without it.
    // Setting it by hand stands for typing.
    name2->setModified(true);
    d.fieldLeft(SupplierDialog::kName2);
    EXPECT_TRUE(d.isChanged());
    EXPECT_FALSE(enabled(SupplierDialog::kDelete));
}

TEST_F(Suppliers, DeleteInTheDialogAsksTwiceForASupplierWithOpenOrders) {
    std::string art = knownArticle();
    workLines("003", {{art, 40}});
    ASSERT_TRUE(sendOrder(p, composeValues(p, SendMode::New, "H12001", "003", p.today(), Date())).sent);
    SupplierDialog d(p);
    d.sortBy(1);
    // Sorted by number the rows are 001, 002, 003, so row 2 is the supplier with the order. The
    // check on the next line guards this assumption.
    d.grid()->setCurrentRow(2);
    ASSERT_EQ(d.text(SupplierDialog::kNumber), "003");
    asked.clear();
    d.click(SupplierDialog::kDelete);
    // The first question comes from the dialog, the second from LFDEL() because the order is still
    // open.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("Delete Supplier"), std::string::npos);
    EXPECT_NE(asked[1].find("open backorders"), std::string::npos);
    EXPECT_FALSE(readSupplier(p, "003"));
    EXPECT_EQ(suppbo(art), 0);
}

}  // namespace
}  // namespace xq::orderpad

#include "orderpad/chart_dialog.h"

namespace xq::orderpad {
namespace {

// The sales chart of a proposal line (in January, so the months reach back into last year).
TEST_F(Suppliers, TheSalesChartOfAProposalLine) {
    // A fixed day in January makes the thirteen months run from January 2026 to January 2027, so
    // the chart needs both years.
    p.today = [] { return Date::fromYmd(2027, 1, 15); };
    xbase::Table& t = p.area("TMP");
    ASSERT_TRUE(t.append());
    put(t, "ARTNR", "ABC");
    // Gives each month a value of its own, from VK00M with 0 to VK12M with 120, so a wrong order
    // of the months would show. Numbers below ten need the leading zero to meet the field names.
    for (int m = 0; m <= 12; ++m) put(t, "VK" + std::string(m < 10 ? "0" : "") + std::to_string(m) + "M", double(m * 10));
    put(t, "VK_TOTAL", 1234.0);
    t.commit();
    SalesChartData data;
    ASSERT_TRUE(salesChartData(p, data));
    EXPECT_EQ(data.caption, "ABC has been sold   1234 times");
    // The current month and the twelve before it.
    ASSERT_EQ(data.values.size(), 13u);
    EXPECT_EQ(data.values.front(), 120);   // VK12M, the oldest month, on the left
    EXPECT_EQ(data.values.back(), 0);      // VK00M, this month
    // January stands at both ends: last year's on the left, this year's on the right.
    const std::vector<std::string> months = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul",
                                             "Aug", "Sep", "Okt", "Nov", "Dez", "Jan"};
    EXPECT_EQ(data.labels, months);
    EXPECT_EQ(data.lastYear, "2026");
    EXPECT_EQ(data.thisYear, "2027");
    auto d = GRAPHWIN(data);
    // The window takes its title from the caption in the data.
    EXPECT_EQ(d->windowTitle(), "ABC has been sold   1234 times");
    if (const char* dir = std::getenv("ORDERPAD_SHOTS"); dir && *dir) {
        d->show();
        d->grab().save(QString::fromStdString((fs::path(dir) / "graphwin.png").string()));
    }
}

}  // namespace
}  // namespace xq::orderpad
