#pragma once
// The syntax check of EU VAT identification numbers that the English order documents print their
// VAT note by. The print program keeps its own country table: it differs from the order desk's
// (no "GST" and "NOVAT" forms, no HR row, BE only with ten characters).
#include <string_view>

namespace xq::printhub {

// True when `id` passes the check; an identification that begins with ".", "-", "x" or "X" is a
// placeholder and gives `placeholder`.
bool LVALIDUSTID(std::string_view id, bool placeholder = false);

}  // namespace xq::printhub
