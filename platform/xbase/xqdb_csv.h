#pragma once
// The CSV side of "xqdb import": rows of cells from CSV text, and a cell made ready for its field
// (checked against the field's type and width) before its row is appended.
#include <optional>
#include <string>
#include <vector>

#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::xbase {

// Splits CSV text into rows of cells (RFC 4180: quotes, doubled quotes, CR LF or LF).
std::vector<std::vector<std::string>> readCsv(const std::string& text);

// A date as YYYYMMDD, YYYY-MM-DD or DD.MM.YYYY; nullopt for anything else.
std::optional<xq::Date> parseDate(const std::string& s);

struct Cell {
    int field = 0;
    std::string text;        // C and M
    std::optional<double> number;
    std::optional<xq::Date> date;
    std::optional<bool> logical;
};

// Throws XbaseError naming the value when it does not suit the field.
Cell convertCell(const Table& t, int f, const std::string& v);
// Puts the cell into the bytes of a record still to be appended (Table::putInto()).
void putCell(Table& t, std::string& record, const Cell& c);

}  // namespace xq::xbase
