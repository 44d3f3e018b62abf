// Index builds that read keys and conditions from the record bytes write the very files the builds
// evaluating every record write, for every form read from the bytes and for the records whose
// bytes the evaluation must decide (dates not written as dates, text with tabs and line ends).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/xbase/cdx.h"
#include "platform/xbase/keyform.h"
#include "platform/xbase/ntx.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::TempDir;

namespace {

constexpr const char* kLayout = "KDNR,C,6,0;FAKT_NR,C,8,0;AUF_ART,C,3,0;DATUM,D,8,0;GEWAEHLT,L,1,0;NAME,C,10,0;MENGE,N,6,0";

// One record per line: kdnr, fakt_nr, auf_art, the date's stored bytes, the logical byte, name.
struct Row {
    const char *kdnr, *fakt, *art, *datum, *flag, *name;
};
const Row kRows[] = {
    {"100001", "", "DIS", "20240131", "T", "Meier"},
    {"100002", "F0000001", "DIS", "", "F", "Huber"},
    {"100003", "\t", "DI", "19991231", "Y", "Adler"},   // a tab: empty() counts it blank
    {"100001", "\r\n", "DISX", "00000000", "N", "Meier"},  // no date as written: evaluated
    {"100004", "  x", "AB", "2024013", "t", "Zander"},  // seven digits and a blank
    {"100005", "", "dis", "20240230", " ", "Bauer"},    // digits of no real day
    {"100002", "F0000002", "", "20240131", "y", "Huber"},
    {"100006", "", "DIS", "", "?", ""},
};

void fill(const fs::path& dbf) {
    Table::create(dbf, kLayout);
    TableOptions o;
    o.mode = OpenMode::Exclusive;
    auto t = Table::open(dbf, o);
    for (int copy = 0; copy < 3; ++copy) {
        for (const Row& r : kRows) {
            ASSERT_TRUE(t->append());
            t->putRaw(t->field("KDNR"), r.kdnr);
            t->putRaw(t->field("FAKT_NR"), r.fakt);
            t->putRaw(t->field("AUF_ART"), r.art);
            t->putRaw(t->field("DATUM"), r.datum);
            t->putRaw(t->field("GEWAEHLT"), r.flag);
            t->putRaw(t->field("NAME"), r.name);
            t->putNum(t->field("MENGE"), copy);
            t->commit();
        }
        t->deleteRecord();  // deleted records are indexed too
    }
}

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The key and condition forms read from the bytes, and a few that are evaluated, as NTX files
// and as tags of one compound file.
struct Form {
    const char* name;
    const char* key;
    const char* cond;
    bool unique = false, descending = false;
};
const Form kForms[] = {
    {"date", "datum", ""},
    {"dtosdate", "DtoS( datum )", ""},
    {"datedown", "dtos(datum)", "", false, true},
    {"open", "kdnr", "empty(fakt_nr)"},
    {"billed", "kdnr", "!empty( fakt_nr )"},
    {"dispo", "kdnr + name", "auf_art == \"DIS\" .AND. empty( fakt_nr )"},
    {"prefix", "name", "auf_art = 'DI'"},
    {"notdis", "name+kdnr", "auf_art <> 'DIS' .OR. gewaehlt", true},
    {"nodate", "kdnr", ".NOT. (gewaehlt .AND. empty(datum))"},
    {"undated", "fakt_nr", "empty( DATUM ) .or. auf_art # 'AB' .and. !gewaehlt", false, true},
    {"chained", "kdnr", "auf_art != '' .AND. !(auf_art == 'DIS')"},
    {"evaluated", "kdnr + dtos(datum)", "menge > 0 .AND. empty(fakt_nr)"},
};

void buildAll(const fs::path& dir, bool native, bool exact) {
    fill(dir / "auf.dbf");
    Session s;
    s.setExact(exact);
    TableOptions o;
    o.mode = OpenMode::Exclusive;
    Table& t = s.open(dir / "auf.dbf", o);
    t.setNativeKeyForms(native);
    std::vector<IndexSpec> wants;
    for (const Form& f : kForms) {
        wants.push_back({std::string(f.name) + ".ntx", "", f.key, f.cond, f.unique, f.descending});
        wants.push_back({"auf.cdx", f.name, f.key, f.cond, f.unique, f.descending});
    }
    t.createIndexes(wants);
}

}  // namespace

TEST(NativeKeyForms, BuildsWriteTheFilesOfTheEvaluatedBuild) {
    for (const bool exact : {false, true}) {
        TempDir byBytes("kform"), evaluated("kform");
        buildAll(byBytes.path(), true, exact);
        buildAll(evaluated.path(), false, exact);
        for (const Form& f : kForms) {
            const std::string ntx = std::string(f.name) + ".ntx";
            EXPECT_TRUE(bytesOf(byBytes / ntx) == bytesOf(evaluated / ntx)) << ntx << " exact " << exact;
        }
        EXPECT_TRUE(bytesOf(byBytes / "auf.cdx") == bytesOf(evaluated / "auf.cdx")) << "exact " << exact;
    }
}

// Which texts are read from the bytes: the forms above, and nothing that only looks like them.
TEST(NativeKeyForms, OnlyTheKnownFormsAreReadFromTheBytes) {
    TempDir d("kform");
    fill(d / "auf.dbf");
    auto t = Table::open(d / "auf.dbf");
    struct Case {
        const char* file;
        const char* key;
        const char* cond;
        bool keyRead, condRead;
    };
    const Case cases[] = {
        {"a.ntx", "datum", "", true, false},
        {"a.cdx", "datum", "", false, false},            // a compound file keeps dates as numbers
        {"a.cdx", "dtos(datum)", "", true, false},
        {"a.ntx", "kdnr+name", "empty(fakt_nr)", true, true},
        {"a.ntx", "kdnr + ''", "!empty(datum)", false, true},
        {"a.ntx", "dtos(datum)+kdnr", "gewaehlt .and. auf_art == 'DIS'", false, true},
        {"a.ntx", "kdnr", "empt(fakt_nr)", true, false},      // abbreviated: evaluated
        {"a.ntx", "kdnr", "empty(menge)", true, false},       // a number field
        {"a.ntx", "kdnr", "'DIS' == auf_art", true, false},
        {"a.ntx", "kdnr", "auf_art == 'DIS' .AND. menge > 0", true, false},
        {"a.ntx", "kdnr", "auf->gewaehlt", true, false},
        {"a.ntx", "upper(name)", "", false, false},
    };
    for (const Case& c : cases) {
        const IndexInfo info = t->indexInfo({c.file, c.file[2] == 'c' ? "t" : "", c.key, c.cond, false, false});
        const bool compound = c.file[2] == 'c';
        const std::function<std::string(const xq::Value&)> encode = [&info, compound](const xq::Value& v) {
            return compound ? cdx::encodeValue(v, info) : ntx::encodeValue(v, info.keyLength, info.decimals);
        };
        EXPECT_EQ(NativeKey::of(info, t->compile(c.key), encode).valid(), c.keyRead) << c.key;
        if (*c.cond) {
            EXPECT_EQ(NativeCondition::of(c.cond, t->compile(c.cond), false).valid(), c.condRead) << c.cond;
        }
    }
}
