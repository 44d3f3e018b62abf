// Field handles of the purchase-order program's tables.
#include "orderpad/fields.h"

#include <string>

#include "platform/values/number.h"

namespace xq::orderpad {

namespace {

// Month 7 gives "VK07M", month 0 "VK00M".
std::string monthField(int m) { return "VK" + xq::strZero(m, 2) + "M"; }

}  // namespace

// The required fields are resolved in the initialiser list, where a missing one throws, so no
// half-filled object comes about. The months are resolved in the body through `optional`, which
// yields -1 instead.
ProposalFields::ProposalFields(const common::FieldResolver& f)
    : ARTNR(f("ARTNR")), SUPPBO(f("SUPPBO")),
      BO{f("BO_XP"), f("BO_DE"), f("BO_UK"), f("BO_CZ"), f("BO_PL")},
      BO_TOTAL(f("BO_TOTAL")), QTY_STOCK(f("QTY_STOCK")), QTY_2ORDER(f("QTY_2ORDER")), MB_CONTENT(f("MB_CONTENT")),
      MB_VOLUME(f("MB_VOLUME")), LF_UNIT(f("LF_UNIT")), VK_TOTAL(f("VK_TOTAL")), VK_AVG_12(f("VK_AVG_12")),
      VK_AVG_3(f("VK_AVG_3")), VK_QTY_X(f("VK_QTY_X")), LANDED_EUR(f("LANDED_EUR")), ALERTSTOCK(f("ALERTSTOCK")),
      MIN_STOCK(f("MIN_STOCK")), MIN_ORD(f("MIN_ORD")), MAX_ORD(f("MAX_ORD")), LFBESTNR(f("LFBESTNR")),
      ART_DESCR(f("ART_DESCR")), EK_SINGLE(f("EK_SINGLE")), EK_CURR(f("EK_CURR")) {
    for (int m = 0; m < 13; ++m) VK[m] = f.optional(monthField(m));
}

bool ProposalFields::hasMonths() const {
    for (int v : VK)
        if (v < 0) return false;
    return true;
}

// `t` must be the table these handles were taken from: the gaps are known from VK, but the error
// comes from resolving the name in `t` once more.
void ProposalFields::requireMonths(const xbase::Table& t) const {
    const common::FieldResolver resolve(t);
    for (int m = 0; m < 13; ++m)
        if (VK[m] < 0) (void)resolve(monthField(m));   // throws naming table and field
}

// Taking an alias again replaces its handles. If the constructor throws, that alias is left
// without handles.
void OrderPadFields::take(std::string_view alias, const xbase::Table& t) {
    if (alias == "ART") art_.emplace(t);
    else if (alias == "AG") ag_.emplace(t);
    else if (alias == "LF") lf_.emplace(t);
    else if (alias == "TMP") tmp_.emplace(t);
    else if (alias == "BCK") bck_.emplace(t);
    else if (alias == "BS") bs_.emplace(t);
    else if (alias == "BSI") bsi_.emplace(t);
    else if (alias == "BP") bp_.emplace(t);
    else if (alias == "WRK") wrk_.emplace(t);
    else if (alias == "KD") kd_.emplace(t);
    else if (alias == "AUF") auf_.emplace(t);
}

// After this the alias's getter must not be called until the next take, as it dereferences the
// optional unchecked.
void OrderPadFields::drop(std::string_view alias) {
    if (alias == "KD") kd_.reset();
    else if (alias == "AUF") auf_.reset();
    else if (alias == "ART") art_.reset();
    else if (alias == "AG") ag_.reset();
    else if (alias == "LF") lf_.reset();
    else if (alias == "TMP") tmp_.reset();
    else if (alias == "BCK") bck_.reset();
    else if (alias == "BS") bs_.reset();
    else if (alias == "BSI") bsi_.reset();
    else if (alias == "BP") bp_.reset();
    else if (alias == "WRK") wrk_.reset();
}

}  // namespace xq::orderpad
