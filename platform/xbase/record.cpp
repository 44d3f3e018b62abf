#include "platform/xbase/record.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace xq::xbase {

namespace {

// Day numbers as the run time counts them (2451545 = 2000-01-01), proleptic Gregorian calendar.
int32_t julianFromYmd(int y, int m, int d) {
    int a = (14 - m) / 12;
    int yy = y + 4800 - a;
    int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

void ymdFromJulian(int32_t jd, int& y, int& m, int& d) {
    int a = jd + 32044;
    int b = (4 * a + 3) / 146097;
    int c = a - 146097 * b / 4;
    int dd = (4 * c + 3) / 1461;
    int e = c - 1461 * dd / 4;
    int mm = (5 * e + 2) / 153;
    d = e - (153 * mm + 2) / 5 + 1;
    m = mm + 3 - 12 * (mm / 10);
    y = 100 * b + dd - 4800 + mm / 10;
}

int64_t le64(const char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return static_cast<int64_t>(v);
}

}  // namespace

double decodeNumber(std::string_view s) {
    // Hand-rolled: the scan path reads numbers per record and must not allocate.
    size_t i = 0, n = s.size();
    while (i < n && (s[i] == ' ' || s[i] == '\0')) ++i;
    bool neg = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) {
        neg = s[i] == '-';
        ++i;
    }
    double v = 0;
    int digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i++] - '0');
        ++digits;
    }
    if (i < n && (s[i] == '.' || s[i] == ',')) {
        ++i;
        double scale = 1;
        int64_t frac = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            frac = frac * 10 + (s[i++] - '0');
            scale *= 10;
            ++digits;
        }
        v += double(frac) / scale;
    }
    if (digits == 0) return 0.0;  // blanks or a row of '*' (an overflowed value)
    return neg ? -v : v;
}

double decodeNumberField(const char* record, const FieldDef& f) {
    const char* p = record + f.offset;
    switch (f.type) {
        case 'I': {
            uint32_t u = 0;
            for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(p[i]);
            return double(static_cast<int32_t>(u));
        }
        case 'B': {
            double d;
            std::memcpy(&d, p, 8);
            return d;
        }
        case 'Y': return double(le64(p)) / 10000.0;
        default: return decodeNumber(std::string_view(p, f.length));
    }
}

xq::Date decodeDate(std::string_view s) {
    if (s.size() < 8) return {};
    int v[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    size_t pos = 0;
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < widths[k]; ++j, ++pos) {
            char c = s[pos];
            if (c < '0' || c > '9') return {};
            v[k] = v[k] * 10 + (c - '0');
        }
    }
    int y = v[0], m = v[1], d = v[2];
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1) return {};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > mdays[m - 1] + (m == 2 && leap ? 1 : 0)) return {};
    return xq::Date::fromJulian(julianFromYmd(y, m, d));
}

bool decodeLogical(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == 'J' || c == 'j'; }

std::optional<uint32_t> decodeMemoRef(const char* record, const FieldDef& f) {
    const char* p = record + f.offset;
    if (f.length == 4) {
        uint32_t u = 0;
        for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(p[i]);
        return u;
    }
    const double d = decodeNumber(std::string_view(p, f.length));
    if (!(d >= 0 && d <= 4294967295.0) || d != std::trunc(d)) return std::nullopt;
    return static_cast<uint32_t>(d);
}

bool encodeNumber(double v, const FieldDef& f, char* record) {
    if (!std::isfinite(v)) return false;
    int dec = f.decimals;
    // Half away from zero on the decimal value: nudge by a few ulps so that 2.675 (stored as
    // 2.67499999...) rounds up as the run time printed it.
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                        1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
    double scale = dec < int(std::size(kPow10)) ? kPow10[dec] : std::pow(10.0, dec);
    double x = v * scale;
    x = std::round(x + std::copysign(std::fabs(x) * 4e-15, x));
    // The rounded value in units of the last decimal, while it is an exact integer far below
    // double precision's limit: its digits are the text, with the decimal point put in (what
    // printf gives for x / scale, without its cost per field).
    if (std::fabs(x) < 1e15 && dec < 16) {
        uint64_t u = uint64_t(std::fabs(x));
        char digits[24];
        int nd = 0;
        do {
            digits[nd++] = char('0' + u % 10);
            u /= 10;
        } while (u != 0);
        while (nd < dec + 1) digits[nd++] = '0';  // "0.05": a zero before the point
        const bool negative = x < 0;
        const int len = nd + (dec > 0 ? 1 : 0) + (negative ? 1 : 0);
        if (len > int(f.length)) return false;
        char* p = record + f.offset;
        std::memset(p, ' ', size_t(f.length - len));
        p += f.length - len;
        if (negative) *p++ = '-';
        for (int i = nd - 1; i >= 0; --i) {
            *p++ = digits[i];
            if (i == dec && dec > 0) *p++ = '.';
        }
        return true;
    }
    double r = x / scale;
    if (r == 0) r = 0;  // no "-0.00"
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%*.*f", int(f.length), dec, r);
    if (n < 0 || n > int(f.length)) return false;
    std::memcpy(record + f.offset, buf, size_t(n));
    return true;
}

void encodeDate(xq::Date d, const FieldDef& f, char* record) {
    char* p = record + f.offset;
    if (d.empty()) {
        std::memset(p, ' ', f.length);
        return;
    }
    int y, m, dd;
    ymdFromJulian(d.julian(), y, m, dd);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y % 10000, m % 100, dd % 100);
    std::memcpy(p, buf, std::min<size_t>(8, f.length));
}

void encodeLogical(bool b, const FieldDef& f, char* record) { record[f.offset] = b ? 'T' : 'F'; }

void encodeMemoRef(uint32_t block, const FieldDef& f, char* record) {
    char* p = record + f.offset;
    if (f.length == 4) {
        for (int i = 0; i < 4; ++i) p[i] = char(block >> (8 * i));
        return;
    }
    std::memset(p, ' ', f.length);
    if (block == 0) return;
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%u", block);
    if (n > int(f.length)) n = int(f.length);
    std::memcpy(p + f.length - n, buf, size_t(n));
}

void encodeText(std::string_view raw, const FieldDef& f, char* record) {
    char* p = record + f.offset;
    size_t n = std::min<size_t>(raw.size(), f.length);
    std::memcpy(p, raw.data(), n);
    std::memset(p + n, ' ', f.length - n);
}

xq::Value fieldValueRaw(const char* record, const FieldDef& f) {
    switch (f.type) {
        case 'C': return xq::Value(std::string(fieldBytes(record, f)));
        case 'N':
        case 'F': return xq::Value(decodeNumberField(record, f), f.length, f.decimals);
        case 'I': return xq::Value(decodeNumberField(record, f), 10, 0);
        case 'B':
        case 'Y': return xq::Value(decodeNumberField(record, f), 20, f.type == 'Y' ? 4 : f.decimals);
        case 'D': return xq::Value(decodeDate(fieldBytes(record, f)));
        case 'L': return xq::Value(decodeLogical(record[f.offset]));
        case 'T': {
            // FoxPro date-time: day number, then milliseconds of the day (both little-endian).
            uint32_t jd = 0;
            for (int i = 3; i >= 0; --i) jd = (jd << 8) | static_cast<unsigned char>(record[f.offset + i]);
            return xq::Value(xq::Date::fromJulian(int32_t(jd)));
        }
        default: return xq::Value(std::string(fieldBytes(record, f)));
    }
}

}  // namespace xq::xbase
