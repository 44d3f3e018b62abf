#include "common/fields.h"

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

}  // namespace xq::common
