// Evaluation: fields from raw records, operators, comparisons and the functions the keys and
// conditions use.
#include "platform/xbase/expr.h"

#include <gtest/gtest.h>

#include "platform/xbase/expr_testsupport.h"

namespace xq::xbase {
namespace {

using namespace exprtest;

TEST_F(ExprEval, FieldsAreReadFromTheRawRecord) {
    check({
        {"kdnr", "C:\"12345 \""},
        {"KdNr", "C:\"12345 \""},
        {"field->name", "C:\"Meier     \""},
        {"FIELD->NAME", "C:\"Meier     \""},
        {"kd->plz", "C:\"40210\""},
        {"sec->vorname", "C:\"Anna    \""},
        {"vertr", "N:3"},
        {"umsatz", "N:1234.5"},
        {"negativ", "N:-12.25"},
        {"fakt_nr", "C:\"      \""},
        {"datum", "D:20240131"},
        {"leer", "D:        "},
        {"kdsperre", "L:.T."},
        {"ausblenden", "L:.F."},
        {"notiz", "C:\"first line\r\nsecond line\""},
        {"cnt", "N:-17"},
        {"preis", "N:19.99"},
        {"betrag", "N:12345.7"},
        {"stamp", "D:20000101"},
        {"weird", "N:1500"},
    });
}

TEST_F(ExprEval, NumericFieldsKeepWidthAndDecimals) {
    const Value v = eval("umsatz");
    EXPECT_EQ(v.num().len, 12);
    EXPECT_EQ(v.num().dec, 2);
    EXPECT_DOUBLE_EQ(v.dbl(), 1234.5);
    kd.set("UMSATZ", "");
    EXPECT_EQ(run("umsatz"), "N:0");
    kd.set("UMSATZ", "   0.1");
    EXPECT_EQ(eval("umsatz").dbl(), 0.1);   // the same double as the text gives
    kd.set("UMSATZ", "-0.00");
    EXPECT_EQ(run("str(umsatz, 5, 2)"), "C:\" 0.00\"");
}

TEST_F(ExprEval, LargeMemos) {
    ctx.memoText = std::string((1 << 20) + 100, 'm') + "end";
    const Expr e = Expr::compile("len(notiz)", binder);
    EXPECT_EQ(e.eval(ctx).dbl(), (1 << 20) + 103);
    EXPECT_EQ(e.eval(ctx).dbl(), (1 << 20) + 103);
    EXPECT_EQ(run("right(notiz, 3)"), "C:\"end\"");
}

TEST_F(ExprEval, LogicalFieldLetters) {
    for (const char* t : {"T", "t", "Y", "y"}) {
        kd.set("KDSPERRE", t);
        EXPECT_EQ(run("kdsperre"), "L:.T.") << t;
    }
    for (const char* f : {"F", "f", "N", "n", " ", "?"}) {
        kd.set("KDSPERRE", f);
        EXPECT_EQ(run("kdsperre"), "L:.F.") << f;
    }
}

TEST_F(ExprEval, Arithmetic) {
    check({
        {"1 + 2 * 3", "N:7"},
        {"(1 + 2) * 3", "N:9"},
        {"10 - 4 - 3", "N:3"},
        {"2 ^ 3", "N:8"},
        {"2 ** 3", "N:8"},
        {"2 ^ 3 ^ 2", "N:64"},
        {"-2 ^ 2", "N:4"},
        {"- vertr + 1", "N:-2"},
        {"+vertr", "N:3"},
        {"7 % 3", "N:1"},
        {"10 / 4", "N:2.5"},
        {"10 / 0", "N:0"},
        {"vertr / (kd_class - 5)", "N:0"},
        {"7 % 0", "N:0"},
        {"umsatz * 2", "N:2469"},
        {"999999 - field->qty_ger", "N:999879"},
        {".5 + 1.25", "N:1.75"},
        {"2 * 3 ^ 2", "N:18"},
        {"-vertr ^ 2", "N:9"},
        {"10 - 2 * 3", "N:4"},
        {"8 / 2 / 2", "N:2"},
        {"2 + 3 % 2", "N:3"},
        {"1 + 2 = 3 .AND. 'a' $ 'abc'", "L:.T."},
        {".NOT. kdsperre .AND. ausblenden", "L:.F."},
        {".NOT. ausblenden .OR. kdsperre .AND. .F.", "L:.T."},
    });
}

TEST_F(ExprEval, ComputedNumbersCarryTheRunTimeWidths) {
    struct W {
        const char* expr;
        int len, dec;
    };
    for (const W& w : std::vector<W>{{"vertr", 1, 0},
                                     {"umsatz", 12, 2},
                                     {"999999 - qty_ger", 10, 0},
                                     {"umsatz + 1", 13, 2},
                                     {"umsatz * negativ", 15, 4},
                                     {"10 / 4", 13, 2},
                                     {"10 / 5", 10, 0},
                                     {"1.5", 12, 1},
                                     {"round(umsatz, 0)", 9, 0},
                                     {"int(negativ)", 5, 0},
                                     {"year(datum)", 5, 0}}) {
        const Number n = eval(w.expr).num();
        EXPECT_EQ(n.len, w.len) << w.expr;
        EXPECT_EQ(n.dec, w.dec) << w.expr;
    }
}

TEST_F(ExprEval, StringAndDateOperators) {
    check({
        {"kdnr + artgrp", "C:\"12345 080\""},
        {"'ab  ' - 'cd'", "C:\"abcd  \""},
        {"name - vorname", "C:\"MeierHans         \""},
        {"[x] + \"y\" + 'z'", "C:\"xyz\""},
        {"datum + 1", "D:20240201"},
        {"1 + datum", "D:20240201"},
        {"datum - 31", "D:20231231"},
        {"datum + 1.9", "D:20240201"},
        {"datum - stod('20231231')", "N:31"},
        {"leer + 5", "D:        "},
    });
}

// The classic comparison rules: '=' with EXACT off stops at the end of the right operand; '=='
// compares every byte; with EXACT on, trailing blanks do not count for '=' and the orderings.
TEST_F(ExprEval, StringComparisonExactOff) {
    check({
        {"'123' = '12345'", "L:.F."},
        {"'12345' = '123'", "L:.T."},
        {"'123' = ''", "L:.T."},
        {"'' = '123'", "L:.F."},
        {"'123' = '123 '", "L:.F."},
        {"'123 ' = '123'", "L:.T."},
        {"'123' == '123 '", "L:.F."},
        {"'123' == '123'", "L:.T."},
        {"'12345' == '123'", "L:.F."},
        {"'12345' <> '123'", "L:.F."},
        {"'12345' # '123'", "L:.F."},
        {"'12345' != '124'", "L:.T."},
        {"'abc' < 'abd'", "L:.T."},
        {"'ab' < 'abc'", "L:.T."},
        {"'abc' < 'ab'", "L:.F."},
        {"'abc' <= 'ab'", "L:.T."},
        {"'abc' > 'ab'", "L:.F."},
        {"'abc' >= 'ab'", "L:.T."},
        {"'Z' < 'A'", "L:.F."},
        {"'ZA' < 'A'", "L:.F."},
        {"'Z' < 'AZ'", "L:.F."},
        {"'a' > 'B'", "L:.T."},
        {"chr(200) > 'z'", "L:.T."},   // bytes compare unsigned
        {"kdnr = '12345'", "L:.T."},
        {"kdnr == '12345'", "L:.F."},
        {"kdnr == '12345 '", "L:.T."},
        {"kdnr = '1234'", "L:.T."},
        {"kdnr = '12345  '", "L:.F."},
    });
}

TEST_F(ExprEval, StringComparisonExactOn) {
    ctx.set.exact = true;
    check({
        {"'123' = '12345'", "L:.F."},
        {"'12345' = '123'", "L:.F."},
        {"'123' = ''", "L:.F."},
        {"'123' = '123  '", "L:.T."},
        {"' 123' = '123'", "L:.F."},
        {"'123' == '123 '", "L:.F."},
        {"'abc' > 'ab'", "L:.T."},
        {"'ab ' >= 'ab'", "L:.T."},
        {"'ab ' > 'ab'", "L:.F."},
        {"kdnr = '12345'", "L:.T."},
        {"kdnr = '1234'", "L:.F."},
    });
}

TEST_F(ExprEval, OtherComparisons) {
    check({
        {"vertr = 3", "L:.T."},
        {"vertr == 3", "L:.T."},
        {"vertr < 3", "L:.F."},
        {"vertr <= 3", "L:.T."},
        {"umsatz > 1000", "L:.T."},
        {"negativ >= -12.25", "L:.T."},
        {"datum > stod('20240130')", "L:.T."},
        {"datum = ctod('31.01.24')", "L:.T."},
        {"leer < datum", "L:.T."},
        {".F. < .T.", "L:.T."},
        {"kdsperre = .T.", "L:.T."},
        {"ausblenden <> .Y.", "L:.T."},
        {"kd->kd_class == sec->kd_only", "L:.T."},
        {"kd->kd_class < 8", "L:.T."},
    });
}

TEST_F(ExprEval, ContainsAndLogic) {
    check({
        {"artgrp $ \"888,080,093,855,856,032\"", "L:.T."},
        {"'88' $ artgrp", "L:.F."},
        {"'' $ 'abc'", "L:.F."},
        {"'b' $ 'abc'", "L:.T."},
        {".T. .AND. .F.", "L:.F."},
        {".T. .and. .t.", "L:.T."},
        {".F. .OR. .T.", "L:.T."},
        {".NOT. .F.", "L:.T."},
        {"!.T.", "L:.F."},
        {"! vertr = 3", "L:.F."},
        {".T. .OR. .F. .AND. .F.", "L:.T."},
        {"(.T. .OR. .F.) .AND. .F.", "L:.F."},
        {"!kdsperre .OR. !ausblenden", "L:.T."},
        {"kdsperre == !ausblenden", "L:.T."},
        {".n. .or. .y.", "L:.T."},
    });
}

TEST_F(ExprEval, LogicShortCircuits) {
    // the right operand would divide a string: never evaluated when the left decides
    binder.distrib = false;
    EXPECT_EQ(run(".F. .AND. lDistribArea() = 'x'"), "L:.F.");
    EXPECT_EQ(run(".T. .OR. lDistribArea() = 'x'"), "L:.T.");
}

TEST_F(ExprEval, StringFunctions) {
    check({
        {"upper(name)", "C:\"MEIER     \""},
        {"lower('ÄbC')", "C:\"Äbc\""},
        {"upper('straße')", "C:\"STRAßE\""},
        {"trim(name)", "C:\"Meier\""},
        {"rtrim('  a  ')", "C:\"  a\""},
        {"ltrim('  a  ')", "C:\"a  \""},
        {"alltrim('  a b  ')", "C:\"a b\""},
        {"left(plz, 2)", "C:\"40\""},
        {"left(plz, 0)", "C:\"\""},
        {"left(plz, 9)", "C:\"40210\""},
        {"right(plz, 3)", "C:\"210\""},
        {"right(plz, -1)", "C:\"\""},
        {"substr('abcdef', 2, 3)", "C:\"bcd\""},
        {"substr('abcdef', 4)", "C:\"def\""},
        {"substr('abcdef', 0, 2)", "C:\"ab\""},
        {"substr('abcdef', -2)", "C:\"ef\""},
        {"substr('abcdef', -9, 2)", "C:\"ab\""},
        {"substr('abcdef', 7)", "C:\"\""},
        {"substr('abcdef', 2, 0)", "C:\"\""},
        {"subs('abcdef', 2, 2)", "C:\"bc\""},
        {"padr('ab', 4)", "C:\"ab  \""},
        {"padr('abcdef', 4)", "C:\"abcd\""},
        {"padl('ab', 4, '0')", "C:\"00ab\""},
        {"padl('abcdef', 4)", "C:\"abcd\""},
        {"padc('ab', 5, '*')", "C:\"*ab**\""},
        {"padr(vertr, 3)", "C:\"3  \""},
        {"padl(vertr, 3, '0')", "C:\"003\""},
        {"padr('x', -1)", "C:\"\""},
        {"len(name)", "N:10"},
        {"len(trim(name))", "N:5"},
        {"at('ei', name)", "N:2"},
        {"at('x', name)", "N:0"},
        {"at('', name)", "N:0"},
        {"space(3)", "C:\"   \""},
        {"replicate('ab', 3)", "C:\"ababab\""},
        {"repl('-', 0)", "C:\"\""},
        {"chr(65)", "C:\"A\""},
        {"asc('A')", "N:65"},
        {"asc('')", "N:0"},
        {"asc(chr(200))", "N:200"},
    });
}

TEST_F(ExprEval, NumberFunctions) {
    check({
        {"str(vertr, 1)", "C:\"3\""},
        {"str(vertr)", "C:\"3\""},
        {"str(umsatz)", "C:\"     1234.50\""},
        {"str(umsatz, 8, 1)", "C:\"  1234.5\""},
        {"str(12345, 3)", "C:\"***\""},
        {"str(999999 - qty_ger)", "C:\"    999879\""},
        {"strzero(vertr, 4)", "C:\"0003\""},
        {"strz(42, 5)", "C:\"00042\""},
        {"val('  12.50')", "N:12.5"},
        {"val('abc')", "N:0"},
        {"int(negativ)", "N:-12"},
        {"int(7.9)", "N:7"},
        {"round(2.675, 2)", "N:2.68"},
        {"round(-2.5, 0)", "N:-3"},
        {"abs(negativ)", "N:12.25"},
        {"max(vertr, 7)", "N:7"},
        {"min(vertr, 7)", "N:3"},
        {"max(datum, leer)", "D:20240131"},
        {"min(datum, stod('20200101'))", "D:20200101"},
        {"transform(umsatz, '@E 999,999.99')", "C:\"  1.234,50\""},
        {"tran(kdnr, '@!')", "C:\"12345 \""},
    });
}

TEST_F(ExprEval, StrOfWholeNumbersAgreesWithTheFormatter) {
    double value = 0;
    struct NumBinder final : ExprBinder {
        NativeFunction fn;
        std::optional<FieldRef> field(std::string_view, std::string_view) const override { return std::nullopt; }
        const NativeFunction* native(std::string_view name) const override { return name == "x" ? &fn : nullptr; }
    } nb;
    nb.fn = [&value](const EvalContext&, std::span<const Value>) { return Value(value, 10, 0); };
    const Expr plain = Expr::compile("str(x)", nb);
    for (double v : {0.0, -0.0, 1.0, -1.0, 7.0, 42.0, -42.0, 999999.0, 1234567890.0, -123456789.0, 99999999999.0,
                     123456789012345.0, 1e15, 2.5, -0.5}) {
        value = v;
        EXPECT_EQ(plain.eval(ctx).str(), str(v, 10, 0)) << v;
        for (int len : {1, 2, 3, 5, 10, 16}) {
            const Expr e = Expr::compile("str(x, " + std::to_string(len) + ")", nb);
            EXPECT_EQ(e.eval(ctx).str(), str(v, len, 0)) << v << " " << len;
        }
    }
}

TEST_F(ExprEval, DateFunctions) {
    check({
        {"dtos(datum)", "C:\"20240131\""},
        {"dtos(leer)", "C:\"        \""},
        {"dtoc(datum)", "C:\"31.01.24\""},
        {"ctod('01.02.24')", "D:20240201"},
        {"ctod('')", "D:        "},
        {"stod('20240229')", "D:20240229"},
        {"stod('garbage')", "D:        "},
        {"year(datum)", "N:2024"},
        {"month(datum)", "N:1"},
        {"day(datum)", "N:31"},
        {"year(leer)", "N:0"},
        {"DtoS(CtoD(left(timest_ang,8)))+substr(timest_ang,10,8)", "C:\"2024013112:34:56\""},
    });
    EXPECT_EQ(eval("date()").date(), Date::today());
    EXPECT_EQ(run("date() - date()"), "N:0");
}

TEST_F(ExprEval, DateArithmeticStaysInsideTheYearsOneToNineThousand) {
    check({
        {"dtos(datum + 2913143)", "C:\"99991231\""},
        {"dtos(datum - 738915)", "C:\"00010101\""},
        {"dtos(leer + 9999999999)", "C:\"        \""},   // the empty date stays empty
        {"dtos(dStichtag() + 1)", "C:\"20240301\""},
    });
    for (const char* text : {"datum + 2913144", "datum - 738916", "datum + 3000000", "datum + 2147483647",
                             "datum - 2147483648", "datum + 9999999999", "datum - 9999999999", "9999999999 + datum",
                             "datum + 10 ^ 300", "datum - 2 ^ 40", "dStichtag() + 9999999999",
                             "dStichtag() - 9999999999", "9999999999 + dStichtag()"}) {
        const std::string e = error(text);
        EXPECT_NE(e.find("date outside the years 0001-9999"), std::string::npos) << text << ": " << e;
    }
    kd.setBinary<int32_t>("STAMP", 2147483647);
    EXPECT_NE(error("dtos(stamp)").find("date outside the years 0001-9999"), std::string::npos);
}

// Every function that takes or gives text, on numbers of every width, dates and logicals from
// fields and from native functions: a correct value or an error of the expression, nothing else.
TEST_F(ExprEval, StringFunctionsOnNumbersDatesAndLogicals) {
    Table t, none;
    std::vector<std::string> numbers;
    for (uint16_t len = 1; len <= 20; ++len)
        for (uint8_t dec = 0; dec <= 4; ++dec) {
            const int whole = len - (dec ? dec + 1 : 0);   // places before the point
            if (whole < 1) break;
            const std::string name = "N" + std::to_string(len) + "_" + std::to_string(dec);
            t.add(name.c_str(), 'N', len, dec);
            // a sign and nines where there is room for them (no more than a double holds exactly),
            // sevens after the point; a wide field keeps leading blanks
            std::string text = whole >= 2 ? "-" + std::string(static_cast<size_t>(std::min(whole - 1, 9)), '9') : "8";
            if (dec) text += "." + std::string(dec, '7');
            t.set(name, std::string(len - text.size(), ' ') + text);
            numbers.push_back(name);
        }
    t.add("D", 'D', 8).add("DLEER", 'D', 8).add("L", 'L', 1);
    t.set("D", "20240229");
    t.set("L", "T");
    Binder b(t, none);
    Context c(t, none);
    const auto value = [&](const std::string& text) { return Expr::compile(text, b).eval(c); };
    const auto outcome = [&](const std::string& text) -> std::string {
        try {
            return show(value(text));
        } catch (const ExprError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("expression \"" + text + "\" : ", 0), 0u) << e.what();
            return "error";
        }
    };

    for (const std::string& n : numbers) {
        const FieldDef& f = t.def(n);
        const std::string stored(t.record.substr(f.offset, f.length));
        const std::string digits = stored.substr(stored.find_first_not_of(' '));   // what str() shows
        for (int width : {1, 5, 12, 20, 30}) {
            const std::string w = std::to_string(width);
            const size_t cut = std::min<size_t>(digits.size(), static_cast<size_t>(width));
            const size_t pad = static_cast<size_t>(width) - cut;
            const std::string body = digits.substr(0, cut);
            EXPECT_EQ(outcome("padl(" + n + ", " + w + ")"), "C:\"" + std::string(pad, ' ') + body + "\"");
            EXPECT_EQ(outcome("padr(" + n + ", " + w + ")"), "C:\"" + body + std::string(pad, ' ') + "\"");
            EXPECT_EQ(outcome("padc(" + n + ", " + w + ", '*')"),
                      "C:\"" + std::string(pad / 2, '*') + body + std::string(pad - pad / 2, '*') + "\"");
            if (static_cast<size_t>(width) >= digits.size()) {
                EXPECT_EQ(outcome("padl(" + n + ", " + w + ") == str(" + n + ", " + w + ", " +
                                  std::to_string(f.decimals) + ")"),
                          "L:.T.");
            }
        }
    }
    EXPECT_EQ(outcome("padl(d, 10)"), "C:\"  29.02.24\"");
    EXPECT_EQ(outcome("padr(dleer, 10, '-')"), "C:\"  .  .  --\"");
    EXPECT_EQ(outcome("padc(dStichtag(), 12)"), "C:\"  29.02.24  \"");
    EXPECT_EQ(outcome("padl(nSalesArea(), 4, '0')"), "C:\"0003\"");
    EXPECT_EQ(outcome("padl(" + numbers.back() + " * 1000, 30) == str(" + numbers.back() + " * 1000, 30, 4)"),
              "L:.T.");

    // Every other argument kind: refused when compiling (a field) or when evaluating (a native).
    const std::vector<std::string> args = {numbers.front(), numbers.back(), "d", "dleer", "l",
                                           "nSalesArea()", "dStichtag()", "lDistribArea()"};
    const std::vector<std::string> calls = {
        "upper(@)",     "lower(@)",       "trim(@)",         "rtrim(@)",      "ltrim(@)",     "alltrim(@)",
        "left(@, 3)",   "right(@, 3)",    "substr(@, 2, 3)", "padr(@, 25)",   "padl(@, 25)",  "padc(@, 25)",
        "str(@)",       "str(@, 25, 3)",  "strzero(@, 25)",  "val(@)",        "dtos(@)",      "dtoc(@)",
        "ctod(@)",      "stod(@)",        "len(@)",          "at(@, 'x')",    "at('x', @)",   "replicate(@, 3)",
        "space(@)",     "chr(@)",         "asc(@)",          "transform(@, '@!')", "@ + 'x'", "'x' + @",
        "@ - 'x'",      "'x' $ @",        "empty(@)",
    };
    for (const std::string& call : calls)
        for (const std::string& a : args) {
            std::string text = call;
            text.replace(text.find('@'), 1, a);
            const std::string r = outcome(text);
            EXPECT_FALSE(r.empty()) << text;
        }
}

TEST_F(ExprEval, StoredDatesThatAreNoDates) {
    for (const char* stored : {"20241399", "2024    ", "20230229", "00000000", "abcdefgh"}) {
        kd.set("DATUM", stored);
        EXPECT_EQ(run("datum"), "D:        ") << stored;
        EXPECT_EQ(run("dtos(datum)"), "C:\"        \"") << stored;
        EXPECT_EQ(run("empty(datum)"), "L:.T.") << stored;
    }
    kd.set("DATUM", "20240229");
    EXPECT_EQ(run("dtos(datum) + '|' + dtos(datum + 1)"), "C:\"20240229|20240301\"");
}

TEST_F(ExprEval, EmptyOfEveryType) {
    check({
        {"empty(fakt_nr)", "L:.T."},
        {"empty(kdnr)", "L:.F."},
        {"empty('')", "L:.T."},
        {"empty(chr(9) + chr(13) + chr(10) + ' ')", "L:.T."},
        {"empty(0)", "L:.T."},
        {"empty(vertr)", "L:.F."},
        {"empty(leer)", "L:.T."},
        {"empty(datum)", "L:.F."},
        {"empty(ausblenden)", "L:.T."},
        {"empty(kdsperre)", "L:.F."},
        {"empty(cname())", "L:.F."},
    });
}

TEST_F(ExprEval, ChoiceAndRecordFunctions) {
    check({
        {"iif(vertr = 3, 'ja', 'nein')", "C:\"ja\""},
        {"iif(vertr = 4, 'ja', 'nein')", "C:\"nein\""},
        {"if(kdsperre, 1, 2)", "N:1"},
        {"iif(.F., datum, leer)", "D:        "},
        {"iif(.T., 1, 'x')", "N:1"},
        {"iif(.F., 1, 'x')", "C:\"x\""},
        {"recno()", "N:42"},
        {"RECN()", "N:42"},
        {"deleted()", "L:.F."},
        {"!deleted()", "L:.T."},
        {"DELE()", "L:.F."},
    });
    kd.record[0] = '*';
    EXPECT_EQ(run("deleted()"), "L:.T.");
    EXPECT_EQ(run("( !deleted() .AND. vertr > 0 )"), "L:.F.");
}

TEST_F(ExprEval, NativeFunctionsAndVariables) {
    check({
        {"lDistribArea()", "L:.T."},
        {"LDISTRIBAREA()", "L:.T."},
        {"kd->vertr == nSalesArea", "L:.T."},
        {"m->nSalesArea + 1", "N:4"},
        {"twice(vertr)", "N:6"},
        {"twice('ab') + 'c'", "C:\"ababc\""},
        {"upper(cname())", "C:\"MEIER\""},
        {"left(cname(), 2) $ 'xMey'", "L:.T."},
        {"twice(2) - 1", "N:3"},
        {"max(twice(2), 3)", "N:4"},
    });
    binder.distrib = false;
    EXPECT_EQ(run("lDistribArea()"), "L:.F.");
    EXPECT_FALSE(Expr::compile("lDistribArea()", binder).evalLogical(ctx));
}

TEST_F(ExprEval, TheSystemsKeysAndConditions) {
    kd.set("FAKT_NR", "");
    sec.set("NAME", "Schulz");
    check({
        {"padr( trim( vorwahl ) + trim( telefon ), 16 )", "C:\"021112 34 5     \""},
        {"padr( trim( vorwahl )+trim( telefon ), 16 )", "C:\"021112 34 5     \""},
        {"!( kdsperre .AND. ausblenden )", "L:.T."},
        {"artgrp $ \"888,080,093,855,856,032\"", "L:.T."},
        {"str(vertr, 1)+plz", "C:\"340210\""},
        {"upper( sec->name + sec->vorname )", "C:\"SCHULZ    ANNA    \""},
        {"upper( name + vorname )", "C:\"MEIER     HANS    \""},
        {"kdnr + field->artgrp", "C:\"12345 080\""},
        {"kdnr+artgrp", "C:\"12345 080\""},
        {"( kdnr + plz )", "C:\"12345 40210\""},
        {"empty(fakt_nr)", "L:.T."},
        {"!empty( fakt_nr )", "L:.F."},
        {"dtos(datum)", "C:\"20240131\""},
        {"kdnr + DtoS( datum )", "C:\"12345 20240131\""},
        {"str( 999999 - field->qty_ger )", "C:\"    999879\""},
        {"lower( field->name )", "C:\"meier     \""},
        {"left( artgrp, 1 ) == \"A\"", "L:.F."},
        {"left( artgrp, 1 ) <> \"A\"", "L:.T."},
        {"kd->kd_class < 8", "L:.T."},
        {"( ! ( (kdsperre .OR. ausblenden) .AND. qty_ger < 1 .AND. vertr < 1 ) .AND. artgrp <> \"888\" .AND. "
         "!ausblenden )",
         "L:.T."},
        {"empty( fakt_nr ) .OR. kdsperre .OR. ausblenden", "L:.T."},
        {"!empty( fakt_nr ) .AND. !kdsperre .AND. !ausblenden", "L:.F."},
    });
}

}  // namespace
}  // namespace xq::xbase
