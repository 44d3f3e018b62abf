#pragma once
// The orders of the shared tables by name, with the number they have in the order desk's lists.
//
// Screens select orders through these constants: `kd.setOrder(orders::KD_NUMBER)`. Each constant
// carries the index file or tag it stands for and its position in the attach order of the desk's
// lists (the position the screens of the old programs select by number); a test checks both against
// every catalogue that lists the table. The customer orders stand for a family position: order 2
// is kdnum for a user who sees every customer and kdnumX for the others (the desk's start-up
// attaches the user's family first).
#include <string_view>

namespace xq::common::orders {

struct Order {
    std::string_view table;    // the table of the home data set
    std::string_view name;     // index file stem or compound tag
    int number;                // position in the attach order
    constexpr operator int() const { return number; }
};

// The natural record order (no index).
inline constexpr Order NATURAL{"", "", 0};

// kunden (KD); xkd has the first three under x-prefixed names.
inline constexpr Order KD_SEARCH{"kunden", "kdsuch", 1};
inline constexpr Order KD_NUMBER{"kunden", "kdnum", 2};
inline constexpr Order KD_POSTCODE{"kunden", "kdplz", 3};
inline constexpr Order KD_BOSS{"kunden", "kdboss", 4};          // the British build: kdver
inline constexpr Order XKD_NUMBER{"xkd", "xkdnum", 2};

// kd_memo (KM), kd_telnr (TEL)
inline constexpr Order KM_CUSTOMER{"kd_memo", "kdmemo", 1};
inline constexpr Order TEL_CUSTOMER{"kd_telnr", "kdnr_tel", 1};
inline constexpr Order TEL_NUMBER{"kd_telnr", "telnr_kd", 2};

// secfor (SEC)
inline constexpr Order SEC_USER{"secfor", "sec_usr", 1};
inline constexpr Order SEC_SELLER{"secfor", "sec_vknr", 2};
inline constexpr Order SEC_NAME{"secfor", "sec_name", 3};

// artikel (ART)
inline constexpr Order ART_CODE{"artikel", "artnr", 1};
inline constexpr Order ART_SUPPLIER{"artikel", "artlf", 2};
inline constexpr Order ART_GROUP_SUPPLIER{"artikel", "atgrplf", 3};
inline constexpr Order ART_SALEABLE{"artikel", "vt_artnr", 4};
inline constexpr Order ART_REPSHOP{"artikel", "vt_rshop", 5};
inline constexpr Order ART_PRICE_LIST{"artikel", "pr_artnr", 6};
inline constexpr Order ART_ID{"artikel", "art_id", 7};
inline constexpr Order ART_ISN{"artikel", "art_isn", 8};
inline constexpr Order ART_SUPPLIER_ORDER_NO{"artikel", "artlfbnr", 9};

// atgrpneu (AG)
inline constexpr Order AG_GROUP{"atgrpneu", "atgrpneu", 1};
inline constexpr Order AG_SORT{"atgrpneu", "agrpsort", 2};

// liefer (LF)
inline constexpr Order LF_NAME{"liefer", "lfname", 1};
inline constexpr Order LF_NUMBER{"liefer", "lfnr", 2};

// VKFAKTOR (VKF)
inline constexpr Order VKF_CODE{"VKFAKTOR", "vkfaktor", 1};

// auftrag (AUF); xauftrag has the same positions under x-prefixed names.
inline constexpr Order AUF_OPEN_BY_CUSTOMER{"auftrag", "aukd", 1};
inline constexpr Order AUF_INVOICED_BY_CUSTOMER{"auftrag", "aukdfakt", 2};
inline constexpr Order AUF_ORDER_NO{"auftrag", "aufnr", 3};
inline constexpr Order AUF_ARTICLE{"auftrag", "aufart", 4};
inline constexpr Order AUF_INVOICE_NO{"auftrag", "aufaktnr", 5};
inline constexpr Order AUF_INVOICE_DATE{"auftrag", "aufktdat", 6};
inline constexpr Order AUF_ORDER_DATE{"auftrag", "audatum", 7};
inline constexpr Order AUF_DELIVERY_DATE{"auftrag", "aulfdat", 8};   // branch and USA data sets

// auftxt (AUTXT), auf_dv (AV): the text and the direct-dispatch address of a line
inline constexpr Order AUTXT_LINE{"auftxt", "autxt", 1};
inline constexpr Order AV_ORDER_NO{"auf_dv", "auf_dv", 1};

// lf_adr (ADR), cuatdis (CAD), cuagdis (CGD), prodterm (PRODTERM)
inline constexpr Order ADR_CUSTOMER{"lf_adr", "lf_adr", 1};
inline constexpr Order CAD_CUSTOMER_ARTICLE{"cuatdis", "cuatdis", 1};
inline constexpr Order CGD_CUSTOMER_GROUP{"cuagdis", "cuagdis", 1};
inline constexpr Order PRODTERM_ORDER_NO{"prodterm", "aufno", 1};

// au_depot (AUF while the depot is worked on), kdumsgrp (KDU)
inline constexpr Order DEPOT_ORDER_NO{"au_depot", "dpnr", 3};
inline constexpr Order KDU_CUSTOMER_GROUP{"kdumsgrp", "kdumsgrp", 1};

// The export conditions xkdkond (KOND) and surcharges XAUFSCHL (ASG), both by customer + group;
// the web domains xq_dom (DOM); the US customer types cutypdef (CTYP), cu_types (CUT), cutypdis (CTD)
inline constexpr Order KOND_CUSTOMER_GROUP{"xkdkond", "xkdkond", 1};
inline constexpr Order ASG_CUSTOMER_GROUP{"XAUFSCHL", "xaufschl", 1};
inline constexpr Order DOM_NUMBER{"xq_dom", "xq_dom", 1};
inline constexpr Order CTYP_LETTER{"cutypdef", "cutypdef", 1};
inline constexpr Order CUT_TYPE{"cu_types", "cu_types", 1};
inline constexpr Order CTD_CUSTOMER_TYPE{"cutypdis", "cutypdis", 1};

// faktsys (FAKT)
inline constexpr Order FAKT_NUMBER{"faktsys", "faktnr", 1};
inline constexpr Order FAKT_CUSTOMER{"faktsys", "faktkd", 2};
inline constexpr Order FAKT_DATE{"faktsys", "faktdat", 3};

// Every constant above, for the check against the catalogues.
inline constexpr Order kAll[] = {
    KD_SEARCH, KD_NUMBER, KD_POSTCODE, KD_BOSS, XKD_NUMBER, KM_CUSTOMER, TEL_CUSTOMER, TEL_NUMBER, SEC_USER, SEC_SELLER,
    SEC_NAME, ART_CODE, ART_SUPPLIER, ART_GROUP_SUPPLIER, ART_SALEABLE, ART_REPSHOP, ART_PRICE_LIST, ART_ID, ART_ISN,
    ART_SUPPLIER_ORDER_NO, AG_GROUP, AG_SORT, LF_NAME, LF_NUMBER, VKF_CODE, AUF_OPEN_BY_CUSTOMER,
    AUF_INVOICED_BY_CUSTOMER, AUF_ORDER_NO, AUF_ARTICLE, AUF_INVOICE_NO, AUF_INVOICE_DATE, AUF_ORDER_DATE,
    AUF_DELIVERY_DATE, AUTXT_LINE, AV_ORDER_NO, ADR_CUSTOMER, CAD_CUSTOMER_ARTICLE, CGD_CUSTOMER_GROUP,
    PRODTERM_ORDER_NO, DEPOT_ORDER_NO, KDU_CUSTOMER_GROUP, KOND_CUSTOMER_GROUP, ASG_CUSTOMER_GROUP, DOM_NUMBER, CTYP_LETTER,
    CUT_TYPE, CTD_CUSTOMER_TYPE, FAKT_NUMBER, FAKT_CUSTOMER, FAKT_DATE};

}  // namespace xq::common::orders
