/*
 * Decides which article groups are instruments, asks whether production shall watch an article,
 * and stores such a line in the prodterm table. PUTPRODTERM reads the customer from KD and the
 * user from SEC at whatever record they stand on, so the caller has to position both first. It
 * resolves fields before it appends and fills the record under the append's lock; exceptions from
 * that work become false.
 */
#include "console/orders/export_entry.h"

#include <filesystem>

#include "common/catalogue.h"
#include "common/config.h"
#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_rules.h"
#include "platform/values/text.h"

namespace xq::orders {

namespace {

// The lines reported to the production-date monitoring (prodterm).
struct ProdTermFields {
    // Constructing it looks up every column at once, and a missing one throws before anything is
    // appended.
    int KDNR, AUF_VOM, AUF_NR, AUF_ALIAS, AUFNRKD, VK_MEMBER, ARTNR, QTY, KD_NAME, KD_ORT, EMAIL;
    explicit ProdTermFields(const common::FieldResolver& f)
        : KDNR(f("KDNR")), AUF_VOM(f("AUF_VOM")), AUF_NR(f("AUF_NR")), AUF_ALIAS(f("AUF_ALIAS")), AUFNRKD(f("AUFNRKD")),
          VK_MEMBER(f("VK_MEMBER")), ARTNR(f("ARTNR")), QTY(f("QTY")), KD_NAME(f("KD_NAME")), KD_ORT(f("KD_ORT")),
          EMAIL(f("EMAIL")) {}
};

}  // namespace

Date productionSetsDate() { return Date::fromYmd(2999, 1, 1); }

// Compares the whole group after trimming blanks: " 005 " matches, "0050" and "5" do not.
bool instrumentGroup(std::string_view artgrp) {
    static const char* const kGroups[] = {"001", "005", "028", "044", "045", "126"};
    std::string g = xq::alltrim(artgrp);
    for (const char* k : kGroups)
        if (g == k) return true;
    return false;
}

bool LSETPRODTERMIN(Desk& d, std::string_view artnr) {
    std::string text = "Soll der Artikel;" + xq::alltrim(artnr) + "; ;von der Produktion bestätigt und überwacht werden ?;";
    // Answers count from 1, so only the first button, " ja ", yields true.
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
        // Closes the table on every way out, including the early return and exceptions. It is
        // declared before the lock, so the lock is destroyed first, while the table is still open.
        struct Close {
            Desk& d;
            std::string alias;
            ~Close() { d.session.close(alias); }
        } close{d, def->alias};
        // The fields first: a table lacking one gets no blank record.
        const ProdTermFields f{common::FieldResolver(t)};
        xbase::Table& kd = d.session.area("KD");
        // Resolved ahead of the append too; a missing ORT found later would leave a half-filled
        // record.
        const common::CustomerFields c(kd);
        common::TableLock lock = common::heldAppend(t, ui);
        if (!lock) return false;
        std::string seller, fullName;
        // SEC is optional: if it is not open or stands at its end, both parts stay empty and
        // VK_MEMBER becomes "-". Otherwise "10" and "Anna Beispiel" give "10-Anna Beispiel".
        if (xbase::Table* sec = d.session.find("SEC"); sec && !sec->eof()) {
            common::UserRights r = common::readUserRights(*sec);
            seller = r.vknr;
            fullName = r.fullName;
        }
        t.putStr(f.KDNR, line.kdnr);
        t.putDate(f.AUF_VOM, line.aufVom);
        t.putStr(f.AUF_NR, line.aufNr);
        t.putNum(f.AUF_ALIAS, 5);   // the export order table
        t.putStr(f.AUFNRKD, line.aufNrKd);
        t.putStr(f.VK_MEMBER, seller + "-" + fullName);
        t.putStr(f.ARTNR, line.artnr);
        t.putNum(f.QTY, line.quantity);
        // Without a current customer the name, town and mail address are left unfilled, and the
        // record still counts as written.
        if (!kd.eof()) {
            t.putStr(f.KD_NAME, xq::trim(kd.str(c.NAME1)));
            t.putStr(f.KD_ORT, xq::trim(kd.str(c.ORT)));
            t.putStr(f.EMAIL, customers::CGETEML(kd, 1));
        }
        lock.release();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace xq::orders
