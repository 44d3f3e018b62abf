#pragma once
// Helpers for the statistics passes that read millions of order lines: the fields of the current
// record read straight from the record buffer (resolved once per table, no per-read checks), a
// period test on the stored date text, and a small open-addressing cache keyed by packed field
// bytes for the per-line look-ups (group, salesperson, customer) a run repeats.
//
//   common::LineField kd(t, t.field("KDNR"));
//   const char* rec = t.recordData();
//   for (t.goTop(); !t.eof(); t.skip()) use(kd.view(rec), amount.number(rec));
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/values/date.h"
#include "platform/xbase/record.h"
#include "platform/xbase/table.h"

namespace xq::common {

// A raw field's text as the scans compare it: without trailing blanks (and the NULs of a short
// record), without leading blanks, or both.
inline std::string_view rtrimRaw(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}
inline std::string_view ltrimRaw(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}
inline std::string_view trimRaw(std::string_view s) { return ltrimRaw(rtrimRaw(s)); }

// A field of a table by its place in the record; valid while the table stays open.
class LineField {
public:
    LineField(const xbase::Table& t, int field) : def_(t.fieldDef(field)) {}
    std::string_view view(const char* record) const { return {record + def_.offset, def_.length}; }
    double number(const char* record) const { return xbase::decodeNumberField(record, def_); }
    bool logical(const char* record) const { return xbase::decodeLogical(record[def_.offset]); }
    const char* at(const char* record) const { return record + def_.offset; }

private:
    xbase::FieldDef def_;
};

// A period as the stored date texts "YYYYMMDD" compare: a blank date is never inside. Comparing
// the eight bytes as one big-endian number orders exactly as the texts do.
class RawPeriod {
public:
    RawPeriod(Date from, Date to) : first_(key(dtos(from).c_str())), last_(key(dtos(to).c_str())) {}
    bool contains(const char* stored) const {
        if (stored[0] == ' ') return false;
        const uint64_t k = key(stored);
        return k >= first_ && k <= last_;
    }
    // After the period (for a pass along the date order); a blank date is not after it.
    bool after(const char* stored) const { return stored[0] != ' ' && key(stored) > last_; }

    static uint64_t key(const char* p) {
        uint64_t k = 0;
        for (int i = 0; i < 8; ++i) k = (k << 8) | uint8_t(p[i]);
        return k;
    }

private:
    uint64_t first_, last_;
};

// Up to eight bytes as one number (raw field bytes of a group, a salesperson, a customer).
inline uint64_t packBytes(std::string_view a, std::string_view b = {}) {
    uint64_t k = 0;
    for (char c : a) k = (k << 8) | uint8_t(c);
    for (char c : b) k = (k << 8) | uint8_t(c);
    return k;
}

// Values by packed key, open addressing with linear probing. The one key it cannot hold (all bits
// set) is answered by the look-up every time.
template <class V>
class PackedCache {
public:
    // The value for `key`, made by `make()` the first time.
    template <class Make>
    V& get(uint64_t key, Make&& make) {
        if (key == kEmpty) {
            spare_ = make();
            return spare_;
        }
        if ((used_ + 1) * 2 > slots_.size()) grow();
        size_t i = slot(key);
        while (slots_[i].first != kEmpty) {
            if (slots_[i].first == key) return slots_[i].second;
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = {key, make()};
        ++used_;
        return slots_[i].second;
    }

private:
    static constexpr uint64_t kEmpty = ~uint64_t(0);
    size_t slot(uint64_t key) const {
        return size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }
    void grow() {
        std::vector<std::pair<uint64_t, V>> old = std::move(slots_);
        bits_ = old.empty() ? 8 : bits_ + 1;
        slots_.assign(size_t(1) << bits_, {kEmpty, V{}});
        for (auto& e : old) {
            if (e.first == kEmpty) continue;
            size_t i = slot(e.first);
            while (slots_[i].first != kEmpty) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = std::move(e);
        }
    }

    std::vector<std::pair<uint64_t, V>> slots_;
    size_t used_ = 0;
    int bits_ = 0;
    V spare_{};
};

// Small numbers (-127 .. 127) by customer number. A number of exactly six digits is looked up in a
// table of a million entries, so that neighbouring numbers share cache lines; other keys go
// through a PackedCache (or, longer than eight bytes, to `make` every time).
class CustomerCache {
public:
    template <class Make>
    int get(std::string_view kdnr, Make&& make) {
        int n = 0;
        bool digits = kdnr.size() == 6;
        for (size_t i = 0; digits && i < 6; ++i) {
            if (kdnr[i] < '0' || kdnr[i] > '9') digits = false;
            n = n * 10 + (kdnr[i] - '0');
        }
        if (digits) {
            if (direct_.empty()) direct_.assign(1'000'000, kUnset);
            int8_t& v = direct_[size_t(n)];
            if (v == kUnset) v = int8_t(make());
            return v;
        }
        if (kdnr.size() > 8) return make();
        return other_.get(packBytes(kdnr), [&] { return int(make()); });
    }

private:
    static constexpr int8_t kUnset = -128;
    std::vector<int8_t> direct_;
    PackedCache<int> other_;
};

}  // namespace xq::common
