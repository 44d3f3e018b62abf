/*
 * Looks up the columns of the order head, position and address tables by name and keeps the
 * resulting integer handles, so code holding one of these structs can reach a column without
 * another name lookup. The constructors taking a table in the header build a FieldResolver and
 * delegate to the ones here. A lookup that throws leaves no half-filled struct behind.
 */
#include "common/chain_fields.h"

namespace xq::common {

// Members are initialised in the order the struct declares them, whatever the order of this list,
// so when several columns are lacking the first declared one is reported. Keep both orders the
// same when adding a column.
ChainHeadFields::ChainHeadFields(const FieldResolver& f)
    : CUST_ID(f("CUST_ID")), PO_NO(f("PO_NO")), PO_NO_CUST(f("PO_NO_CUST")), PO_DATE(f("PO_DATE")), PO_VIA(f("PO_VIA")),
      EMPL_XQ(f("EMPL_XQ")), EMPL_CUST(f("EMPL_CUST")), AP_PHONE(f("AP_PHONE")), AP_FAX(f("AP_FAX")),
      AP_EMAIL(f("AP_EMAIL")), DELIV_DATE(f("DELIV_DATE")), DELIV_ADR(f("DELIV_ADR")), BROKER_ID(f("BROKER_ID")),
      DESCR1(f("DESCR1")), DESCR2(f("DESCR2")), DESCR3(f("DESCR3")), CURRENCY(f("CURRENCY")),
      EXCHG_RATE(f("EXCHG_RATE")), VAL_GOODS(f("VAL_GOODS")), VAL_EURO(f("VAL_EURO")), VOLUME_CBM(f("VOLUME_CBM")),
      WEIGHT_KG(f("WEIGHT_KG")), CONTAINER(f("CONTAINER")), ZZ1(f("ZZ1")), ZZ2(f("ZZ2")), ZZ3(f("ZZ3")), ZZ4(f("ZZ4")),
      KLNEU_ANZ(f("KLNEU_ANZ")), KLNEU_INCN(f("KLNEU_INCN")), KLNEU_PRCN(f("KLNEU_PRCN")), KLNEU_TEXT(f("KLNEU_TEXT")),
      CONF2CUST(f("CONF2CUST")), MAIL2CHN(f("MAIL2CHN")), CREDITNOTE(f("CREDITNOTE")), INV_NO(f("INV_NO")),
      INV_DATE(f("INV_DATE")), VAT(f("VAT")), INV_TOTAL(f("INV_TOTAL")), INV_EURO(f("INV_EURO")), BANKFEE(f("BANKFEE")),
      COMMENT(f("COMMENT")), SHIPCOND(f("SHIPCOND")), SHIPDATE(f("SHIPDATE")), PAYM_TERMS(f("PAYM_TERMS")),
      C_AQUISIT(f("C_AQUISIT")), C_PROVEN(f("C_PROVEN")), GRO_WEIGHT(f("GRO_WEIGHT")), NET_WEIGHT(f("NET_WEIGHT")),
      PRINT_DATE(f("PRINT_DATE")), PRINT_TIME(f("PRINT_TIME")) {}

ChainPosFields::ChainPosFields(const FieldResolver& f)
    : CUST_ID(f("CUST_ID")), PO_NO(f("PO_NO")), REC_ID(f("REC_ID")), SUB_DATE(f("SUB_DATE")), ARTNR(f("ARTNR")),
      ORDER_QTY(f("ORDER_QTY")), CURRENCY(f("CURRENCY")), EXCHG_RATE(f("EXCHG_RATE")), B_PRICE(f("B_PRICE")),
      DISCNT(f("DISCNT")), N_PRICE(f("N_PRICE")), N_TOTAL(f("N_TOTAL")), VAL_EURO(f("VAL_EURO")), INV_NO(f("INV_NO")),
      INV_DATE(f("INV_DATE")), MB_CONT(f("MB_CONT")), MB_WEIGHT(f("MB_WEIGHT")), MB_VOLUME(f("MB_VOLUME")),
      MBOX_QTY(f("MBOX_QTY")), LFNR(f("LFNR")), ARTGRP(f("ARTGRP")), SALES_AREA(f("SALES_AREA")), AN_MGR(f("AN_MGR")) {}

// With `withCustomer` false CUST_ID is never looked up, so a table without that column is accepted
// and the handle stays at -1; test it before use. The key column differs by table, hence its name
// comes in as `idField`.
ChainAddressFields::ChainAddressFields(const FieldResolver& f, std::string_view idField, bool withCustomer)
    : id(f(idField)), CUST_ID(withCustomer ? f("CUST_ID") : -1), NAME1(f("NAME1")), NAME2(f("NAME2")), ADR1(f("ADR1")),
      ADR2(f("ADR2")), ADR3(f("ADR3")), ZIPCODE(f("ZIPCODE")), CITY(f("CITY")), COUNTRY(f("COUNTRY")),
      CONTACT(f("CONTACT")), PHONE(f("PHONE")), FAX(f("FAX")), EMAIL(f("EMAIL")) {}

// Gives access to the address columns by position, so two tables can be walked in step: block(0)
// is NAME1, block(5) ZIPCODE and block(11) EMAIL. The caller keeps `i` within 0 to kBlockSize - 1.
int ChainAddressFields::block(int i) const {
    // A name left out here would still compile and put 0 in the last place, which is a valid
    // handle and not the -1 of an absent column. Change this list together with kBlockSize.
    const int all[kBlockSize] = {NAME1, NAME2, ADR1, ADR2, ADR3, ZIPCODE, CITY, COUNTRY, CONTACT, PHONE, FAX, EMAIL};
    return all[i];
}

}  // namespace xq::common
