// Keys and conditions of an index build read from the record bytes (see keyform.h).
#include "platform/xbase/keyform.h"

#include <cctype>
#include <cstring>
#include <optional>

#include "platform/xbase/expr_nodes.h"

namespace xq::xbase {

namespace {

// The words of an index text, as far as the forms read from the bytes need them.
struct Token {
    // End closes a text that was read through. Other stands for anything the readers cannot take,
    // and no reader accepts it.
    enum class Kind { Name, Text, Open, Close, Plus, Not, And, Or, Eq, ExactEq, Ne, End, Other } kind;
    std::string text;   // a name in upper case, or the bytes of a text literal
};

// Compares without regard to case, but only the text is raised, so word must be given in upper
// case. The position may not lie beyond the end of text, or the subtraction would wrap around.
bool sameWord(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    return true;
}

// Splits a text into tokens closed by End. One unknown character gives up the whole text: the
// result is then a single Other token with no End, which makes both readers fall back to
// evaluation. So "menge > 0" yields just Other because of the >.
std::vector<Token> tokens(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0;
    const auto add = [&out](Token::Kind k, std::string t = {}) { out.push_back({k, std::move(t)}); };
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::string name;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
                name += char(std::toupper(static_cast<unsigned char>(s[i++])));
            add(Token::Kind::Name, std::move(name));
        } else if (c == '"' || c == '\'') {
            // A literal runs to the next quote of the same sort, so the other quote may stand
            // inside it. There is no escape character.
            const size_t end = s.find(c, i + 1);
            if (end == std::string_view::npos) return {{Token::Kind::Other, {}}};
            add(Token::Kind::Text, std::string(s.substr(i + 1, end - i - 1)));
            i = end + 1;
        } else if (c == '.') {
            if (sameWord(s, i, ".AND.")) add(Token::Kind::And), i += 5;
            else if (sameWord(s, i, ".OR.")) add(Token::Kind::Or), i += 4;
            else if (sameWord(s, i, ".NOT.")) add(Token::Kind::Not), i += 5;
            else return {{Token::Kind::Other, {}}};
        } else if (c == '!' || c == '#' || c == '<') {
            // The order matters: a ! is a negation only if no = follows, otherwise != is one
            // token. A < counts only as part of <>, so < and <= give the text up.
            if (c == '!' && (i + 1 >= s.size() || s[i + 1] != '=')) add(Token::Kind::Not), i += 1;
            else if (c == '#') add(Token::Kind::Ne), i += 1;
            else if (i + 1 < s.size() && s[i + 1] == (c == '<' ? '>' : '=')) add(Token::Kind::Ne), i += 2;
            else return {{Token::Kind::Other, {}}};
        } else if (c == '=') {
            const bool twice = i + 1 < s.size() && s[i + 1] == '=';
            add(twice ? Token::Kind::ExactEq : Token::Kind::Eq);
            i += twice ? 2 : 1;
        } else if (c == '(' || c == ')' || c == '+') {
            add(c == '(' ? Token::Kind::Open : c == ')' ? Token::Kind::Close : Token::Kind::Plus);
            ++i;
        } else {
            return {{Token::Kind::Other, {}}};
        }
    }
    // Thanks to this closing token a reader that has just seen a name can look at the following
    // token without a bounds check.
    add(Token::Kind::End);
    return out;
}

// A field of this table the compiled text reads, by its name as written.
const FieldDef* fieldNamed(const Expr& e, const std::string& upper) {
    for (const FieldRef& f : e.fieldsUsed())
        if (f.area == 0 && f.def.name == upper) return &f.def;
    return nullptr;
}

// The record bytes handed in later belong to one table, so an expression that also reads another
// work area cannot be answered from them.
bool readsOnlyThisTable(const Expr& e) {
    for (const FieldRef& f : e.fieldsUsed())
        if (f.area != 0) return false;
    return true;
}

// Reads a condition's tokens into nodes (children before their parent); nullopt for any text
// outside the forms read from the bytes.
class CondReader {
public:
    CondReader(const std::vector<Token>& t, const Expr& cond, std::vector<NativeCondition::Node>& nodes)
        : t_(t), cond_(cond), nodes_(nodes) {}

    // Tokens left over after a complete condition make the text unknown, so a readable beginning
    // is never taken for the whole.
    std::optional<uint32_t> whole() {
        auto n = orList();
        if (!n || peek() != Token::Kind::End) return std::nullopt;
        return n;
    }

private:
    using Node = NativeCondition::Node;
    using K = Token::Kind;

    K peek() const { return t_[at_].kind; }
    bool take(K k) {
        if (peek() != k) return false;
        ++at_;
        return true;
    }
    // Nodes refer to each other by index, which stays right when the vector grows and moves its
    // elements.
    uint32_t add(Node n) {
        nodes_.push_back(std::move(n));
        return uint32_t(nodes_.size() - 1);
    }
    // Reads parts separated by one joiner. A single part is passed on without a node around it,
    // and a chain such as a .OR. b .OR. c becomes one node with three children.
    std::optional<uint32_t> list(K joiner, Node::Kind kind, std::optional<uint32_t> (CondReader::*part)()) {
        auto first = (this->*part)();
        if (!first || peek() != joiner) return first;
        Node n{kind};
        n.children.push_back(*first);
        while (take(joiner)) {
            auto next = (this->*part)();
            if (!next) return std::nullopt;
            n.children.push_back(*next);
        }
        return add(std::move(n));
    }
    // .OR. binds loosest, since its parts are whole .AND. lists. For empty(datum) .or. auf_art #
    // 'AB' .and. !gewaehlt the nodes are 0 BlankDate, 1 Compare, 2 Not of 1, 3 Logical, 4 Not of
    // 3, 5 And of 2 and 4, 6 Or of 0 and 5.
    std::optional<uint32_t> orList() { return list(K::Or, Node::Kind::Or, &CondReader::andList); }
    std::optional<uint32_t> andList() { return list(K::And, Node::Kind::And, &CondReader::unary); }
    std::optional<uint32_t> unary() {
        if (!take(K::Not)) return primary();
        auto x = unary();
        if (!x) return std::nullopt;
        Node n{Node::Kind::Not};
        n.children.push_back(*x);
        return add(std::move(n));
    }
    std::optional<uint32_t> primary() {
        if (take(K::Open)) {
            // Parentheses leave no node behind; they only decide which node becomes whose child.
            auto x = orList();
            if (!x || !take(K::Close)) return std::nullopt;
            return x;
        }
        if (peek() != K::Name) return std::nullopt;
        const std::string name = t_[at_++].text;
        // Without an opening parenthesis nothing is consumed, and the word is looked up as a field
        // name further down.
        if (name == "EMPTY" && take(K::Open)) {
            if (peek() != K::Name) return std::nullopt;
            const FieldDef* f = fieldNamed(cond_, t_[at_++].text);
            if (!f || !take(K::Close)) return std::nullopt;
            // Starts as a blank test of text and is changed for a date of eight bytes. Other
            // types, numbers among them, are left to the evaluation.
            Node n{Node::Kind::BlankText, f->offset, f->length};
            if (f->type == 'D' && f->length == 8) n.kind = Node::Kind::BlankDate;
            else if (f->type != 'C') return std::nullopt;
            return add(std::move(n));
        }
        const FieldDef* f = fieldNamed(cond_, name);
        if (!f) return std::nullopt;
        const K op = peek();
        if (op != K::Eq && op != K::ExactEq && op != K::Ne) {
            // A field standing alone is a condition only if it is logical.
            if (f->type != 'L' || f->length < 1) return std::nullopt;
            return add(Node{Node::Kind::Logical, f->offset, f->length});
        }
        ++at_;
        if (f->type != 'C' || peek() != K::Text) return std::nullopt;
        Node cmp{Node::Kind::Compare, f->offset, f->length};
        cmp.exactOp = op == K::ExactEq;
        cmp.literal = t_[at_++].text;
        const uint32_t c = add(std::move(cmp));
        // "Not equal" is stored as a Not over the = comparison, so it follows SET EXACT just as =
        // does.
        if (op != K::Ne) return c;
        Node n{Node::Kind::Not};
        n.children.push_back(c);
        return add(std::move(n));
    }

    const std::vector<Token>& t_;
    const Expr& cond_;
    std::vector<Node>& nodes_;
    size_t at_ = 0;
};

}  // namespace

NativeKey NativeKey::of(const IndexInfo& info, const Expr& key,
                        const std::function<std::string(const xq::Value&)>& encode) {
    NativeKey k;
    // A key returned without parts is not valid(), which sends the build to the evaluation.
    if (!readsOnlyThisTable(key)) return k;
    const std::vector<Token> t = tokens(info.keyExpr);
    using K = Token::Kind;
    // dtos( datefield ), or a date field alone: its stored bytes, where the build stores a date
    // as dtos() gives it.
    const bool dtos = t.size() == 5 && t[0].kind == K::Name && t[0].text == "DTOS" && t[1].kind == K::Open &&
                      t[2].kind == K::Name && t[3].kind == K::Close;
    if (dtos || (t.size() == 2 && t[0].kind == K::Name)) {
        const FieldDef* f = fieldNamed(key, t[dtos ? 2 : 0].text);
        if (f && f->type == 'D' && f->length == 8 && info.keyLength == 8) {
            // Sample values show whether the build stores a key unchanged. A date field must give
            // both a real date as its eight digits and the empty date as eight blanks; a file that
            // stores dates as numbers fails this.
            const bool stored = dtos ? info.keyType == 'C' && encode(xq::Value(std::string(8, 'x'))) == std::string(8, 'x')
                                     : info.keyType == 'D' && encode(xq::Value(xq::Date::fromYmd(2024, 1, 31))) == "20240131" &&
                                           encode(xq::Value(xq::Date())) == std::string(8, ' ');
            if (stored) {
                k.parts_.emplace_back(f->offset, 8);
                k.date_ = true;
            }
            return k;
        }
    }
    // Character fields joined by "+", as long as the key is those fields' bytes one after the other.
    if (info.keyType != 'C') return k;
    uint32_t total = 0;
    // Names stand at even positions, with a plus or the end after each. For kdnr + name with
    // lengths 6 and 10 this collects two parts and a total of 16.
    for (size_t i = 0; i < t.size(); i += 2) {
        if (t[i].kind != K::Name) return {};
        const FieldDef* f = fieldNamed(key, t[i].text);
        if (!f || f->type != 'C') return {};
        k.parts_.emplace_back(f->offset, f->length);
        total += f->length;
        if (t[i + 1].kind == K::End) break;
        if (t[i + 1].kind != K::Plus) return {};
    }
    // A key length other than the sum would mean that the build cuts or pads the joined text, so
    // the bare field bytes would not be the key.
    if (total != info.keyLength || encode(xq::Value(std::string(total, 'x'))) != std::string(total, 'x')) return {};
    // Sized once here, so that take() only copies into it. A single field needs no buffer.
    if (k.parts_.size() > 1) k.joined_.assign(total, ' ');
    return k;
}

bool NativeKey::take(const char* record, std::string_view& key) {
    if (date_) {
        bool canonical = false;
        detail::readStoredDate(record + parts_[0].first, canonical);
        // Leaves key untouched; the caller has to evaluate this record, for example one holding
        // 20240230.
        if (!canonical) return false;
    }
    if (parts_.size() == 1) {
        // The view points into the record itself, so it lasts no longer than those bytes stay as
        // they are.
        key = {record + parts_[0].first, parts_[0].second};
        return true;
    }
    size_t to = 0;
    for (const auto& [at, len] : parts_) {
        std::memcpy(joined_.data() + to, record + at, len);
        to += len;
    }
    key = joined_;
    return true;
}

NativeCondition NativeCondition::of(const std::string& text, const Expr& cond, bool exactSet) {
    NativeCondition c;
    if (!readsOnlyThisTable(cond)) return c;
    const std::vector<Token> t = tokens(text);
    CondReader reader(t, cond, c.nodes_);
    const auto root = reader.whole();
    // A failed reading may leave nodes behind, and valid() goes by whether there are any. The root
    // must also be the last node, because test() starts there.
    if (!root || *root + 1 != c.nodes_.size()) c.nodes_.clear();
    c.exactSet_ = exactSet;
    return c;
}

// Call this only if valid(): without nodes the index would wrap around.
NativeCondition::Answer NativeCondition::test(const char* record) const {
    return eval(uint32_t(nodes_.size() - 1), record);
}

NativeCondition::Answer NativeCondition::eval(uint32_t i, const char* record) const {
    const Node& n = nodes_[i];
    const char* at = record + n.offset;
    switch (n.kind) {
    case Node::Kind::Or:
    case Node::Kind::And: {
        // An operand that must be evaluated makes the whole evaluated (the evaluation decides).
        bool any = false, all = true;
        for (uint32_t c : n.children) {
            const Answer a = eval(c, record);
            // Holds even if another operand has settled the result: gewaehlt .AND. empty(datum)
            // with an unreadable date gives Evaluate although gewaehlt is No.
            if (a == Evaluate) return Evaluate;
            any = any || a == Yes;
            all = all && a == Yes;
        }
        return (n.kind == Node::Kind::Or ? any : all) ? Yes : No;
    }
    case Node::Kind::Not: {
        const Answer a = eval(n.children[0], record);
        // Evaluate passes through unchanged, as an undecided answer has no opposite.
        return a == Evaluate ? Evaluate : a == Yes ? No : Yes;
    }
    case Node::Kind::BlankText:
        return detail::blankText({at, n.length}) ? Yes : No;
    case Node::Kind::BlankDate: {
        bool canonical = false;
        const xq::Date d = detail::readStoredDate(at, canonical);
        // Bytes that are no date as written may still count as empty or not, which only the
        // evaluation can say.
        if (!canonical) return Evaluate;
        return d.empty() ? Yes : No;
    }
    case Node::Kind::Compare:
        return detail::compareStrings({at, n.length}, n.literal, n.exactOp, exactSet_) == 0 ? Yes : No;
    // Any other byte counts as No, be it N, a blank or a question mark.
    case Node::Kind::Logical:
        return (*at == 'T' || *at == 't' || *at == 'Y' || *at == 'y') ? Yes : No;
    }
    return Evaluate;
}

}  // namespace xq::xbase
