#pragma once
// Field handles of every table the purchase-order program takes, resolved once when the table is
// opened (common/fields.h): the shared tables through the shared structs (common/desk_fields.h),
// the program's own tables through the structs below.
//
//   const common::SupplierLineFields& f = p.fields.bp();
//   double ordered = common::numberAt(bp, f.BESTANZ);
//
// A table lacking a field the program reads or writes stops the program's start, or the action
// that opens it, before anything is written or shown, naming table and field
// (common::UnknownFieldError). The few fields a table may lack are optional (-1) in their struct,
// with a comment saying what the code does then.
#include <optional>
#include <string_view>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "platform/xbase/table.h"

namespace xq::orderpad {

// The order proposal and the lines removed from it (the user's "_POB" and "_PO2" tables).
struct ProposalFields {
    // The invoiced quantities of the current month (VK[0] = VK00M) and of the twelve months
    // before (VK[12] = VK12M). A proposal table without them is of a wrong build: the sales chart
    // says so instead of drawing, and the analysis refuses to run (requireMonths).
    int VK[13];
    int ARTNR, SUPPBO;
    int BO[5];   // BO_XP, BO_DE, BO_UK, BO_CZ, BO_PL: the customer backorders of the five data sets
    int BO_TOTAL, QTY_STOCK, QTY_2ORDER, MB_CONTENT, MB_VOLUME, LF_UNIT, VK_TOTAL, VK_AVG_12, VK_AVG_3, VK_QTY_X,
        LANDED_EUR, ALERTSTOCK, MIN_STOCK, MIN_ORD, MAX_ORD, LFBESTNR, ART_DESCR, EK_SINGLE, EK_CURR;

    explicit ProposalFields(const xbase::Table& t) : ProposalFields(common::FieldResolver(t)) {}
    explicit ProposalFields(const common::FieldResolver& f);

    // Whether the table has the thirteen month fields.
    bool hasMonths() const;
    // UnknownFieldError naming `t` and the first month field it lacks.
    void requireMonths(const xbase::Table& t) const;
};

// The free texts of the purchase orders (bs_info).
struct OrderInfoFields {
    int BESTNR, BS_INFO;

    explicit OrderInfoFields(const xbase::Table& t) : OrderInfoFields(common::FieldResolver(t)) {}
    explicit OrderInfoFields(const common::FieldResolver& f) : BESTNR(f("BESTNR")), BS_INFO(f("BS_INFO")) {}
};

// The handles of the tables the program holds open, by alias (orderpad.h), each taken when its
// table is opened and dropped when it is closed.
class OrderPadFields {
public:
    // Resolves the handles of the table opened under `alias`; UnknownFieldError names table and
    // field. An alias the program reads no fields of is ignored.
    void take(std::string_view alias, const xbase::Table& t);
    void drop(std::string_view alias);

    const common::ArticleFields& art() const { return *art_; }
    const common::ArticleGroupFields& ag() const { return *ag_; }
    const common::SupplierFields& lf() const { return *lf_; }
    const ProposalFields& tmp() const { return *tmp_; }
    const ProposalFields& bck() const { return *bck_; }
    const common::SupplierOrderFields& bs() const { return *bs_; }
    const OrderInfoFields& bsi() const { return *bsi_; }
    const common::SupplierLineFields& bp() const { return *bp_; }
    const common::SupplierLineFields& wrk() const { return *wrk_; }
    const common::CustomerFields& kd() const { return *kd_; }
    const common::OrderLineFields& auf() const { return *auf_; }

private:
    std::optional<common::ArticleFields> art_;
    std::optional<common::ArticleGroupFields> ag_;
    std::optional<common::SupplierFields> lf_;
    std::optional<ProposalFields> tmp_, bck_;
    std::optional<common::SupplierOrderFields> bs_;
    std::optional<OrderInfoFields> bsi_;
    std::optional<common::SupplierLineFields> bp_, wrk_;
    std::optional<common::CustomerFields> kd_;
    std::optional<common::OrderLineFields> auf_;
};

}  // namespace xq::orderpad
