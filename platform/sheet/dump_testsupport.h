#pragma once
// A workbook as text for golden files of the tests: per sheet its name, column widths, merges,
// frozen and selected cell, and each cell with its value and the styles set on the cell itself.
#include <cstdio>
#include <sstream>
#include <string>
#include <variant>

#include "platform/sheet/workbook.h"

namespace xq::sheet::testing {

inline std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

inline std::string dumpSheet(const Sheet& sh) {
    std::ostringstream o;
    o << "== " << sh.name() << "\n";
    for (const auto& [col, w] : sh.columnWidths()) o << "width " << columnLetters(col) << " " << number(w) << "\n";
    for (const auto& m : sh.merges()) o << "merge " << cellName(m.first.row, m.first.col) << ":" << cellName(m.last.row, m.last.col) << "\n";
    o << "frozen " << cellName(sh.frozenAt().row, sh.frozenAt().col) << " selected "
      << cellName(sh.selected().row, sh.selected().col) << "\n";
    for (const auto& [ref, cell] : sh.cells()) {
        std::string v;
        if (const auto* s = std::get_if<std::string>(&cell.value)) v = "'" + *s + "'";
        else if (const auto* n = std::get_if<double>(&cell.value)) v = number(*n);
        else if (const auto* d = std::get_if<xq::Date>(&cell.value)) v = "date " + xq::dtos(*d);
        else if (const auto* f = std::get_if<Formula>(&cell.value)) v = "formula " + f->text;
        std::string style;
        if (cell.style.bold.value_or(false)) style += " bold";
        if (cell.style.fontSize) style += " size " + number(*cell.style.fontSize);
        if (cell.style.bottom && *cell.style.bottom != Border::None) style += " bottom";
        if (cell.style.fill) style += " fill " + std::to_string(*cell.style.fill);
        if (v.empty() && style.empty()) continue;
        o << cellName(ref.row, ref.col) << " " << v << style << "\n";
    }
    return o.str();
}

inline std::string dumpWorkbook(const Workbook& wb) {
    std::string out;
    for (size_t i = 0; i < wb.sheetCount(); ++i) out += dumpSheet(wb.sheet(i));
    return out;
}

}  // namespace xq::sheet::testing
