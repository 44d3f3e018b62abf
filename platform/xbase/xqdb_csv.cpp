#include "platform/xbase/xqdb_csv.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/xbase/record.h"

namespace xq::xbase {

// Splits CSV text into rows of cells (RFC 4180: quotes, doubled quotes, CR LF or LF).
std::vector<std::vector<std::string>> readCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            row.push_back(cell);
            cell.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (any || !cell.empty()) {
                row.push_back(cell);
                rows.push_back(row);
            }
            row.clear();
            cell.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    if (any || !cell.empty()) {
        row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

std::optional<xq::Date> parseDate(const std::string& s) {
    std::string digits;
    if (s.size() == 8) {
        digits = s;
    } else if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
        digits = s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2);
    } else if (s.size() == 10 && s[2] == '.' && s[5] == '.') {
        digits = s.substr(6, 4) + s.substr(3, 2) + s.substr(0, 2);
    } else {
        return std::nullopt;
    }
    xq::Date d = decodeDate(digits);
    if (d.empty()) return std::nullopt;
    return d;
}

Cell convertCell(const Table& t, int f, const std::string& v) {
    const FieldDef& d = t.fieldDef(f);
    Cell c;
    c.field = f;
    const bool blank = v.find_first_not_of(' ') == std::string::npos;
    switch (d.type) {
        case 'C':
        case 'M': c.text = v; break;
        case 'N':
        case 'F': {
            if (blank) break;
            char* end = nullptr;
            double x = std::strtod(v.c_str(), &end);
            while (end && *end == ' ') ++end;
            if (!end || *end) throw XbaseError("\"" + v + "\" is no number");
            std::vector<char> scratch(size_t(d.offset) + d.length);
            if (!encodeNumber(x, d, scratch.data()))
                throw XbaseError("\"" + v + "\" does not fit " + std::to_string(d.length) + " places with " +
                                 std::to_string(d.decimals) + " decimals");
            c.number = x;
            break;
        }
        case 'D': {
            if (blank) break;
            auto dt = parseDate(v);
            if (!dt) throw XbaseError("\"" + v + "\" is no date");
            c.date = *dt;
            break;
        }
        case 'L': {
            char ch = v.empty() ? 'F' : char(std::toupper(static_cast<unsigned char>(v[0])));
            c.logical = ch == 'T' || ch == 'Y' || ch == 'J' || ch == '1';
            break;
        }
        default: throw XbaseError("field type " + std::string(1, d.type) + " cannot be written");
    }
    return c;
}

void putCell(Table& t, std::string& record, const Cell& c) {
    const char type = t.fieldDef(c.field).type;
    if (type == 'C' || type == 'M')
        t.putInto(record, c.field, xq::Value(c.text));
    else if (c.number)
        t.putInto(record, c.field, xq::Value(*c.number));
    else if (c.date)
        t.putInto(record, c.field, xq::Value(*c.date));
    else if (c.logical)
        t.putInto(record, c.field, xq::Value(*c.logical));
}

}  // namespace xq::xbase
