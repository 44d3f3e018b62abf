// CDX key types and key bytes: values encoded as the classic engines store them, and the key type
// of a tag guessed from its stored keys where the file does not record it (see cdx.h).
#include <bit>
#include <cmath>

#include "platform/xbase/cdx_file.h"

namespace xq::xbase::cdx::detail {

std::string encodeDouble(double d) {
    uint64_t bits = std::bit_cast<uint64_t>(d == 0.0 ? 0.0 : d);  // no negative zero
    if (bits >> 63) bits = ~bits;
    else bits |= uint64_t(1) << 63;
    std::string k(8, '\0');
    for (int i = 0; i < 8; ++i) k[i] = char(uint8_t(bits >> (56 - 8 * i)));
    return k;
}

double decodeDouble(std::string_view k) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | uint8_t(k[i]);
    if (bits >> 63) bits &= ~(uint64_t(1) << 63);
    else bits = ~bits;
    return std::bit_cast<double>(bits);
}

std::string valueBytes(const Value& v, uint16_t keyLen, bool pad) {
    switch (v.type()) {
    case Value::Type::Character: {
        std::string s = v.str().substr(0, keyLen);
        if (pad) s.resize(keyLen, ' ');
        return s;
    }
    case Value::Type::Numeric: return encodeDouble(v.dbl());
    case Value::Type::Date: return encodeDouble(double(v.date().julian()));
    case Value::Type::Logical: return v.logical() ? "T" : "F";
    case Value::Type::Nil: break;
    }
    return pad ? std::string(keyLen, ' ') : std::string();
}

std::string keyBytes(const Value& v, uint16_t keyLen, char padByte, bool pad) {
    std::string k = valueBytes(v, keyLen, pad);
    if (pad && k.size() != keyLen) k.resize(keyLen, padByte);
    return k;
}

std::string Tag::encodeKey(const Value& v) const { return keyBytes(v, hdr_.keyLen, pad_, true); }

std::string Tag::encodeSeekKey(const Value& v) const { return keyBytes(v, hdr_.keyLen, pad_, false); }


double plausibleNumber(std::string_view k, bool& ok) {
    double d = decodeDouble(k);
    double a = std::fabs(d);
    ok = std::isfinite(d) && (a == 0.0 || (a >= 1e-10 && a <= 1e17));
    return d;
}

// An expression that obviously gives text.
bool textExpression(const std::string& expr) {
    std::string e = upper(expr);
    if (e.find('"') != std::string::npos || e.find('\'') != std::string::npos) return true;
    for (const char* f : {"STR(", "DTOS(", "UPPER(", "LOWER(", "LEFT(", "RIGHT(", "SUBSTR(", "TRIM(", "PADR(", "PADL(", "DTOC("})
        if (e.find(f) != std::string::npos) return true;
    return false;
}

// The file does not record key types; see cdx.h. `sure` is false when there was nothing to go by.
char guessKeyType(const std::shared_ptr<CdxFile>& file, const TagHeader& h, bool& sure) {
    sure = true;
    if (h.keyLen != 8 && h.keyLen != 1) return 'C';
    if (textExpression(h.keyExpr)) return 'C';
    Tag probe(file, h, IndexInfo{}, h.keyLen == 8 ? '\0' : ' ');
    std::vector<Entry> sample;
    {
        probe.gotoTop();
        for (int i = 0; i < 64 && !probe.eof(); ++i) {
            sample.push_back(Entry{std::string(probe.key()), probe.recno(), 0});
            probe.next();
        }
        probe.gotoBottom();
        for (int i = 0; i < 16 && !probe.eof(); ++i) {
            sample.push_back(Entry{std::string(probe.key()), probe.recno(), 0});
            probe.prev();
            if (probe.bof()) break;
        }
    }
    if (sample.empty()) {
        sure = false;
        return 'C';
    }
    if (h.keyLen == 1) {
        for (const Entry& e : sample)
            if (e.key != "T" && e.key != "F") return 'C';
        return 'L';
    }
    bool dates = true;
    for (const Entry& e : sample) {
        bool ok = false;
        double d = plausibleNumber(e.key, ok);
        if (!ok) return 'C';
        if (d != 0.0 && (d != std::floor(d) || d < 1e6 || d > 1e7)) dates = false;
    }
    return dates ? 'D' : 'N';
}

}  // namespace xq::xbase::cdx::detail

namespace xq::xbase::cdx {

using namespace detail;

std::string encodeValue(const Value& v, const IndexInfo& info, bool pad) {
    return keyBytes(v, info.keyLength, info.keyType == 'C' ? ' ' : '\0', pad);
}

void shapeKey(IndexInfo& info, const Value& sample) {
    info.decimals = 0;
    switch (sample.type()) {
    case Value::Type::Character:
        if (sample.str().empty() || sample.str().size() > kMaxKeyLength)
            throw XbaseError("key of " + std::to_string(sample.str().size()) + " bytes: a CDX key has 1 to 240");
        info.keyType = 'C';
        info.keyLength = uint16_t(sample.str().size());
        return;
    case Value::Type::Numeric:
        info.keyType = 'N';
        info.keyLength = 8;
        info.decimals = uint16_t(std::max(0, sample.num().dec));
        return;
    case Value::Type::Date:
        info.keyType = 'D';
        info.keyLength = 8;
        return;
    case Value::Type::Logical:
        info.keyType = 'L';
        info.keyLength = 1;
        return;
    case Value::Type::Nil: break;
    }
    throw XbaseError("a key expression must give a character, numeric, date or logical value");
}

}  // namespace xq::xbase::cdx
