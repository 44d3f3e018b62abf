// The built-in functions of the expression language.
//
// Only functions of values: none reads files, runs commands or expands macros. Names are matched
// without regard to case, in full or abbreviated to four letters or more as the classic engines
// accept them ("subs" for substr, "dele" for deleted).
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/values/number.h"
#include "platform/xbase/expr_nodes.h"

namespace xq::xbase::detail {

bool blankText(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

namespace {

enum class Fn : uint8_t {
    Upper, Lower, Trim, RTrim, LTrim, AllTrim, Left, Right, Substr, PadR, PadL, PadC,
    Str, StrZero, Val, Dtos, Ctod, Dtoc, Stod, Empty, Year, Month, Day, Date, Int, Round, Abs,
    Max, Min, Len, At, Space, Replicate, Iif, If, Deleted, Recno, Chr, Asc, Transform,
};

struct FnInfo {
    const char* name;
    Fn fn;
    // Accepted types per argument: C N D L, or '*' for any; an upper-case string is a required
    // argument, lower case an optional one.
    const char* args;
};

constexpr std::array<FnInfo, 40> kFunctions = {{
    {"upper", Fn::Upper, "C"},       {"lower", Fn::Lower, "C"},          {"trim", Fn::Trim, "C"},
    {"rtrim", Fn::RTrim, "C"},       {"ltrim", Fn::LTrim, "C"},          {"alltrim", Fn::AllTrim, "C"},
    {"left", Fn::Left, "CN"},        {"right", Fn::Right, "CN"},         {"substr", Fn::Substr, "CNn"},
    {"padr", Fn::PadR, "*Nc"},       {"padl", Fn::PadL, "*Nc"},          {"padc", Fn::PadC, "*Nc"},
    {"str", Fn::Str, "Nnn"},         {"strzero", Fn::StrZero, "Nnn"},    {"val", Fn::Val, "C"},
    {"dtos", Fn::Dtos, "D"},         {"ctod", Fn::Ctod, "C"},            {"dtoc", Fn::Dtoc, "D"},
    {"stod", Fn::Stod, "C"},         {"empty", Fn::Empty, "*"},          {"year", Fn::Year, "D"},
    {"month", Fn::Month, "D"},       {"day", Fn::Day, "D"},              {"date", Fn::Date, ""},
    {"int", Fn::Int, "N"},           {"round", Fn::Round, "NN"},         {"abs", Fn::Abs, "N"},
    {"max", Fn::Max, "**"},          {"min", Fn::Min, "**"},             {"len", Fn::Len, "C"},
    {"at", Fn::At, "CC"},            {"space", Fn::Space, "N"},          {"replicate", Fn::Replicate, "CN"},
    {"iif", Fn::Iif, "L**"},         {"if", Fn::If, "L**"},              {"deleted", Fn::Deleted, ""},
    {"recno", Fn::Recno, ""},        {"chr", Fn::Chr, "N"},              {"asc", Fn::Asc, "C"},
    {"transform", Fn::Transform, "*C"},
}};

bool sameLower(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

T argType(char letter) {
    switch (letter) {
    case 'C':
    case 'c': return T::C;
    case 'N':
    case 'n': return T::N;
    case 'D':
    case 'd': return T::D;
    case 'L':
    case 'l': return T::L;
    default: return T::Any;
    }
}

// A count argument (width, length, position): the whole part of the number.
long count(Frame& f, const Node& n) {
    const double v = n.N(f).v;
    if (v >= 1e9) return 1000000000L;
    if (v <= -1e9) return -1000000000L;
    return static_cast<long>(std::trunc(v));
}

size_t capped(long n) { return n <= 0 ? 0 : std::min(static_cast<size_t>(n), kMaxString); }

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// Str() of a whole number without decimals, the common case of numeric keys ("str(vertr, 1)"),
// written into the buffer without the general decimal formatter: the same text, no allocation.
bool strWhole(double v, int len, int dec, std::string& out) {
    if (dec != 0 || len <= 0 || !(std::fabs(v) < 1e15) || v != std::trunc(v)) return false;
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(v));
    const auto n = static_cast<size_t>(r.ptr - digits);
    const auto width = static_cast<size_t>(len);
    if (n > width) {
        out.assign(width, '*');
    } else {
        out.assign(width - n, ' ');
        out.append(digits, n);
    }
    return true;
}

// Display width of the integer part of a number, as Int() and Round() keep it.
int intPart(const Number& n) { return std::max(1, n.len - (n.dec > 0 ? n.dec + 1 : 0)); }

class FnNode : public Node {
public:
    FnNode(T t, Fn fn, std::vector<NodePtr> args, int column) : Node(t, column), fn_(fn), a_(std::move(args)) {
        height = heightOver(a_);
    }

protected:
    const Node& arg(size_t i) const { return *a_[i]; }
    bool has(size_t i) const { return i < a_.size(); }
    Fn fn_;
    std::vector<NodePtr> a_;
};

// The text a pad function pads. A character argument is handed on as it is; a number (without its
// leading blanks) or a date (as dtoc() writes it) is written into `buf`, and the view returned is
// then all of `buf`, so that the caller may pad `buf` in place.
std::string_view padSource(Frame& f, const Node& n, std::string& buf) {
    const auto number = [&buf](const Number& num) {
        buf = xq::str(num);
        buf.erase(0, std::min(buf.find_first_not_of(' '), buf.size()));
        return std::string_view(buf);
    };
    switch (n.type) {
    case T::C: return n.C(f);
    case T::N: return number(n.N(f));
    case T::D: buf = xq::dtoc(n.D(f), f.ctx.settings().dateFormat); return buf;
    case T::L:
    case T::Any: break;
    }
    Value v = n.V(f);
    if (v.isChar()) {
        buf.swap(v.str());
        return buf;
    }
    if (v.isNum()) return number(v.num());
    if (v.isDate()) {
        buf = xq::dtoc(v.date(), f.ctx.settings().dateFormat);
        return buf;
    }
    fail(f.text, "type mismatch at column " + std::to_string(n.col) + ": character, number or date expected, " +
                     (v.isNil() ? std::string("nothing") : typeName(typeOf(v))) + " found");
}

class FnC final : public FnNode {
public:
    FnC(Fn fn, std::vector<NodePtr> args, int column, size_t width)
        : FnNode(T::C, fn, std::move(args), column), width_(width) {}

    size_t width() const override { return width_; }

    std::string_view C(Frame& f) const override {
        switch (fn_) {
        case Fn::Upper:
        case Fn::Lower: {
            const std::string_view s = arg(0).C(f);
            std::string& out = f.buf(slot);
            out.assign(s);
            const bool up = fn_ == Fn::Upper;
            for (char& c : out) {
                if (up && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                if (!up && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
            return out;
        }
        case Fn::Trim:
        case Fn::RTrim: return trimRight(arg(0).C(f));
        case Fn::LTrim: return trimLeft(arg(0).C(f));
        case Fn::AllTrim: return trimLeft(trimRight(arg(0).C(f)));
        case Fn::Left: {
            const std::string_view s = arg(0).C(f);
            const long n = count(f, arg(1));
            return n <= 0 ? std::string_view() : s.substr(0, static_cast<size_t>(n));
        }
        case Fn::Right: {
            const std::string_view s = arg(0).C(f);
            const long n = count(f, arg(1));
            if (n <= 0) return {};
            const size_t k = std::min(s.size(), static_cast<size_t>(n));
            return s.substr(s.size() - k);
        }
        case Fn::Substr: {
            const std::string_view s = arg(0).C(f);
            long start = count(f, arg(1));
            size_t from = 0;
            if (start > 0) {
                from = static_cast<size_t>(start - 1);
            } else if (start < 0) {
                const long k = static_cast<long>(s.size()) + start;
                from = k < 0 ? 0 : static_cast<size_t>(k);
            }
            if (from >= s.size()) return {};
            if (!has(2)) return s.substr(from);
            const long n = count(f, arg(2));
            return n <= 0 ? std::string_view() : s.substr(from, static_cast<size_t>(n));
        }
        case Fn::PadR:
        case Fn::PadL:
        case Fn::PadC: {
            std::string& out = f.buf(slot);
            const std::string_view s = padSource(f, arg(0), out);
            const bool inPlace = s.data() == out.data() && s.size() == out.size();
            const size_t n = capped(count(f, arg(1)));
            char fill = ' ';
            if (has(2)) {
                const std::string_view fs = arg(2).C(f);
                if (!fs.empty()) fill = fs[0];
            }
            if (s.size() >= n) return s.substr(0, n);   // too long: cut, keeping the start
            const size_t pad = n - s.size();
            const size_t before = fn_ == Fn::PadR ? 0 : (fn_ == Fn::PadL ? pad : pad / 2);
            if (inPlace) {
                // a converted number or date: `s` is all of the buffer
                out.insert(0, before, fill);
                out.append(pad - before, fill);
                return out;
            }
            out.assign(before, fill);
            out.append(s);
            out.append(pad - before, fill);
            return out;
        }
        case Fn::Str:
        case Fn::StrZero: {
            const Number n = arg(0).N(f);
            std::string& out = f.buf(slot);
            int len = n.len, dec = n.dec;
            if (has(1)) {
                len = static_cast<int>(std::clamp<long>(count(f, arg(1)), 0, 255));
                dec = has(2) ? static_cast<int>(std::clamp<long>(count(f, arg(2)), 0, 255)) : 0;
            }
            if (fn_ == Fn::Str && strWhole(n.v, len, dec, out)) return out;
            out = fn_ == Fn::Str ? xq::str(n.v, len, dec) : xq::strZero(n.v, len, dec);
            return out;
        }
        case Fn::Dtos: {
            if (const char* stored = arg(0).storedDate(f)) {
                bool canonical = false;
                const xq::Date d = readStoredDate(stored, canonical);
                if (canonical) return {stored, 8};   // the stored bytes are already the answer
                std::string& out = f.buf(slot);
                out = xq::dtos(d);
                return out;
            }
            std::string& out = f.buf(slot);
            out = xq::dtos(arg(0).D(f));
            return out;
        }
        case Fn::Dtoc: {
            std::string& out = f.buf(slot);
            out = xq::dtoc(arg(0).D(f), f.ctx.settings().dateFormat);
            return out;
        }
        case Fn::Space:
        case Fn::Replicate: {
            std::string& out = f.buf(slot);
            if (fn_ == Fn::Space) {
                out.assign(capped(count(f, arg(0))), ' ');
                return out;
            }
            const std::string_view s = arg(0).C(f);
            const long n = count(f, arg(1));
            out.clear();
            if (s.empty() || n <= 0) return out;
            const size_t times = std::min(static_cast<size_t>(n), kMaxString / s.size());
            out.reserve(times * s.size());
            for (size_t i = 0; i < times; ++i) out.append(s);
            return out;
        }
        case Fn::Chr: {
            std::string& out = f.buf(slot);
            const long n = count(f, arg(0));
            out.assign(1, static_cast<char>(static_cast<unsigned char>(((n % 256) + 256) % 256)));
            return out;
        }
        case Fn::Transform: {
            const Value v = arg(0).V(f);
            const std::string_view pic = arg(1).C(f);
            std::string& out = f.buf(slot);
            out = xq::transform(v, pic, f.ctx.settings().dateFormat);
            return out;
        }
        case Fn::Iif:
        case Fn::If: return arg(0).L(f) ? arg(1).C(f) : arg(2).C(f);
        default: break;
        }
        fail(f.text, "internal error: character function");
    }

private:
    size_t width_;
};

class FnN final : public FnNode {
public:
    FnN(Fn fn, std::vector<NodePtr> args, int column) : FnNode(T::N, fn, std::move(args), column) {}

    Number N(Frame& f) const override {
        switch (fn_) {
        case Fn::Val: return xq::valNumber(arg(0).C(f));
        case Fn::Len: return computed(static_cast<double>(arg(0).C(f).size()), 0);
        case Fn::At: {
            const std::string_view needle = arg(0).C(f);
            const std::string_view hay = arg(1).C(f);
            const size_t p = needle.empty() ? std::string_view::npos : hay.find(needle);
            return computed(p == std::string_view::npos ? 0.0 : static_cast<double>(p + 1), 0);
        }
        case Fn::Asc: {
            const std::string_view s = arg(0).C(f);
            return computed(s.empty() ? 0.0 : static_cast<double>(static_cast<unsigned char>(s[0])), 0);
        }
        case Fn::Year: return Number{static_cast<double>(arg(0).D(f).year()), 5, 0};
        case Fn::Month: return Number{static_cast<double>(arg(0).D(f).month()), 3, 0};
        case Fn::Day: return Number{static_cast<double>(arg(0).D(f).day()), 3, 0};
        case Fn::Int: {
            const Number n = arg(0).N(f);
            const double v = std::trunc(n.v);
            return Number{v == 0 ? 0.0 : v, intPart(n), 0};
        }
        case Fn::Round: {
            const Number n = arg(0).N(f);
            const int dec = static_cast<int>(std::clamp<long>(count(f, arg(1)), -15, 15));
            const double v = xq::round(n.v, dec);
            const int d = std::max(dec, 0);
            return Number{v == 0 ? 0.0 : v, intPart(n) + (d > 0 ? d + 1 : 0), d};
        }
        case Fn::Abs: {
            Number n = arg(0).N(f);
            n.v = std::fabs(n.v);
            return n;
        }
        case Fn::Max:
        case Fn::Min: {
            const Number a = arg(0).N(f);
            const Number b = arg(1).N(f);
            if (fn_ == Fn::Max) return b.v > a.v ? b : a;
            return b.v < a.v ? b : a;
        }
        case Fn::Recno: return computed(static_cast<double>(f.ctx.recno(0)), 0);
        case Fn::Iif:
        case Fn::If: return arg(0).L(f) ? arg(1).N(f) : arg(2).N(f);
        default: break;
        }
        fail(f.text, "internal error: numeric function");
    }
};

class FnD final : public FnNode {
public:
    FnD(Fn fn, std::vector<NodePtr> args, int column) : FnNode(T::D, fn, std::move(args), column) {}

    xq::Date D(Frame& f) const override {
        switch (fn_) {
        case Fn::Ctod: return xq::ctod(arg(0).C(f), f.ctx.settings().dateFormat);
        case Fn::Stod: return xq::stod(arg(0).C(f));
        case Fn::Date: return xq::Date::today();
        case Fn::Max:
        case Fn::Min: {
            const xq::Date a = arg(0).D(f);
            const xq::Date b = arg(1).D(f);
            if (fn_ == Fn::Max) return b > a ? b : a;
            return b < a ? b : a;
        }
        case Fn::Iif:
        case Fn::If: return arg(0).L(f) ? arg(1).D(f) : arg(2).D(f);
        default: break;
        }
        fail(f.text, "internal error: date function");
    }
};

class FnL final : public FnNode {
public:
    FnL(Fn fn, std::vector<NodePtr> args, int column) : FnNode(T::L, fn, std::move(args), column) {}

    bool L(Frame& f) const override {
        switch (fn_) {
        case Fn::Empty: {
            const Node& x = arg(0);
            switch (x.type) {
            case T::C: return blankText(x.C(f));
            case T::N: return x.N(f).v == 0;
            case T::D: return x.D(f).empty();
            case T::L: return !x.L(f);
            case T::Any: break;
            }
            const Value v = x.V(f);
            switch (v.type()) {
            case Value::Type::Character: return blankText(v.str());
            case Value::Type::Numeric: return v.dbl() == 0;
            case Value::Type::Date: return v.date().empty();
            case Value::Type::Logical: return !v.logical();
            case Value::Type::Nil: break;
            }
            return true;
        }
        case Fn::Deleted: return f.ctx.record(0)[0] == '*';
        case Fn::Iif:
        case Fn::If: return arg(0).L(f) ? arg(1).L(f) : arg(2).L(f);
        default: break;
        }
        fail(f.text, "internal error: logical function");
    }
};

// iif() with branches of different types, and max()/min() of values typed at run time.
class FnAny final : public FnNode {
public:
    FnAny(Fn fn, std::vector<NodePtr> args, int column) : FnNode(T::Any, fn, std::move(args), column) {}

    Value V(Frame& f) const override {
        if (fn_ == Fn::Iif || fn_ == Fn::If) return arg(0).L(f) ? arg(1).V(f) : arg(2).V(f);
        const Value a = arg(0).V(f);
        const Value b = arg(1).V(f);
        const bool max = fn_ == Fn::Max;
        if (a.isNum() && b.isNum()) return (max ? b.dbl() > a.dbl() : b.dbl() < a.dbl()) ? b : a;
        if (a.isDate() && b.isDate()) return (max ? b.date() > a.date() : b.date() < a.date()) ? b : a;
        fail(f.text, std::string("type mismatch in ") + (max ? "max()" : "min()") + " at column " +
                         std::to_string(col));
    }
};

// The value of a numeric literal argument, to know a result's width at compile time.
bool literalCount(const std::vector<NodePtr>& args, size_t i, long& out) {
    if (i >= args.size() || !args[i]->constant() || args[i]->type != T::N) return false;
    Scratch s;
    struct NoContext final : EvalContext {
        const char* record(int) const override { return nullptr; }
        uint32_t recno(int) const override { return 0; }
        const EvalSettings& settings() const override { return set; }
        EvalSettings set;
    } ctx;
    const std::string text;
    Frame f{ctx, s, 0, text, false};
    out = count(f, *args[i]);
    return true;
}

}  // namespace

int builtinFunction(std::string_view name, bool& exact) {
    exact = true;
    for (size_t i = 0; i < kFunctions.size(); ++i)
        if (sameLower(name, kFunctions[i].name)) return static_cast<int>(i);
    exact = false;
    if (name.size() < 4) return -1;
    int found = -1;
    for (size_t i = 0; i < kFunctions.size(); ++i) {
        const std::string_view full = kFunctions[i].name;
        if (full.size() > name.size() && sameLower(name, full.substr(0, name.size()))) {
            if (found >= 0) return -1;   // ambiguous abbreviation
            found = static_cast<int>(i);
        }
    }
    return found;
}

NodePtr makeFunction(Build& b, int id, std::string_view written, std::vector<NodePtr> args, int column) {
    const FnInfo& info = kFunctions[static_cast<size_t>(id)];
    const std::string_view signature = info.args;
    size_t required = 0;
    for (char c : signature)
        if (c == '*' || (c >= 'A' && c <= 'Z')) ++required;
    if (args.size() < required || args.size() > signature.size())
        b.errorAt("wrong number of arguments for " + std::string(written) + "()", column);
    for (size_t i = 0; i < args.size(); ++i) {
        const T want = argType(signature[i]);
        const T got = args[i]->type;
        if (want != T::Any && got != T::Any && got != want)
            b.errorAt("argument " + std::to_string(i + 1) + " of " + std::string(written) + "() must be " +
                          typeName(want) + ", not " + typeName(got),
                      column);
    }

    const Fn fn = info.fn;
    const bool pads = fn == Fn::PadR || fn == Fn::PadL || fn == Fn::PadC;
    if (pads && args[0]->type == T::L)
        b.errorAt("argument 1 of " + std::string(written) + "() must be character, numeric or date, not logical",
                  column);
    // Functions that read the date format or the clock; a pad function writes a date as dtoc().
    const bool padsDate = pads && (args[0]->type == T::D || args[0]->type == T::Any);
    if (fn == Fn::Ctod || fn == Fn::Dtoc || fn == Fn::Date || fn == Fn::Transform || padsDate) b.session = true;
    switch (fn) {
    case Fn::Upper:
    case Fn::Lower:
    case Fn::Trim:
    case Fn::RTrim:
    case Fn::LTrim:
    case Fn::AllTrim:
    case Fn::Left:
    case Fn::Right:
    case Fn::Substr:
    case Fn::PadR:
    case Fn::PadL:
    case Fn::PadC:
    case Fn::Str:
    case Fn::StrZero:
    case Fn::Dtos:
    case Fn::Dtoc:
    case Fn::Space:
    case Fn::Replicate:
    case Fn::Chr:
    case Fn::Transform: {
        size_t width = 0;
        long n = 0;
        switch (fn) {
        case Fn::Upper:
        case Fn::Lower: width = args[0]->width(); break;
        case Fn::PadR:
        case Fn::PadL:
        case Fn::PadC:
            if (literalCount(args, 1, n)) width = capped(n);
            break;
        case Fn::Left:
            if (literalCount(args, 1, n) && args[0]->width() != 0)
                width = std::min(args[0]->width(), static_cast<size_t>(std::max(n, 0L)));
            break;
        case Fn::Str:
        case Fn::StrZero:
            if (args.size() == 1 && args[0]->width() != 0) width = args[0]->width();
            if (literalCount(args, 1, n)) width = static_cast<size_t>(std::clamp<long>(n, 0, 255));
            break;
        case Fn::Dtos: width = 8; break;
        case Fn::Space:
            if (literalCount(args, 0, n)) width = capped(n);
            break;
        case Fn::Chr: width = 1; break;
        default: break;
        }
        auto node = std::make_unique<FnC>(fn, std::move(args), column, width);
        node->slot = b.newSlot();
        return node;
    }
    case Fn::Val:
    case Fn::Len:
    case Fn::At:
    case Fn::Asc:
    case Fn::Year:
    case Fn::Month:
    case Fn::Day:
    case Fn::Int:
    case Fn::Round:
    case Fn::Abs:
    case Fn::Recno: return std::make_unique<FnN>(fn, std::move(args), column);
    case Fn::Ctod:
    case Fn::Stod:
    case Fn::Date: return std::make_unique<FnD>(fn, std::move(args), column);
    case Fn::Empty:
    case Fn::Deleted: return std::make_unique<FnL>(fn, std::move(args), column);
    case Fn::Max:
    case Fn::Min:
    case Fn::Iif:
    case Fn::If: {
        const bool choice = fn == Fn::Iif || fn == Fn::If;
        const T x = args[choice ? 1 : 0]->type;
        const T y = args[choice ? 2 : 1]->type;
        T t = T::Any;
        if (x == y) {
            t = x;
        } else if (!choice && (x == T::Any || y == T::Any)) {
            t = x == T::Any ? y : x;
        }
        if (!choice && t != T::Any && t != T::N && t != T::D)
            b.errorAt(std::string(written) + "() takes numbers or dates", column);
        if (!choice && x != y && x != T::Any && y != T::Any)
            b.errorAt("type mismatch in " + std::string(written) + "()", column);
        switch (t) {
        case T::C: {
            const size_t w = args[1]->width() == args[2]->width() ? args[1]->width() : 0;
            auto node = std::make_unique<FnC>(fn, std::move(args), column, w);
            node->slot = b.newSlot();
            return node;
        }
        case T::N: return std::make_unique<FnN>(fn, std::move(args), column);
        case T::D: return std::make_unique<FnD>(fn, std::move(args), column);
        case T::L: return std::make_unique<FnL>(fn, std::move(args), column);
        case T::Any: break;
        }
        auto node = std::make_unique<FnAny>(fn, std::move(args), column);
        node->slot = b.newSlot();
        return node;
    }
    }
    b.errorAt("unknown function \"" + std::string(written) + "\"", column);
}

}  // namespace xq::xbase::detail
