#include "platform/xbase/dbf.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <ctime>

namespace xq::xbase {

namespace {

constexpr size_t kWindowBytes = 1024 * 1024;    // the most a sequential scan reads at once
constexpr uint32_t kViewRecords = 256;          // records in a row shown through the mapping
constexpr size_t kFirstWindowBytes = 8 * 1024;  // its first read
constexpr size_t kHeldBytes = 128 * 1024;   // new records of an exclusive table written at once
constexpr char kTypesReadWrite[] = "CNFDLM";
constexpr size_t kMaxFields = (65535 - 32 - 2) / 32;   // 2046: the header length is 16 bits
constexpr char kTypesReadOnly[] = "IBYT0GPVQW";  // FoxPro extras: read, never written

uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void put16(unsigned char* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

[[noreturn]] void bad(const std::filesystem::path& p, const std::string& what) {
    throw XbaseError(p.string() + ": " + what);
}

bool isFoxVersion(uint8_t v) { return v == 0x30 || v == 0x31 || v == 0x32 || v == 0xF5 || v == 0xFB; }

void todayYmd(unsigned char* p) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    p[0] = uint8_t(tm.tm_year);  // years since 1900, as the header stores it
    p[1] = uint8_t(tm.tm_mon + 1);
    p[2] = uint8_t(tm.tm_mday);
}

std::string trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

std::vector<FieldDef> parseFieldList(std::string_view text) {
    std::vector<FieldDef> out;
    uint32_t offset = 1;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t semi = text.find(';', pos);
        std::string item = trimmed(text.substr(pos, semi == std::string_view::npos ? text.npos : semi - pos));
        pos = semi == std::string_view::npos ? text.size() + 1 : semi + 1;
        if (item.empty()) continue;
        std::vector<std::string> parts;
        size_t p = 0;
        while (p <= item.size()) {
            size_t c = item.find(',', p);
            parts.push_back(trimmed(item.substr(p, c == std::string::npos ? std::string::npos : c - p)));
            p = c == std::string::npos ? item.size() + 1 : c + 1;
        }
        if (parts.size() < 2 || parts.size() > 4 || parts[0].empty() || parts[1].size() != 1)
            throw XbaseError("field list: bad item \"" + item + "\" (want NAME,TYPE,LENGTH,DECIMALS)");
        FieldDef f;
        f.name = parts[0];
        for (auto& ch : f.name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (f.name.size() > 10) throw XbaseError("field list: name longer than 10 characters: " + f.name);
        f.type = char(std::toupper(static_cast<unsigned char>(parts[1][0])));
        auto num = [&](size_t i, int dflt) {
            if (i >= parts.size() || parts[i].empty()) return dflt;
            int v = 0;
            auto [ptr, ec] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), v);
            if (ec != std::errc() || ptr != parts[i].data() + parts[i].size() || v < 0)
                throw XbaseError("field list: bad number in \"" + item + "\"");
            return v;
        };
        int len = 0, dec = 0;
        switch (f.type) {
            case 'D': len = 8; break;
            case 'L': len = 1; break;
            case 'M': len = 10; break;
            case 'C': len = num(2, -1); break;
            case 'N':
            case 'F':
                len = num(2, -1);
                dec = num(3, 0);
                break;
            default: throw XbaseError("field list: unknown field type in \"" + item + "\"");
        }
        if (len <= 0 || (f.type == 'C' && len > 65535) || (f.type != 'C' && len > 255))
            throw XbaseError("field list: bad length in \"" + item + "\"");
        if ((f.type == 'N' || f.type == 'F') && (dec > 15 || (dec > 0 && dec + 2 > len)))
            throw XbaseError("field list: bad decimals in \"" + item + "\"");
        for (const auto& o : out)
            if (o.name == f.name) throw XbaseError("field list: field named twice: " + f.name);
        f.length = uint16_t(len);
        f.decimals = uint8_t(dec);
        f.offset = offset;
        offset += f.length;
        out.push_back(std::move(f));
    }
    if (out.empty()) throw XbaseError("field list: no fields");
    return out;
}

std::string formatFieldList(const std::vector<FieldDef>& fields) {
    std::string s;
    for (const auto& f : fields) {
        if (!s.empty()) s += ';';
        s += f.name + ',' + f.type + ',' + std::to_string(f.length) + ',' + std::to_string(f.decimals);
    }
    return s;
}

DbfFile DbfFile::open(const std::filesystem::path& path, bool writable) {
    return fromFile(OsFile::open(path, writable ? OsFile::Mode::ReadWrite : OsFile::Mode::ReadOnly));
}

DbfFile DbfFile::fromFile(OsFile file) {
    DbfFile d;
    d.file_ = std::move(file);
    const std::filesystem::path path = d.file_.path();
    unsigned char h[32];
    if (d.file_.readAt(0, h, 32) != 32) bad(path, "truncated table file (no complete header)");
    // The size is read after the count: another process's append writes its record before its
    // count, so a count read first never promises more than the size read after it holds.
    uint64_t size = d.file_.size();
    d.version_ = h[0];
    d.lastUpdate_ = {1900 + h[1], h[2], h[3]};
    d.headerCount_ = le32(h + 4);
    d.flags_ = h[28];
    d.headerLength_ = le16(h + 8);
    d.recordLength_ = le16(h + 10);
    if (d.headerLength_ < 32 + 32 + 1) bad(path, "header length " + std::to_string(d.headerLength_) + " too small");
    if (d.recordLength_ < 2) bad(path, "record length " + std::to_string(d.recordLength_) + " too small");
    if (d.headerLength_ > size) bad(path, "truncated table file (header of " + std::to_string(d.headerLength_) +
                                              " bytes, file of " + std::to_string(size) + ")");
    std::vector<unsigned char> hdr(d.headerLength_);
    d.file_.readExact(0, hdr.data(), hdr.size());
    uint32_t offset = 1;
    size_t pos = 32;
    for (;;) {
        if (pos >= hdr.size() || (hdr[pos] != 0x0D && pos + 32 > hdr.size())) d.descriptorsPastHeader(size);
        if (hdr[pos] == 0x0D) break;
        const unsigned char* fd = hdr.data() + pos;
        FieldDef f;
        size_t n = 0;
        while (n < 11 && fd[n] != 0) ++n;
        f.name.assign(reinterpret_cast<const char*>(fd), n);
        while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
        for (auto& ch : f.name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        f.type = char(std::toupper(fd[11]));
        if (f.name.empty()) bad(path, "field " + std::to_string(d.fields_.size() + 1) + " has no name");
        if (!std::strchr(kTypesReadWrite, f.type) && !std::strchr(kTypesReadOnly, f.type))
            bad(path, "field " + f.name + " has unknown type '" + std::string(1, fd[11] ? char(fd[11]) : '?') + "'");
        if (f.type == 'C' && !isFoxVersion(d.version_)) {
            // Character fields wider than 255 keep the high byte of their length in the decimals.
            f.length = uint16_t(fd[16] | (fd[17] << 8));
            f.decimals = 0;
        } else {
            f.length = fd[16];
            f.decimals = fd[17];
        }
        if (f.length == 0) bad(path, "field " + f.name + " has length 0");
        f.offset = offset;
        offset += f.length;
        if (f.type == 'M' || f.type == 'G' || f.type == 'P') d.hasMemoFields_ = true;
        d.fields_.push_back(std::move(f));
        pos += 32;
    }
    if (d.fields_.empty()) bad(path, "table has no fields");
    if (offset != d.recordLength_)
        bad(path, "header sizes do not add up: record length " + std::to_string(d.recordLength_) +
                      ", fields need " + std::to_string(offset));
    if (d.hasMemoFields_) d.memoKind_ = isFoxVersion(d.version_) ? MemoKind::Fpt : MemoKind::Dbt;
    uint32_t fits = d.countThatFits(size);
    d.count_ = std::min(d.headerCount_, fits);
    d.repaired_ = d.headerCount_ > fits;
    return d;
}

uint32_t DbfFile::maxHeaderLength(uint8_t version, size_t fields) {
    // The terminator and at most one byte after it (what the classic writers and create() leave),
    // and the back-link block of 263 bytes of the Visual FoxPro versions.
    const bool backLink = version == 0x30 || version == 0x31 || version == 0x32;
    return 32 + 32 * uint32_t(fields) + 2 + (backLink ? 263 : 0);
}

std::string DbfFile::headerLie() const {
    const uint32_t most = maxHeaderLength(version_, fields_.size());
    if (headerLength_ > most)
        return "header length " + std::to_string(headerLength_) + " but " + std::to_string(fields_.size()) +
               " fields need at most " + std::to_string(most);
    if (repaired_)
        return "header says " + std::to_string(headerCount_) + " records, the file holds " + std::to_string(count_);
    return {};
}

void DbfFile::descriptorsPastHeader(uint64_t size) {
    // The descriptors go on past the header length: look for their terminator further on, so
    // that the message says how many fields there are.
    const uint64_t end = std::min<uint64_t>(size, 65536);
    std::vector<unsigned char> buf(size_t(end), 0);
    size_t got = end > 0 ? file_.readAt(0, buf.data(), buf.size()) : 0;
    for (size_t pos = 32, n = 0; pos < got; pos += 32, ++n)
        if (buf[pos] == 0x0D)
            bad(path(), "header length " + std::to_string(headerLength_) + " but " + std::to_string(n) +
                            " fields need at least " + std::to_string(32 + 32 * n + 1));
    bad(path(), "field descriptors run past the header length");
}

uint32_t DbfFile::countThatFits(uint64_t size) const {
    if (size <= headerLength_) return 0;
    uint64_t n = (size - headerLength_) / recordLength_;
    return n > UINT32_MAX ? UINT32_MAX : uint32_t(n);
}

uint32_t DbfFile::refreshCount() {
    writeHeldRecords();
    // Through the file's mapping where it shows every process's writes (no system call).
    unsigned char b[4];
    if (const uint8_t* v = file_.view(4, 4))
        std::memcpy(b, v, 4);
    else
        file_.readExact(4, b, 4);
    uint32_t hc = le32(b);
    if (hc != headerCount_ || hc > count_) {
        headerCount_ = hc;
        uint32_t fits = countThatFits(file_.size());
        count_ = std::min(hc, fits);
        repaired_ = hc > fits;
    }
    return count_;
}

void DbfFile::create(const std::filesystem::path& path, const std::vector<FieldDef>& fields, MemoKind memo) {
    if (fields.empty()) bad(path, "a table needs at least one field");
    bool hasMemo = false;
    uint32_t recLen = 1;
    for (const auto& f : fields) {
        if (!std::strchr(kTypesReadWrite, f.type)) bad(path, "cannot create field " + f.name + " of type " + f.type);
        if (f.type == 'M') hasMemo = true;
        recLen += f.length;
    }
    if (recLen > 65535) bad(path, "records longer than 65535 bytes");
    // The header length is 16 bits: 32 bytes, 32 per field and the end mark.
    if (fields.size() > kMaxFields)
        bad(path, std::to_string(fields.size()) + " fields do not fit a table header (at most " +
                      std::to_string(kMaxFields) + ")");
    uint32_t hdrLen = 32 + 32 * uint32_t(fields.size()) + 2;
    std::vector<unsigned char> h(hdrLen + 1, 0);
    h[0] = !hasMemo ? 0x03 : memo == MemoKind::Fpt ? 0xF5 : 0x83;
    todayYmd(&h[1]);
    put32(&h[4], 0);
    put16(&h[8], uint16_t(hdrLen));
    put16(&h[10], uint16_t(recLen));
    size_t pos = 32;
    for (const auto& f : fields) {
        std::string name = f.name.substr(0, 10);
        for (auto& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        std::memcpy(&h[pos], name.data(), name.size());
        h[pos + 11] = uint8_t(f.type);
        if (f.type == 'C') {
            h[pos + 16] = uint8_t(f.length & 0xFF);
            h[pos + 17] = uint8_t(f.length >> 8);
        } else {
            h[pos + 16] = uint8_t(f.length);
            h[pos + 17] = f.decimals;
        }
        pos += 32;
    }
    h[pos] = 0x0D;
    h[pos + 1] = 0x00;
    h[hdrLen] = 0x1A;
    OsFile out = OsFile::create(path);
    out.writeAt(0, h.data(), h.size());
}

void DbfFile::readRecord(uint32_t recno, char* buf) const {
    if (recno == 0) bad(path(), "record number 0");
    if (isHeld(recno)) {
        std::memcpy(buf, held_.data() + size_t(recno - heldFirst_) * recordLength_, recordLength_);
        return;
    }
    // Through the file's mapping when it shows the record (a local file system, a record within
    // what this descriptor has seen of the file): a copy instead of a system call. The mapping
    // shows what a read would, other processes' writes included. No shared writer cuts the file
    // below the records it counts (an append cuts only behind its new record), so a record
    // counted is never cut away under the mapping.
    if (const uint8_t* v = file_.view(recordOffset(recno), recordLength_)) {
        std::memcpy(buf, v, recordLength_);
        return;
    }
    file_.readExact(recordOffset(recno), buf, recordLength_);
}

const char* DbfFile::windowRecord(uint32_t recno) {
    if (recno >= winFirst_ && recno < winFirst_ + winCount_)
        return window_.data() + size_t(recno - winFirst_) * recordLength_;
    writeHeldRecords();
    // The first records read in a row at one place are shown through the mapping: no copy and no
    // buffer to fill (a screen page, a seek and its neighbours). A scan that goes on past them reads
    // windows instead, as does a file that cannot be mapped: the system copies the records from its
    // cache several times faster than a scan can touch the file's pages through the mapping.
    const bool goesOn = winBytes_ != 0 && winCount_ != 0 && recno == winFirst_ + winCount_;
    if (!goesOn) {
        viewRun_ = recno == viewNext_ ? viewRun_ + 1 : 0;
        viewNext_ = recno + 1;
        if (viewRun_ < kViewRecords)
            if (const uint8_t* v = file_.view(recordOffset(recno), recordLength_))
                return reinterpret_cast<const char*>(v);
    }
    // A window starts small (most scans of a desk read a few records) and doubles while the scan
    // goes on where the last window ended.
    winBytes_ = goesOn ? std::min(kWindowBytes, winBytes_ * 2) : kFirstWindowBytes;
    size_t per = std::max<size_t>(1, winBytes_ / recordLength_);
    if (window_.size() < per * recordLength_) window_.resize(per * recordLength_);
    size_t want = per;
    if (recno <= count_) want = std::min<size_t>(per, count_ - recno + 1);
    size_t got = file_.readAt(recordOffset(recno), window_.data(), want * recordLength_);
    winFirst_ = recno;
    winCount_ = uint32_t(got / recordLength_);
    if (winCount_ == 0)
        bad(path(), "file ends before record " + std::to_string(recno));
    return window_.data();
}

void DbfFile::writeRecord(uint32_t recno, const char* buf) {
    if (recno == 0) bad(path(), "record number 0");
    winCount_ = 0;
    if (isHeld(recno)) {
        std::memcpy(held_.data() + size_t(recno - heldFirst_) * recordLength_, buf, recordLength_);
        return;
    }
    // A write, not a store into the mapping: a process killed in the middle of a store leaves the
    // record cut anywhere. The system copies a write into the file one page at a time and a kill
    // stops it only between two pages: a record within one page is written whole or not at all, one
    // that crosses a page boundary may keep only its new bytes before the boundary.
    file_.writeAt(recordOffset(recno), buf, recordLength_);
}

void DbfFile::writeCount(uint32_t count) {
    writeHeldRecords();  // the records before the count that promises them
    unsigned char b[7];
    todayYmd(b);
    put32(b + 3, count);
    if (file_.overwritesMapped(1, 7)) {
        // Through the mapping (no system call): the date, then the count in one aligned store of
        // four bytes, so that no reader ever sees half of the new count.
        file_.overwrite(1, b, 3);
        file_.overwrite(4, b + 3, 4);
    } else {
        file_.writeAt(1, b, 7);
    }
    headerCount_ = count_ = count;
    repaired_ = false;
    countPending_ = false;
}

void DbfFile::touchDate() {
    unsigned char b[3];
    todayYmd(b);
    file_.writeAt(1, b, 3);
}

void DbfFile::setStructuralIndex() {
    if (flags_ & 0x01) return;
    flags_ |= 0x01;
    file_.writeAt(28, &flags_, 1);
}

void DbfFile::appendRecord(uint32_t recno, const char* buf) {
    if (recno == 0) bad(path(), "record number 0");
    writeHeldRecords();
    winCount_ = 0;
    knownEnd_ = 0;
    appendBuf_.assign(buf, buf + recordLength_);
    appendBuf_.push_back(0x1A);
    const uint64_t at = recordOffset(recno);
    file_.writeAt(at, appendBuf_.data(), appendBuf_.size());
    // What lies behind the new end is cut off. Under the append lock, while this table is open,
    // only an appender that died between its record and its count leaves anything behind the
    // count, and that is one record and the end byte, which this write covers: so the file's size
    // is looked at once, by the first append after opening (a writer that held the table alone
    // and died may have left more).
    if (!tailChecked_ && file_.size() > at + appendBuf_.size()) file_.truncate(at + appendBuf_.size());
    tailChecked_ = true;
}

void DbfFile::appendRecordAlone(uint32_t recno, const char* buf) {
    if (recno == 0) bad(path(), "record number 0");
    winCount_ = 0;
    const size_t rl = recordLength_;
    if (isHeld(recno)) {
        std::memcpy(held_.data() + size_t(recno - heldFirst_) * rl, buf, rl);
        return;
    }
    if (heldCount_ != 0 && recno != heldFirst_ + heldCount_) writeHeldRecords();
    const size_t room = std::max<size_t>(1, kHeldBytes / rl);
    if (held_.size() != room * rl + 1) held_.resize(room * rl + 1);
    if (heldCount_ == 0) heldFirst_ = recno;
    std::memcpy(held_.data() + size_t(heldCount_) * rl, buf, rl);
    ++heldCount_;
    if (recno > count_) count_ = recno;
    countPending_ = true;
    if (heldCount_ == room) writeHeldRecords();
}

void DbfFile::writeHeldRecords() {
    if (heldCount_ == 0 || !file_.isOpen()) return;
    const uint64_t at = recordOffset(heldFirst_);
    const size_t bytes = size_t(heldCount_) * recordLength_;
    held_[bytes] = 0x1A;
    file_.writeAt(at, held_.data(), bytes + 1);
    heldCount_ = 0;
    // Anything a failed append left behind the new end is cut off; the end is known from then on.
    if (knownEnd_ != at + 1 && file_.size() > at + bytes + 1) file_.truncate(at + bytes + 1);
    knownEnd_ = at + bytes + 1;
}

void DbfFile::close() {
    try {
        writeHeldRecords();
    } catch (const XbaseError&) {
    }
    heldCount_ = 0;
    file_.close();
}

void DbfFile::writeEof(uint32_t count) {
    writeHeldRecords();
    knownEnd_ = 0;
    winCount_ = 0;
    const char eof = 0x1A;
    uint64_t at = headerLength_ + uint64_t(count) * recordLength_;
    file_.writeAt(at, &eof, 1);
    if (file_.size() > at + 1) file_.truncate(at + 1);
}

}  // namespace xq::xbase
