#include "common/fields.h"

#include "common/catalogue.h"
#include "platform/values/text.h"

namespace xq::common {

namespace {

std::string tableName(const xbase::Table& t) {
    return t.alias() + " (" + t.path().filename().string() + ")";
}

}  // namespace

UnknownFieldError::UnknownFieldError(std::string t, std::string f)
    : std::runtime_error("table " + t + " has no field " + f), table(std::move(t)), field(std::move(f)) {}

int FieldResolver::operator()(std::string_view name) const {
    int f = t_.fieldIndex(name);
    if (f < 0) throw UnknownFieldError(tableName(t_), std::string(name));
    return f;
}

int FieldResolver::optional(std::string_view name) const { return t_.fieldIndex(name); }

std::optional<std::string> firstMissingField(const xbase::Table& t, const TableLayout& layout) {
    for (const auto& f : layout.fields)
        if (t.fieldIndex(f.name) < 0) return f.name;
    return std::nullopt;
}

std::string missingFieldMessage(const xbase::Table& t, std::string_view field) {
    return UnknownFieldError(tableName(t), std::string(field)).what();
}

std::string textAt(const xbase::Table& t, int f) { return f < 0 || t.eof() ? std::string() : xq::trim(t.str(f)); }
std::string trimmedAt(const xbase::Table& t, int f) { return xq::alltrim(textAt(t, f)); }

double numberAt(const xbase::Table& t, int f) { return f < 0 || t.eof() ? 0.0 : t.num(f); }

bool flagAt(const xbase::Table& t, int f) { return f >= 0 && !t.eof() && t.logical(f); }

xq::Date dateAt(const xbase::Table& t, int f) { return f < 0 || t.eof() ? xq::Date() : t.date(f); }

bool hasField(const xbase::Table& t, std::string_view name) { return t.fieldIndex(name) >= 0; }

namespace {

// The field's position; -1 for a field of the catalogue that this data set's table does not have
// (the export twins have no head-office link, the home customers no display colour). A name no
// table of the catalogue has is a fault of the program: it throws, naming table and field.
int lookup(const xbase::Table& t, std::string_view name) {
    int f = t.fieldIndex(name);
    if (f < 0 && !knownField(name)) return FieldResolver(t)(name);   // throws
    return f;
}

int must(const xbase::Table& t, std::string_view name) { return FieldResolver(t)(name); }

}  // namespace

std::string fieldText(const xbase::Table& t, std::string_view name) {
    int f = lookup(t, name);
    return f < 0 ? std::string() : t.str(f);
}

std::string fieldTrim(const xbase::Table& t, std::string_view name) { return xq::trim(fieldText(t, name)); }

double fieldNum(const xbase::Table& t, std::string_view name) {
    int f = lookup(t, name);
    return f < 0 ? 0.0 : t.num(f);
}

bool fieldFlag(const xbase::Table& t, std::string_view name) {
    int f = lookup(t, name);
    return f >= 0 && t.logical(f);
}

xq::Date fieldDate(const xbase::Table& t, std::string_view name) {
    int f = lookup(t, name);
    return f < 0 ? xq::Date() : t.date(f);
}

int fieldWidth(const xbase::Table& t, std::string_view name) {
    int f = lookup(t, name);
    return f < 0 ? 0 : int(t.fieldDef(f).length);
}

// A write goes to a field the table has, or fails loudly: a value written nowhere is lost.
void putText(xbase::Table& t, std::string_view name, std::string_view utf8) { t.putStr(must(t, name), utf8); }

void putNumber(xbase::Table& t, std::string_view name, double v) { t.putNum(must(t, name), v); }

void putFlag(xbase::Table& t, std::string_view name, bool v) { t.putLogical(must(t, name), v); }

void putDay(xbase::Table& t, std::string_view name, xq::Date d) { t.putDate(must(t, name), d); }

}  // namespace xq::common
