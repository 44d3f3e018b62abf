#pragma once
// The fields of the invoice register (alias FAKT): the shared register handles.
#include "common/register_fields.h"

namespace xq::orders {

using RegisterFields = common::RegisterFields;

}  // namespace xq::orders
