#pragma once
// A grid column from its head, width, alignment and cell text.
#include <functional>

#include "platform/winui/grid.h"

namespace xq::orderpad {

inline winui::GridColumn column(const QString& title, int width, Qt::Alignment align,
                                std::function<QString(int)> value = {}) {
    winui::GridColumn c;
    c.title = title;
    c.width = width;
    c.align = align | Qt::AlignVCenter;
    c.value = std::move(value);
    return c;
}

}  // namespace xq::orderpad
