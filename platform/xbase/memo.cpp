/*
 * Reads, checks and writes the long texts kept beside a dBASE or FoxPro table, with two file
 * layouts behind one MemoFile interface. MemoFile::open picks the layout class and sets its file
 * handle and, for FPT, the block size that its offsets depend on. A text is named by the number of
 * its first block, and 0 stands for no text. A write either reuses the old blocks or appends under
 * a lock, and the caller must keep the returned number because it can differ from the old one.
 */
#include "platform/xbase/memo.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace xq::xbase {

namespace {

constexpr uint64_t kAllocLock = 1'000'000'000;
constexpr uint32_t kDbtBlock = 512;
constexpr uint32_t kFptHeader = 512;
constexpr uint32_t kMaxText = 64 * 1024 * 1024;  // a sanity bound against damaged lengths

// The casts come before the shifts because a byte of 0x80 or more, promoted to signed int, would
// not fit after a shift by 24.
uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
void putBe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void putLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Holds the allocation lock while the next-free pointer is read and moved on.
class AllocGuard {
public:
    // If the lock call throws, the guard was never constructed, so its destructor does not run and
    // no unlock is attempted.
    explicit AllocGuard(OsFile& f) : f_(f) { f_.lock(kAllocLock, 1, LockKind::Exclusive); }
    ~AllocGuard() {
        // An exception leaving a destructor would end the program, so a failed unlock is dropped.
        try {
            f_.unlock(kAllocLock, 1);
        } catch (...) {
        }
    }
    AllocGuard(const AllocGuard&) = delete;
    AllocGuard& operator=(const AllocGuard&) = delete;

private:
    OsFile& f_;
};

[[noreturn]] void bad(const std::filesystem::path& p, const std::string& what) {
    throw XbaseError(p.string() + ": " + what);
}

// This layout stores no length: a text starts on a 512-byte boundary and its extent is known only
// by scanning for the end mark.
class DbtFile final : public MemoFile {
public:
    MemoKind kind() const override { return MemoKind::Dbt; }
    uint32_t blockSize() const override { return kDbtBlock; }

    std::string read(uint32_t block) override {
        if (block == 0) return {};
        uint64_t size = file_.size();
        uint64_t at = uint64_t(block) * kDbtBlock;
        if (at >= size) bad(path(), "memo block " + std::to_string(block) + " lies past the end of the file");
        std::string out;
        char buf[kDbtBlock];
        for (;;) {
            size_t n = file_.readAt(at, buf, sizeof buf);
            // dBASE III ends a text at its first 0x1A; the end of the file also ends it.
            const char* end = static_cast<const char*>(std::memchr(buf, 0x1A, n));
            if (end) {
                out.append(buf, size_t(end - buf));
                return out;
            }
            out.append(buf, n);
            if (n < sizeof buf) return out;
            // Tested once per full block, so a file without marks cannot make the string grow
            // without limit.
            if (out.size() > kMaxText) bad(path(), "memo block " + std::to_string(block) + " has no end mark");
            at += n;
        }
    }

    // Returns an empty string when the block is sound. It is stricter than read(), which accepts a
    // text ended by the end of the file, and it keeps no text in memory while scanning.
    std::string fault(uint32_t block) override {
        if (block == 0) return {};
        const uint64_t size = file_.size();
        uint64_t at = uint64_t(block) * kDbtBlock;
        if (at >= size)
            return "block " + std::to_string(block) + " lies past the end of the file (" +
                   std::to_string((size + kDbtBlock - 1) / kDbtBlock) + " blocks)";
        char buf[kDbtBlock];
        for (size_t n; (n = file_.readAt(at, buf, sizeof buf)) > 0; at += n)
            if (std::memchr(buf, 0x1A, n)) return {};
        return "block " + std::to_string(block) + ": the text has no end mark before the end of the file";
    }

    uint32_t write(uint32_t oldBlock, std::string_view text) override {
        if (text.empty()) return 0;
        std::vector<char> data(text.begin(), text.end());
        data.push_back(0x1A);
        data.push_back(0x1A);
        // Rounds up with the two end marks counted: 510 characters make 512 bytes and 1 block, 511
        // make 513 bytes and 2 blocks.
        uint32_t need = uint32_t((data.size() + kDbtBlock - 1) / kDbtBlock);
        data.resize(size_t(need) * kDbtBlock, 0);
        if (oldBlock != 0) {
            std::string old;
            try {
                old = read(oldBlock);
            } catch (const XbaseError&) {
                // An unreadable old text does not stop the new one from being saved; the empty
                // string sends the write on to the append path.
                old.clear();
            }
            uint32_t had = uint32_t((old.size() + 2 + kDbtBlock - 1) / kDbtBlock);
            if (!old.empty() && need <= had) {
                file_.writeAt(uint64_t(oldBlock) * kDbtBlock, data.data(), data.size());
                return oldBlock;
            }
        }
        AllocGuard g(file_);
        unsigned char h[4];
        file_.readExact(0, h, 4);
        // Block 0 holds the header and also means no text, so it must not be handed out even if
        // the stored pointer is 0.
        uint32_t next = std::max<uint32_t>(le32(h), 1);
        // A partly filled last block counts as used: a 1300-byte file gives 3, so the new text
        // starts at offset 1536 or later.
        uint64_t sizeBlocks = (file_.size() + kDbtBlock - 1) / kDbtBlock;
        if (next < sizeBlocks) next = uint32_t(sizeBlocks);  // never hand out blocks that hold data
        file_.writeAt(uint64_t(next) * kDbtBlock, data.data(), data.size());
        // The pointer moves only after the text is written, so an exception from that write leaves
        // the stored pointer as it was.
        putLe32(h, next + need);
        file_.writeAt(0, h, 4);
        return next;
    }
};

// Each text here has an 8-byte header, a type and a length, both big-endian, so its end is known
// without scanning.
class FptFile final : public MemoFile {
public:
    // Bytes per block, replaced by open() with the size from the file header. It must not be 0,
    // since the block counts divide by it.
    uint32_t block = 64;

    MemoKind kind() const override { return MemoKind::Fpt; }
    uint32_t blockSize() const override { return block; }

    std::string read(uint32_t b) override {
        if (b == 0) return {};
        uint64_t at = uint64_t(b) * block;
        unsigned char h[8];
        // With 64-byte blocks, numbers 1 to 7 fall inside the 512-byte file header and are
        // refused.
        if (at < kFptHeader || file_.readAt(at, h, 8) != 8)
            bad(path(), "memo block " + std::to_string(b) + " lies outside the file");
        uint32_t len = be32(h + 4);
        // The sum is 64-bit because of at, so a huge damaged length cannot wrap round and pass the
        // test. The check comes before the string is allocated.
        if (len > kMaxText || at + 8 + len > file_.size())
            bad(path(), "memo block " + std::to_string(b) + " is damaged (length " + std::to_string(len) + ")");
        std::string out(len, '\0');
        file_.readExact(at + 8, out.data(), len);
        return out;
    }

    // Unlike read(), this also looks at the type word, which catches a number pointing into the
    // middle of a text.
    std::string fault(uint32_t b) override {
        if (b == 0) return {};
        const uint64_t size = file_.size();
        const uint64_t at = uint64_t(b) * block;
        const std::string where = "block " + std::to_string(b);
        if (at < kFptHeader) return where + " lies in the file header";
        unsigned char h[8];
        if (at + 8 > size || file_.readAt(at, h, 8) != 8)
            return where + " lies past the end of the file (" + std::to_string((size + block - 1) / block) +
                   " blocks)";
        // 0: picture (binary), 1: text, 2: object.
        const uint32_t type = be32(h);
        if (type > 2) return where + ": no block header (type " + std::to_string(type) + ")";
        const uint32_t len = be32(h + 4);
        if (at + 8 + len > size) return where + ": the length " + std::to_string(len) + " runs past the end of the file";
        return {};
    }

    // Counts the 8-byte header as well: with 64-byte blocks, 56 characters take 1 block and 57
    // take 2. The 64-bit parameter keeps the sum from wrapping.
    uint32_t blocksFor(uint64_t len) const { return uint32_t((len + 8 + block - 1) / block); }

    uint32_t write(uint32_t oldBlock, std::string_view text) override {
        if (text.empty()) return 0;
        std::vector<char> data(8 + text.size());
        putBe32(reinterpret_cast<unsigned char*>(data.data()), 1);
        putBe32(reinterpret_cast<unsigned char*>(data.data()) + 4, uint32_t(text.size()));
        std::memcpy(data.data() + 8, text.data(), text.size());
        uint32_t need = blocksFor(text.size());
        if (oldBlock != 0) {
            unsigned char h[8];
            uint64_t at = uint64_t(oldBlock) * block;
            // Room is judged by the old text's current length, so a text shortened from 3 blocks
            // to 1 counts as 1 block at the next write.
            if (at >= kFptHeader && file_.readAt(at, h, 8) == 8 && be32(h + 4) <= kMaxText &&
                need <= blocksFor(be32(h + 4))) {
                file_.writeAt(at, data.data(), data.size());
                return oldBlock;
            }
        }
        // Padding is needed only when appending; an in-place rewrite leaves the old bytes after
        // the new text, and the stored length hides them.
        data.resize(size_t(need) * block, 0);
        AllocGuard g(file_);
        unsigned char h[4];
        file_.readExact(0, h, 4);
        uint32_t next = std::max<uint32_t>(be32(h), kFptHeader / block);
        uint64_t sizeBlocks = (file_.size() + block - 1) / block;
        if (next < sizeBlocks) next = uint32_t(sizeBlocks);
        file_.writeAt(uint64_t(next) * block, data.data(), data.size());
        putBe32(h, next + need);
        file_.writeAt(0, h, 4);
        return next;
    }
};

}  // namespace

// Any kind other than Fpt gets the .dbt extension here, whereas open() throws for a kind that is
// neither.
std::filesystem::path MemoFile::pathFor(const std::filesystem::path& table, MemoKind kind) {
    std::filesystem::path p = table;
    p.replace_extension(kind == MemoKind::Fpt ? ".fpt" : ".dbt");
    return findFileNoCase(p.parent_path(), p.filename().string());
}

std::unique_ptr<MemoFile> MemoFile::open(const std::filesystem::path& path, MemoKind kind, bool writable) {
    auto mode = writable ? OsFile::Mode::ReadWrite : OsFile::Mode::ReadOnly;
    if (kind == MemoKind::Dbt) {
        auto m = std::make_unique<DbtFile>();
        m->file_ = OsFile::open(path, mode);
        if (m->file_.size() < 4) bad(path, "truncated memo file");
        return m;
    }
    if (kind == MemoKind::Fpt) {
        auto m = std::make_unique<FptFile>();
        m->file_ = OsFile::open(path, mode);
        unsigned char h[8];
        if (m->file_.readAt(0, h, 8) != 8) bad(path, "truncated memo file");
        // The block size is a 16-bit big-endian number in bytes 6 and 7; bytes 2 and 0 give 512.
        uint32_t bs = (uint32_t(h[6]) << 8) | h[7];
        if (bs == 0) bs = 64;  // some writers leave it out; 64 is the FoxPro default
        m->block = bs;
        return m;
    }
    bad(path, "no memo kind");
}

// Writes only the header block, with the next-free pointer set to the first block after it. The
// blockSize argument matters for FPT alone.
void MemoFile::create(const std::filesystem::path& path, MemoKind kind, uint32_t blockSize) {
    OsFile f = OsFile::create(path);
    if (kind == MemoKind::Dbt) {
        std::vector<unsigned char> h(kDbtBlock, 0);
        putLe32(h.data(), 1);
        h[16] = 0x03;  // dBASE III marker byte
        f.writeAt(0, h.data(), h.size());
    } else {
        if (blockSize < 32 || blockSize > 65535) bad(path, "bad memo block size");
        std::vector<unsigned char> h(kFptHeader, 0);
        // Rounds up so the first text clears the header: 64-byte blocks give 8, and 1024-byte
        // blocks give 1.
        putBe32(h.data(), (kFptHeader + blockSize - 1) / blockSize);
        h[6] = uint8_t(blockSize >> 8);
        h[7] = uint8_t(blockSize);
        f.writeAt(0, h.data(), h.size());
    }
}

}  // namespace xq::xbase
