#include "console/articles/articles_testsupport.h"

#include "common/orders.h"
#include "console/articles/article_layout.h"
#include "platform/xbase/dbf.h"

namespace fs = std::filesystem;

namespace xq::articles::testing {

void createArticleTables(const fs::path& dir) {
    xbase::Table::create(dir / "artikel.dbf", artikelFields());
    xbase::Table::create(dir / "atgrpneu.dbf", atgrpneuFields());
    xbase::Table::create(dir / "VKFAKTOR.DBF", vkfaktorFields());
    xbase::Table::create(dir / "liefer.dbf", "LFNR,C,3,0;NAME1,C,40,0");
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

}  // namespace xq::articles::testing
