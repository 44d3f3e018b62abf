#include "console/orders/export_entry.h"

#include <filesystem>

#include "common/catalogue.h"
#include "common/config.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_rules.h"
#include "platform/values/text.h"

namespace xq::orders {

Date productionSetsDate() { return Date::fromYmd(2999, 1, 1); }

bool instrumentGroup(std::string_view artgrp) {
    static const char* const kGroups[] = {"001", "005", "028", "044", "045", "126"};
    std::string g = xq::alltrim(artgrp);
    for (const char* k : kGroups)
        if (g == k) return true;
    return false;
}

bool askProductionWatch(Desk& d, std::string_view artnr) {
    std::string text = "Soll der Artikel;" + xq::alltrim(artnr) + "; ;von der Produktion bestätigt und überwacht werden ?;";
    return desk::NMYALERT(d.kit, text, {" ja ", "nein"}) == 1;
}

bool PUTPRODTERM(Desk& d, const ProdTermLine& line, common::LockUi& ui) {
    const common::TableDef* def = d.profile.catalogue.find("prodterm");
    if (!def) return false;
    common::Place place{d.dataDir, &d.paths};
    auto file = common::tableFile(place, *def);
    try {
        if (!std::filesystem::exists(file)) common::createTable(file, *common::tableLayout(def->layoutName()));
        xbase::Table& t = common::openTable(d.session, place, *def);
        struct Close {
            Desk& d;
            std::string alias;
            ~Close() { d.session.close(alias); }
        } close{d, def->alias};
        common::TableLock lock = common::heldAppend(t, ui);
        if (!lock) return false;
        xbase::Table& kd = d.session.area("KD");
        std::string seller, fullName;
        if (xbase::Table* sec = d.session.find("SEC"); sec && !sec->eof()) {
            common::UserRights r = common::readUserRights(*sec);
            seller = r.vknr;
            fullName = r.fullName;
        }
        auto put = [&t](const char* f, std::string_view v) { t.putStr(t.field(f), v); };
        put("KDNR", line.kdnr);
        t.putDate(t.field("AUF_VOM"), line.aufVom);
        put("AUF_NR", line.aufNr);
        t.putNum(t.field("AUF_ALIAS"), 5);   // the export order table
        put("AUFNRKD", line.aufNrKd);
        put("VK_MEMBER", seller + "-" + fullName);
        put("ARTNR", line.artnr);
        t.putNum(t.field("QTY"), line.quantity);
        if (!kd.eof()) {
            put("KD_NAME", xq::trim(kd.str(kd.field("NAME1"))));
            put("KD_ORT", xq::trim(kd.str(kd.field("ORT"))));
            put("EMAIL", customers::CGETEML(kd, 1));
        }
        lock.release();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace xq::orders
