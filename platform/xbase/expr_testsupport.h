#pragma once
// The expression tests' world: two hand-made tables (layout and one record of raw bytes), a binder
// that resolves their fields and a few native functions and variables, an evaluation context, and
// the fixture that compiles and runs a text against them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <thread>

#include "platform/values/number.h"
#include "platform/xbase/expr.h"

namespace xq::xbase::exprtest {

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

}  // namespace xq::xbase::exprtest
