/*
 * Checks the check digit alone and then whole label runs against a real log file in a temporary
 * folder. The printer is a lambda that records or counts its calls and decides by its returned
 * text whether the send succeeded. Runs within one test share the log, so their order matters:
 * each expected number follows from what the earlier runs wrote.
 */
#include "console/orders/sscc.h"

#include <gtest/gtest.h>

#include "console/orders/shared_file.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::orders {
namespace {

TEST(Sscc, CheckDigitOfTheCompanyNumber) {
    struct Case {
        const char* digits;
        const char* expected;
    };
    // Raising the label by one adds 3 to the sum, as its last digit has weight 3: 75, 78 and 81
    // give check digits 5, 2 and 9. The last two rows tell the weights apart: a final 1 counts 3
    // and gives 7, a 1 one place further left counts 1 and gives 9.
    const Case cases[] = {
        {"31234567000000123", "312345670000001235"},   // weighted sum 75
        {"31234567001000123", "312345670010001232"},
        {"31234567002000123", "312345670020001239"},
        {"00000000000000000", "000000000000000000"},
        {"00000000000000001", "000000000000000017"},   // weight 3 on the rightmost digit
        {"00000000000000010", "000000000000000109"},
    };
    for (const auto& c : cases) EXPECT_EQ(CMACHNVE(c.digits), c.expected) << c.digits;
}

struct LabelLogTest : ::testing::Test {
    // Belongs to the fixture, which gtest builds anew for each test, so numbering starts at 000
    // each time.
    testkit::TempFolder dir{"sscc"};
    // english keeps its default of false, hence the German messages expected below.
    SsccRequest request(int count, std::string iln = "1234567") {
        SsccRequest r;
        r.log = dir.path() / "sscc.log";
        r.extension = "3";
        r.iln = std::move(iln);
        r.invoice = "000123";
        r.count = count;
        r.user = "MKL";
        r.stamp = "17.12.26 10:00";
        return r;
    }
};

TEST_F(LabelLogTest, LabelsCountOnAcrossRuns) {
    std::vector<std::string> sent;
    auto printer = [&](const std::vector<std::string>& s) {
        sent = s;
        return std::string();
    };
    SsccOutcome first = printWithSsccs(request(3), printer);
    ASSERT_TRUE(first.printed) << first.message;
    EXPECT_EQ(sent, (std::vector<std::string>{"00312345670000001235", "00312345670010001232", "00312345670020001239"}));
    SsccOutcome next = printWithSsccs(request(1), printer);
    ASSERT_TRUE(next.printed);
    // The first run used 000 to 002, so this one must get label 3.
    EXPECT_EQ(next.ssccs, (std::vector<std::string>{ssccOf('3', "1234567", 3, "000123")}));
    EXPECT_EQ(highestLabel(readWhole(dir.path() / "sscc.log"), "000123"), 3);
    // Another invoice in the same log must not pick up these numbers.
    EXPECT_EQ(highestLabel(readWhole(dir.path() / "sscc.log"), "000124"), -1);
}

TEST_F(LabelLogTest, FailedSendKeepsTheNumbers) {
    SsccOutcome failed = printWithSsccs(request(2), [](const std::vector<std::string>&) { return std::string("offline;"); });
    EXPECT_FALSE(failed.printed);
    EXPECT_EQ(failed.message, "offline;");
    // The refused send had been offered 000 and 001; neither was logged, so 000 comes again.
    SsccOutcome again = printWithSsccs(request(1), [](const std::vector<std::string>&) { return std::string(); });
    ASSERT_TRUE(again.printed);
    EXPECT_EQ(again.ssccs.front(), "00312345670000001235");
}

TEST_F(LabelLogTest, RefusesBadIlnAndExhaustedNumbers) {
    int calls = 0;
    auto printer = [&](const std::vector<std::string>&) {
        ++calls;
        return std::string();
    };
    // One digit short, one too long, a letter inside, and empty.
    for (const char* iln : {"123456", "12345678", "12345a7", ""}) {
        SsccOutcome r = printWithSsccs(request(1, iln), printer);
        EXPECT_FALSE(r.printed) << iln;
        EXPECT_EQ(r.message, "Die ILN im Konfigurationssatz ist keine 7-stellige Zahl !;Es wurden keine Etiketten gedruckt.;");
    }
    // Uses 000 to 998 and leaves just 999, so the next request for two must fail while a request
    // for one still fits.
    ASSERT_TRUE(printWithSsccs(request(999), printer).printed);
    SsccOutcome over = printWithSsccs(request(2), printer);
    EXPECT_FALSE(over.printed);
    EXPECT_EQ(over.message, "Für Rechnung 000123 sind nur noch 1 NVE-Nummern frei !;Es wurden keine Etiketten gedruckt.;");
    SsccOutcome last = printWithSsccs(request(1), printer);
    ASSERT_TRUE(last.printed);
    // The label number starts at offset 10, after "00", the extension digit and seven ILN digits.
    EXPECT_EQ(last.ssccs.front().substr(10, 3), "999");
    // Just the two successful runs reached the printer; the refusals stopped before it.
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace xq::orders
