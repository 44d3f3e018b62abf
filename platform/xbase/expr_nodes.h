#pragma once
// Inside the expression evaluator: the compiled tree.
//
// Every node knows its result type at compile time where it can be known (fields, literals,
// operators and built-in functions); only native functions, memory variables and iif() with
// branches of different types are typed at run time (T::Any). A typed node answers through the
// method of its type without building a Value: character results are views into the record, into
// the expression's literals or into a scratch buffer of the evaluation, so that a scan over a
// million records allocates nothing once the buffers have grown.
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values/date.h"
#include "platform/values/value.h"
#include "platform/xbase/expr.h"

namespace xq::xbase::detail {

enum class T : uint8_t { Any, C, N, D, L };

const char* typeName(T t);
T typeOf(const Value& v);

// The scratch buffers of one evaluation. They live per thread and are handed out as a stack, so
// that an Expr may be evaluated from several threads and from inside a native function.
struct Scratch {
    std::deque<std::string> bufs;   // a deque: growing it never moves a buffer a view points into
    size_t top = 0;
};

struct Frame {
    const EvalContext& ctx;
    Scratch& scratch;
    size_t base;
    const std::string& text;   // the expression, for run-time errors
    bool exact;                // SET EXACT of this evaluation

    std::string& buf(int slot) const { return scratch.bufs[base + static_cast<size_t>(slot)]; }
};

[[noreturn]] void fail(const std::string& text, const std::string& what);

class Node {
public:
    Node(T t, int column) : type(t), col(column) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const T type;
    const int col;     // 1-based column of the operator or name, for messages
    int slot = -1;     // scratch buffer of this node, when it needs one
    int height = 1;    // of the subtree: evaluation recurses this deep

    // Typed access. A node implements the method of its own type; the defaults serve nodes typed
    // at run time and check the type of the Value they produce.
    virtual bool L(Frame& f) const;
    virtual Number N(Frame& f) const;
    virtual Date D(Frame& f) const;
    virtual std::string_view C(Frame& f) const;
    // Any type; the default builds the Value from the typed method.
    virtual Value V(Frame& f) const;

    // Fixed width of a character result (or display width of a numeric one) when known at compile
    // time; 0 when it depends on the data.
    virtual size_t width() const { return 0; }
    // A constant node (a literal): its value does not depend on the record.
    virtual bool constant() const { return false; }
    // A date field: its eight stored bytes, which dtos() can often hand on as they are.
    virtual const char* storedDate(Frame&) const { return nullptr; }

protected:
    [[noreturn]] void mismatch(Frame& f, const Value& got, T wanted) const;
};

using NodePtr = std::unique_ptr<Node>;

// The longest text an evaluation builds, as the run time's limit for a character value: the
// functions cut what they build to it, a concatenation beyond it is an error of the expression
// (text + text nested a few levels deep would otherwise double the memory at each level).
constexpr size_t kMaxString = 65535;
[[noreturn]] void tooLong(Frame& f, int column);

// Deepest tree an expression may compile to; a longer chain such as "1+1+...+1" is refused rather
// than risking the stack when it is evaluated.
constexpr int kMaxHeight = 1000;
inline int heightOver(std::initializer_list<const Node*> children) {
    int h = 0;
    for (const Node* c : children) h = c && c->height > h ? c->height : h;
    return h + 1;
}
inline int heightOver(const std::vector<std::unique_ptr<Node>>& children) {
    int h = 0;
    for (const auto& c : children) h = c->height > h ? c->height : h;
    return h + 1;
}

// Compile-time state shared by the node builders.
struct Build {
    const std::string& text;
    int slots = 0;
    // Set by a node whose value may depend on more than the record: SET EXACT, the date format,
    // today's date or a native function (see Expr::dependsOnSession()).
    bool session = false;
    int newSlot() { return slots++; }
    [[noreturn]] void error(const std::string& what) const { fail(text, what); }
    [[noreturn]] void errorAt(const std::string& what, int column) const;
};

// Number helpers: the display width the run time gives a computed value.
inline int intWidth(double v) { return (v >= 1e10 || v <= -1e9) ? 20 : 10; }
inline Number computed(double v, int dec) {
    return Number{v, intWidth(v) + (dec > 0 ? dec + 1 : 0), dec};
}

// A stored date "YYYYMMDD" read without the general parser when it is eight digits of a real
// date (blank: empty). Sets `canonical` when dtos() of the result gives the same bytes back.
Date readStoredDate(const char* p, bool& canonical);

// String comparison of the run time: <0, 0, >0.
//   exactOp (==): every byte counts, a shorter string that is a prefix is smaller.
//   SET EXACT ON (other operators): trailing blanks do not count.
//   SET EXACT OFF: the comparison stops at the end of the right operand, so a right operand that
//   is a prefix of the left one (the empty string too) compares equal, and a right operand longer
//   than an equal left one is greater.
int compareStrings(std::string_view a, std::string_view b, bool exactOp, bool exactSet);

// What empty() finds in a text: nothing but blanks, tabs and line ends.
bool blankText(std::string_view s);

// Builders (expr_nodes.cpp).
enum class Op : uint8_t { Add, Sub, Mul, Div, Mod, Pow, Eq, ExactEq, Ne, Lt, Le, Gt, Ge, In, And, Or };
const char* opName(Op op);
NodePtr makeLiteral(Build& b, Value v, int column);
NodePtr makeField(Build& b, const FieldRef& ref, int column);
NodePtr makeNeg(Build& b, NodePtr x, int column);
NodePtr makeNot(Build& b, NodePtr x, int column);
NodePtr makeBinary(Build& b, Op op, NodePtr l, NodePtr r, int column);
NodePtr makeNative(Build& b, const NativeFunction* fn, std::string name, std::vector<NodePtr> args, int column);

// Built-in functions (expr_functions.cpp). builtinFunction() finds a function by its name, written
// in full (exact = true) or abbreviated to at least four letters; -1 when there is none.
int builtinFunction(std::string_view name, bool& exact);
NodePtr makeFunction(Build& b, int id, std::string_view name, std::vector<NodePtr> args, int column);

}  // namespace xq::xbase::detail
