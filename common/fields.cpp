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

}  // namespace xq::common
