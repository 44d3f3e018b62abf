#pragma once
// The article maintenance part of the demo data root: stock in all four stores of a few
// articles, seventeen articles whose supplier order numbers share a prefix, an open line in the
// Czech depot, open and invoiced chain-sale positions, supplier orders done and with goods entry
// done, an order line of the production data set and the article tag of the production plan,
// storage places, a transfer comment and a customer article discount.
#include <filesystem>

#include "platform/values/date.h"

namespace xq::demo {

// The prefix the seventeen supplier order numbers share.
inline constexpr const char* kDemoSupplierNumberPrefix = "XQPO-";

void addDemoArticleSide(const std::filesystem::path& root, Date today);

}  // namespace xq::demo
