#pragma once
// A value of the xBase run time: nil, character, numeric, date or logical.
//
// Character values hold the raw bytes as stored in the table's code page (keys and comparisons are
// made on raw bytes); conversion to UTF-8 happens at the field boundary of the engine, not here.
// Numeric values carry the width and decimals they came with (a field's N(12,2), a literal's digits),
// because Str() without a width and numeric index keys use them.
#include <string>
#include <string_view>
#include <variant>

#include "platform/values/date.h"

namespace xq {

struct Number {
    double v = 0.0;
    int len = 10;   // display width as Str() would use it
    int dec = 0;
};

class Value {
public:
    enum class Type { Nil, Character, Numeric, Date, Logical };

    Value() = default;
    Value(std::string s) : v_(std::move(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(Number n) : v_(n) {}
    Value(double d, int len = 10, int dec = 0) : v_(Number{d, len, dec}) {}
    Value(xq::Date d) : v_(d) {}
    Value(bool b) : v_(b) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNil() const { return type() == Type::Nil; }
    bool isChar() const { return type() == Type::Character; }
    bool isNum() const { return type() == Type::Numeric; }
    bool isDate() const { return type() == Type::Date; }
    bool isLogical() const { return type() == Type::Logical; }

    const std::string& str() const { return std::get<std::string>(v_); }
    std::string& str() { return std::get<std::string>(v_); }
    const Number& num() const { return std::get<Number>(v_); }
    double dbl() const { return std::get<Number>(v_).v; }
    xq::Date date() const { return std::get<xq::Date>(v_); }
    bool logical() const { return std::get<bool>(v_); }

    // 'C', 'N', 'D', 'L' or 'U' as TYPE()/VALTYPE() report it.
    char typeLetter() const { return "UCNDL"[v_.index()]; }

private:
    std::variant<std::monostate, std::string, Number, xq::Date, bool> v_;
};

// Equal as a field would store them: same type and value, texts without their trailing blanks.
inline bool sameValue(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Value::Type::Character: {
            std::string_view x = a.str(), y = b.str();
            while (!x.empty() && x.back() == ' ') x.remove_suffix(1);
            while (!y.empty() && y.back() == ' ') y.remove_suffix(1);
            return x == y;
        }
        case Value::Type::Numeric: return a.dbl() == b.dbl();
        case Value::Type::Date: return a.date() == b.date();
        case Value::Type::Logical: return a.logical() == b.logical();
        default: return true;
    }
}

}  // namespace xq
