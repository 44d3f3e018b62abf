#pragma once
// Field handles of the tables every statistics program reads: the order lines of the current and
// the previous year (auftrag, posvorj, their export twins xauftrag and xposvorj, and the branch
// folders' tables: one layout) and the chain-sale positions (fx_pos). Resolved once, when a run
// takes the table (fields.h): a table that lacks one of them stops the run with
// common::UnknownFieldError naming table and field, before anything is summed or shown.
//
//   const common::SalesLineFields f(auf);
//   const common::LineField artgrp(auf, f.ARTGRP);       // linescan.h: read from the record buffer
//
// Every field here is in the catalogue's layouts of these tables and is required.
#include "common/fields.h"
#include "platform/xbase/table.h"

namespace xq::common {

// The order lines as the statistics sum them.
struct SalesLineFields {
    int KDNR, VKNR, ARTNR, ARTGRP, ANZ, GESAMT, CURR, PROVISION, AUF_VOM, FAKT_NR, FAKT_DATUM;

    explicit SalesLineFields(const xbase::Table& t) : SalesLineFields(FieldResolver(t)) {}
    explicit SalesLineFields(const FieldResolver& f)
        : KDNR(f("KDNR")), VKNR(f("VKNR")), ARTNR(f("ARTNR")), ARTGRP(f("ARTGRP")), ANZ(f("ANZ")), GESAMT(f("GESAMT")),
          CURR(f("CURR")), PROVISION(f("PROVISION")), AUF_VOM(f("AUF_VOM")), FAKT_NR(f("FAKT_NR")),
          FAKT_DATUM(f("FAKT_DATUM")) {}
    // The date a run counts a line by: the invoice date or the order date.
    int date(bool invoiceDate) const { return invoiceDate ? FAKT_DATUM : AUF_VOM; }
};

// The chain-sale positions as the statistics sum them.
struct ChainSaleFields {
    int CUST_ID, ARTNR, ARTGRP, ORDER_QTY, VAL_EURO, SUB_DATE, INV_DATE, SALES_AREA;

    explicit ChainSaleFields(const xbase::Table& t) : ChainSaleFields(FieldResolver(t)) {}
    explicit ChainSaleFields(const FieldResolver& f)
        : CUST_ID(f("CUST_ID")), ARTNR(f("ARTNR")), ARTGRP(f("ARTGRP")), ORDER_QTY(f("ORDER_QTY")),
          VAL_EURO(f("VAL_EURO")), SUB_DATE(f("SUB_DATE")), INV_DATE(f("INV_DATE")), SALES_AREA(f("SALES_AREA")) {}
    // The invoice date or the submission (order) date.
    int date(bool invoiceDate) const { return invoiceDate ? INV_DATE : SUB_DATE; }
};

}  // namespace xq::common
