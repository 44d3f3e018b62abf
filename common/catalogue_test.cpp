// The table catalogues: the lists and numbers the screens rely on, one definition per index file,
// and every table of every program opened with its indexes on a data root made from the layouts.
#include "common/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "common/fields.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"

using namespace xq::common;
namespace fs = std::filesystem;

namespace {

// The home list serves as the reference here: the tests for branch, export and data set lists
// compare their entries with this one.
const Catalogue& c0() { return catalogueOf("deskhome"); }

// Gives null when the list has no such table, which lets a test check that a build leaves a table
// out.
const TableDef* find(const Catalogue& c, std::string_view table) { return c.find(table); }

// Keeps the order of the list, so a comparison of two results checks the positions as well as the
// names. Positions matter because orders are also selected by number.
std::vector<std::string> indexNames(const TableDef& t) {
    std::vector<std::string> out;
    for (const auto& i : t.indexes) out.push_back(i.name);
    return out;
}

TEST(DeskCatalogue, HomeListKeepsItsNumbersAndOrders) {
    const Catalogue& c = catalogueOf("deskhome");
    EXPECT_TRUE(c.reorgCheck);
    // A hard stop: the reads of c.tables[17] further down need a list of this length.
    ASSERT_EQ(c.tables.size(), 43u);
    // Table numbers run without gaps from 2, so the entry at position 0 has number 2 and the last
    // of the 43 has number 44. Inserting a table in the middle shifts the number of each one after
    // it.
    for (size_t i = 0; i < c.tables.size(); ++i) EXPECT_EQ(c.tables[i].no, int(i) + 2) << c.tables[i].table;
    struct Case {
        const char* table;
        const char* alias;
        std::vector<std::string> indexes;
    };
    // Index names stand in list order, so swapping two names fails just as a missing one does. An
    // empty list, as for logaudel, means that the entry has no index at all.
    const Case cases[] = {
        {"secfor", "SEC", {"sec_usr", "sec_vknr", "sec_name"}},
        {"kunden", "KD", {"kdsuch", "kdnum", "kdplz", "kdboss", "kdsuchX", "kdnumX", "kdplzX", "kdbossX"}},
        {"artikel", "ART", {"artnr", "artlf", "atgrplf", "vt_artnr", "vt_rshop", "pr_artnr", "art_id", "art_isn", "artlfbnr"}},
        {"auftrag", "AUF", {"aukd", "aukdfakt", "aufnr", "aufart", "aufaktnr", "aufktdat", "audatum"}},
        {"au_depot", "AUF", {"dpkd", "dpkdfakt", "dpnr", "dp_art", "dpfaktnr", "dpfktdat", "dpdatum"}},
        {"fakt2gls", "GLS", {"fakt_nr", "angelegt", "anfordern", "offen", "gewaehlt", "erledigt"}},
        {"Country", "CTRY", {"id", "de", "en"}},
        {"logaudel", "AUDEL", {}},
        {"prodterm", "PRODTERM", {"aufno"}},
        {"fx_pos", "FXP", {"cust_id", "aufnr", "invnr", "podate", "ponr", "artnr", "inv_date"}},
        {"xqlager", "XQL", {"art1", "art2"}},
        {"art_memo", "ATM", {"artnr"}},
        {"reklamat", "REKL", {"reklamat"}},
        {"inv_pool", "PINV", {"prnatdoc", "pr_zeit"}},
    };
    for (const auto& k : cases) {
        const TableDef* t = find(c, k.table);
        // Stops the test on a missing entry, since the next two lines read through the pointer.
        ASSERT_NE(t, nullptr) << k.table;
        EXPECT_EQ(t->alias, k.alias) << k.table;
        EXPECT_EQ(indexNames(*t), k.indexes) << k.table;
    }
    const TableDef* art = find(c, "artikel");
    // Positions in indexes count from 0, while order numbers count from 1: position 2 is atgrplf,
    // the third order of the table.
    EXPECT_TRUE(art->indexes[2].unique);
    // The $ operator tests whether the left text is contained in the right one, so an article of
    // group 888 or 080 gets a key in pr_artnr and one of group 100 does not.
    EXPECT_EQ(art->indexes[5].condition, "artgrp $ \"888,080,093,855,856,032\"");
    EXPECT_EQ(find(c, "bestpos")->focus, "bestart");
    EXPECT_TRUE(find(c, "fakt2gls")->indexes[1].descending);
    EXPECT_EQ(find(c, "VKFAKTOR")->missingMessage, "Tabelle 'VKFAKTOR.DBF'  nicht gefunden !");
    // Position 17 is table number 19. It is a work table with an absolute folder outside the data
    // root, and the tests that walk the lists pass over entries of this role.
    EXPECT_EQ(c.tables[17].role, TableRole::WorkTable);
    EXPECT_EQ(c.tables[17].folder, "c:\\temp\\");
}

TEST(DeskCatalogue, BuildVariants) {
    const Catalogue& pl = catalogueOf("deskpoland");
    const Catalogue& uk = catalogueOf("deskbritain");
    const Catalogue& cz = catalogueOf("deskczech");
    EXPECT_FALSE(pl.reorgCheck);
    EXPECT_EQ(pl.folder, "xq_pl");
    // The folder is relative to the build's own one: from xq_pl the step up leads to the data
    // root, so this is the same article table the home build uses.
    EXPECT_EQ(find(pl, "artikel")->folder, "..");
    // The branch builds change the shared article table too: they keep every index of the root.
    EXPECT_EQ(indexNames(*find(pl, "artikel")), indexNames(*find(c0(), "artikel")));
    // An entry can list indexes without being allowed to create them. Such an open attaches
    // existing files and fails when one is missing, as ABranchBuildDoesNotBuildTheRootsIndexes
    // shows.
    EXPECT_FALSE(find(pl, "artikel")->buildsIndexes);
    EXPECT_FALSE(find(pl, "secfor")->buildsIndexes);
    for (const char* built : {"fakt2gls", "VKFAKTOR", "Country"}) EXPECT_TRUE(find(pl, built)->buildsIndexes) << built;
    EXPECT_EQ(indexNames(*find(pl, "auftrag")).back(), "aulfdat");
    // Position 3 holds kdboss in the home list but kdver here, so the same order number means a
    // different sort in the two builds.
    EXPECT_EQ(indexNames(*find(uk, "kunden"))[3], "kdver");
    EXPECT_EQ(find(uk, "kunden")->indexes[3].key, "str(vertr, 1)+plz");
    // Place of a table in its list counted from 0, or -1 if it is not there. The checks below
    // compare relative places only, so they hold when other tables are added.
    auto position = [](const Catalogue& c, std::string_view t) {
        for (size_t i = 0; i < c.tables.size(); ++i)
            if (c.tables[i].table == t) return int(i);
        return -1;
    };
    EXPECT_LT(position(cz, "Country"), position(cz, "kd_dom"));
    EXPECT_GT(position(pl, "Country"), position(pl, "kd_dom"));
    EXPECT_GT(position(pl, "secfor"), position(pl, "fakt2gls"));

    const Catalogue& ex = catalogueOf("deskexport");
    EXPECT_TRUE(ex.exportProbe);
    EXPECT_EQ(find(ex, "xkd")->alias, "KD");
    // One definition of pr_artnr.ntx and lfname.ntx in the data root; the export build's own
    // selection is a filter on the order.
    EXPECT_EQ(find(ex, "artikel")->indexes[5].condition, find(c0(), "artikel")->indexes[5].condition);
    // The condition decides which records have a key in the shared file; the filter only narrows
    // what this program sees through it. Putting the narrower test into the condition would take
    // keys away from the other programs using the file.
    EXPECT_EQ(find(ex, "artikel")->indexes[5].filter, "artgrp == \"888\"");
    EXPECT_EQ(find(ex, "liefer")->indexes[0].key, "upper( name1 )");
    EXPECT_EQ(find(ex, "logaudel")->role, TableRole::Plain);
    EXPECT_EQ(find(ex, "auftrag"), nullptr);

    const Catalogue& us = catalogueOf("deskusa");
    EXPECT_EQ(find(us, "VKFAKTOR"), nullptr);
    EXPECT_EQ(find(us, "atgrpmap"), nullptr);
    EXPECT_EQ(find(us, "secfor")->indexes[0].key, "sec->usr_name");
    // Five indexes against nine in the home list, so an order number valid there can lie beyond
    // the end here.
    EXPECT_EQ(find(us, "artikel")->indexes.size(), 5u);
}

TEST(DeskCatalogue, EveryTableHasALayoutAndAMessage) {
    for (const auto& p : allCatalogues()) {
        for (const auto& t : p.tables) {
            // An entry that is only read may go without a failure message; one opened for writing
            // must have it.
            if (!t.readOnly) {
                EXPECT_FALSE(t.failMessage.empty()) << p.program << " " << t.table;
            }
            // Work tables are exempt from the layout check, and the fixture below likewise makes
            // no file for them.
            if (t.role == TableRole::WorkTable) continue;
            // The layout is looked up by layoutName() and not by the table name, because one table
            // can have several layouts, such as kunden, kunden@branch and kunden@us.
            const auto* l = tableLayout(t.layoutName());
            ASSERT_NE(l, nullptr) << p.program << " " << t.layoutName();
            EXPECT_FALSE(l->fields.empty());
        }
    }
}

TEST(DeskCatalogue, CustomerKindsAndPricePositions) {
    const char* kinds[] = {"EINZELHDL", "HERSTELL", "SCHULE", "WERKSTATT", "ENDKD", "ENDORS"};
    for (const char* t : {"kunden", "kunden@branch", "kunden@us", "xkd"}) {
        const auto& f = tableLayout(t)->fields;
        // The loop below reads positions 18 to 23, so a layout needs at least 24 fields before it
        // may run.
        ASSERT_GE(f.size(), 24u);
        for (int i = 0; i < 6; ++i) {
            // The first kind differs in the export customers: field 18 is GROSSHDL in xkd and
            // EINZELHDL in the other three layouts. The remaining five agree.
            std::string expected = std::string(t) == "xkd" && i == 0 ? "GROSSHDL" : kinds[i];
            EXPECT_EQ(f[size_t(18 + i)].name, expected) << t;
        }
    }
    const auto& art = tableLayout("artikel")->fields;
    EXPECT_GE(art.size(), 121u);
    // The price block is found by name, so fields may be added before EURO_BASIC without upsetting
    // the check. What must hold is the order of the fields after it.
    size_t basic = 0;
    while (basic < art.size() && art[basic].name != "EURO_BASIC") ++basic;
    // Price 21 is read at basic + 21, so that position must exist. The check also fails if
    // EURO_BASIC was not found, because basic then equals the size.
    ASSERT_LT(basic + 21, art.size());
    // The place in this array is the price number less one. A null entry, as for prices 5 and 17,
    // leaves the field at that position unchecked without shifting those after it.
    const char* prices[] = {"EURO_GER", "EURO_EXP", "USD_MNK", "USD_CHN", nullptr, "GBP_ENGL", "CH_SFR",
                            "KRO_TSCH", "SKK_SK", "PLN_PL", "OEM_EURO", "OEM_USD", "JNR_EURO", "JNR_USD",
                            "JNR_FOB", "USA_DLR", nullptr, "RMB_MNK", "RMB_CHN", "JNR_RMB", "JNR_FOB_CN"};
    for (size_t i = 0; i < 21; ++i)
        if (prices[i]) {
            // Price 1 lies directly after EURO_BASIC, hence the extra 1: for i = 5 this reads
            // basic + 6, which must be GBP_ENGL.
            EXPECT_EQ(art[basic + 1 + i].name, prices[i]) << "price " << i + 1;
        }
}

// The folder an entry's files lie in, below the data root: the data set of every index file.
std::string dataSetOf(const Catalogue& c, const TableDef& t) {
    // Works on the text of the path and never touches the disk. A branch entry with folder ".."
    // gives "xq_pl/..", which normalizes to "." and so to the empty name of the data root; this is
    // how entries of different programs are recognized as the same files.
    std::string s = (fs::path(c.folder) / xq::settings::PathMap::normalize(t.folder)).lexically_normal().generic_string();
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s == "." ? std::string() : s;
}

std::string lower(std::string s) {
    // The cast matters for letters beyond ASCII: where char is signed they are negative, and
    // std::tolower is undefined for such values.
    for (auto& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

TEST(Catalogues, EveryIndexFileHasOneDefinition) {
    struct Seen {
        const IndexDef* def;
        std::string program;
    };
    // Keyed by data set and file name in lower case; the value is the first definition met and the
    // program it came from.
    std::map<std::string, Seen> files;
    for (const auto& c : allCatalogues())
        for (const auto& t : c.tables) {
            if (t.role == TableRole::WorkTable) continue;
            for (const auto& i : t.indexes) {
                // A cdx file holds several tags, so the tag name is part of the key; otherwise
                // each index is a file of its own. An ntx index artnr in the data root gets the
                // key "/artnr.ntx", whichever program lists it.
                std::string file = dataSetOf(c, t) + "/" + lower(t.driver == Driver::Cdx ? t.table + ".cdx:" + i.name : i.name + ".ntx");
                // emplace leaves an existing entry alone, so the first definition stays the
                // reference and each later one is compared with it.
                auto [it, fresh] = files.emplace(file, Seen{&i, c.program});
                if (fresh) continue;
                const IndexDef& first = *it->second.def;
                EXPECT_EQ(first.key, i.key) << file << ": " << it->second.program << " and " << c.program;
                EXPECT_EQ(first.condition, i.condition) << file << ": " << it->second.program << " and " << c.program;
                // Uniqueness and direction are part of the file too. The filter is not compared,
                // since it is a program's own view and may differ between programs sharing one
                // file.
                EXPECT_EQ(first.unique, i.unique) << file;
                EXPECT_EQ(first.descending, i.descending) << file;
            }
        }
}

// The chain-sales tables are read by the export build, the statistics and the parts lists, which
// hold their keys in these widths.
TEST(ChainSalesCatalogue, KeyWidthsAndTheProgramsList) {
    struct Case {
        const char* table;
        const char* field;
        char type;
        int width;
    };
    // Type letters are those of the DBF format. A memo field has width 10 because the record holds
    // only the block number; the text itself lies in the memo file.
    for (const Case& k : std::vector<Case>{{"fx_head", "PO_NO", 'C', 6},    {"fx_head", "INV_NO", 'C', 6},
                                           {"fx_head", "CUST_ID", 'C', 6},  {"fx_pos", "PO_NO", 'C', 6},
                                           {"fx_pos", "INV_NO", 'C', 6},    {"fx_pos", "CUST_ID", 'C', 6},
                                           {"fx_pos", "ARTNR", 'C', 20},    {"fx_pos", "LFNR", 'C', 3},
                                           {"fx_head", "CONTAINER", 'C', 10}, {"fx_head", "PO_VIA", 'C', 10},
                                           {"fx_postx", "REC_ID", 'C', 8},  {"xkd_memo", "FX_TEXT", 'M', 10},
                                           {"exp_cnf", "FX_POS", 'N', 8}}) {
        const TableLayout* l = tableLayout(k.table);
        ASSERT_NE(l, nullptr) << k.table;
        auto f = std::find_if(l->fields.begin(), l->fields.end(), [&](const auto& d) { return d.name == k.field; });
        ASSERT_NE(f, l->fields.end()) << k.table << " " << k.field;
        EXPECT_EQ(f->type, k.type) << k.field;
        EXPECT_EQ(int(f->length), k.width) << k.field;
    }
    const Catalogue& c = catalogueOf("chainbill");
    std::vector<std::string> names, aliases;
    for (const auto& t : c.tables) {
        names.push_back(t.table);
        aliases.push_back(t.alias);
    }
    // The order of the tables is checked along with their names, and the alias list below matches
    // it place by place: xkd is second and has the second alias, KD.
    EXPECT_EQ(names, (std::vector<std::string>{"atgrpneu", "xkd", "xkdkond", "xkd_memo", "xkdtelnr", "fx_head", "fx_pos",
                                               "fx_postx", "fx_adr", "xq_cnf", "exp_cnf", "artikel", "fx_brok", "drspl",
                                               "liefer", "logaudel"}));
    EXPECT_EQ(aliases, (std::vector<std::string>{"AG", "KD", "KOND", "KM", "AP", "AU", "PO", "TX", "ADR", "CF", "XF",
                                                 "AT", "BRO", "SPL", "LF", "AUDEL"}));
    EXPECT_EQ(indexNames(c.table("fx_pos")),
              (std::vector<std::string>{"cust_id", "aufnr", "invnr", "podate", "ponr", "artnr", "inv_date"}));
    EXPECT_EQ(c.table("fx_pos").focus, "aufnr");
    // dtos turns a date into text of the form YYYYMMDD, so sorting the keys as text gives the
    // order of the dates.
    EXPECT_EQ(c.table("fx_pos").index("podate")->key, "dtos( sub_date )");
}

// The maintenance program finds the tables of a data set folder with the entry of the program
// that writes them: every index file that program keeps.
TEST(Catalogues, ADataSetsEntriesAreThoseOfItsWriters) {
    // The answer "-" marks a table without an entry and cannot be confused with an entry that has
    // no indexes, which gives an empty list. Table names are lowered before comparing, so the name
    // asked for must be in lower case.
    auto names = [](const std::vector<TableDef>& v, std::string_view table) -> std::vector<std::string> {
        for (const auto& t : v)
            if (lower(t.table) == table) return indexNames(t);
        return {"-"};
    };
    const auto root = dataSetEntries("");
    EXPECT_EQ(names(root, "artikel"), indexNames(c0().table("artikel")));
    EXPECT_EQ(names(root, "kunden"), indexNames(c0().table("kunden")));
    EXPECT_EQ(names(root, "xkd"), indexNames(catalogueOf("deskexport").table("xkd")));
    EXPECT_EQ(names(root, "_fakt"), std::vector<std::string>{"-"});   // a work table is nobody's data
    const auto bn = dataSetEntries("XQ_BN\\");
    EXPECT_EQ(names(bn, "kunden"), indexNames(catalogueOf("deskbenelux").table("kunden")));
    EXPECT_EQ(names(bn, "artikel"), std::vector<std::string>{"-"});   // the branch reaches the root's
    // The entries carry no folder of their own: they are meant to be opened with the data set's
    // folder itself as the place.
    for (const auto& t : bn) EXPECT_EQ(t.folder, "") << t.table;
    const auto prod = dataSetEntries("..\\prod\\");
    // The seven orders of the home list come first and in the same sequence, then three more, so
    // numbers 1 to 7 mean the same in both.
    EXPECT_EQ(names(prod, "auftrag"),
              (std::vector<std::string>{"aukd", "aukdfakt", "aufnr", "aufart", "aufaktnr", "aufktdat", "audatum", "aulfdat",
                                        "auwegdat", "aufdispo"}));
    EXPECT_EQ(names(prod, "bassplan"), (std::vector<std::string>{"bo_no", "kdnr", "artnr"}));
}

TEST(Catalogues, NamedOrdersStandWhereTheirNumbersSay) {
    for (const auto& o : orders::kAll) {
        int lists = 0;
        for (const auto& c : allCatalogues()) {
            const TableDef* t = c.find(o.table);
            // Entries that are only read are left out because they may attach just some of the
            // orders, which changes the numbers: the printhub reader has four of the nine article
            // orders.
            if (!t || t->readOnly || !t->index(o.name)) continue;
            ++lists;
            EXPECT_EQ(t->orderOf(o.name), o.number) << c.program << " " << o.table << " " << o.name;
        }
        // Without this count a name found in no list would pass, since the loop above would have
        // compared nothing.
        EXPECT_GT(lists, 0) << o.name;
    }
}

// Every index file (or tag) of an entry's table, made as its owner keeps them.
void makeIndexes(const Place& place, const TableDef& t) {
    // Opens the file directly instead of through openTable, which refuses to create index files
    // for an entry that does not build them.
    auto table = xq::xbase::Table::open(tableFile(place, t));
    // Key, condition, uniqueness and direction go into the file; the filter of an entry is not
    // passed, as it is applied only when an order is selected.
    for (const auto& i : t.indexes)
        table->ensureIndex({t.driver == Driver::Cdx ? t.table + ".cdx" : i.name + ".ntx",
                            t.driver == Driver::Cdx ? i.name : "", i.key, i.condition, i.unique, i.descending});
}

// A data root made from the layouts: every table of every catalogue, without any index file. The
// root lies one folder down, so that the folders beside it ("..\\prod\\") stay in the test's folder.
class CatalogueWalk : public ::testing::Test {
protected:
    // Offers path() and the / operator, so the tests can name files below the nested root
    // directly.
    struct DataRoot {
        fs::path at;
        const fs::path& path() const { return at; }
        fs::path operator/(const std::string& name) const { return at / name; }
    };
    // Must be declared before root: members are initialized in order of declaration, and root
    // takes its path from this folder.
    xq::testkit::TempFolder top{"catalogue"};
    DataRoot root{top.path() / "xq93"};

    void SetUp() override {
        for (const auto& c : allCatalogues())
            for (const auto& t : c.tables) {
                if (t.role == TableRole::WorkTable) continue;
                fs::path dir = folderOf(Place{root.path() / c.folder}, t);
                fs::create_directories(dir);
                fs::path file = tableFile(Place{root.path() / c.folder}, t);
                // Several lists can name the same file, for example a branch reaching the root
                // with "..". The first one creates it from its layout and the others find it
                // there.
                if (!fs::exists(file)) createTable(file, *tableLayout(t.layoutName()));
            }
        // A table no list builds the index files of (one only read here, one whose owner lies
        // outside) gets its index files as that owner keeps them.
        std::set<std::string> built;
        // This pass has to finish over all lists before the next begins, because a table read by
        // an early program may be built by a later one.
        for (const auto& c : allCatalogues())
            for (const auto& t : c.tables)
                if (!t.readOnly && t.buildsIndexes) built.insert(dataSetOf(c, t) + "/" + xq::lower(t.table));
        for (const auto& c : allCatalogues())
            for (const auto& t : c.tables) {
                if (t.role == TableRole::WorkTable) continue;
                // Tables with a builder stay without index files, so that opening them really
                // tests the building. Making them here would also defeat the test that expects
                // artnr.ntx to be missing.
                if (built.count(dataSetOf(c, t) + "/" + xq::lower(t.table)) || t.indexes.empty()) continue;
                makeIndexes(Place{root.path() / c.folder}, t);
            }
    }
};

TEST_F(CatalogueWalk, EveryProgramOpensEveryTableWithEveryListedIndex) {
    // The desk builds come first and build what their lists allow; the others attach what exists.
    for (const auto& c : allCatalogues()) {
        // Each program gets a session of its own, so no alias or open table carries over from the
        // one before.
        xq::xbase::Session s;
        Place place{root.path() / c.folder};
        for (const auto& t : c.tables) {
            if (t.role == TableRole::WorkTable) continue;
            SCOPED_TRACE(c.program + " " + t.table);
            xq::xbase::Table* opened = nullptr;
            // A table that fails to open is recorded and passed over, so one run reports the
            // failures of the remaining tables as well.
            try {
                opened = &openTable(s, place, t);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            for (const auto& i : t.indexes) {
                // Stops here if the order is unknown, since the next line reads the current order.
                ASSERT_TRUE(opened->setOrder(i.name)) << i.name;
                const auto& info = opened->currentOrder()->info();
                // Expressions are compared without regard to case, so the spelling of a field name
                // in an index file may differ from that in the list.
                EXPECT_EQ(lower(info.keyExpr), lower(i.key)) << i.name;
                EXPECT_EQ(lower(info.forExpr), lower(i.condition)) << i.name;
                if (!i.filter.empty()) {
                    // Compiling the filter against the open table shows that its expression can be
                    // used with that table's fields.
                    EXPECT_NO_THROW(opened->compile(i.filter)) << i.filter;
                }
            }
            if (!t.readOnly) {
                EXPECT_GE(opened->orderCount(), int(t.indexes.size()));
            }
            // Closed before the next table, because two entries of one list may share an alias:
            // auftrag and au_depot are both AUF.
            s.close(opened->alias());
        }
    }
}

TEST_F(CatalogueWalk, AWriteOpenTakesEveryIndexAndAReaderCannotWrite) {
    xq::xbase::Session s;
    Place place{root.path()};
    const TableDef& auf = c0().table("auftrag");
    // The fixture leaves this table without index files. They have to exist first, so that the
    // refusal below comes from the short attach list and not from a missing file.
    openTable(s, place, auf);    // builds the index files
    s.close("AUF");

    OpenOptions fewer;
    // Two of the seven orders. A writer would leave the other five index files without the keys of
    // its changes, which is why only a reader may open like this.
    fewer.attach = {"aufnr", "aufart"};
    try {
        openTable(s, place, auf, fewer);
        ADD_FAILURE() << "a write open without every index was accepted";
    } catch (const OpenError& e) {
        EXPECT_EQ(e.kind, OpenError::Kind::NotAllIndexes);
        // The error names the first listed index that was left out, here aukd, by its index name
        // without an extension.
        EXPECT_EQ(e.file, "aukd");
    }
    // The refused open leaves nothing behind under the alias, so the same alias can be used for
    // the next attempt.
    EXPECT_EQ(s.find("AUF"), nullptr);

    fewer.readOnly = true;
    xq::xbase::Table& reader = openTable(s, place, auf, fewer);
    EXPECT_EQ(reader.orderCount(), 2);
    EXPECT_THROW(reader.append(), std::exception);
    EXPECT_THROW(reader.lockFile(), std::exception);
    s.close("AUF");

    // The print program's reader of the article table attaches four of nine orders, read-only.
    openTable(s, place, c0().table("artikel"));
    // The home open has created the nine index files; closing frees the alias ART for the reader,
    // which attaches some of them.
    s.close("ART");
    xq::xbase::Table& art = openTable(s, place, catalogueOf("printhub").table("artikel"));
    EXPECT_EQ(art.orderCount(), 4);
    EXPECT_TRUE(art.readOnly());
}

TEST_F(CatalogueWalk, AWriteOpenMayReorderAndChooseItsControllingOrder) {
    xq::xbase::Session s;
    Place place{root.path()};
    const TableDef& kd = c0().table("kunden");
    OpenOptions o;
    // Attaches the eight orders in reverse. The set is complete, so the write open is accepted
    // although the sequence differs from the list.
    for (auto it = kd.indexes.rbegin(); it != kd.indexes.rend(); ++it) o.attach.push_back(it->name);
    o.controlling = "kdnum";
    xq::xbase::Table& t = openTable(s, place, kd, o);
    EXPECT_EQ(t.orderCount(), 8);
    // The order number follows the attach sequence and not the list: kdnum is second of eight in
    // the list, so in reverse it is number 7.
    EXPECT_EQ(t.order(), 7);
    EXPECT_EQ(t.currentOrder()->info().name, "KDNUM");
}

TEST_F(CatalogueWalk, ABranchBuildDoesNotBuildTheRootsIndexes) {
    xq::xbase::Session s;
    const Catalogue& pl = catalogueOf("deskpoland");
    try {
        // The place is the branch folder, and the entry's ".." leads from there to the root's
        // article table, whose index files do not exist yet.
        openTable(s, Place{root.path() / pl.folder}, pl.table("artikel"));
        ADD_FAILURE() << "the branch build built an index file of the data root";
    } catch (const OpenError& e) {
        EXPECT_EQ(e.kind, OpenError::Kind::IndexMissing);
        // The first index of the list is the one reported, here with its file extension.
        EXPECT_EQ(e.file, "artnr.ntx");
    }
    EXPECT_FALSE(fs::exists(root / "artnr.ntx"));
}

// Turns field names into field numbers once, at construction. The three names share one resolver
// through the delegating constructor, and a name the table lacks throws at that point instead of
// at the first read.
struct ArticleFields {
    int ARTCODE, BEZ, NO_SUCH;
    explicit ArticleFields(const xq::xbase::Table& t) : ArticleFields(FieldResolver(t)) {}
    explicit ArticleFields(const FieldResolver& f) : ARTCODE(f("ARTCODE")), BEZ(f("BEZ")), NO_SUCH(f("NO_SUCH")) {}
};

// The counterpart with an optional field: an absent name gives -1 instead of an exception, so the
// number must be tested before it is used.
struct OptionalFields {
    int ARTCODE, NO_SUCH;
    explicit OptionalFields(const xq::xbase::Table& t)
        : ARTCODE(FieldResolver(t)("ARTCODE")), NO_SUCH(FieldResolver(t).optional("NO_SUCH")) {}
};

TEST_F(CatalogueWalk, AnUnknownFieldFailsAtOpenNamingTableAndField) {
    xq::xbase::Session s;
    Place place{root.path()};
    const TableDef& art = c0().table("artikel");
    try {
        openWithFields<ArticleFields>(s, place, art);
        ADD_FAILURE() << "an unknown field was accepted";
    } catch (const UnknownFieldError& e) {
        EXPECT_EQ(e.field, "NO_SUCH");
        EXPECT_NE(std::string(e.what()).find("ART (artikel.dbf)"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("NO_SUCH"), std::string::npos) << e.what();
    }
    // The table is closed again when resolving fails; otherwise the second open just below would
    // meet the alias ART still in use.
    EXPECT_EQ(s.find("ART"), nullptr);
    auto opened = openWithFields<OptionalFields>(s, place, art);
    EXPECT_EQ(opened.fields.NO_SUCH, -1);
    EXPECT_EQ(opened.table.fieldDef(opened.fields.ARTCODE).name, "ARTCODE");
}

TEST_F(CatalogueWalk, AMissingLayoutFieldIsNamedWithItsTable) {
    auto fields = tableLayout("kd_memo")->fields;
    std::string dropped = fields.back().name;
    fields.pop_back();
    for (auto& f : fields) f.offset = 0;
    // Replaces the complete file made by the fixture with one that lacks the last field of the
    // layout.
    xq::xbase::Table::create(root / "kd_memo.dbf", fields, tableLayout("kd_memo")->memo);
    xq::xbase::Session s;
    // Opening does not compare the file with its layout, so the short table opens; finding the gap
    // is the job of firstMissingField.
    xq::xbase::Table& km = openTable(s, Place{root.path()}, c0().table("kd_memo"));
    auto missing = firstMissingField(km, *tableLayout("kd_memo"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, dropped);
    EXPECT_EQ(missingFieldMessage(km, dropped), "table KM (kd_memo.dbf) has no field " + dropped);
    // A layout naming just KDNR is satisfied, so the result is empty. The check runs from layout
    // to table, and further fields in the table do not matter.
    EXPECT_FALSE(firstMissingField(km, TableLayout::of("x", "KDNR,C,6,0")).has_value());
}

TEST_F(CatalogueWalk, TheExportSelectionIsAFilterOnTheSharedOrder) {
    xq::xbase::Session s;
    Place place{root.path()};
    const TableDef& art = catalogueOf("deskexport").table("artikel");
    xq::xbase::Table& t = openTable(s, place, art);
    int group = t.field("ARTGRP"), code = t.field("ARTCODE");
    // One article for each case: 888 passes both the condition and the filter, 080 only the
    // condition, and 100 neither.
    for (auto [c, g] : {std::pair{"A1", "888"}, {"A2", "080"}, {"A3", "100"}}) {
        ASSERT_TRUE(t.append());
        t.putStr(code, c);
        t.putStr(group, g);
        t.unlock();
    }
    // Selecting through the entry applies its filter as well, so the walk below meets A1 alone.
    ASSERT_TRUE(selectOrder(t, art, "pr_artnr"));
    std::vector<std::string> seen;
    for (t.goTop(); !t.eof(); t.skip()) seen.push_back(xq::alltrim(t.str(code)));
    EXPECT_EQ(seen, (std::vector<std::string>{"A1"}));
    // The count is taken from the keys in the index and ignores the filter: A1 and A2 are in it,
    // A3 is not.
    EXPECT_EQ(t.keyCount(), 2u);   // the file holds the home selection
    // artnr has no filter in this entry, so selecting it must also end the one set for pr_artnr;
    // the walk then meets all three articles.
    ASSERT_TRUE(selectOrder(t, art, "artnr"));
    seen.clear();
    for (t.goTop(); !t.eof(); t.skip()) seen.push_back(xq::alltrim(t.str(code)));
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace

// A table reached by a file of the caller's choosing is opened with the catalogue's entry for it:
// every listed index attached and kept current by a write, the file found without regard to case.
TEST(OwnTable, AFileOfTheCallersChoosingGetsEveryIndexOfItsEntry) {
    xq::testkit::TempFolder dir{"owntable"};
    createTable(dir.path() / "KD_DOM.DBF", *tableLayout("kd_dom"));
    // The same file is named without and with its extension, both times in lower case although it
    // was created in upper case.
    for (const fs::path& given : {dir.path() / "kd_dom", dir.path() / "kd_dom.dbf"}) {
        SCOPED_TRACE(given.string());
        Located at = entryAt("kd_dom", given);
        EXPECT_EQ(at.def.alias, "URL");
        auto t = openOwnTable(at.where, at.def);
        ASSERT_TRUE(t->append());
        // Each pass writes its own key, 000001 and then 000002, so the seeks below can tell which
        // of the two writes reached the index.
        t->putStr(t->field("KDNR"), given.has_extension() ? "000002" : "000001");
        t->commit();
        t->close();
    }
    ASSERT_TRUE(fs::exists(dir.path() / "kd_dom.ntx"));
    // Opened afresh without the catalogue, so the seeks show what the two passes left on disk.
    // Finding 000002 proves that the second pass updated the index file it found.
    auto check = xq::xbase::Table::open(dir.path() / "KD_DOM.DBF");
    check->attachIndex(dir.path() / "kd_dom.ntx");
    ASSERT_TRUE(check->setOrder("kd_dom"));
    EXPECT_TRUE(check->seek(xq::Value(std::string("000001"))));
    EXPECT_TRUE(check->seek(xq::Value(std::string("000002"))));
    // A table name without an entry is an out_of_range error, unlike a known table whose file is
    // absent, which gives an OpenError of kind Missing.
    EXPECT_THROW(entryAt("no_such_table", dir.path() / "x"), std::out_of_range);
    try {
        Located at = entryAt("kd_dom", dir.path() / "nowhere" / "kd_dom");
        openOwnTable(at.where, at.def);
        ADD_FAILURE() << "a missing file opened";
    } catch (const OpenError& e) {
        EXPECT_EQ(e.kind, OpenError::Kind::Missing);
    }
}

TEST(ProgramTables, MissingOwnTablesAreMadeOptionalOnesPassedOverAndAMissingReadTableNamed) {
    xq::testkit::TempFolder root{"programtables"};
    const Catalogue& cat = catalogueOf("targets");
    Place place{root.path()};
    const std::vector<std::string> own = {"xtargets", "buy_map"};
    for (const auto& t : cat.tables) {
        // Leaves out the program's own tables and xq_curr; the other tables are created together
        // with their index files.
        if (t.table == "xq_curr" || std::find(own.begin(), own.end(), t.table) != own.end()) continue;
        fs::create_directories(folderOf(place, t));
        createTable(tableFile(place, t), *tableLayout(t.layoutName()));
        makeIndexes(place, t);
    }
    {
        xq::xbase::Session s;
        // An empty result means success. The two own tables are created on the way, and the
        // optional xq_curr is passed over without an alias being opened for it.
        EXPECT_EQ(openProgramTables(s, place, cat, own, {"xq_curr"}), "");
        EXPECT_NE(s.find("TGT"), nullptr);
        EXPECT_NE(s.find("MAP"), nullptr);
        EXPECT_NE(s.find("AG"), nullptr);
        EXPECT_EQ(s.find("CURR"), nullptr);
    }
    {
        // Without the optional list the missing rate table is named.
        xq::xbase::Session s;
        // The own tables exist by now from the first block, so xq_curr is the only table missing.
        // The result is the message text itself, not an exception.
        EXPECT_EQ(openProgramTables(s, place, cat, own), "xq_curr.dbf nicht gefunden.");
    }
}
