#include "platform/xbase/expr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <thread>

#include "platform/values/number.h"

namespace xq::xbase {
namespace {

// A hand-made table: field layout and one record of raw bytes.
struct Table {
    std::vector<FieldDef> fields;
    std::string record = " ";   // the deleted flag

    Table& add(const char* name, char type, uint16_t len, uint8_t dec = 0) {
        FieldDef f;
        f.name = name;
        f.type = type;
        f.length = len;
        f.decimals = dec;
        f.offset = static_cast<uint32_t>(record.size());
        fields.push_back(f);
        record.append(len, ' ');
        return *this;
    }
    const FieldDef& def(std::string_view name) const {
        for (const auto& f : fields)
            if (f.name == name) return f;
        throw std::logic_error("no field " + std::string(name));
    }
    // Raw bytes, padded with blanks (or cut) to the field's length.
    void set(std::string_view name, std::string_view raw) {
        const FieldDef& f = def(name);
        std::string v(raw.substr(0, f.length));
        v.resize(f.length, ' ');
        record.replace(f.offset, f.length, v);
    }
    template <class X>
    void setBinary(std::string_view name, X x) {
        const FieldDef& f = def(name);
        std::memcpy(record.data() + f.offset, &x, sizeof x);
    }
};

std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// Area 0 answers to a bare name, FIELD-> and KD->; area 1 to SEC->.
class Binder final : public ExprBinder {
public:
    Binder(const Table& kd, const Table& sec) : kd_(kd), sec_(sec) {
        natives_["LDISTRIBAREA"] = [this](const EvalContext&, std::span<const Value>) { return Value(distrib); };
        natives_["NSALESAREA"] = [](const EvalContext&, std::span<const Value>) { return Value(3.0, 10, 0); };
        natives_["TWICE"] = [](const EvalContext&, std::span<const Value> a) {
            if (a.size() == 1 && a[0].isChar()) return Value(a[0].str() + a[0].str());
            return Value(a.empty() ? 0.0 : a[0].dbl() * 2);
        };
        natives_["CNAME"] = [](const EvalContext&, std::span<const Value>) { return Value("Meier"); };
        natives_["DSTICHTAG"] = [](const EvalContext&, std::span<const Value>) {
            return Value(Date::fromYmd(2024, 2, 29));
        };
    }
    std::optional<FieldRef> field(std::string_view alias, std::string_view name) const override {
        const std::string a = upperAscii(alias), n = upperAscii(name);
        const Table* t = nullptr;
        int area = 0;
        if (a.empty() || a == "KD") {
            t = &kd_;
        } else if (a == "SEC") {
            t = &sec_;
            area = 1;
        } else {
            return std::nullopt;
        }
        for (const auto& f : t->fields)
            if (f.name == n) return FieldRef{area, f};
        return std::nullopt;
    }
    const NativeFunction* native(std::string_view name) const override {
        auto it = natives_.find(upperAscii(name));
        return it == natives_.end() ? nullptr : &it->second;
    }
    bool distrib = true;

private:
    const Table& kd_;
    const Table& sec_;
    std::map<std::string, NativeFunction> natives_;
};

class Context final : public EvalContext {
public:
    Context(const Table& kd, const Table& sec) : kd_(kd), sec_(sec) {
        set.dateFormat.pattern = "dd.mm.yy";
        set.dateFormat.epoch = 1950;
    }
    const char* record(int area) const override { return area == 0 ? kd_.record.data() : sec_.record.data(); }
    uint32_t recno(int area) const override { return area == 0 ? 42 : 7; }
    std::string memo(int, const FieldDef& f) const override { return f.name == "NOTIZ" ? memoText : std::string(); }
    const EvalSettings& settings() const override { return set; }
    EvalSettings set;
    std::string memoText = "first line\r\nsecond line";

private:
    const Table& kd_;
    const Table& sec_;
};

// A value as text for comparisons in tables: C:"..", N:<number>, D:YYYYMMDD, L:.T./.F., U
std::string show(const Value& v) {
    std::ostringstream o;
    switch (v.type()) {
    case Value::Type::Character: o << "C:\"" << v.str() << "\""; break;
    case Value::Type::Numeric: o << "N:" << v.dbl(); break;
    case Value::Type::Date: o << "D:" << dtos(v.date()); break;
    case Value::Type::Logical: o << (v.logical() ? "L:.T." : "L:.F."); break;
    case Value::Type::Nil: o << "U"; break;
    }
    return o.str();
}

class ExprTest : public ::testing::Test {
protected:
    ExprTest() : binder(kd, sec), ctx(kd, sec) {
        kd.add("KDNR", 'C', 6)
            .add("NAME", 'C', 10)
            .add("VORNAME", 'C', 8)
            .add("VORWAHL", 'C', 6)
            .add("TELEFON", 'C', 10)
            .add("FAKT_NR", 'C', 6)
            .add("ARTGRP", 'C', 3)
            .add("PLZ", 'C', 5)
            .add("VERTR", 'N', 1)
            .add("KD_CLASS", 'N', 2)
            .add("UMSATZ", 'N', 12, 2)
            .add("NEGATIV", 'N', 8, 2)
            .add("QTY_GER", 'N', 6)
            .add("DATUM", 'D', 8)
            .add("LEER", 'D', 8)
            .add("KDSPERRE", 'L', 1)
            .add("AUSBLENDEN", 'L', 1)
            .add("NOTIZ", 'M', 10)
            .add("CNT", 'I', 4)
            .add("PREIS", 'B', 8, 2)
            .add("BETRAG", 'Y', 8)
            .add("STAMP", 'T', 8)
            .add("TIMEST_ANG", 'C', 17)
            .add("WEIRD", 'N', 20, 5);
        kd.set("KDNR", "12345");
        kd.set("NAME", "Meier");
        kd.set("VORNAME", "Hans");
        kd.set("VORWAHL", "0211");
        kd.set("TELEFON", "12 34 5");
        kd.set("ARTGRP", "080");
        kd.set("PLZ", "40210");
        kd.set("VERTR", "3");
        kd.set("KD_CLASS", " 5");
        kd.set("UMSATZ", "     1234.50");
        kd.set("NEGATIV", "  -12.25");
        kd.set("QTY_GER", "   120");
        kd.set("DATUM", "20240131");
        kd.set("KDSPERRE", "T");
        kd.set("AUSBLENDEN", "F");
        kd.setBinary<int32_t>("CNT", -17);
        kd.setBinary<double>("PREIS", 19.99);
        kd.setBinary<int64_t>("BETRAG", 123456789);   // 12345.6789
        kd.setBinary<int32_t>("STAMP", 2451545);      // 2000-01-01
        kd.set("TIMEST_ANG", "31.01.24 12:34:56");
        kd.set("WEIRD", "1.5E3");
        sec.add("NAME", 'C', 10).add("VORNAME", 'C', 8).add("KD_ONLY", 'N', 2);
        sec.set("NAME", "Schulz");
        sec.set("VORNAME", "Anna");
        sec.set("KD_ONLY", " 5");
    }

    Value eval(std::string_view text) { return Expr::compile(text, binder).eval(ctx); }
    std::string run(std::string_view text) { return show(eval(text)); }
    std::string error(std::string_view text) {
        try {
            Expr::compile(text, binder).eval(ctx);
        } catch (const ExprError& e) {
            return e.what();
        }
        return "(no error)";
    }

    Table kd, sec;
    Binder binder;
    Context ctx;
};

struct Case {
    const char* expr;
    const char* expected;
};

class ExprEval : public ExprTest {
protected:
    void check(const std::vector<Case>& cases) {
        for (const auto& c : cases) EXPECT_EQ(run(c.expr), c.expected) << c.expr;
    }
    void checkErrors(const std::vector<Case>& cases) {
        for (const auto& c : cases) EXPECT_EQ(error(c.expr), c.expected) << c.expr;
    }
};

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

TEST_F(ExprEval, SyntaxErrorsNameTheTextAndTheColumn) {
    checkErrors({
        {"kdnr = ", "expression \"kdnr = \" : unexpected end at column 8"},
        {"kdnr = = 1", "expression \"kdnr = = 1\" : unexpected \"=\" at column 8"},
        {"(kdnr", "expression \"(kdnr\" : unexpected end at column 6"},
        {"kdnr)", "expression \"kdnr)\" : unexpected \")\" at column 5"},
        {"'abc", "expression \"'abc\" : unterminated string at column 1"},
        {"kdnr .xor. plz", "expression \"kdnr .xor. plz\" : unexpected \".\" at column 6"},
        {"&cFilter", "expression \"&cFilter\" : macro expansion (&) is not supported at column 1"},
        {"", "expression \"\" : empty expression"},
        {"  ", "expression \"  \" : empty expression"},
        {"upper(name", "expression \"upper(name\" : unexpected end at column 11"},
        {"upper(name,)", "expression \"upper(name,)\" : unexpected \")\" at column 12"},
        {"kd->", "expression \"kd->\" : unexpected end at column 5"},
        {"1 2", "expression \"1 2\" : unexpected \"2\" at column 3"},
        {"name @ 1", "expression \"name @ 1\" : unexpected \"@\" at column 6"},
    });
}

TEST_F(ExprEval, UnknownNamesAndTypeErrors) {
    checkErrors({
        {"kdnrx", "expression \"kdnrx\" : unknown field \"kdnrx\" at column 1"},
        {"kd->nix + kdnr", "expression \"kd->nix + kdnr\" : unknown field \"kd->nix\" at column 5"},
        {"art->artnr", "expression \"art->artnr\" : unknown field \"art->artnr\" at column 6"},
        {"m->nix", "expression \"m->nix\" : unknown variable \"nix\" at column 4"},
        {"file('x.dbf')", "expression \"file('x.dbf')\" : unknown function \"file\" at column 1"},
        {"run('rm')", "expression \"run('rm')\" : unknown function \"run\" at column 1"},
        {"kdnr + 1", "expression \"kdnr + 1\" : type mismatch for \"+\": character and numeric at column 6"},
        {"vertr = '3'", "expression \"vertr = '3'\" : type mismatch for \"=\": numeric and character at column 7"},
        {"!kdnr", "expression \"!kdnr\" : type mismatch for \".NOT.\": character at column 1"},
        {"kdsperre .AND. 1", "expression \"kdsperre .AND. 1\" : type mismatch for \".AND.\": logical and numeric at column 10"},
        {"-kdnr", "expression \"-kdnr\" : type mismatch for unary \"-\": character at column 1"},
        {"vertr $ 'abc'", "expression \"vertr $ 'abc'\" : type mismatch for \"$\": numeric and character at column 7"},
        {"upper(vertr)", "expression \"upper(vertr)\" : argument 1 of upper() must be character, not numeric at column 1"},
        {"substr(kdnr)", "expression \"substr(kdnr)\" : wrong number of arguments for substr() at column 1"},
        {"deleted(1)", "expression \"deleted(1)\" : wrong number of arguments for deleted() at column 1"},
        {"datum * 2", "expression \"datum * 2\" : type mismatch for \"*\": date and numeric at column 7"},
        {"datum + datum", "expression \"datum + datum\" : type mismatch for \"+\": date and date at column 7"},
        {"max(kdnr, 'a')", "expression \"max(kdnr, 'a')\" : max() takes numbers or dates at column 1"},
        {"twice(1) + 'x'", "expression \"twice(1) + 'x'\" : type mismatch for \"+\" at column 10: numeric and character"},
    });
}

TEST_F(ExprEval, AbbreviationsNeedFourLetters) {
    EXPECT_EQ(run("uppe(name)"), "C:\"MEIER     \"");
    EXPECT_EQ(run("allt(name)"), "C:\"Meier\"");
    EXPECT_EQ(run("TRANSFO(vertr, '99')"), "C:\" 3\"");
    EXPECT_EQ(error("upp(name)"), "expression \"upp(name)\" : unknown function \"upp\" at column 1");
    EXPECT_EQ(error("uppers(name)"), "expression \"uppers(name)\" : unknown function \"uppers\" at column 1");
}

TEST_F(ExprEval, LogicalEvaluationOfFilters) {
    Expr e = Expr::compile("kdnr = \"12345\" .AND. !empty(fakt_nr)", binder);
    kd.set("FAKT_NR", "R00001");
    EXPECT_TRUE(e.evalLogical(ctx));
    kd.set("FAKT_NR", "");
    EXPECT_FALSE(e.evalLogical(ctx));
    kd.set("KDNR", "54321");
    kd.set("FAKT_NR", "R00001");
    EXPECT_FALSE(e.evalLogical(ctx));

    Expr key = Expr::compile("kdnr", binder);
    EXPECT_THROW(key.evalLogical(ctx), ExprError);
    Expr native = Expr::compile("twice(1)", binder);
    EXPECT_THROW(native.evalLogical(ctx), ExprError);
}

TEST_F(ExprEval, ResultTypeLengthAndFields) {
    struct R {
        const char* expr;
        Value::Type type;
        size_t length;
    };
    for (const R& r : std::vector<R>{
             {"kdnr", Value::Type::Character, 6},
             {"padr( trim( vorwahl ) + trim( telefon ), 16 )", Value::Type::Character, 16},
             {"str(vertr, 1)+plz", Value::Type::Character, 6},
             {"upper( sec->name + sec->vorname )", Value::Type::Character, 18},
             {"dtos(datum)+substr(timest_ang,10,8)", Value::Type::Character, 0},
             {"kdnr + DtoS( datum )", Value::Type::Character, 14},
             {"trim(name)", Value::Type::Character, 0},
             {"umsatz", Value::Type::Numeric, 12},
             {"datum", Value::Type::Date, 8},
             {"!deleted()", Value::Type::Logical, 1},
             {"lDistribArea()", Value::Type::Nil, 0},
         }) {
        const Expr e = Expr::compile(r.expr, binder);
        EXPECT_EQ(e.resultType(), r.type) << r.expr;
        EXPECT_EQ(e.resultLength(), r.length) << r.expr;
        EXPECT_EQ(e.text(), r.expr);
    }
    const Expr e = Expr::compile("upper( sec->name + name ) + kd->name + dtos(datum)", binder);
    ASSERT_EQ(e.fieldsUsed().size(), 3u);
    EXPECT_EQ(e.fieldsUsed()[0].area, 1);
    EXPECT_EQ(e.fieldsUsed()[0].def.name, "NAME");
    EXPECT_EQ(e.fieldsUsed()[1].area, 0);
    EXPECT_EQ(e.fieldsUsed()[1].def.name, "NAME");
    EXPECT_EQ(e.fieldsUsed()[2].def.name, "DATUM");
}

TEST_F(ExprEval, WhatDependsOnMoreThanTheRecord) {
    struct D {
        const char* expr;
        bool session;
    };
    for (const D& d : std::vector<D>{
             {"kdnr", false},
             {"upper( name ) + dtos( datum )", false},
             {"str( vertr, 1 ) + padr( trim( vorwahl ), 8 )", false},
             {"kdnr == '12345' .AND. 'x' $ name .AND. umsatz > 0", false},
             {"!deleted() .AND. datum < stod( '20240101' ) .AND. recno() > 1", false},
             {"iif( kdsperre, left( plz, 2 ), '  ' )", false},
             {"dtoc( datum )", true},              // the date format
             {"ctod( substr( timest_ang, 1, 8 ) )", true},
             {"padr( datum, 10 )", true},          // a date padded to text goes through dtoc()
             {"transform( umsatz, '999.99' )", true},
             {"datum > date() - 30", true},        // today
             {"name = 'Mei'", true},               // SET EXACT
             {"name <> 'Meier'", true},
             {"name < 'N'", true},
             {"lDistribArea()", true},             // a native function
             {"nSalesArea", true},                 // a memory variable
             {"upper( sec->name )", true},         // another work area
         }) {
        EXPECT_EQ(Expr::compile(d.expr, binder).dependsOnSession(), d.session) << d.expr;
    }
    EXPECT_FALSE(Expr().dependsOnSession());
}

TEST_F(ExprEval, EmptyHandleAndMoves) {
    Expr none;
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(none.text(), "");
    EXPECT_TRUE(none.fieldsUsed().empty());
    EXPECT_TRUE(none.eval(ctx).isNil());
    Expr a = Expr::compile("kdnr", binder);
    Expr b = std::move(a);
    EXPECT_TRUE(b.valid());
    EXPECT_EQ(show(b.eval(ctx)), "C:\"12345 \"");
}

TEST_F(ExprEval, ResultsDoNotDependOnEarlierEvaluations) {
    Expr e = Expr::compile("upper(trim(name)) + '|' + padl(kdnr, 8)", binder);
    EXPECT_EQ(show(e.eval(ctx)), "C:\"MEIER|  12345 \"");
    kd.set("NAME", "Schmidt-Rottluff");
    kd.set("KDNR", "1");
    EXPECT_EQ(show(e.eval(ctx)), "C:\"SCHMIDT-RO|  1     \"");
    kd.set("NAME", "");
    EXPECT_EQ(show(e.eval(ctx)), "C:\"|  1     \"");
}

TEST_F(ExprEval, EvaluationIntoAValueReusesItsString) {
    const Expr key = Expr::compile("padr( trim( vorwahl ) + trim( telefon ), 16 )", binder);
    Value out(std::string(64, 'x'));
    const char* storage = out.str().data();
    key.eval(ctx, out);
    EXPECT_EQ(show(out), "C:\"021112 34 5     \"");
    EXPECT_EQ(out.str().data(), storage);   // same buffer: no allocation per key
    const Expr num = Expr::compile("umsatz", binder);
    num.eval(ctx, out);
    EXPECT_EQ(show(out), "N:1234.5");
    key.eval(ctx, out);
    EXPECT_EQ(show(out), "C:\"021112 34 5     \"");
    Expr none;
    none.eval(ctx, out);
    EXPECT_TRUE(out.isNil());
}

TEST_F(ExprEval, NestedEvaluationFromANativeFunction) {
    // A native that evaluates another expression while the outer one holds scratch buffers.
    const Expr inner = Expr::compile("upper(vorname) + '!'", binder);
    struct NestBinder final : ExprBinder {
        const ExprBinder* base;
        NativeFunction fn;
        std::optional<FieldRef> field(std::string_view a, std::string_view n) const override { return base->field(a, n); }
        const NativeFunction* native(std::string_view name) const override { return name == "inner" ? &fn : nullptr; }
    } nb;
    nb.base = &binder;
    nb.fn = [&inner](const EvalContext& c, std::span<const Value>) { return inner.eval(c); };
    const Expr outer = Expr::compile("lower(name) + inner() + trim(kdnr)", nb);
    EXPECT_EQ(show(outer.eval(ctx)), "C:\"meier     HANS    !12345\"");
}

TEST_F(ExprEval, EvaluationFromSeveralThreads) {
    const Expr e = Expr::compile("upper(trim(name) + vorname) + str(vertr, 3)", binder);
    std::vector<std::thread> threads;
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
                if (show(e.eval(ctx)) != "C:\"MEIERHANS      3\"") ++bad[static_cast<size_t>(t)];
        });
    }
    for (auto& th : threads) th.join();
    for (int b : bad) EXPECT_EQ(b, 0);
}

TEST_F(ExprEval, DeepNestingIsRefusedNotACrash) {
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_NE(error(deep).find("nested too deeply"), std::string::npos);
    const std::string nots(5000, '!');
    EXPECT_NE(error(nots + "kdsperre").find("nested too deeply"), std::string::npos);
    EXPECT_EQ(run(std::string(50, '(') + "vertr" + std::string(50, ')')), "N:3");
    // long chains of one operator make deep trees without deep parsing
    std::string chain = "1";
    for (int i = 0; i < 5000; ++i) chain += "+1";
    EXPECT_NE(error(chain).find("nested too deeply"), std::string::npos);
    std::string ands = "kdsperre";
    for (int i = 0; i < 5000; ++i) ands += " .AND. kdsperre";
    EXPECT_NE(error(ands).find("nested too deeply"), std::string::npos);
    chain = "1";
    for (int i = 0; i < 500; ++i) chain += "+1";
    EXPECT_EQ(run(chain), "N:501");
}

// Texts from index headers written by other programs are outside input: whatever they hold, the
// evaluator answers with a value or an ExprError, never with a crash.
TEST_F(ExprEval, ArbitraryTextsCompileOrFailCleanly) {
    static const char* const pieces[] = {
        "kdnr", "vertr", "umsatz", "datum", "leer", "kdsperre", "notiz", "cnt", "stamp", "sec->name", "field->plz",
        "kd->", "m->", "nSalesArea", "lDistribArea()", "twice(", "upper(", "substr(", "padr(", "str(", "iif(",
        "dtos(", "ctod(", "val(", "transform(", "max(", "replicate(", "space(", "empty(", "at(", "(", ")", ",",
        "+", "-", "*", "/", "%", "^", "**", "=", "==", "<>", "#", "!=", "<", "<=", ">", ">=", "$", "!", ".NOT.",
        ".AND.", ".OR.", ".T.", ".F.", "'ab'", "\"x y\"", "[z]", "''", "0", "1", "-1", "2.5", "999999",
        "1000000000", " ", "'", "\"", ".", "&", "@", "chr(0)", "1e3",
    };
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    int compiled = 0;
    for (int i = 0; i < 6000; ++i) {
        std::string text;
        const int n = 1 + static_cast<int>(next() % 9);
        for (int k = 0; k < n; ++k) {
            text += pieces[next() % std::size(pieces)];
            if (next() % 2) text += ' ';
        }
        try {
            const Expr e = Expr::compile(text, binder);
            ++compiled;
            Value v;
            e.eval(ctx, v);
            (void)e.eval(ctx);
            if (e.resultType() == Value::Type::Logical) (void)e.evalLogical(ctx);
        } catch (const ExprError& err) {
            EXPECT_EQ(std::string(err.what()).rfind("expression \"" + text + "\" : ", 0), 0u) << err.what();
        }
    }
    EXPECT_GT(compiled, 150);
}

TEST_F(ExprEval, LongStringsAreCapped) {
    EXPECT_EQ(eval("space(100000000)").str().size(), 65535u);
    EXPECT_EQ(eval("replicate('ab', 100000000)").str().size(), 65534u);
    EXPECT_EQ(eval("padr('a', 1000000000000)").str().size(), 65535u);
    // Joining texts stops at the limit with an error, however deep the joins are nested.
    EXPECT_EQ(eval("space(65534) + 'x'").str().size(), 65535u);
    for (const char* text : {"space(65535) + 'x'", "'xy' + replicate('ab', 40000)", "space(65535) - 'x'",
                             "cName() + space(65535)",
                             "((space(40000) + space(40000)) + (space(40000) + space(40000))) + space(9)"}) {
        const std::string e = error(text);
        EXPECT_NE(e.find("text longer than 65535 characters at column"), std::string::npos) << text << ": " << e;
    }
}

}  // namespace
}  // namespace xq::xbase
