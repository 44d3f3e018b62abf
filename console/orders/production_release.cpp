/*
 * Turns the planned instruments of an export order line into an internal production order for the
 * company's own stock. KDAUFREEPROD checks that there are plan records and asks the user, then
 * releaseFromProduction draws a new number, appends an order line under it and moves the plan
 * records to that number. The steps must keep this order, so that a plan record does not point at
 * an order that does not exist yet. Each function opens the plan for itself, so the records are
 * collected again after the user has answered.
 */
#include "console/orders/production_release.h"

#include <functional>

#include "common/config.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "common/production_plan.h"
#include "common/tableopen.h"
#include "console/core/datasets.h"
#include "console/core/kit_box.h"
#include "console/orders/order_lines.h"
#include "console/orders/production.h"
#include "platform/settings/pathmap.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace fs = std::filesystem;

namespace {

constexpr const char* kOrigin = "05";           // export order lines in the plan
// A released record no longer matches kOrigin, so planRecords does not find it a second time.
constexpr const char* kReleasedOrigin = "06";   // internal production orders
constexpr const char* kHouse = "000001";        // the company's own stock

// A table of the production folder, shared, with every index file the production department
// keeps on it (the catalogue's entry, placed in the folder the setting names).
std::unique_ptr<xbase::Table> openProduction(const fs::path& folder, const char* table) {
    common::Located at = common::entryIn(common::catalogueOf("deskexport@prod").table(table), folder);
    return common::openOwnTable(at.where, at.def);
}

// Returns record numbers instead of letting the caller change records during the walk: the release
// rewrites BO_POINTER and KD_ORD_NO, which form the bo_no key, and a changed record would move in
// the index under the loop. Number "123" is sought as "05123  ", and the field is compared in its
// padded form.
std::vector<uint32_t> planRecords(xbase::Table& plan, const common::PlanFields& f, std::string_view aufNr) {
    std::vector<uint32_t> recs;
    std::string nr = xq::padr(xq::alltrim(aufNr), 5);
    plan.setOrder(std::string_view("bo_no"));
    for (plan.seek(Value(std::string(kOrigin) + nr), false);
         !plan.eof() && plan.str(f.BO_POINTER) == kOrigin && plan.str(f.KD_ORD_NO) == nr; plan.skip())
        recs.push_back(plan.recno());
    return recs;
}

// Opened with all its indexes because the release changes key fields, and an index left closed
// would keep the old keys.
std::unique_ptr<xbase::Table> openPlanForWriting(const fs::path& folder) { return openProduction(folder, "bassplan"); }

}  // namespace

// Without plan records the result is returned in its initial state and no other table is opened.
// Giving up is reported through the outcome, while a table that cannot be opened throws to the
// caller.
ReleaseResult releaseFromProduction(Desk& d, std::string_view aufNr, const std::function<bool()>& askRetry,
                                    common::LockUi& ui) {
    ReleaseResult r;
    fs::path folder = productionFolder(d);
    auto plan = openPlanForWriting(folder);
    const common::PlanFields pf(*plan);
    std::vector<uint32_t> recs = planRecords(*plan, pf, aufNr);
    if (recs.empty()) return r;

    // The article and group of the released line.
    std::string artnr, artgrp;
    if (xbase::Table* auf = d.session.find("AUF")) {
        const LineFields af(*auf);
        // Created before the order is changed and the seek is made, because AUF is the session's
        // own area and other code relies on its position.
        common::KeepPosition keep(*auf);
        auf->setOrder(common::orders::AUF_ORDER_NO);
        if (auf->seek(Value(std::string(aufNr)), false)) {
            artnr = xq::trim(auf->str(af.ARTNR));
            artgrp = xq::trim(auf->str(af.ARTGRP));
        }
    }
    // Used when AUF is not open, lacks the line or has no article in it. The first plan record
    // supplies the article number; the group is not filled from there.
    if (artnr.empty()) {
        plan->goTo(recs.front());
        artnr = xq::trim(plan->str(pf.ARTNR));
    }

    // The department's tables first: one that cannot be opened with every index, or whose order
    // lines lack a field written here, changes nothing.
    auto cnf = openProduction(folder, "xq_cnf");
    auto orders = openProduction(folder, "auftrag");
    const LineFields of(*orders);

    // 1. the number
    auto n = common::advanceCounter(*cnf, common::counter::LASTUNIQUE, 99999, ui);
    if (!n) {
        r.outcome = ReleaseResult::Outcome::GaveUp;
        return r;
    }
    // Zero-filled to the five characters of the order number in the plan key, so 42 becomes
    // "00042". The limit of 99999 keeps it within that width.
    r.number = xq::strZero(double(*n), 5);

    // 2. the internal order line
    while (!orders->append()) {
        if (!askRetry()) {
            r.outcome = ReleaseResult::Outcome::GaveUp;   // the number stays unused; no plan record changed
            return r;
        }
    }
    orders->putStr(of.KDNR, kHouse);
    orders->putStr(of.AUF_NR, r.number);
    orders->putDate(of.AUF_VOM, d.today);
    orders->putStr(of.AUF_ART, "PBI");
    orders->putStr(of.BEARB, d.userCode);
    orders->putStr(of.ARTNR, artnr);
    orders->putStr(of.ARTGRP, artgrp);
    // One plan record stands for one instrument, so three records give a quantity of 3.
    orders->putNum(of.ANZ, double(recs.size()));
    orders->commit();
    orders->unlock();

    // 3. the plan records, now that their order exists
    for (uint32_t rec : recs) {
        // Goes by record number, so the key changes made in earlier passes do not affect which
        // record comes next.
        plan->goTo(rec);
        // Giving up on a lock ends the loop, and `records` then tells how many were moved.
        if (!common::waitRecordLock(*plan, ui)) break;
        plan->putStr(pf.BO_POINTER, kReleasedOrigin);
        plan->putStr(pf.KD_ORD_NO, r.number);
        // The customer number changes along with the key, which takes the instrument out of the
        // former customer's list of production orders.
        plan->putStr(pf.KDNR, kHouse);
        plan->commit();
        plan->unlock();
        ++r.records;
    }
    r.outcome = ReleaseResult::Outcome::Released;
    return r;
}

void KDAUFREEPROD(Desk& d, std::string_view aufNr) {
    size_t count = 0;
    try {
        // The plan is open just for the count and closes at the end of this block, so it is not
        // held while the user decides.
        auto plan = openPlanForWriting(productionFolder(d));
        count = planRecords(*plan, common::PlanFields(*plan), aufNr).size();
    } catch (const std::exception& e) {
        desk::NMYALERT(d.kit, std::string("Der Produktionsplan ist nicht zugänglich:;") + e.what() + ";", {"OK"});
        return;
    }
    if (count == 0) {
        desk::NMYALERT(d.kit, "Es gibt keinen Produktionsauftrag fuer diese Order!; ; ", {"OK"});
        return;
    }
    // Answer 1 is "ja"; any other result leaves everything unchanged.
    if (desk::NMYALERT(d.kit, "Soll dieser Auftrag auf Brelton Intern umgeschrieben werden ?; ;", {"ja", "Nein"}) != 1)
        return;
    // Asked again after each failed append, until one succeeds or the user declines.
    auto retry = [&d] {
        return desk::NMYALERT(d.kit, "Es konnte kein neuer Satz in der Prod.-Auftrags-Dbf erzeugt werden!; Nochmal probieren?; ;",
                              {"ja", "nein"}) == 1;
    };
    try {
        releaseFromProduction(d, aufNr, retry);
    } catch (const std::exception& e) {
        desk::NMYALERT(d.kit, std::string("Die Freigabe ist fehlgeschlagen:;") + e.what() + ";", {"OK"});
    }
}

}  // namespace xq::orders
