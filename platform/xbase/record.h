#pragma once
// Field values inside raw record bytes, as the classic engines store them:
//   C  text padded with blanks              N/F  right-aligned decimal digits, blanks when empty
//   D  "YYYYMMDD" or eight blanks            L    'T'/'F' ('Y'/'J' read as true, '?' or blank false)
//   M  block number: ten right-aligned digits (or blanks), or 4 bytes little-endian in FoxPro files
//   I  4-byte integer, B 8-byte double, Y currency (8-byte integer / 10000), T date-time: read only
// These work on the bytes only; code pages are converted by the table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/values/date.h"
#include "platform/values/value.h"
#include "platform/xbase/field.h"

namespace xq::xbase {

inline std::string_view fieldBytes(const char* record, const FieldDef& f) {
    return std::string_view(record + f.offset, f.length);
}

double decodeNumber(std::string_view bytes);
double decodeNumberField(const char* record, const FieldDef& f);   // N F I B Y
xq::Date decodeDate(std::string_view bytes);                          // "YYYYMMDD"
bool decodeLogical(char c);
// The memo block a memo field names, 0 for none (blank). nullopt when the field holds no block
// number at all (negative, fractional or beyond 32 bits): a damaged record.
std::optional<uint32_t> decodeMemoRef(const char* record, const FieldDef& f);

// Formats v into the field's width with its decimals, rounded half away from zero. Returns false
// (and leaves the bytes alone) when the number does not fit.
bool encodeNumber(double v, const FieldDef& f, char* record);
void encodeDate(xq::Date d, const FieldDef& f, char* record);
void encodeLogical(bool b, const FieldDef& f, char* record);
void encodeMemoRef(uint32_t block, const FieldDef& f, char* record);
// Copies raw bytes into a C field, cut or padded with blanks.
void encodeText(std::string_view raw, const FieldDef& f, char* record);

// The value of a field as the expression engine sees it: character fields as raw bytes.
xq::Value fieldValueRaw(const char* record, const FieldDef& f);

}  // namespace xq::xbase
