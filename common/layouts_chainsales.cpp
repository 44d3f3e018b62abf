// Layouts of the chain-sales tables that chainbill writes and many programs read: the chain-order
// heads and positions, the position texts, the ship-to addresses, the brokers, the counter record
// and chainbill's per-user spool table.
//
// Widths fixed once for every reader: order and invoice numbers C 6 (the export build of the order
// desk holds them in six characters), customer numbers C 6, article codes C 20. Numbers drawn from
// the counters fill their whole field with leading zeros, so these widths fix their digits: six for
// orders, brokers and ship-to addresses, eight for position ids (unique over all orders). Amounts
// carry two decimals, volumes and weights three, rates six as in the configuration record.
#include "common/catalogue.h"

namespace xq::common {

namespace {

// The address block the ship-to addresses and the brokers share.
constexpr const char* kAddress =
    "NAME1,C,40,0;NAME2,C,40,0;ADR1,C,40,0;ADR2,C,40,0;ADR3,C,40,0;ZIPCODE,C,10,0;CITY,C,35,0;COUNTRY,C,30,0;"
    "CONTACT,C,35,0;PHONE,C,20,0;FAX,C,20,0;EMAIL,C,60,0";

}  // namespace

std::vector<TableLayout> chainSalesLayouts() {
    using xbase::MemoKind;
    return {
        TableLayout::of("fx_head",
                        "CUST_ID,C,6,0;PO_NO,C,6,0;PO_NO_CUST,C,20,0;PO_DATE,D,8,0;PO_VIA,C,10,0;EMPL_XQ,C,10,0;"
                        "EMPL_CUST,C,35,0;AP_PHONE,C,20,0;AP_FAX,C,20,0;AP_EMAIL,C,60,0;DELIV_DATE,D,8,0;"
                        "DELIV_ADR,C,6,0;BROKER_ID,C,6,0;DESCR1,C,60,0;DESCR2,C,60,0;DESCR3,C,60,0;CURRENCY,C,3,0;"
                        "EXCHG_RATE,N,12,6;VAL_GOODS,N,12,2;VAL_EURO,N,12,2;VOLUME_CBM,N,10,3;WEIGHT_KG,N,10,3;"
                        "CONTAINER,C,10,0;ZZ1,N,3,0;ZZ2,N,3,0;ZZ3,N,3,0;ZZ4,N,3,0;KLNEU_ANZ,N,4,0;"
                        "KLNEU_INCN,N,8,2;KLNEU_PRCN,N,10,2;KLNEU_TEXT,C,60,0;CONF2CUST,D,8,0;MAIL2CHN,D,8,0;"
                        "CREDITNOTE,L,1,0;INV_NO,C,6,0;INV_DATE,D,8,0;VAT,N,12,2;INV_TOTAL,N,12,2;INV_EURO,N,12,2;"
                        "BANKFEE,N,8,2;COMMENT,C,80,0;SHIPCOND,C,60,0;SHIPDATE,D,8,0;PAYM_TERMS,C,60,0;"
                        "C_AQUISIT,C,30,0;C_PROVEN,C,30,0;GRO_WEIGHT,N,10,3;NET_WEIGHT,N,10,3;PRINT_DATE,D,8,0;"
                        "PRINT_TIME,C,5,0",
                        MemoKind::Fpt),
        TableLayout::of("fx_pos",
                        "CUST_ID,C,6,0;PO_NO,C,6,0;REC_ID,C,8,0;SUB_DATE,D,8,0;ARTNR,C,20,0;ORDER_QTY,N,8,0;"
                        "CURRENCY,C,3,0;EXCHG_RATE,N,12,6;B_PRICE,N,12,2;DISCNT,N,6,2;N_PRICE,N,12,2;"
                        "N_TOTAL,N,12,2;VAL_EURO,N,12,2;INV_NO,C,6,0;INV_DATE,D,8,0;MB_CONT,N,5,0;"
                        "MB_WEIGHT,N,8,2;MB_VOLUME,N,8,3;MBOX_QTY,N,6,0;LFNR,C,3,0;ARTGRP,C,3,0;SALES_AREA,C,1,0;"
                        "AN_MGR,D,8,0",
                        MemoKind::Fpt),
        TableLayout::of("fx_postx", "CUST_ID,C,6,0;REC_ID,C,8,0;TEXT,C,120,0", MemoKind::Fpt),
        TableLayout::of("fx_adr", std::string("ADR_NO,C,6,0;CUST_ID,C,6,0;") + kAddress, MemoKind::Fpt),
        TableLayout::of("fx_brok", std::string("BROK_ID,C,6,0;") + kAddress, MemoKind::Fpt),
        TableLayout::of("exp_cnf", "FX_HEAD,N,6,0;FX_POS,N,8,0;BROKER_ID,N,6,0;SHIPADR_ID,N,6,0"),
        // chainbill's spool table `<usr>drspl`: the lines of the document being printed.
        TableLayout::of("drspl",
                        "POS,N,3,0;LINES,N,1,0;LASTPOS,L,1,0;SEPARATOR,L,1,0;FOOTER,L,1,0;NEW_PAGE,L,1,0;"
                        "COL1,C,10,0;COL2,C,120,0;COL3,C,40,0;COL4,C,15,0;COL5,C,15,0;COL6,C,20,0;COL7,C,20,0;"
                        "COL1B,L,1,0;COL2B,L,1,0;COL3B,L,1,0;COL4B,L,1,0;COL5B,L,1,0;COL6B,L,1,0;COL7B,L,1,0"),
    };
}

}  // namespace xq::common
