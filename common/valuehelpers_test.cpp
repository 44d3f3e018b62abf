/*
 * Checks conversions, validators and text filters against tables of literal inputs and expected
 * results, so a changed rule shows up as a failing row. The table tests loop over a small local
 * struct and use EXPECT, which lets the remaining rows run after one fails. No fixture or state is
 * shared, so the order of the tests does not matter. The last test goes further: it writes a shell
 * script to a temporary folder, has it started as the telephony program and reads back what it
 * received.
 */
#include "common/valuehelpers.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace xq::common {
namespace {

TEST(ValueHelpers, LogicalsAsText) {
    struct Case { const char* text; bool flag; };
    // Blanks around the letter and its case are ignored, but the trimmed text must be exactly one
    // J: "JA" and the empty text are false, and so is "Y".
    for (Case c : {Case{"J", true}, Case{"j", true}, Case{" J ", true}, Case{"N", false}, Case{"Y", false},
                   Case{"", false}, Case{"JA", false}})
        EXPECT_EQ(C2L(c.text), c.flag) << c.text;
    EXPECT_EQ(L2C(true), "J");
    EXPECT_EQ(L2C(false), "N");
}

TEST(ValueHelpers, PercentChange) {
    struct Case { double now, before, change; };
    // The ordinary result is (now - before) / before in percent: 75 against 100 gives -25. A
    // previous value of 0 has no quotient, so the sign of the new value decides: 50 gives 100, -10
    // gives -100, 0 gives 0. Growth stops at 999, which 1099 against 100 reaches exactly and 2000
    // against 100 would pass with 1900. For 50 against -100 the formula would give -150, yet -100
    // is expected.
    for (Case c : {Case{150, 100, 50}, Case{50, 0, 100}, Case{0, 80, -100}, Case{2000, 100, 999},
                   Case{-10, 0, -100}, Case{0, 0, 0}, Case{75, 100, -25}, Case{50, -100, -100},
                   Case{0, -5, -100}, Case{1099, 100, 999}})
        EXPECT_DOUBLE_EQ(DIFFPROZ(c.now, c.before), c.change) << c.now << " vs " << c.before;
}

TEST(ValueHelpers, EuroConversionPerTable) {
    // The Kurs fields multiply and the const fields divide. The two GBP rates are deliberately not
    // reciprocal (1 / 0.8 is 1.25, not 1.2), so a lookup in the wrong field changes the result.
    EuroRates r;
    r.usdKurs = 0.9;
    r.rmbKurs = 0.125;
    r.gbpKurs = 1.2;
    r.yenKurs = 0.008;
    r.euroKurs = 0.5;
    r.constSfr = 1.6;
    r.constCzk = 25;
    r.constPln = 4;
    r.constGbp = 0.8;
    r.constSkk = 0;   // a missing rate: division by zero counts as 0
    struct Case { const char* cur; bool sfr; EuroTable table; double euros; };
    // The same currency can follow a different path in each table: 100 GBP is 100 / 0.8 = 125
    // under Home but 100 * 1.2 = 120 under Export. YEN is converted only under Export, DM only
    // under Home, and SFR only under Home with the flag set (100 / 1.6 = 62.5). An amount comes
    // back unchanged when the table has no rule for the code, which includes lower-case "usd" and
    // everything passed with None.
    for (Case c : {Case{"EUR", false, EuroTable::Home, 100}, Case{"SFR", false, EuroTable::Home, 100},
                   Case{"SFR", true, EuroTable::Home, 62.5}, Case{"USD", false, EuroTable::Home, 90},
                   Case{"RMB", false, EuroTable::Home, 12.5}, Case{"GBP", false, EuroTable::Home, 125},
                   Case{"CZK", false, EuroTable::Home, 4}, Case{"PLN", false, EuroTable::Home, 25},
                   Case{"SKK", false, EuroTable::Home, 0}, Case{"DM ", false, EuroTable::Home, 50},
                   Case{"DM", false, EuroTable::Home, 50}, Case{"YEN", false, EuroTable::Home, 100},
                   Case{"usd", false, EuroTable::Home, 100},
                   Case{"USD", false, EuroTable::Export, 90}, Case{"GBP", false, EuroTable::Export, 120},
                   Case{"RMB", false, EuroTable::Export, 12.5}, Case{"YEN", false, EuroTable::Export, 0.8},
                   Case{"SFR", true, EuroTable::Export, 100}, Case{"DM ", false, EuroTable::Export, 100},
                   Case{"USD", false, EuroTable::None, 100}})
        EXPECT_DOUBLE_EQ(NCOMPEURO(100, c.cur, c.sfr, r, c.table), c.euros)
            << c.cur << " table " << static_cast<int>(c.table);
    // MACHEURO takes no table argument and multiplies by gbpKurs, 10 * 1.2, as the Export table
    // does; dividing by constGbp would give 12.5.
    EXPECT_DOUBLE_EQ(MACHEURO(10, "GBP", r), 12);
}

TEST(ValueHelpers, RulesPerBuild) {
    EuroRates r;
    r.gbpKurs = 1.2;
    r.constGbp = 0.8;
    struct Case { ValueRules rules; double gbp; bool x; };
    // Each build's bundle is recognised by two probes: the GBP amount tells which euro table it
    // carries, and the placeholder "x" tells which VAT rules. Home and branch agree on both, while
    // the US bundle converts nothing and refuses "x".
    for (Case c : {Case{ValueRules::home(), 125, true}, Case{ValueRules::branch(), 125, true},
                   Case{ValueRules::exportBuild(), 120, true}, Case{ValueRules::usa(), 100, false}}) {
        EXPECT_DOUBLE_EQ(NCOMPEURO(100, "GBP", false, r, c.rules.euro), c.gbp);
        EXPECT_EQ(LVALIDUSTID("x", true, c.rules.vat), c.x);
    }
}

TEST(ValueHelpers, CurrencyTermsOfTheLastRecord) {
    RateHistoryTerms last;
    // The offsets 10, 20 and 30 make every number name its source: 24 can only be minus[4], so a
    // mixed-up array or index is visible in the result.
    for (int i = 0; i < 5; ++i) {
        last.plus[i] = 10 + i;
        last.minus[i] = 20 + i;
        last.zziel[i] = 30 + i;
    }
    last.abAufdat = Date::fromYmd(2024, 1, 1);
    last.bisAufdat = Date::fromYmd(2024, 12, 31);
    // EUR reads index 0 and GBP index 4, both with the record's validity dates. USD has no entry
    // in the default form and gives empty terms.
    EXPECT_EQ(AGETCURRVALS("EUR", last), (CurrencyTerms{10, 20, 30, last.abAufdat, last.bisAufdat}));
    EXPECT_EQ(AGETCURRVALS("GBP", last), (CurrencyTerms{14, 24, 34, last.abAufdat, last.bisAufdat}));
    EXPECT_EQ(AGETCURRVALS("USD", last), CurrencyTerms{});
    // The Usa form reads CZK from index 2 and leaves both dates empty; EUR, known to the default
    // form, gives empty terms here.
    EXPECT_EQ(AGETCURRVALS("CZK", last, CurrencyTermsForm::Usa), (CurrencyTerms{12, 22, 32, {}, {}}));
    EXPECT_EQ(AGETCURRVALS("EUR", last, CurrencyTermsForm::Usa), CurrencyTerms{});
    // The result keeps the trailing backslash, so a file name can be appended directly. The second
    // path differs in letter case and also lacks the PROG level; it yields an empty text, not a
    // folder.
    EXPECT_EQ(rateHistoryFolder("G:\\Brelton\\XQ93\\PROG\\XQ93\\desk.exe"), "G:\\Brelton\\XQ93\\PROG\\XQ93\\");
    EXPECT_EQ(rateHistoryFolder("g:\\brelton\\xq93\\desk.exe"), "");
}

TEST(ValueHelpers, MailAddresses) {
    struct Case { const char* text; bool ok; };
    // Accepted rows contain an @ and a dot and have at least five characters once trailing blanks
    // are dropped. That is why "ab@c." passes although nothing follows its dot, while "a@b." and
    // "a@.c" with its padding have only four and fail.
    for (Case c : {Case{"a@b.c", true}, Case{"ab.cd", false}, Case{"a@b.", false}, Case{"ab@c.", true}, Case{"a@.cd    ", true}, Case{"a@.c    ", false},
                   Case{"a@b", false}, Case{"@.  ", false}, Case{"", false}, Case{"info@brelton.de", true}})
        EXPECT_EQ(LVALIDEMAIL(c.text), c.ok) << c.text;
}

TEST(ValueHelpers, VatIdentificationNumbers) {
    struct Case { const char* id; bool placeholder; bool home; bool usa; };
    // Rows come in near pairs that isolate one rule: the U after AT, the B in the tenth place
    // after NL's country code, the closing 01 for SE, nine or twelve digits for GB, no leading
    // zero for RO. The placeholder flag admits "x" or "-" but not an empty id.
    for (Case c : {
             Case{"DE123456789", false, true, true},
             Case{"DE12345678", false, false, false},
             Case{"de 123456789", false, true, true},       // country in any case, number trimmed
             Case{"ATU12345678", false, true, true},
             Case{"ATX12345678", false, false, false},
             Case{"NL123456789B01", false, true, true},
             Case{"NL123456789C01", false, false, false},
             Case{"SE123456789001", false, true, true},
             Case{"SE123456789002", false, false, false},
             Case{"x", false, false, false},
             Case{"x", true, true, false},                   // the US build takes only "." and "-"
             Case{"-", true, true, true},
             Case{" x", true, false, false},                 // the untrimmed first character counts
             Case{"GST 1234567", false, true, false},
             Case{"GST 123456A", false, false, false},
             Case{"novat", false, true, false},
             Case{"HR12345678901", false, true, false},      // no HR row in the US build
             Case{"GB123456789", false, true, true},
             Case{"GB123456789012", false, true, true},
             Case{"GB1234567890", false, false, false},
             Case{"RO1234", false, false, false},
             Case{"RO123456", false, true, true},
             Case{"RO023456", false, false, false},
             Case{"ESX1234567X", false, true, true},
             Case{"ES12345678Z", false, true, true},
             Case{"IE1X23456A", false, true, true},
             Case{"CY12345678L", false, true, true},
             Case{"CY123456789", false, false, false},
             Case{"FRAB123456789", false, true, true},
             Case{"BG123456789", false, true, true},
             Case{"CZ12345678", false, true, true},
             Case{"US123456789", false, false, false},
             Case{"", true, false, false},
             Case{"DE", false, false, false},
         }) {
        // Leaving out the third argument selects the home rules, so each id is judged under both
        // rule sets and the failure text names the one that disagreed.
        EXPECT_EQ(LVALIDUSTID(c.id, c.placeholder), c.home) << "home " << c.id;
        EXPECT_EQ(LVALIDUSTID(c.id, c.placeholder, VatIdRules::usa()), c.usa) << "usa " << c.id;
    }
}

TEST(ValueHelpers, Ibans) {
    struct Case { const char* iban; bool ok; };
    // Blanks are skipped before the length and the characters are compared with the country's
    // pattern. Empty or blank input counts as valid, so a caller that requires an IBAN has to test
    // for that itself. Country letters must be upper case.
    for (Case c : {
             Case{"DE89 3704 0044 0532 0130 00", true},
             Case{"DE89 3704 0044 0532 0130 0", false},     // one digit less
             Case{"DE89 3704 0044 0532 0131 00", true},     // check digits are not tested
             Case{"CH93 0076 2011 6238 5295 7", true},
             Case{"CH93 0076 2011 6238 5295 8", true},      // Swiss: the length alone
             Case{"CH93 0076 2011 6238 5295", false},
             Case{"LI21 0881 0000 2324 013A A", true},
             Case{"AT61 1904 3002 3457 3201", true},
             Case{"BE68 5390 0754 7034", true},
             Case{"FR14 2004 1010 0505 0001 3M02 606", true},
             Case{"GB29 NWBK 6016 1331 9268 19", false},    // not in the table
             Case{"NL91 ABNA 0417 1643 00", true},
             Case{"PL61 1090 1014 0000 0712 1981 2874", true},
             Case{"MT84 MALT 0110 0001 2345 MTLC AST0 01S", true},
             Case{"DE89-3704-0044-0532-0130", false},       // a foreign character
             Case{"", true},
             Case{"   ", true},
             Case{"D", false},
             Case{"de89 3704 0044 0532 0130 00", false},
         })
        EXPECT_EQ(LIBAN_OK(c.iban), c.ok) << c.iban;
}

TEST(ValueHelpers, IbanCheckDigits) {
    struct Case { const char* iban; bool ok; };
    // Covers what LIBAN_OK lets through: the German number ending in 3100 has the right form there
    // and fails here on its checksum. The reverse also occurs, since lower-case "de" passes here
    // but not there, so neither check replaces the other.
    for (Case c : {
             Case{"DE89370400440532013000", true},
             Case{"DE89370400440532013100", false},   // one digit mistyped
             Case{"DE98370400440532013000", false},   // check digits swapped
             Case{"CH9300762011623852957", true},
             Case{"CH9300762011623852958", false},
             Case{"LI21088100002324013AA", true},
             Case{"de89370400440532013000", true},    // letters in either case
         })
        EXPECT_EQ(ibanChecksumOk(c.iban), c.ok) << c.iban;
}

TEST(ValueHelpers, CodePageLetters) {
    // The blank after \xE1 also ends the escape: a hex escape in C++ takes in every hex digit that
    // follows it.
    const std::string oem = "\x84\x94\x81\x8E\x99\x9A\xE1 \x82 x";
    const std::string ansi = "\xE4\xF6\xFC\xC4\xD6\xDC\xDF \x82 x";   // é stays in this direction
    EXPECT_EQ(COEM2ANSI(oem), ansi);
    // The two directions are not inverse for é: \xE9 becomes \x82 here, but COEM2ANSI leaves \x82
    // alone, so a round trip from ANSI does not restore it.
    EXPECT_EQ(CANSI2OEM("\xE4\xF6\xFC\xC4\xD6\xDC\xDF \xE9 x"), "\x84\x94\x81\x8E\x99\x9A\xE1 \x82 x");
    EXPECT_EQ(COEM2ANSI("plain"), "plain");
}

TEST(ValueHelpers, DigitAndCharacterFilters) {
    EXPECT_EQ(CGETONLYNUMS("(0 21) 55-66/7"), "02155667");
    EXPECT_EQ(CGETONLYNUMS("abc"), "");
    struct Kill { const char* text; const char* ch; const char* result; };
    // The text keeps its length in characters: what is removed is made up with blanks at the end,
    // so "A-B-C" becomes "ABC" plus two. The ü row shows that one blank replaces one character,
    // even where its encoding takes two bytes.
    for (Kill k : {Kill{"A-B-C", "-", "ABC  "}, Kill{"ABC", "-", "ABC"}, Kill{"--", "-", "  "},
                   Kill{"Gr\u00fc\u00dfe", "\u00fc", "Gr\u00dfe "}})
        EXPECT_EQ(CKILLCHAR(k.text, k.ch), k.result) << k.text;
    struct Num { const char* text; const char* extra; bool ok; };
    // Trailing blanks are tolerated, but at least one digit position must be filled and a blank
    // between digits fails. Characters in the second argument are accepted in addition to digits.
    for (Num n : {Num{"12 ", "", true}, Num{"", "", false}, Num{"   ", "", false}, Num{"1 2", "", false},
                  Num{"12.5", "", false}, Num{"12.5", ".", true}, Num{"0171-55", "-", true}})
        EXPECT_EQ(LISNUMBER(n.text, n.extra), n.ok) << n.text;
}

TEST(ValueHelpers, VolumeAndMessageType) {
    // 12 / 6 * 0.25 = 0.5; a divisor of 0 gives 0 instead of an infinite volume.
    EXPECT_DOUBLE_EQ(GETVOLUME(12, 6, 0.25), 0.5);
    EXPECT_DOUBLE_EQ(GETVOLUME(12, 0, 0.25), 0);
    // A valid mail address wins (2) even though a number is present; the number counts (1) only
    // without one, and a blank number counts as none (0).
    EXPECT_EQ(NGETMSGTYPE("a@b.de", "123"), 2);
    EXPECT_EQ(NGETMSGTYPE("nomail", "123"), 1);
    EXPECT_EQ(NGETMSGTYPE("", "   "), 0);
}

TEST(ValueHelpers, TelephonyHandOffPassesTheNumberAsOneArgument) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs that happen at the same time out of each other's
    // folder.
    fs::path dir = fs::temp_directory_path() / ("xq_phone_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path out = dir / "dialled";
    fs::path prog = dir / "dial.sh";
    // The script records its argument count and first argument. It writes to a .tmp file and
    // renames it, so the file being waited for appears only when complete. The unnamed stream
    // closes at the end of this statement, before the script is made executable and started.
    std::ofstream(prog) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << out.string() << ".tmp\"\nmv \""
                        << out.string() << ".tmp\" \"" << out.string() << "\"\n";
    ::chmod(prog.c_str(), 0755);
    settings::Settings s(settings::IniFile::parse("[programs]\ntelephony=" + prog.string() + "\n"));
    // The blanks and $(x) would be split or substituted if the number passed through a shell
    // unquoted; the expected "1|" prefix proves that it arrived as a single argument.
    launch::Result r = KB_PRESS_WINKEY_A("0171 5 $(x)", s);
    ASSERT_EQ(r.status, launch::Status::Detached) << r.detail;
    // A detached start does not wait for the program, so the result is polled for up to 500 * 10
    // ms, about five seconds.
    for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, "1|0171 5 $(x)");
    EXPECT_EQ(KB_PRESS_WINKEY_A("123", settings::Settings()).status, launch::Status::NotConfigured);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace xq::common
