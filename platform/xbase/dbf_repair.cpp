#include "platform/xbase/dbf_repair.h"

#include <vector>

#include "platform/xbase/dbf.h"
#include "platform/xbase/lock.h"
#include "platform/xbase/osfile.h"
#include "platform/xbase/table.h"

namespace xq::xbase {

namespace {

uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

HeaderRepair repairHeader(const std::filesystem::path& table) {
    OsFile f = OsFile::open(table, OsFile::Mode::ReadWrite);
    if (!f.tryLock(lockscheme::kOpenMode, 1, LockKind::Exclusive) || !f.tryLockWhole(LockKind::Exclusive))
        throw TableInUseError(table.string() + ": table is in use by another process");
    const uint64_t size = f.size();
    if (size < 32) throw XbaseError(table.string() + ": truncated table file (no complete header)");
    // The descriptors as far as the file holds them (a header may claim up to 64 KB).
    std::vector<unsigned char> head(size_t(std::min<uint64_t>(size, 65536 + 32)));
    f.readExact(0, head.data(), head.size());
    HeaderRepair r;
    r.oldLength = r.newLength = le16(head.data() + 8);
    r.oldCount = r.newCount = le32(head.data() + 4);
    const uint16_t recordLength = le16(head.data() + 10);
    size_t fields = 0;
    size_t pos = 32;
    uint32_t need = 1;
    while (pos < head.size() && head[pos] != 0x0D) {
        if (pos + 32 > head.size()) break;
        // Character fields wider than 255 keep the high byte of their length in the decimals.
        need += head[pos + 16];
        if (head[pos + 11] == 'C') need += uint32_t(head[pos + 17]) << 8;
        ++fields;
        pos += 32;
    }
    if (pos >= head.size() || head[pos] != 0x0D) {
        r.why = "the field descriptors have no end mark";
        return r;
    }
    if (fields == 0) {
        r.why = "the table has no fields";
        return r;
    }
    // FoxPro tables keep the length of a character field in one byte (the decimals byte is theirs).
    const uint8_t version = head[0];
    const bool fox = version == 0x30 || version == 0x31 || version == 0x32 || version == 0xF5 || version == 0xFB;
    if (fox) {
        need = 1;
        for (size_t i = 0; i < fields; ++i) need += head[32 + 32 * i + 16];
    }
    if (need != recordLength) {
        r.why = "record length " + std::to_string(recordLength) + " but the fields need " + std::to_string(need) +
                ": the header says more than length and count wrong";
        return r;
    }
    uint8_t last = 0;
    f.readExact(size - 1, &last, 1);
    if (last != 0x1A) {
        r.why = "the file does not end with the end-of-file byte: records may be missing at its end";
        return r;
    }
    const uint64_t end = size - 1;
    const uint32_t shortest = 32 + 32 * uint32_t(fields) + 1;
    const uint32_t longest = DbfFile::maxHeaderLength(version, fields);
    std::vector<uint32_t> fitting;
    std::vector<char> rec(recordLength);
    for (uint32_t h = shortest; h <= longest; ++h) {
        // Only what the writers leave: the end mark and at most one byte after it, plus the
        // back-link block where the version has one.
        if (h - shortest > 1 && h - shortest < 263) continue;
        if (h > end || (end - h) % recordLength != 0) continue;
        const uint64_t n = (end - h) / recordLength;
        bool sound = n <= UINT32_MAX;
        for (uint64_t i = 0; sound && i < n; ++i) {
            char flag = 0;
            f.readExact(h + i * recordLength, &flag, 1);
            sound = flag == ' ' || flag == '*';
        }
        if (sound) fitting.push_back(h);
    }
    if (fitting.empty()) {
        r.why = "no header length the writers leave for " + std::to_string(fields) +
                " fields makes every record begin with a blank or '*' and end at the end-of-file byte";
        return r;
    }
    if (fitting.size() > 1) {
        r.why = "header lengths " + std::to_string(fitting[0]) + " and " + std::to_string(fitting[1]) +
                " both fit the file: which one is right cannot be told";
        return r;
    }
    r.newLength = uint16_t(fitting[0]);
    r.newCount = uint32_t((end - r.newLength) / recordLength);
    if (r.newLength == r.oldLength && r.newCount == r.oldCount) {
        r.alreadySound = true;
        r.why = "the header already fits the file";
        return r;
    }
    unsigned char count[4], length[2];
    for (int i = 0; i < 4; ++i) count[i] = uint8_t(r.newCount >> (8 * i));
    length[0] = uint8_t(r.newLength);
    length[1] = uint8_t(r.newLength >> 8);
    f.writeAt(4, count, 4);
    f.writeAt(8, length, 2);
    f.sync();
    r.changed = true;
    return r;
}

}  // namespace xq::xbase
