#include "platform/xbase/fuzz/harness.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <streambuf>

#include "platform/xbase/cdx.h"
#include "platform/xbase/memo.h"
#include "platform/xbase/ntx.h"
#include "platform/xbase/table.h"
#include "platform/xbase/xqdb.h"

namespace xq::xbase::fuzz {

namespace fs = std::filesystem;

fs::path referenceDir() { return fs::path(XQ_FIXTURES_DIR) / "xbase"; }

namespace {

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// The harnesses' files live in a folder of this process, removed when it ends.
class WorkDir {
public:
    WorkDir() {
        std::string tmpl = (fs::temp_directory_path() / "xq_fuzz_XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) finding("cannot make a temporary folder");
        path_ = tmpl;
    }
    ~WorkDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void writeFile(const fs::path& p, const uint8_t* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) finding("cannot write " + p.string());
}

// A reference file's bytes, read once. (Written out through a stream, which goes on after a
// signal the fuzzer's timers send; a file copy of the system would give up.)
const std::string& reference(const std::string& name) {
    static std::map<std::string, std::string> files;
    auto it = files.find(name);
    if (it != files.end()) return it->second;
    std::ifstream in(referenceDir() / name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (!in && !in.eof()) finding("cannot read the reference file " + name);
    return files.emplace(name, std::move(bytes)).first->second;
}

// An empty folder for one input of a harness, holding fresh copies of the reference files named.
fs::path freshFolder(const std::string& harness, std::initializer_list<const char*> references) {
    static WorkDir work;
    const fs::path dir = work.path() / harness;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    for (const char* name : references) {
        const std::string& bytes = reference(name);
        writeFile(dir / name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    return dir;
}

// The output of one xqdb command, counted and dropped. Far more output than the input could hold
// means a walk that repeats itself (a loop in a damaged file): a finding, reported at once.
class BoundedSink final : public std::streambuf {
public:
    explicit BoundedSink(size_t bound) : bound_(bound) {}

protected:
    int_type overflow(int_type c) override {
        count(1);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count(static_cast<size_t>(n));
        return n;
    }

private:
    void count(size_t n) {
        written_ += n;
        if (written_ > bound_) finding("the output for one input exceeds " + std::to_string(bound_) + " bytes");
    }
    size_t bound_;
    size_t written_ = 0;
};

// Runs xqdb under the date settings the reference tables were made with; true when it exits 0.
// Bad arguments (status 2) are a fault of the harness.
bool xqdb(std::vector<std::string> args, size_t inputSize) {
    for (const char* a : {"--date-format", "yyyy.mm.dd", "--epoch", "1950"}) args.emplace_back(a);
    // A record or memo text is printed at most a few times over per record of the reference tables.
    const size_t bound = (size_t{1} << 20) + 1024 * inputSize;
    BoundedSink outBuf(bound), errBuf(bound);
    std::ostream out(&outBuf), err(&errBuf);
    const int status = xqdbRun(args, out, err);
    if (status == 2) {
        std::string line;
        for (const auto& a : args) line += " " + a;
        finding("xqdb refused the arguments" + line);
    }
    return status == 0;
}

// Walks an order both ways and seeks in it. A file of `size` bytes holds fewer than size / 8
// entries: a walk that gives more repeats itself.
bool walkOrder(IndexOrder& o, size_t size) {
    const uint64_t most = size / 8 + 1;
    o.lockRead();
    struct Unlock {
        IndexOrder& o;
        ~Unlock() { o.unlock(); }
    } unlock{o};
    uint64_t n = 0;
    for (bool ok = o.gotoTop(); ok; ok = o.next())
        if (++n > most) finding("a forward walk gives more entries than the file can hold");
    n = 0;
    for (bool ok = o.gotoBottom(); ok; ok = o.prev())
        if (++n > most) finding("a backward walk gives more entries than the file can hold");
    if (o.keyCount() > most) finding("the key count exceeds what the file can hold");
    for (const char* k : {"", "0", "A", "M", "z", "\xff"}) {
        o.seek(k);
        o.seek(k, true);
        if (!o.eof()) o.gotoEntry(std::string(o.key()), o.recno());
    }
    return true;
}

template <class F>
bool reported(F&& f) {
    try {
        return f();
    } catch (const XbaseError&) {
        return false;
    } catch (const ExprError&) {
        return false;
    }
}

IndexOpenOptions readOnly() {
    IndexOpenOptions o;
    o.readOnly = true;
    return o;
}

}  // namespace

bool readDbf(const uint8_t* data, size_t size) {
    // Memo files of both kinds beside it, for a header that names either.
    const fs::path dir = freshFolder("dbf", {"ntxcust.dbt", "cdxgls.fpt"});
    fs::rename(dir / "ntxcust.dbt", dir / "t.dbt");
    fs::rename(dir / "cdxgls.fpt", dir / "t.fpt");
    const std::string t = (dir / "t.dbf").string();
    writeFile(t, data, size);
    bool ok = xqdb({"info", t}, size);
    ok = xqdb({"dump", t, "--deleted", "--recno"}, size) && ok;
    ok = xqdb({"dump", t, "--csv"}, size) && ok;
    ok = xqdb({"pack", t}, size) && ok;
    return ok;
}

namespace {

// Every block a memo file of `size` bytes could start a text in, and the first past its end: a
// damaged record may name any. Most are no start of a text, so errors are no answer here.
void readBlocks(const fs::path& file, MemoKind kind, size_t size) {
    reported([&] {
        auto m = MemoFile::open(file, kind, false);
        const uint64_t blocks = std::min<uint64_t>(size / m->blockSize() + 2, 4096);
        for (uint32_t b = 0; b < blocks; ++b)
            reported([&] {
                if (m->read(b).size() > size) finding("a memo text longer than its file");
                return true;
            });
        return true;
    });
}

}  // namespace

bool readDbt(const uint8_t* data, size_t size) {
    const fs::path dir = freshFolder("dbt", {"ntxcust.dbf"});
    writeFile(dir / "ntxcust.dbt", data, size);
    const bool ok = xqdb({"dump", (dir / "ntxcust.dbf").string(), "--deleted"}, size);
    readBlocks(dir / "ntxcust.dbt", MemoKind::Dbt, size);
    return ok;
}

bool readFpt(const uint8_t* data, size_t size) {
    const fs::path dir = freshFolder("fpt", {"cdxgls.dbf"});
    writeFile(dir / "cdxgls.fpt", data, size);
    const bool ok = xqdb({"dump", (dir / "cdxgls.dbf").string(), "--deleted"}, size);
    readBlocks(dir / "cdxgls.fpt", MemoKind::Fpt, size);
    return ok;
}

bool readNtx(const uint8_t* data, size_t size) {
    const fs::path dir = freshFolder("ntx", {"ntxcust.dbf", "ntxcust.dbt"});
    const std::string table = (dir / "ntxcust.dbf").string();
    const std::string index = (dir / "k.ntx").string();
    writeFile(index, data, size);
    bool ok = reported([&] {
        auto o = ntx::open(index, readOnly());
        walkOrder(*o, size);
        return ntx::check(*o).ok();
    });
    ok = xqdb({"dump", table, "--index", index, "--deleted"}, size) && ok;
    ok = xqdb({"check", table, "--index", index}, size) && ok;
    if (xqdb({"reindex", table, "--index", index}, size) && !xqdb({"check", table, "--index", index}, size))
        finding("the check fails after a rebuild that succeeded");
    return ok;
}

bool readCdx(const uint8_t* data, size_t size) {
    const fs::path dir = freshFolder("cdx", {"cdxgls.dbf", "cdxgls.fpt"});
    const std::string table = (dir / "cdxgls.dbf").string();
    const std::string index = (dir / "cdxgls.cdx").string();
    writeFile(index, data, size);
    std::vector<std::string> tags;
    bool ok = reported([&] {
        for (auto& o : cdx::open(index, readOnly())) {
            tags.push_back(o->info().name);
            walkOrder(*o, size);
        }
        return cdx::check(index).empty();
    });
    ok = xqdb({"info", table}, size) && ok;
    size_t dumped = 0;
    for (const std::string& tag : tags) {
        if (tag.empty() || tag[0] == '-' || ++dumped > 8) continue;
        ok = xqdb({"dump", table, "--tag", tag, "--deleted"}, size) && ok;
    }
    ok = xqdb({"check", table, "--index", index}, size) && ok;
    if (xqdb({"reindex", table}, size) && !xqdb({"check", table, "--index", index}, size))
        finding("the check fails after a rebuild that succeeded");
    return ok;
}

bool compileExpr(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 4096));
    const fs::path dir = freshFolder("expr", {"ntxcust.dbf", "ntxcust.dbt"});
    return reported([&] {
        TableOptions opt;
        auto t = Table::open(dir / "ntxcust.dbf", opt);
        t->setDeletedHidden(false);
        const Expr e = t->compile(text);
        (void)e.resultType();
        (void)e.resultLength();
        (void)e.dependsOnSession();
        for (uint32_t r = 1; r <= 40; ++r) {
            t->goTo(r);
            const Value v = t->evaluateOn(e, t->recordData(), r);
            if (v.isChar() && v.str().size() > 65535) finding("a text longer than the run time's limit");
        }
        // As the key of an index: refused before the scan, or built.
        IndexSpec s;
        s.file = dir / "e.ntx";
        s.key = text;
        t->createIndex(s);
        return true;
    });
}

const std::vector<Harness>& harnesses() {
    static const std::vector<Harness> all = {
        {"dbf", readDbf, {"ntxcust.dbf", "cdxgls.dbf"}},
        {"dbt", readDbt, {"ntxcust.dbt"}},
        {"fpt", readFpt, {"cdxgls.fpt"}},
        {"ntx", readNtx, {"ntx_kdnr.ntx", "ntx_name.ntx", "ntx_saldo.ntx", "ntx_date.ntx", "ntx_vertr.ntx",
                          "ntx_uniq.ntx", "ntx_desc.ntx"}},
        {"cdx", readCdx, {"cdxgls.cdx"}},
        {"expr", compileExpr, {}},
    };
    return all;
}

}  // namespace xq::xbase::fuzz
