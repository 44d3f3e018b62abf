#pragma once
// The small flag pictures of the statistics programs' market buttons, drawn in code (48 x 32).
//
//   button->setIcon(flagIcon("CH"));
//   button->setIconSize(kFlagSize);
//
// Market codes: DE Germany, AT or AU Austria, CH Switzerland, CZ Czech Republic, PL Poland, UK the
// United Kingdom, BN Benelux, SA South America, ED the German endorsers (the German flag with a
// white "E"); any other code (XP, the export) gives a globe.
#include <QIcon>
#include <QSize>
#include <string_view>

namespace xq {

inline constexpr QSize kFlagSize{48, 32};

QIcon flagIcon(std::string_view code);

}  // namespace xq
