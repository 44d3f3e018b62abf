#include "common/lookups.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/orders.h"
#include "common/fields.h"
#include "common/records_testsupport.h"

namespace fs = std::filesystem;
using namespace xq;
using namespace xq::common;

namespace {

class Lookups : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("xq_lookups_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        xbase::Table::create(dir_ / "artikel.dbf", "ARTCODE,C,20,0;PACKSIZE,N,5,0;SINGLEVOL,N,6,3");
        xbase::Table::create(dir_ / "atgrpneu.dbf", "ARTGRP,C,3,0;SFELD,C,3,0;CURR_AUSGL,L,1,0");
        auto& art = s_.open(dir_ / "artikel.dbf", options("ART"));
        add(art, {{"ARTCODE", Value("PA-0100")}, {"PACKSIZE", Value(4.0)}, {"SINGLEVOL", Value(0.5)}});
        add(art, {{"ARTCODE", Value("PA-0100-SB")}, {"PACKSIZE", Value(0.0)}, {"SINGLEVOL", Value(1.0)}});
        art.createIndex(ntx("artnr.ntx", "artcode"));
        auto& ag = s_.open(dir_ / "atgrpneu.dbf", options("AG"));
        add(ag, {{"ARTGRP", Value("040")}, {"SFELD", Value("B10")}, {"CURR_AUSGL", Value(true)}});
        add(ag, {{"ARTGRP", Value("050")}, {"SFELD", Value("A20")}, {"CURR_AUSGL", Value(false)}});
        ag.createIndex(ntx("atgrpneu.ntx", "artgrp"));
        ag.createIndex(ntx("agrpsort.ntx", "sfeld"));
    }
    void TearDown() override {
        s_.closeAll();
        fs::remove_all(dir_);
    }
    static xbase::TableOptions options(const char* alias) {
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        o.alias = alias;
        return o;
    }
    static xbase::IndexSpec ntx(const char* file, const char* key) {
        xbase::IndexSpec want;
        want.file = file;
        want.key = key;
        return want;
    }
    static void add(xbase::Table& t, std::initializer_list<std::pair<const char*, Value>> values) {
        ASSERT_TRUE(t.append());
        for (const auto& [name, v] : values) t.put(t.field(name), v);
        t.commit();
    }

    fs::path dir_;
    xbase::Session s_;
};

}  // namespace

TEST_F(Lookups, VolumeOfAWholeArticleCode) {
    EXPECT_DOUBLE_EQ(GETVOLUME(s_, "pa-0100", 8), 1.0);      // 8 / 4 x 0.5, code taken in upper case
    EXPECT_DOUBLE_EQ(GETVOLUME(s_, "PA-0100-SB", 8), 0.0);   // pack size 0
    EXPECT_DOUBLE_EQ(GETVOLUME(s_, "PA-01", 8), 0.0);        // a shorter code is no article
    EXPECT_DOUBLE_EQ(GETVOLUME(s_, "XX", 8), 0.0);
}

TEST_F(Lookups, LeaveOrderAndRecordAsFound) {
    auto& art = s_.area("ART");
    art.setOrder(orders::NATURAL);
    art.goTo(2);
    GETVOLUME(s_, "PA-0100", 1);
    EXPECT_EQ(art.order(), 0);
    EXPECT_EQ(art.recno(), 2u);
    auto& ag = s_.area("AG");
    ag.setOrder(orders::AG_GROUP);
    ag.goBottom();
    ag.skip();
    ASSERT_TRUE(ag.eof());
    EXPECT_EQ(CGET_SFELD2ARTGRP(s_, "A20"), "050");
    EXPECT_EQ(ag.order(), 1);
    EXPECT_TRUE(ag.eof());
}

TEST_F(Lookups, GroupFlagAndSortKey) {
    EXPECT_TRUE(LARTGRP_CURRAUSGL(s_, "040"));
    EXPECT_FALSE(LARTGRP_CURRAUSGL(s_, "050"));
    EXPECT_FALSE(LARTGRP_CURRAUSGL(s_, "999"));
    EXPECT_EQ(CGET_SFELD2ARTGRP(s_, "B10"), "040");
    EXPECT_EQ(CGET_SFELD2ARTGRP(s_, "C"), "");
}

TEST_F(Lookups, SortKeyWithoutItsOrderIsFoundByScan) {
    auto& ag = s_.area("AG");
    ag.closeIndexes();
    ag.attachIndex("atgrpneu.ntx");
    EXPECT_EQ(CGET_SFELD2ARTGRP(s_, "A20"), "050");
}

// Each lookup resolves the fields it reads when it takes the table: one the table lacks stops it
// with the table and the field named, never reading as 0 or "".
TEST_F(Lookups, ATableLackingALookedUpFieldIsNamed) {
    struct Case {
        const char* table;
        const char* alias;
        const char* field;
        void (*run)(xbase::Session&);
    };
    const Case cases[] = {
        {"artikel", "ART", "PACKSIZE", [](xbase::Session& s) { GETVOLUME(s, "PA-0100", 8); }},
        {"artikel", "ART", "SINGLEVOL", [](xbase::Session& s) { GETVOLUME(s, "PA-0100", 8); }},
        {"kd_telnr", "TEL", "TELEFAX", [](xbase::Session& s) { NGETMSGTYPE(s.area("TEL")); }},
        {"atgrpneu", "AG", "CURR_AUSGL", [](xbase::Session& s) { LARTGRP_CURRAUSGL(s, "040"); }},
        {"atgrpneu", "AG", "SFELD", [](xbase::Session& s) { CGET_SFELD2ARTGRP(s, "B10"); }},
        {"secfor", "SEC", "USR_NAME", [](xbase::Session& s) { LTELEFON(s.area("SEC")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " without " + c.field);
        fs::path dir = dir_ / c.field;
        fs::create_directories(dir);
        xbase::Session s;
        s.open(xq::common::testing::createTableWithout(dir, c.table, c.field), options(c.alias));
        try {
            c.run(s);
            ADD_FAILURE() << "the missing field went unnoticed";
        } catch (const UnknownFieldError& e) {
            EXPECT_EQ(e.field, c.field);
            EXPECT_EQ(e.table, std::string(c.alias) + " (" + c.table + ".dbf)");
        }
    }
}
