#pragma once
// The supplier statistics in the demo: the articles of one supplier are bought in packs of ten
// (supplier unit 10) under the supplier's own references, so that the statistics' pieces show the
// supplier unit at work on the sales history.
#include "platform/xbase/table.h"

namespace xq::demo {

// The supplier whose articles come in packs of ten.
inline constexpr const char* kPackSupplier = "05";

// Gives the pack supplier's articles of the home article table supplier unit 10 and a supplier
// reference where they have none.
void shapeVendorStatsArticles(xbase::Table& art);

}  // namespace xq::demo
