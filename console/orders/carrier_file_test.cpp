/*
 * Checks the carrier export in two stages: the text of a single line built from a recipient, then
 * the files CarrierFile leaves on disk. The line tests compare bytes, because values are converted
 * to a single-byte encoding and cleaned of separators on the way. The file tests send into a
 * temporary folder and read back the CSV, the log and the list of sent invoices. The last one lets
 * two processes write to the same folder.
 */
#include "console/orders/carrier_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "console/orders/shared_file.h"
#include "platform/values/children_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace {

CarrierRecipient muster() {
    return {"Muster GmbH", "", "Hauptstr. 1", "DE", carrierPostcode("D-12345"), "Berlin", "KD"};
}

// Text after the last CR LF fails the test and is left out of the result; a lone LF stays inside
// its line. An empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF";
        if (end == std::string::npos) break;
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

// Counts separators, so a semicolon left inside a value shows up as an extra field: ten semicolons
// make the expected 11.
size_t fieldsOf(const std::string& line) { return size_t(std::count(line.begin(), line.end(), ';')) + 1; }

TEST(CarrierLine, CustomerLineAsTheAgentReadsIt) {
    CarrierRecipient r = muster();
    r.country = xq::upper("de");
    EXPECT_EQ(carrierLine("000123", r, "012345"), "000123;Muster GmbH;\"\";\"\";Hauptstr. 1;DE;12345;Berlin;012345;Y;031\r\n");
}

TEST(CarrierLine, DirectDispatchCountryFromThePostcode) {
    struct Case {
        const char* plz;
        const char* country;
        const char* postcode;
    };
    // Five bare digits count as DE, while 1234 passes through unchanged. An unlisted prefix such
    // as NL- stays on the postcode, and a lower-case d- works like D-.
    const Case cases[] = {
        {"A-6020", "AT", "6020"},   {"12345", "DE", "12345"},    {"d-12345", "DE", "12345"},
        {"DE-01067", "DE", "01067"}, {"CH-8001", "CH", "8001"},   {"F-75001", "FR", "75001"},
        {"SE-11122", "SE", "11122"}, {"L-1234", "LU", "1234"},    {"NL-1012", "", "NL-1012"},
        {"1234", "", "1234"},
    };
    for (const auto& c : cases) {
        auto [country, postcode] = directDispatchCountry(c.plz);
        EXPECT_EQ(country, c.country) << c.plz;
        EXPECT_EQ(postcode, c.postcode) << c.plz;
    }
    auto [pl, code] = directDispatchCountry("PL-00-950", {"PL-", "PL"});
    EXPECT_EQ(pl, "PL");
    EXPECT_EQ(code, "00-950");
    EXPECT_EQ(carrierPostcode("pl-00-950", {"PL-", "PL"}), "00-950");
    EXPECT_EQ(carrierPostcode(" A-6020 "), "6020");
}

TEST(CarrierLine, ValuesNeverBreakTheLine) {
    CarrierRecipient r = muster();
    r.name1 = "Müller; \"Söhne\"\r\nGmbH";
    r.town = "Garmisch-Partenkirchen\t";
    std::string line = carrierLine("000123", r, "012345");
    ASSERT_EQ(linesOf(line).size(), 1u);
    EXPECT_EQ(fieldsOf(linesOf(line)[0]), 11u);
    // The semicolon turns into a comma, double quotes into single ones, and CR and LF into one
    // blank each, hence the two blanks before GmbH. Each umlaut is one byte, which makes the 28
    // bytes compared here.
    EXPECT_EQ(line.substr(0, 28), "000123;M\xFCller, 'S\xF6hne'  GmbH");
    EXPECT_NE(line.find(";Garmisch-Partenkirchen;"), std::string::npos);
    EXPECT_EQ(carrierField("ä"), "\xE4");
    EXPECT_EQ(carrierField("   "), "\"\"");
}

struct CarrierFileTest : ::testing::Test {
    testkit::TempFolder dir{"carrier"};
    std::filesystem::path folder = dir.path() / "Dachser";
    CarrierStamp when{"17.12.26", "10:15", "2612"};
    void SetUp() override { std::filesystem::create_directories(folder); }
    std::vector<std::string> csvLines() { return linesOf(readWhole(folder / "WAUFTRAG.CSV")); }
};

TEST_F(CarrierFileTest, CreatesWithHeaderThenAppends) {
    CarrierFile f(folder, "MKL");
    ASSERT_TRUE(f.send("000123", muster(), "012345", true, when).sent);
    ASSERT_TRUE(f.send("000124", muster(), "012345", true, when).sent);
    auto lines = csvLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Auftragsnummer;Empf\xE4ngername-1;Empf\xE4ngername-2;Empf\xE4ngername-3;Empf\xE4ngerstrasse;"
                        "Empf\xE4ngerland;Empf\xE4nger-PLZ;Empf\xE4ngerort;Empf\xE4ngererg\xE4nzung;Produkt;Frankatur");
    EXPECT_EQ(lines[1].substr(0, 7), "000123;");
    auto last = f.lastTransfer("000123");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->when, "17.12.26 10:15");
    EXPECT_EQ(last->user, "MKL");
    auto log = linesOf(readWhole(folder / "LOG" / "WAUFTRAG_2612.LOG"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "000123  17.12.26 10:15 MKL  KD " + lines[1]);
}

// The fourth argument of send asks for the once-only check. With true the repeat is refused and
// the CSV stays at header plus one line; with false the invoice goes out again and gets a second
// line in the CSV and in the sent list.
TEST_F(CarrierFileTest, AnInvoiceGoesOnceUnlessSentAgainOnPurpose) {
    CarrierFile f(folder, "MKL");
    EXPECT_TRUE(f.send("000123", muster(), "012345", true, when).sent);
    CarrierFile::Result twice = f.send("000123", muster(), "012345", true, when);
    EXPECT_FALSE(twice.sent);
    EXPECT_EQ(twice.message, "");
    EXPECT_EQ(csvLines().size(), 2u);
    EXPECT_TRUE(f.send("000123", muster(), "012345", false, when).sent);
    EXPECT_EQ(csvLines().size(), 3u);
    EXPECT_EQ(linesOf(readWhole(folder / "LOG" / "WAUFTRAG_2612.LOG")).size(), 2u);
    EXPECT_EQ(linesOf(readWhole(f.sentList())).size(), 2u);
}

TEST_F(CarrierFileTest, AFailedTransferIsNotListed) {
    std::filesystem::remove_all(folder);
    CarrierFile f(folder, "MKL");
    // With the folder gone nothing can be written, and the number must not count as sent:
    // otherwise the retry below, again with the once-only check, would be refused.
    CarrierFile::Result failed = f.send("000123", muster(), "012345", true, when);
    EXPECT_FALSE(failed.sent);
    EXPECT_EQ(failed.message, "Die Import Datei zu Dachser D-Schuttle ( Neu ) konnte nicht erstellt werden !!!; ;");
    EXPECT_FALSE(f.lastTransfer("000123"));
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(f.send("000123", muster(), "012345", true, when).sent);
    EXPECT_EQ(csvLines().size(), 2u);
}

TEST_F(CarrierFileTest, TwoDesksAppendWholeLinesUnderOneHeader) {
    constexpr int kEach = 60;
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        pid_t pid = ::fork();
        // The child leaves through _exit, so the rest of the test run and the fixture's
        // destructors are not run a second time in it; the exit code carries the outcome to the
        // parent.
        if (pid == 0) {
            CarrierFile f(folder, child ? "BBB" : "AAA");
            CarrierRecipient r = muster();
            r.name1 = std::string(200, child ? 'b' : 'a');
            for (int i = 0; i < kEach; ++i) {
                // Gives 100000 to 100059 in one child and 200000 to 200059 in the other, so the
                // once-only check never meets a number twice.
                std::string inv = std::to_string(child * 100000 + 100000 + i);
                if (!f.send(inv, r, "012345", true, when).sent) ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    testkit::expectChildrenSucceed(children);
    auto lines = csvLines();
    ASSERT_EQ(lines.size(), size_t(1 + 2 * kEach));
    EXPECT_EQ(lines[0].substr(0, 15), "Auftragsnummer;");
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(fieldsOf(lines[i]), 11u) << lines[i];
        // An unbroken run of 200 equal letters shows that the other process wrote nothing into the
        // middle of this name.
        EXPECT_TRUE(lines[i].find(std::string(200, 'a')) != std::string::npos ||
                    lines[i].find(std::string(200, 'b')) != std::string::npos);
    }
    EXPECT_EQ(linesOf(readWhole(folder / "WAUFTRAG.SENT")).size(), size_t(2 * kEach));
}

}  // namespace
}  // namespace xq::orders
