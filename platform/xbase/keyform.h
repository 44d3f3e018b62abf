#pragma once
// Index builds read the keys and conditions of the common index texts straight from the record
// bytes instead of evaluating each record:
//   keys        a character field, character fields joined by "+", a date field of an NTX file
//               or dtos() of a date field: the stored bytes as they stand
//   conditions  empty() of a character or date field, a character field compared with a text by
//               == or =, a logical field, each perhaps negated (! or .NOT.), joined by .AND. and
//               .OR., in parentheses or not
// Every other text is evaluated record by record, and so is a record whose date bytes are not a
// date as it is written (eight digits of a real date, or blanks): the evaluation decides what such
// bytes mean, so that a key read from the bytes is always the key the evaluation gives.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/values/value.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/index.h"

namespace xq::xbase {

// The key of an index taken from the record bytes, where its text allows it.
class NativeKey {
public:
    // `key` is the compiled key text of `info`; `encode` is what the build makes of an evaluated
    // key (the stored bytes are taken only where it gives them back unchanged).
    static NativeKey of(const IndexInfo& info, const Expr& key,
                        const std::function<std::string(const xq::Value&)>& encode);

    bool valid() const { return !parts_.empty(); }
    // The key of `record` (valid until the next call), or false when this record must be evaluated.
    bool take(const char* record, std::string_view& key);

private:
    std::vector<std::pair<uint32_t, uint32_t>> parts_;  // offset and length of each field
    bool date_ = false;                                 // one date field, taken when canonical
    std::string joined_;                                // the key of several parts
};

// A FOR condition tested on the record bytes, where its text allows it.
class NativeCondition {
public:
    // `cond` is the compiled condition text; `exactSet` is SET EXACT of the evaluation it stands
    // in for (the = comparison depends on it).
    static NativeCondition of(const std::string& text, const Expr& cond, bool exactSet);

    bool valid() const { return !nodes_.empty(); }
    enum Answer : int { No = 0, Yes = 1, Evaluate = -1 };
    Answer test(const char* record) const;

    struct Node {
        enum class Kind : uint8_t { Or, And, Not, BlankText, BlankDate, Compare, Logical };
        explicit Node(Kind k, uint32_t at = 0, uint32_t len = 0) : kind(k), offset(at), length(len) {}
        Kind kind;
        uint32_t offset, length;           // the field
        bool exactOp = false;              // == rather than =
        std::string literal;
        std::vector<uint32_t> children;    // Or, And, Not
    };

private:
    Answer eval(uint32_t n, const char* record) const;
    std::vector<Node> nodes_;              // the root is the last
    bool exactSet_ = false;
};

}  // namespace xq::xbase
