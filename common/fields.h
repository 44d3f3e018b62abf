#pragma once
// Field handles: a table's fields resolved once, when the table is opened, instead of a look-up by
// name on every read and write.
//
//   struct CustomerFields {
//       int KDNR, NAME1, MAIL;
//       explicit CustomerFields(const xbase::Table& kd) : CustomerFields(common::FieldResolver(kd)) {}
//       explicit CustomerFields(const common::FieldResolver& f)
//           : KDNR(f("KDNR")), NAME1(f("NAME1")), MAIL(f.optional("MAIL")) {}
//   };
//   auto kd = common::openWithFields<CustomerFields>(session, place, cat.table("kunden"));
//   kd.table.putStr(kd.fields.NAME1, name);
//
// A name the table lacks fails at once with UnknownFieldError naming the table and the field, so a
// wrong or missing field stops the program when the table is opened, never later as an empty
// value or a write that went nowhere. Fields that only some data sets have are asked for with
// optional() and are -1 where absent; the code that uses them says what it does then.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/tableopen.h"
#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::common {

class UnknownFieldError : public std::runtime_error {
public:
    UnknownFieldError(std::string table, std::string field);
    std::string table;   // the table's alias and file name
    std::string field;
};

class FieldResolver {
public:
    explicit FieldResolver(const xbase::Table& t) : t_(t) {}
    int operator()(std::string_view name) const;          // UnknownFieldError when absent
    int optional(std::string_view name) const;            // -1 when absent
    const xbase::Table& table() const { return t_; }

private:
    const xbase::Table& t_;
};

// ---- the current record through handles -----------------------------------------------------------
// "", 0, false or an empty date where the handle is -1 (an optional field the table lacks) or the
// table stands at its end; texts with trailing blanks cut.
std::string textAt(const xbase::Table& t, int f);
std::string trimmedAt(const xbase::Table& t, int f);   // blanks cut at both ends (keys, numbers as text)
double numberAt(const xbase::Table& t, int f);
bool flagAt(const xbase::Table& t, int f);
xq::Date dateAt(const xbase::Table& t, int f);

// ---- a record by field name ------------------------------------------------------------------------
// For code that reads a field now and then rather than record by record. A field of the catalogue
// that this data set's table lacks (fields of one build's or one data set's tables only) reads as
// "", 0, false or an empty date; a name no table of the catalogue has throws UnknownFieldError
// naming table and field, and so does every write to a field the table lacks (a value written
// nowhere is lost).
bool hasField(const xbase::Table& t, std::string_view name);
std::string fieldText(const xbase::Table& t, std::string_view name);   // as stored, padded
std::string fieldTrim(const xbase::Table& t, std::string_view name);   // trailing blanks cut
double fieldNum(const xbase::Table& t, std::string_view name);
bool fieldFlag(const xbase::Table& t, std::string_view name);
xq::Date fieldDate(const xbase::Table& t, std::string_view name);
int fieldWidth(const xbase::Table& t, std::string_view name);          // 0 when absent
void putText(xbase::Table& t, std::string_view name, std::string_view utf8);
void putNumber(xbase::Table& t, std::string_view name, double v);
void putFlag(xbase::Table& t, std::string_view name, bool v);
void putDay(xbase::Table& t, std::string_view name, xq::Date d);

// The first field of `layout` that the open table lacks (its name), if any: a program that relies
// on the layout checks it once at open instead of failing at the first read of a missing field.
std::optional<std::string> firstMissingField(const xbase::Table& t, const TableLayout& layout);

// The message naming the table and the missing field.
std::string missingFieldMessage(const xbase::Table& t, std::string_view field);

template <class Fields>
struct Opened {
    xbase::Table& table;
    Fields fields;
};

// A table a program may find absent (not in this data set, not open) and its field handles,
// resolved when it is taken; empty (false) when there is no table.
template <class Fields>
struct TableIfAny {
    xbase::Table* table = nullptr;
    std::optional<Fields> f;
    TableIfAny() = default;
    explicit TableIfAny(xbase::Table* t) : table(t) {
        if (t) f.emplace(FieldResolver(*t));
    }
    explicit operator bool() const { return table != nullptr; }
};

// openTable() and the table's field handles; an unknown field closes the table again and throws.
template <class Fields>
Opened<Fields> openWithFields(xbase::Session& s, const Place& where, const TableDef& def, const OpenOptions& o = {}) {
    xbase::Table& t = openTable(s, where, def, o);
    try {
        return Opened<Fields>{t, Fields(t)};
    } catch (...) {
        s.close(t.alias());
        throw;
    }
}

}  // namespace xq::common
