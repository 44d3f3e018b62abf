// The compiled tree of an expression: literals, fields read from the raw record, operators.
#include "platform/xbase/expr_nodes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace xq::xbase::detail {

// ---------------------------------------------------------------------------------------------
// Common parts

const char* typeName(T t) {
    switch (t) {
    case T::C: return "character";
    case T::N: return "numeric";
    case T::D: return "date";
    case T::L: return "logical";
    case T::Any: break;
    }
    return "undefined";
}

// A nil value has no static type, so it maps to T::Any, and a literal made from it counts as typed
// at run time.
T typeOf(const Value& v) {
    switch (v.type()) {
    case Value::Type::Character: return T::C;
    case Value::Type::Numeric: return T::N;
    case Value::Type::Date: return T::D;
    case Value::Type::Logical: return T::L;
    case Value::Type::Nil: break;
    }
    return T::Any;
}

void fail(const std::string& text, const std::string& what) {
    throw ExprError("expression \"" + text + "\" : " + what);
}

void tooLong(Frame& f, int column) {
    fail(f.text, "text longer than " + std::to_string(kMaxString) + " characters at column " + std::to_string(column));
}

void Build::errorAt(const std::string& what, int column) const {
    fail(text, what + " at column " + std::to_string(column));
}

// A nil value is reported as "nothing found", since typeName() would give "undefined" for it.
void Node::mismatch(Frame& f, const Value& got, T wanted) const {
    fail(f.text, std::string("type mismatch at column ") + std::to_string(col) + ": " + typeName(wanted) +
                     " expected, " + (got.isNil() ? "nothing" : typeName(typeOf(got))) + " found");
}

// The typed defaults call V(), and the default V() calls the typed method back. A node class must
// therefore override at least one side of that pair: V() when its type is T::Any, otherwise the
// method of its own type. With neither, the two would recurse without end.
bool Node::L(Frame& f) const {
    Value v = V(f);
    if (!v.isLogical()) mismatch(f, v, T::L);
    return v.logical();
}

Number Node::N(Frame& f) const {
    Value v = V(f);
    if (!v.isNum()) mismatch(f, v, T::N);
    return v.num();
}

Date Node::D(Frame& f) const {
    Value v = V(f);
    if (!v.isDate()) mismatch(f, v, T::D);
    return v.date();
}

// The Value is local and dies on return, so its text is swapped into this node's scratch buffer
// and the view points there. The node needs a slot from Build::newSlot() for this; the initial -1
// is no valid index.
std::string_view Node::C(Frame& f) const {
    Value v = V(f);
    if (!v.isChar()) mismatch(f, v, T::C);
    std::string& s = f.buf(slot);
    s.swap(v.str());
    return s;
}

// Asks the method that matches the static type and wraps its result. A T::Any node that has no V()
// of its own ends in the internal error below.
Value Node::V(Frame& f) const {
    switch (type) {
    case T::C: return Value(std::string(C(f)));
    case T::N: return Value(N(f));
    case T::D: return Value(D(f));
    case T::L: return Value(L(f));
    case T::Any: break;
    }
    fail(f.text, "internal error: untyped node");
}

int compareStrings(std::string_view a, std::string_view b, bool exactOp, bool exactSet) {
    // Here "AB  " and "AB" become equal. The == operator skips the trimming, so for it the same
    // pair differs.
    if (!exactOp && exactSet) {
        while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
        while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
    }
    const size_t n = std::min(a.size(), b.size());
    // An empty view may carry a null pointer, which memcmp must not receive even for a length of
    // 0.
    if (n != 0) {
        const int c = std::memcmp(a.data(), b.data(), n);   // unsigned bytes, as stored
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // The common part is equal and the lengths differ, so under an exact comparison the shorter
    // text is the smaller one.
    if (exactOp || exactSet) return a.size() < b.size() ? -1 : 1;
    // Without exactness "ABC" against "AB" gives 0, while "AB" against "ABC" gives -1. Swapping
    // the operands can thus change the result, and callers must keep their order.
    return b.size() > a.size() ? -1 : 0;
}

// The caller must supply eight readable bytes; there is no length to check against. The flag stays
// false on the path through the general parser.
Date readStoredDate(const char* p, bool& canonical) {
    canonical = false;
    int v[8];
    bool digits = true, blanks = true;
    for (int i = 0; i < 8; ++i) {
        const char c = p[i];
        digits = digits && c >= '0' && c <= '9';
        blanks = blanks && c == ' ';
        // For a byte that is no digit this value is meaningless, but the array is read only after
        // all eight bytes have proved to be digits.
        v[i] = c - '0';
    }
    if (blanks) {
        canonical = true;
        return Date();
    }
    if (!digits) return xq::stod(std::string_view(p, 8));
    // "20240115" gives 2024, 1 and 15.
    const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    const int m = v[4] * 10 + v[5];
    const int d = v[6] * 10 + v[7];
    const Date date = Date::fromYmd(y, m, d);
    // Eight digits that fromYmd() turns into an empty date are not canonical: dtos() of that
    // result would not give the digits back.
    canonical = !date.empty();
    return date;
}

const char* opName(Op op) {
    // Indexed by the numeric value of Op, so the order must follow the enum exactly; a new
    // operator needs its name at the same position here.
    static constexpr std::array<const char*, 16> names = {"+", "-", "*", "/", "%", "^", "=", "==",
                                                          "<>", "<", "<=", ">", ">=", "$", ".AND.", ".OR."};
    return names[static_cast<size_t>(op)];
}

namespace {

// ---------------------------------------------------------------------------------------------
// Shared semantics of the typed and the run-time-typed operator nodes

bool relate(Op op, int c) {
    // Turns a three-way result into the answer of one operator. Operators that are no ordering, $
    // among them, get false, so callers must handle those before coming here.
    switch (op) {
    case Op::Eq:
    case Op::ExactEq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Le: return c <= 0;
    case Op::Gt: return c > 0;
    case Op::Ge: return c >= 0;
    default: return false;
    }
}

template <class X>
int threeWay(X a, X b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Division, modulus and power by the run time's rules: a division by zero yields 0 instead of
// stopping the program; a result that is not whole carries at least two decimals.
Number arith(Op op, const Number& a, const Number& b) {
    // Sums, differences and remainders keep the larger number of decimals of the two operands.
    const int dec = std::max(a.dec, b.dec);
    switch (op) {
    case Op::Add: return computed(a.v + b.v, dec);
    case Op::Sub: return computed(a.v - b.v, dec);
    // The decimals of a product add up: 1.25 * 0.5 is shown with 2 + 1 = 3 decimals.
    case Op::Mul: return computed(a.v * b.v, a.dec + b.dec);
    case Op::Mod: {
        // fmod() by zero would give NaN, so zero is returned before the call.
        if (b.v == 0) return computed(0, dec);
        return computed(std::fmod(a.v, b.v), dec);
    }
    case Op::Div:
    case Op::Pow: {
        double r = 0;
        if (op == Op::Pow) {
            r = std::pow(a.v, b.v);
        } else if (b.v != 0) {
            r = a.v / b.v;
        }
        // Catches what the test for a zero divisor can't: an overflow, zero raised to a negative
        // power, or a negative base with a fractional exponent.
        if (!std::isfinite(r)) r = 0;
        // 6 / 2 gives 3 with no decimals and 7 / 2 gives 3.50. 6.0 / 2 also gets two decimals,
        // because an operand that carries decimals rules out the whole form even when the quotient
        // is 3.
        const bool whole = r == std::trunc(r) && a.dec == 0 && b.dec == 0;
        return computed(r, whole ? 0 : std::max(dec, 2));
    }
    default: break;
    }
    return computed(0, 0);
}

// The days from 0001-01-01 through 9999-12-31: dtos() has four places for the year, so a date
// outside them is an error of the expression, never a wrapped day number or a cut year.
bool inDateRange(double julian) {
    // Computed once, on the first call, and kept as doubles so that a day number can be tested
    // before it is narrowed to an integer.
    static const double first = Date::fromYmd(1, 1, 1).julian();
    static const double last = Date::fromYmd(9999, 12, 31).julian();
    return julian >= first && julian <= last;   // false for NaN too
}

[[noreturn]] void dateRange(Frame& f, int column) {
    fail(f.text, "date outside the years 0001-9999 at column " + std::to_string(column));
}

// date + days (back: date - days); the whole part of the number counts. The empty date stays empty.
Date shiftDate(Frame& f, int column, Date d, double days, bool back) {
    if (d.empty()) return d;
    // Truncation goes towards zero: 1.9 counts as 1 day and -1.9 as -1.
    const double whole = std::trunc(days);
    const double jd = static_cast<double>(d.julian()) + (back ? -whole : whole);
    // This must come before the cast below, since converting a double that does not fit into
    // int32_t is undefined.
    if (!inDateRange(jd)) dateRange(f, column);
    return Date::fromJulian(static_cast<int32_t>(jd));
}

// ---------------------------------------------------------------------------------------------
// Literals

class Literal final : public Node {
public:
    // The base class is initialized before the member, so typeOf() still sees the value before it
    // is moved into v_.
    Literal(Value v, int column) : Node(typeOf(v), column), v_(std::move(v)) {}
    bool L(Frame&) const override { return v_.logical(); }
    Number N(Frame&) const override { return v_.num(); }
    Date D(Frame&) const override { return v_.date(); }
    // The view points into the node itself, so it needs no scratch buffer and stays valid as long
    // as the tree does.
    std::string_view C(Frame&) const override { return v_.str(); }
    Value V(Frame&) const override { return v_; }
    size_t width() const override {
        if (v_.isChar()) return v_.str().size();
        if (v_.isNum()) return static_cast<size_t>(v_.num().len);
        return 0;
    }
    bool constant() const override { return true; }

private:
    Value v_;
};

// ---------------------------------------------------------------------------------------------
// Fields, read from the raw record bytes

class FieldNode : public Node {
public:
    // Offset, length and decimals are copied out of the reference, so evaluation needs no lookup
    // of the field definition.
    FieldNode(T t, const FieldRef& ref, int column)
        : Node(t, column), area_(ref.area), off_(ref.def.offset), len_(ref.def.length), dec_(ref.def.decimals) {}
    size_t width() const override { return len_; }

protected:
    // The record address is asked for at each access, as the same tree is evaluated against one
    // record after another.
    const char* at(Frame& f) const { return f.ctx.record(area_) + off_; }
    int area_;
    uint32_t off_;
    uint16_t len_;
    uint8_t dec_;
};

class FieldC final : public FieldNode {
public:
    using FieldNode::FieldNode;
    // A view of the full field width, padding blanks included, straight into the record. It holds
    // only while those bytes stay in place and unchanged.
    std::string_view C(Frame& f) const override { return {at(f), len_}; }
};

// 10^22 is the largest power of ten that a double holds exactly. The fast path of parseNumeric()
// relies on this and stops at 22 decimals.
constexpr std::array<double, 23> kPow10 = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The ASCII number of an N or F field: leading blanks, a sign, digits and a point; blanks are 0.
// Digits are gathered as an integer and divided once, which gives the correctly rounded double for
// every value of up to fifteen digits; longer or exponent forms go through from_chars.
double parseNumeric(const char* p, size_t len) {
    size_t i = 0;
    while (i < len && p[i] == ' ') ++i;
    bool neg = false;
    if (i < len && (p[i] == '-' || p[i] == '+')) {
        neg = p[i] == '-';
        ++i;
    }
    // " -12.50" leaves m = 1250 and frac = 2, so the result is 1250 / 100 = 12.5, negated at the
    // end. With at most fifteen digits m stays below 2^53 and converts to double without rounding.
    uint64_t m = 0;
    int frac = 0;
    int digits = 0;
    bool point = false;
    bool slow = false;
    for (; i < len; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            // A sixteenth significant digit could push m beyond what a double holds exactly, so
            // the text is parsed again from its start by the slow path.
            if (digits >= 15) {
                slow = true;
                break;
            }
            m = m * 10 + static_cast<uint64_t>(c - '0');
            // Leading zeros don't count as significant: "000123" uses three of the fifteen digits.
            if (m != 0) ++digits;
            // Zeros after the point do count here, because they scale the value: "0.05" gives m =
            // 5 and frac = 2.
            if (point && ++frac > 22) {
                slow = true;
                break;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else if (c == 'e' || c == 'E') {
            slow = true;
            break;
        } else {
            // Anything else ends the number and what was read so far stands: "12 4" gives 12, and
            // a second point ends "1.2.3" at 1.2.
            break;
        }
    }
    double v = 0;
    if (slow) {
        size_t s = 0;
        while (s < len && p[s] == ' ') ++s;
        // from_chars() accepts a leading minus but no plus, so a plus has to be skipped here.
        if (s < len && p[s] == '+') ++s;
        double d = 0;
        auto r = std::from_chars(p + s, p + len, d);
        v = r.ec == std::errc() ? d : 0;
        // A negative zero compares equal to 0 and is replaced by a plain zero, as on the fast path
        // below.
        return v == 0 ? 0.0 : v;
    }
    v = static_cast<double>(m);
    if (frac > 0) v /= kPow10[static_cast<size_t>(frac)];
    if (v == 0) return 0.0;
    return neg ? -v : v;
}

class FieldN final : public FieldNode {
public:
    using FieldNode::FieldNode;
    // The number carries the length and decimals of the field definition, so it is displayed as
    // the field is declared and not as a computed value.
    Number N(Frame& f) const override { return Number{parseNumeric(at(f), len_), len_, dec_}; }
};

class FieldD final : public FieldNode {
public:
    using FieldNode::FieldNode;
    Date D(Frame& f) const override {
        // readStoredDate() reads eight bytes without a check, so a field of another length goes
        // through the general parser.
        if (len_ != 8) return xq::stod(std::string_view(at(f), len_));
        bool canonical = false;
        return readStoredDate(at(f), canonical);
    }
    // The null pointer tells the caller that there are no eight bytes to hand on and that it has
    // to go through D().
    const char* storedDate(Frame& f) const override { return len_ == 8 ? at(f) : nullptr; }
};

class FieldL final : public FieldNode {
public:
    using FieldNode::FieldNode;
    bool L(Frame& f) const override {
        // Only the first byte counts, and whatever is not one of these four letters, a blank
        // included, reads as false.
        const char c = *at(f);
        return c == 'T' || c == 't' || c == 'Y' || c == 'y';
    }
};

class FieldM final : public FieldNode {
public:
    FieldM(const FieldRef& ref, int column) : FieldNode(T::C, ref, column), def_(ref.def) {}
    std::string_view C(Frame& f) const override {
        // The memo text is not part of the record, so it is kept in this node's buffer for the
        // view to point to. makeField() must have given the node a slot.
        std::string& s = f.buf(slot);
        s = f.ctx.memo(area_, def_);
        return s;
    }
    // The stored length of the field says nothing about the length of the memo text, so the width
    // is unknown.
    size_t width() const override { return 0; }

private:
    FieldDef def_;
};

template <class X>
X readLe(const char* p) {
    // The bytes are copied instead of cast in place, because a field may start at any offset and
    // need not be aligned for X.
    X x;
    std::memcpy(&x, p, sizeof x);   // the tables are little-endian, as every host we run on
    return x;
}

class FieldBinary final : public FieldNode {
public:
    // Kind 'T' is the one binary field read as a date; the others are numbers and answer through
    // N().
    FieldBinary(char kind, const FieldRef& ref, int column)
        : FieldNode(kind == 'T' ? T::D : T::N, ref, column), kind_(kind) {}
    Number N(Frame& f) const override {
        const char* p = at(f);
        switch (kind_) {
        case 'I': return Number{static_cast<double>(readLe<int32_t>(p)), 10, 0};
        case 'B': return Number{readLe<double>(p), 20, dec_};
        // A 64-bit integer counting ten-thousandths: a stored 123400 is 12.34, with four decimals.
        default: return Number{static_cast<double>(readLe<int64_t>(p)) / 10000.0, 20, 4};   // 'Y'
        }
    }
    Date D(Frame& f) const override {
        // Only the first four bytes are used, as a day number; a zero or negative one is the empty
        // date. A positive one outside the supported years is an error, not an empty date.
        const int32_t jd = readLe<int32_t>(at(f));
        if (jd <= 0) return Date();
        if (!inDateRange(jd)) dateRange(f, col);
        return Date::fromJulian(jd);
    }
    // These match the lengths N() puts into its results, so the two must be changed together.
    size_t width() const override { return kind_ == 'I' ? 10 : (kind_ == 'T' ? 0 : 20); }

private:
    char kind_;
};

// ---------------------------------------------------------------------------------------------
// Unary operators

class Neg final : public Node {
public:
    // The height is taken from the member x_, since the parameter x is empty once it has been
    // moved.
    Neg(NodePtr x, int column) : Node(T::N, column), x_(std::move(x)) { height = heightOver({x_.get()}); }
    Number N(Frame& f) const override {
        Number n = x_->N(f);
        // Negating 0 would give a negative zero, so zero is handled apart. Length and decimals
        // stay those of the operand.
        n.v = n.v == 0 ? 0.0 : -n.v;
        return n;
    }
    size_t width() const override { return x_->width(); }

private:
    NodePtr x_;
};

class Not final : public Node {
public:
    Not(NodePtr x, int column) : Node(T::L, column), x_(std::move(x)) { height = heightOver({x_.get()}); }
    bool L(Frame& f) const override { return !x_->L(f); }

private:
    NodePtr x_;
};

// ---------------------------------------------------------------------------------------------
// Binary operators with operand types known at compile time

class Binary : public Node {
public:
    // The builder passes in the result type, which need not be that of the operands: a comparison
    // of two texts has type T::L. The height is read from the members, as the parameters have been
    // moved from.
    Binary(T t, Op op, NodePtr l, NodePtr r, int column)
        : Node(t, column), op_(op), l_(std::move(l)), r_(std::move(r)) {
        height = heightOver({l_.get(), r_.get()});
    }

protected:
    Op op_;
    NodePtr l_, r_;
};

class ArithN final : public Binary {
public:
    using Binary::Binary;
    Number N(Frame& f) const override {
        // The left operand is evaluated in a statement of its own because C++ leaves the order of
        // function arguments open. Errors and native calls thus come in left-to-right order; the
        // other binary nodes do the same.
        const Number a = l_->N(f);
        return arith(op_, a, r_->N(f));
    }
};

class Concat final : public Binary {
public:
    using Binary::Binary;
    std::string_view C(Frame& f) const override {
        const std::string_view a = l_->C(f);
        // The reference survives the evaluation of the right operand: each concatenation has its
        // own slot, and the deque does not move its strings when it grows at the end.
        std::string& s = f.buf(slot);
        s.assign(a);
        const std::string_view b = r_->C(f);
        // Tested before appending, so an oversized text is never built. Exactly kMaxString
        // characters are still allowed.
        if (s.size() + b.size() > kMaxString) tooLong(f, col);
        s.append(b);
        return s;
    }
    size_t width() const override {
        const size_t a = l_->width(), b = r_->width();
        // A width of 0 means unknown, so one unknown operand makes the sum unknown too; 5 and 10
        // give 15.
        return a && b ? a + b : 0;
    }
};

// string - string: the trailing blanks of the left operand move to the end of the result.
class ConcatTrim final : public Binary {
public:
    using Binary::Binary;
    std::string_view C(Frame& f) const override {
        std::string_view a = l_->C(f);
        // For "AB  " - "CD" keep is 2: "AB" is stored, "CD" follows, and the 4 - 2 = 2 blanks are
        // appended last, giving "ABCD  ". The length is the same as with +.
        size_t keep = a.size();
        while (keep > 0 && a[keep - 1] == ' ') --keep;
        std::string& s = f.buf(slot);
        s.assign(a.substr(0, keep));
        const std::string_view b = r_->C(f);
        if (a.size() + b.size() > kMaxString) tooLong(f, col);
        s.append(b);
        s.append(a.size() - keep, ' ');
        return s;
    }
    size_t width() const override {
        const size_t a = l_->width(), b = r_->width();
        return a && b ? a + b : 0;
    }
};

// date + days, days + date, date - days
class DateShift final : public Binary {
public:
    using Binary::Binary;
    Date D(Frame& f) const override {
        // A number on the left can only be days + date, because makeBinary() refuses number -
        // date; hence the fixed forward direction.
        if (l_->type == T::N) {
            const double days = l_->N(f).v;
            return shiftDate(f, col, r_->D(f), days, false);
        }
        const Date d = l_->D(f);
        return shiftDate(f, col, d, r_->N(f).v, op_ == Op::Sub);
    }
};

class DateDiff final : public Binary {
public:
    using Binary::Binary;
    Number N(Frame& f) const override {
        const Date a = l_->D(f);
        return Number{static_cast<double>(a - r_->D(f)), 10, 0};
    }
};

class CompareC final : public Binary {
public:
    using Binary::Binary;
    bool L(Frame& f) const override {
        const std::string_view a = l_->C(f);
        // Whether == was written comes from the operator, while SET EXACT comes from the frame, so
        // the same tree can give different answers under different settings.
        return relate(op_, compareStrings(a, r_->C(f), op_ == Op::ExactEq, f.exact));
    }
};

class CompareN final : public Binary {
public:
    using Binary::Binary;
    bool L(Frame& f) const override {
        // Only the values are compared, not the lengths or decimals: 1.5 equals 1.50.
        const double a = l_->N(f).v;
        return relate(op_, threeWay(a, r_->N(f).v));
    }
};

class CompareD final : public Binary {
public:
    using Binary::Binary;
    bool L(Frame& f) const override {
        const Date a = l_->D(f);
        return relate(op_, threeWay(a.julian(), r_->D(f).julian()));
    }
};

class CompareL final : public Binary {
public:
    using Binary::Binary;
    bool L(Frame& f) const override {
        // Logical values are ordered as numbers, with false below true.
        const int a = l_->L(f) ? 1 : 0;
        return relate(op_, threeWay(a, r_->L(f) ? 1 : 0));
    }
};

// needle $ haystack: the left operand occurs in the right one. An empty needle occurs nowhere.
bool contained(std::string_view needle, std::string_view hay) {
    // The test is needed because find() reports an empty text as found at position 0.
    return !needle.empty() && hay.find(needle) != std::string_view::npos;
}

class Contains final : public Binary {
public:
    using Binary::Binary;
    bool L(Frame& f) const override {
        const std::string_view a = l_->C(f);
        return contained(a, r_->C(f));
    }
};

class And final : public Binary {
public:
    using Binary::Binary;
    // When the left side is false the right side is not evaluated, so neither its run-time errors
    // nor its native calls happen.
    bool L(Frame& f) const override { return l_->L(f) && r_->L(f); }
};

class Or final : public Binary {
public:
    using Binary::Binary;
    // Stops at a true left side in the same way.
    bool L(Frame& f) const override { return l_->L(f) || r_->L(f); }
};

// ---------------------------------------------------------------------------------------------
// Operators with an operand typed only at run time (a native function, a memory variable)

[[noreturn]] void dynMismatch(Frame& f, Op op, const Value& a, const Value& b, int column) {
    fail(f.text, std::string("type mismatch for \"") + opName(op) + "\" at column " + std::to_string(column) +
                     ": " + typeName(typeOf(a)) + " and " + typeName(typeOf(b)));
}

// Repeats at run time the type check that makeBinary() makes for typed operands, then compares by
// the same rules as the typed nodes.
int compareValues(Frame& f, Op op, const Value& a, const Value& b, int column) {
    // Two nil values have equal types but no order, so they are refused as well.
    if (a.type() != b.type() || a.isNil()) dynMismatch(f, op, a, b, column);
    switch (a.type()) {
    case Value::Type::Character: return compareStrings(a.str(), b.str(), op == Op::ExactEq, f.exact);
    case Value::Type::Numeric: return threeWay(a.dbl(), b.dbl());
    case Value::Type::Date: return threeWay(a.date().julian(), b.date().julian());
    // Nil was refused above, so logical is the one type left.
    default: return threeWay(a.logical() ? 1 : 0, b.logical() ? 1 : 0);
    }
}

class DynCompare final : public Binary {
public:
    using Binary::Binary;
    bool L(Frame& f) const override {
        const Value a = l_->V(f);
        const Value b = r_->V(f);
        // Containment has no three-way result, so it must be answered before relate(), which would
        // return false for it.
        if (op_ == Op::In) {
            if (!a.isChar() || !b.isChar()) dynMismatch(f, op_, a, b, col);
            return contained(a.str(), b.str());
        }
        return relate(op_, compareValues(f, op_, a, b, col));
    }
};

class DynArith final : public Binary {
public:
    using Binary::Binary;
    Value V(Frame& f) const override {
        // Not const, because a text result is built in this value's own string and then returned.
        Value a = l_->V(f);
        const Value b = r_->V(f);
        if (a.isNum() && b.isNum()) return Value(arith(op_, a.num(), b.num()));
        if (op_ == Op::Add || op_ == Op::Sub) {
            if (a.isChar() && b.isChar()) {
                if (a.str().size() + b.str().size() > kMaxString) tooLong(f, col);
                if (op_ == Op::Add) {
                    a.str() += b.str();
                    return a;
                }
                std::string& s = a.str();
                // The same blank handling as in ConcatTrim: "AB  " - "CD" gives "ABCD  ". The
                // count of blanks is saved before resize() drops them.
                size_t keep = s.size();
                while (keep > 0 && s[keep - 1] == ' ') --keep;
                const size_t blanks = s.size() - keep;
                s.resize(keep);
                s += b.str();
                s.append(blanks, ' ');
                return a;
            }
            if (a.isDate() && b.isNum()) return Value(shiftDate(f, col, a.date(), b.dbl(), op_ == Op::Sub));
            if (op_ == Op::Add && a.isNum() && b.isDate()) return Value(shiftDate(f, col, b.date(), a.dbl(), false));
            if (op_ == Op::Sub && a.isDate() && b.isDate())
                return Value(Number{static_cast<double>(a.date() - b.date()), 10, 0});
        }
        // Reached by each pair not handled above, such as text * text, number - date or an operand
        // that is nil.
        dynMismatch(f, op_, a, b, col);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Builders

NodePtr makeLiteral(Build& b, Value v, int column) {
    auto n = std::make_unique<Literal>(std::move(v), column);
    if (n->type == T::Any) n->slot = b.newSlot();
    return n;
}

NodePtr makeField(Build& b, const FieldRef& ref, int column) {
    // Selects the node class by the type letter of the field. Besides the letters listed here, any
    // other is a compile error at the column of the name.
    switch (ref.def.type) {
    case 'C': return std::make_unique<FieldC>(T::C, ref, column);
    case 'N':
    case 'F': return std::make_unique<FieldN>(T::N, ref, column);
    case 'D': return std::make_unique<FieldD>(T::D, ref, column);
    case 'L': return std::make_unique<FieldL>(T::L, ref, column);
    case 'M': {
        auto n = std::make_unique<FieldM>(ref, column);
        // A memo is the one field whose text needs a buffer; character fields return views into
        // the record, and the other types return plain values.
        n->slot = b.newSlot();
        return n;
    }
    case 'I':
    case 'B':
    case 'Y':
    case 'T': return std::make_unique<FieldBinary>(ref.def.type, ref, column);
    default: break;
    }
    b.errorAt("field \"" + ref.def.name + "\" has the unsupported type '" + std::string(1, ref.def.type) + "'",
              column);
}

NodePtr makeNeg(Build& b, NodePtr x, int column) {
    // An operand of type T::Any passes here and is checked when it is evaluated, by the default
    // Node::N().
    if (x->type != T::N && x->type != T::Any)
        b.errorAt(std::string("type mismatch for unary \"-\": ") + typeName(x->type), column);
    return std::make_unique<Neg>(std::move(x), column);
}

NodePtr makeNot(Build& b, NodePtr x, int column) {
    // As for the minus sign, an untyped operand is let through and checked later, here by
    // Node::L().
    if (x->type != T::L && x->type != T::Any)
        b.errorAt(std::string("type mismatch for \".NOT.\": ") + typeName(x->type), column);
    return std::make_unique<Not>(std::move(x), column);
}

// Decides in the order logical, relational, arithmetic, and each group returns or throws before
// the next is tried. The later tests depend on this: the arithmetic part never sees a comparison.
NodePtr makeBinary(Build& b, Op op, NodePtr l, NodePtr r, int column) {
    // Both types are read before the operands are moved into a node; the error message needs them
    // as well.
    const T lt = l->type, rt = r->type;
    const auto mismatch = [&]() {
        b.errorAt(std::string("type mismatch for \"") + opName(op) + "\": " + typeName(lt) + " and " + typeName(rt),
                  column);
    };
    const bool dynamic = lt == T::Any || rt == T::Any;

    if (op == Op::And || op == Op::Or) {
        if ((lt != T::L && lt != T::Any) || (rt != T::L && rt != T::Any)) mismatch();
        if (op == Op::And) return std::make_unique<And>(T::L, op, std::move(l), std::move(r), column);
        return std::make_unique<Or>(T::L, op, std::move(l), std::move(r), column);
    }

    // A range test on the enum, so the comparison operators must stay together from Eq to In.
    const bool relational = op >= Op::Eq && op <= Op::In;
    // Only == and $ compare texts the same way whatever SET EXACT says.
    if (relational && op != Op::ExactEq && op != Op::In && (lt == T::C || rt == T::C || dynamic)) b.session = true;
    if (relational) {
        // One untyped operand is enough for the run-time comparison, even when the type of the
        // other is known.
        if (dynamic) return std::make_unique<DynCompare>(T::L, op, std::move(l), std::move(r), column);
        if (lt != rt) mismatch();
        if (op == Op::In) {
            if (lt != T::C) mismatch();
            return std::make_unique<Contains>(T::L, op, std::move(l), std::move(r), column);
        }
        switch (lt) {
        case T::C: return std::make_unique<CompareC>(T::L, op, std::move(l), std::move(r), column);
        case T::N: return std::make_unique<CompareN>(T::L, op, std::move(l), std::move(r), column);
        case T::D: return std::make_unique<CompareD>(T::L, op, std::move(l), std::move(r), column);
        // T::Any went to DynCompare above, so only logical operands arrive here.
        default: return std::make_unique<CompareL>(T::L, op, std::move(l), std::move(r), column);
        }
    }

    if (dynamic) {
        auto n = std::make_unique<DynArith>(T::Any, op, std::move(l), std::move(r), column);
        // The result may turn out to be a text, and Node::C() then needs a buffer to keep it in.
        n->slot = b.newSlot();
        return n;
    }
    if (lt == T::N && rt == T::N) return std::make_unique<ArithN>(T::N, op, std::move(l), std::move(r), column);
    if (op == Op::Add || op == Op::Sub) {
        if (lt == T::C && rt == T::C) {
            NodePtr n;
            if (op == Op::Add)
                n = std::make_unique<Concat>(T::C, op, std::move(l), std::move(r), column);
            else
                n = std::make_unique<ConcatTrim>(T::C, op, std::move(l), std::move(r), column);
            // Both forms of concatenation build their result in a buffer, so the slot is assigned
            // in one place for the two.
            n->slot = b.newSlot();
            return n;
        }
        // Days may stand on either side of +, but with - the date has to be on the left.
        if ((lt == T::D && rt == T::N) || (op == Op::Add && lt == T::N && rt == T::D))
            return std::make_unique<DateShift>(T::D, op, std::move(l), std::move(r), column);
        if (op == Op::Sub && lt == T::D && rt == T::D)
            return std::make_unique<DateDiff>(T::N, op, std::move(l), std::move(r), column);
    }
    mismatch();
    // Not reached, since errorAt() throws; the lambda is not marked as never returning, so the
    // function still ends in a return.
    return nullptr;
}

namespace {

class NativeCall final : public Node {
public:
    // The function pointer is kept but not owned and is called at each evaluation, so the function
    // object must outlive the tree.
    NativeCall(const NativeFunction* fn, std::string name, std::vector<NodePtr> args, int column)
        : Node(T::Any, column), fn_(fn), name_(std::move(name)), args_(std::move(args)) {
        height = heightOver(args_);
    }
    Value V(Frame& f) const override {
        // The arguments are evaluated from left to right into a local vector. The function gets a
        // view of it that ends with the call, so it must not keep the span.
        std::vector<Value> vals;
        vals.reserve(args_.size());
        for (const auto& a : args_) vals.push_back(a->V(f));
        return (*fn_)(f.ctx, std::span<const Value>(vals));
    }

private:
    const NativeFunction* fn_;
    std::string name_;
    std::vector<NodePtr> args_;
};

}  // namespace

NodePtr makeNative(Build& b, const NativeFunction* fn, std::string name, std::vector<NodePtr> args, int column) {
    auto n = std::make_unique<NativeCall>(fn, std::move(name), std::move(args), column);
    // What a native function returns may depend on more than the record, so the whole expression
    // is marked.
    b.session = true;
    // The result type is unknown until the call, so a buffer is reserved in case it is a text.
    n->slot = b.newSlot();
    return n;
}

}  // namespace xq::xbase::detail
