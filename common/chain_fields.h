#pragma once
// Field handles of the chain-sales tables (layouts in layouts_chainsales.cpp), resolved once when a
// program takes the table (fields.h). chainbill writes these tables and every field of their
// layouts, so every field is required: a table lacking one fails with UnknownFieldError naming
// table and field. Programs that only read a few of them take the same structs.
#include <string_view>

#include "common/fields.h"
#include "platform/xbase/table.h"

namespace xq::common {

// The chain-order heads (fx_head).
struct ChainHeadFields {
    int CUST_ID, PO_NO, PO_NO_CUST, PO_DATE, PO_VIA, EMPL_XQ, EMPL_CUST, AP_PHONE, AP_FAX, AP_EMAIL, DELIV_DATE,
        DELIV_ADR, BROKER_ID, DESCR1, DESCR2, DESCR3, CURRENCY, EXCHG_RATE, VAL_GOODS, VAL_EURO, VOLUME_CBM,
        WEIGHT_KG, CONTAINER, ZZ1, ZZ2, ZZ3, ZZ4, KLNEU_ANZ, KLNEU_INCN, KLNEU_PRCN, KLNEU_TEXT, CONF2CUST, MAIL2CHN,
        CREDITNOTE, INV_NO, INV_DATE, VAT, INV_TOTAL, INV_EURO, BANKFEE, COMMENT, SHIPCOND, SHIPDATE, PAYM_TERMS,
        C_AQUISIT, C_PROVEN, GRO_WEIGHT, NET_WEIGHT, PRINT_DATE, PRINT_TIME;

    explicit ChainHeadFields(const xbase::Table& au) : ChainHeadFields(FieldResolver(au)) {}
    explicit ChainHeadFields(const FieldResolver& f);

    // The payment days ZZ1 to ZZ4 by their number 1 to 4.
    int zz(int n) const { return n == 1 ? ZZ1 : n == 2 ? ZZ2 : n == 3 ? ZZ3 : ZZ4; }
    int descr(int n) const { return n == 1 ? DESCR1 : n == 2 ? DESCR2 : DESCR3; }
};

// The chain-order positions (fx_pos).
struct ChainPosFields {
    int CUST_ID, PO_NO, REC_ID, SUB_DATE, ARTNR, ORDER_QTY, CURRENCY, EXCHG_RATE, B_PRICE, DISCNT, N_PRICE, N_TOTAL,
        VAL_EURO, INV_NO, INV_DATE, MB_CONT, MB_WEIGHT, MB_VOLUME, MBOX_QTY, LFNR, ARTGRP, SALES_AREA, AN_MGR;

    explicit ChainPosFields(const xbase::Table& po) : ChainPosFields(FieldResolver(po)) {}
    explicit ChainPosFields(const FieldResolver& f);

    // The date a statistics run counts a position by: the invoice date or the submission date.
    int date(bool invoiceDate) const { return invoiceDate ? INV_DATE : SUB_DATE; }
};

// The position texts (fx_postx).
struct ChainTextFields {
    int CUST_ID, REC_ID, TEXT;

    explicit ChainTextFields(const xbase::Table& tx) : ChainTextFields(FieldResolver(tx)) {}
    explicit ChainTextFields(const FieldResolver& f) : CUST_ID(f("CUST_ID")), REC_ID(f("REC_ID")), TEXT(f("TEXT")) {}
};

// The ship-to addresses (fx_adr: `id` is ADR_NO, CUST_ID the customer) and the brokers (fx_brok:
// `id` is BROK_ID, no customer: CUST_ID is -1) share one address block.
struct ChainAddressFields {
    int id, CUST_ID;
    int NAME1, NAME2, ADR1, ADR2, ADR3, ZIPCODE, CITY, COUNTRY, CONTACT, PHONE, FAX, EMAIL;

    ChainAddressFields(const xbase::Table& t, std::string_view idField, bool withCustomer)
        : ChainAddressFields(FieldResolver(t), idField, withCustomer) {}
    ChainAddressFields(const FieldResolver& f, std::string_view idField, bool withCustomer);

    static ChainAddressFields shipTo(const xbase::Table& adr) { return ChainAddressFields(adr, "ADR_NO", true); }
    static ChainAddressFields broker(const xbase::Table& bro) { return ChainAddressFields(bro, "BROK_ID", false); }

    // The twelve fields of the block in the order of the layout (NAME1 .. EMAIL).
    int block(int i) const;
    static constexpr int kBlockSize = 12;
};

// The counter record of chain sales (exp_cnf).
struct ChainCounterFields {
    int FX_HEAD, FX_POS, BROKER_ID, SHIPADR_ID;

    explicit ChainCounterFields(const xbase::Table& xf) : ChainCounterFields(FieldResolver(xf)) {}
    explicit ChainCounterFields(const FieldResolver& f)
        : FX_HEAD(f("FX_HEAD")), FX_POS(f("FX_POS")), BROKER_ID(f("BROKER_ID")), SHIPADR_ID(f("SHIPADR_ID")) {}
};

}  // namespace xq::common
