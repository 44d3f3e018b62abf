#include "console/articles/articles_testsupport.h"

#include "common/catalogue.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "platform/values/text.h"
#include "console/articles/article_layout.h"
#include "platform/xbase/dbf.h"

namespace fs = std::filesystem;

namespace xq::articles::testing {

void createArticleTables(const fs::path& dir) {
    xbase::Table::create(dir / "artikel.dbf", artikelFields());
    xbase::Table::create(dir / "atgrpneu.dbf", atgrpneuFields());
    xbase::Table::create(dir / "VKFAKTOR.DBF", vkfaktorFields());
    common::createTable(dir / "liefer.dbf", *common::tableLayout("liefer"));
    xbase::Table::create(dir / "dlr_def.dbf", "REC_ID,C,8,0;TYP,C,16,0");
    xbase::Table::create(dir / "dlr_rab.dbf", "REC_ID,C,8,0;DLR_DEF_ID,C,8,0;ARTGRP,C,3,0;DISCOUNT,N,6,2");
}

void openArticleTables(xbase::Session& s, const fs::path& dir) {
    auto open = [&](const char* file, const char* alias) -> xbase::Table& {
        xbase::TableOptions o;
        o.alias = alias;
        return s.open(dir / file, o);
    };
    auto& art = open("artikel", "ART");
    art.ensureIndex({"artnr.ntx", "", "artcode", "", false, false});
    art.ensureIndex({"artlf.ntx", "", "lieferant", "", false, false});
    art.ensureIndex({"atgrplf.ntx", "", "artgrp + lieferant", "", true, false});
    art.setOrder(common::orders::ART_CODE);
    auto& ag = open("atgrpneu", "AG");
    ag.ensureIndex({"atgrpneu.ntx", "", "artgrp", "", false, false});
    ag.ensureIndex({"agrpsort.ntx", "", "sfeld", "", false, false});
    ag.setOrder(common::orders::AG_GROUP);
    auto& vkf = open("VKFAKTOR", "VKF");
    vkf.ensureIndex({"vkfaktor.ntx", "", "artcode", "", false, false});
    auto& lf = open("liefer", "LF");
    lf.ensureIndex({"lfname.ntx", "", "upper( name1 )", "", false, false});
    lf.ensureIndex({"lfnr.ntx", "", "lfnr", "", false, false});
    lf.setOrder(common::orders::LF_NAME);
    auto& def = open("dlr_def", "DLR_DEF");
    def.ensureIndex({"dlr_def.cdx", "rec_id", "rec_id", "", false, false});
    def.ensureIndex({"dlr_def.cdx", "dlr_typ", "typ", "", false, false});
    def.setOrder(1);   // the rec_id tag
    auto& rab = open("dlr_rab", "DLR_RAB");
    rab.ensureIndex({"dlr_rab.cdx", "def_id", "dlr_def_id", "", false, false});
    rab.ensureIndex({"dlr_rab.cdx", "artgrp", "dlr_def_id + artgrp", "", false, false});
    rab.setOrder(1);   // the def_id tag
}

uint32_t addGroup(xbase::Table& ag, const std::string& number, const std::string& name, long von, long bis, long last,
                  bool hasMbox) {
    if (!ag.append()) throw std::runtime_error("append refused");
    ag.putStr(ag.field("ARTGRP"), number);
    ag.putStr(ag.field("NAME"), name);
    ag.putStr(ag.field("SFELD"), number);
    ag.putNum(ag.field("EANVON"), double(von));
    ag.putNum(ag.field("EANBIS"), double(bis));
    ag.putNum(ag.field("EANLAST"), double(last));
    ag.putLogical(ag.field("HAS_MBOX"), hasMbox);
    ag.putNum(ag.field("VK_FAKTOR"), 1.8);
    uint32_t r = ag.recno();
    ag.unlock();
    return r;
}

uint32_t addArticle(xbase::Table& art, const std::string& code, const std::string& group) {
    if (!art.append()) throw std::runtime_error("append refused");
    art.putStr(art.field("ARTCODE"), code);
    art.putStr(art.field("ARTGRP"), group);
    art.putNum(art.field("LF_UNIT"), 1);
    return art.recno();
}

xbase::Table& catalogueTable(xbase::Session& s, const fs::path& root, const std::string& program,
                             const std::string& table, const std::string& alias) {
    const common::Catalogue& cat = common::catalogueOf(program);
    const desk::BuildProfile& p = *desk::buildProfile(program);
    fs::path folder = root / p.dataFolder;
    const common::TableDef& def = cat.table(table);
    fs::path dir = (folder / def.folder).lexically_normal();
    fs::create_directories(dir);
    if (!xbase::Table::exists(dir / (def.table + ".dbf")))
        common::createTable(dir / (def.table + ".dbf"), *common::tableLayout(def.layoutName()));
    common::OpenOptions o;
    o.alias = alias;
    return common::openTable(s, {folder, nullptr}, def, o);
}

std::vector<std::string> codesIn(const fs::path& file, const char* field) {
    xbase::TableOptions o;
    o.readOnly = true;
    auto t = xbase::Table::open(file, o);
    std::vector<std::string> out;
    for (t->goTop(); !t->eof(); t->skip()) out.push_back(xq::trim(t->str(t->field(field))));
    return out;
}

void ArticleDeskTest::openArticleDesk() {
    createArticleTables(dir.path());
    openArticleTables(d.session, dir.path());
}

void ArticleDeskTest::addStreetType(const std::string& type) {
    d.streetType = type;
    auto& def = d.session.area("DLR_DEF");
    ASSERT_TRUE(def.append());
    def.putStr(def.field("REC_ID"), "1");
    def.putStr(def.field("TYP"), type);
    def.unlock();
}

void PricedArticleTest::openPricedArticle(Prices prices, bool autoJunior) {
    d.dataDir = dir.path();
    d.userCode = "MKL";
    d.today = Date::fromYmd(2026, 12, 17);
    openArticleDesk();
    xbase::Table& ag = d.session.area("AG");
    addGroup(ag, "010", "Gitarren");
    ag.goTop();
    ASSERT_TRUE(ag.lockRecord());
    ag.putLogical(ag.field("NO_UK_SALE"), true);
    if (autoJunior) ag.putLogical(ag.field("AUTOJUNIOR"), true);
    ag.unlock();
    rec = addArticle(art(), "GIT-100", "010");
    for (auto [f, v] : prices) art().putNum(art().field(f), v);
    art().unlock();
    art().goTop();
    ctx = std::make_unique<ArticleCtx>(d, art(), ag);
    ctx->rates = {1.5, 0.9, 25, 4.3, 30};
    other = xbase::Table::open(dir.path() / "artikel");
}

double PricedArticleTest::stored(const char* field) {
    other->goTo(rec);
    return other->num(other->field(field));
}

}  // namespace xq::articles::testing
