#pragma once
// The sales chart of a proposal line: the invoiced quantities of the current month and the twelve
// months before, oldest on the left.
#include <memory>
#include <string>
#include <vector>

#include "orderpad/orderpad.h"
#include "platform/winui/dialog.h"

class QWidget;

namespace xq::orderpad {

// What the chart shows for the current line of the proposal table (TMP).
struct SalesChartData {
    std::string caption;               // ARTNR + " has been sold   " + VK_TOTAL + " times"
    std::vector<double> values;        // VK12M .. VK00M
    std::vector<std::string> labels;   // German month abbreviations, oldest first
    std::string lastYear, thisYear;
};
// false when the proposal table lacks the month fields.
bool salesChartData(OrderPad& p, SalesChartData& out);

// The dialog GRAPHWIN: the chart (control kChart, a BarChart) and the button kOk that closes it.
inline constexpr int kChart = 0x7001;
inline constexpr int kOk = 10;
std::unique_ptr<winui::Dialog> GRAPHWIN(const SalesChartData& data, QWidget* parent = nullptr);

// The chart dialog for the current proposal line (a message when the table is of the
// wrong build).
void DIAGRAMM(OrderPad& p, QWidget* parent);

}  // namespace xq::orderpad
