#pragma once
// Editing one line of the order editor's position list: quantity (with the minimum FOB quantity
// check), gross price and discount, one after the other, then the master boxes.
#include <functional>
#include <optional>

#include "chainbill/pricing.h"

class QWidget;

namespace xq::chainbill {

enum class LineStep { Quantity, Price, Discount };

// Asks the value of one step, starting from `current`; nullopt when the entry was cancelled.
using LineEntry = std::function<std::optional<double>(LineStep step, double current)>;

// The entry of the editor: a small box per step. Scripted runs keep the current value.
LineEntry lineEntryDialog(QWidget* parent, int lineNo);

// Edits the line. `minQty` is the article's MAX(1, MINVK_FOB). The quantity step repeats until a
// quantity is accepted (cancelling keeps the current one); a quantity below the minimum needs the
// user's yes. Returns whether something changed.
bool EDITLBXLINE(Position& p, int minQty, const LineEntry& entry, QWidget* parent = nullptr);

}  // namespace xq::chainbill
