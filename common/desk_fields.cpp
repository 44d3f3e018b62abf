/*
 * Turns the field names of the desk's tables into handles, once per table, so that later reads
 * need no search by name. The constructors taking a table, in the header, wrap it in a
 * FieldResolver and delegate to the ones here. Calling the resolver makes a field required and
 * throws when the table lacks it; optional() stores -1 instead, which the reading code has to test
 * for. Members are initialised in the order the header declares them, not in the order of these
 * lists, and that order decides which missing field is reported first.
 */
#include "common/desk_fields.h"

namespace xq::common {

// One struct serves customer tables of different layouts, so only fields common to them may be
// required; requiring an optional one would shut out a whole data set. The street is checked in
// the body because either name will do: with STRASSE at -1 and ADR1 at 5 construction succeeds and
// street() gives 5, while with both at -1 the required lookup of STRASSE throws. After
// construction street() therefore gives a real field.
CustomerFields::CustomerFields(const FieldResolver& f)
    : KDNR(f("KDNR")), NAME1(f("NAME1")), NAME2(f("NAME2")), NATION(f("NATION")), PLZ(f("PLZ")), ORT(f("ORT")),
      VERTR(f("VERTR")), PREISLISTE(f("PREISLISTE")), ZAHLART(f("ZAHLART")), SALDO(f("SALDO")), LIMIT(f("LIMIT")),
      EUROID(f("EUROID")), VERSICH(f("VERSICH")), VERPACK(f("VERPACK")), VERSANDPER(f("VERSANDPER")),
      UMSATZLFDJ(f("UMSATZLFDJ")), LETZTVK(f("LETZTVK")), LETZTARTNR(f("LETZTARTNR")),
      SUCHWORT(f("SUCHWORT")),
      STRASSE(f.optional("STRASSE")), ADR1(f.optional("ADR1")), ADR2(f.optional("ADR2")),
      PRINT_INV(f.optional("PRINT_INV")), KURS_KORR(f.optional("KURS_KORR")), QK_DRUCK(f.optional("QK_DRUCK")),
      KDSPERRE(f("KDSPERRE")), DEPO_TYPE(f("DEPO_TYPE")), KD_CLASS(f("KD_CLASS")), VKBNR(f.optional("VKBNR")),
      WERKSTATT(f("WERKSTATT")), IS4USCA(f.optional("IS4USCA")),
      LAND(f("LAND")), VORWAHL(f("VORWAHL")), TELEFON(f("TELEFON")), TELEFAX(f("TELEFAX")), EMAIL(f("EMAIL")), INHABER(f("INHABER")),
      MAILSPERRE(f("MAILSPERRE")), DIC_NO(f.optional("DIC_NO")),
      AUFAKTVON(f("AUFAKTVON")), ERFASSTAM(f("ERFASSTAM")), PARENT_NO(f.optional("PARENT_NO")),
      ZZ1(f("ZZ1")),
      ZZ2(f("ZZ2")),
      ZZ3(f("ZZ3")),
      SKONTO(f("SKONTO")), ZZ4(f("ZZ4")), URL(f("URL")), SICZAHLART(f("SICZAHLART")), UMSLAST_Y(f("UMSLAST_Y")),
      UMSLLAST_Y(f("UMSLLAST_Y")), PW4NOS(f.optional("PW4NOS")), LAST_CALL(f.optional("LAST_CALL")),
      IBAN(f.optional("IBAN")), DISP_COLOR(f.optional("DISP_COLOR")), FRENCH_GUY(f.optional("FRENCH_GUY")) {
    // Every customer table has one of the two street fields.
    if (STRASSE < 0 && ADR1 < 0) f("STRASSE");
}

// Both contact tables share one layout, so nothing is optional and the handles need no test for
// -1.
ContactFields::ContactFields(const FieldResolver& f)
    : KDNR(f("KDNR")), AP_FUER(f("AP_FUER")), AP_NAME(f("AP_NAME")), AP_ANREDE(f("AP_ANREDE")), VORWAHL(f("VORWAHL")),
      TELEFON(f("TELEFON")), TELEFAX(f("TELEFAX")), MOBIL(f("MOBIL")), EMAIL(f("EMAIL")), GEBDAT(f("GEBDAT")),
      IS_EK(f("IS_EK")), GEB_DONE(f("GEB_DONE")) {}

// Everything is required, so a table lacking a single one of these fields is refused even by code
// that would not read it. A field added here becomes a condition for each function that builds
// this struct; one that only some data sets carry belongs under optional() with a note in the
// header.
ArticleFields::ArticleFields(const FieldResolver& f)
    : ARTCODE(f("ARTCODE")), ART_ID(f("ART_ID")), ARTGRP(f("ARTGRP")), AKTBESTAND(f("AKTBESTAND")),
      EURO_BASIC(f("EURO_BASIC")), RABATT(f("RABATT")), AUSLAUF(f("AUSLAUF")), LETZT_VK(f("LETZT_VK")),
      MWST_SATZ(f("MWST_SATZ")), IMPCURR(f("IMPCURR")), IMPPREISLW(f("IMPPREISLW")), FRACHTANTL(f("FRACHTANTL")),
      ZOLLANTEIL(f("ZOLLANTEIL")), ARTCODE_US(f("ARTCODE_US")), BEZ(f("BEZ")), ZUSTEXT(f("ZUSTEXT")),
      LIEFERANT(f("LIEFERANT")), EXPSTOCK(f("EXPSTOCK")), TMP_STOCK(f("TMP_STOCK")), LF_UNIT(f("LF_UNIT")),
      VPE(f("VPE")), MINVKANZ(f("MINVKANZ")), PACKSIZE(f("PACKSIZE")), QTY_RABATT(f("QTY_RABATT")),
      VKLOCKEXP(f("VKLOCKEXP")), LANDED_EUR(f("LANDED_EUR")), EURO_GER(f("EURO_GER")), CH_SFR(f("CH_SFR")),
      NOSPEDGOOD(f("NOSPEDGOOD")),
      LTD(f("LTD")),
      SUPPBO(f("SUPPBO")),
      ANZ_BO_GER(f("ANZ_BO_GER")),
      ANZ_BO_EXP(f("ANZ_BO_EXP")),
      ANZ_BO_UK(f("ANZ_BO_UK")),
      ANZ_BO_CZ(f("ANZ_BO_CZ")),
      ANZ_BO_PL(f("ANZ_BO_PL")),
      ANZ_BO_BE(f("ANZ_BO_BE")),
      EURO_EXP(f("EURO_EXP")), USD_MNK(f("USD_MNK")), USD_CHN(f("USD_CHN")), USA_DLR(f("USA_DLR")),
      USA_ENDKD(f("USA_ENDKD")), GBP_ENGL(f("GBP_ENGL")), KRO_TSCH(f("KRO_TSCH")), SKK_SK(f("SKK_SK")),
      PLN_PL(f("PLN_PL")), JNR_EURO(f("JNR_EURO")), JNR_USD(f("JNR_USD")), JNR_FOB(f("JNR_FOB")),
      D_EURO_GER(f("D_EURO_GER")), D_EURO_EXP(f("D_EURO_EXP")), D_USD_CHN(f("D_USD_CHN")), D_USA_DLR(f("D_USA_DLR")),
      STOCK2(f("STOCK2")), STOCK3(f("STOCK3")), REPSHOP_VK(f("REPSHOP_VK")),
      IS4PROD(f("IS4PROD")), VKLOCKGER(f("VKLOCKGER")),
      MELD_BEST(f("MELD_BEST")), ZOLLTARIF(f("ZOLLTARIF")), DEKLARAT_1(f("DEKLARAT_1")), DEKLARAT_2(f("DEKLARAT_2")),
      LFBESTNR(f("LFBESTNR")), SINGLEVOL(f("SINGLEVOL")), MIN_BEST(f("MIN_BEST")), MIN_ORD(f("MIN_ORD")),
      MAX_ORD(f("MAX_ORD")), CALCBETR1(f("CALCBETR1")), CALCBETR2(f("CALCBETR2")),
      ANZ_VK_GER(f("ANZ_VK_GER")), ANZ_VK_EXP(f("ANZ_VK_EXP")), ANZ_VK_UK(f("ANZ_VK_UK")), ANZ_VK_CZ(f("ANZ_VK_CZ")),
      ANZ_VK_PL(f("ANZ_VK_PL")), ANZ_VK_BE(f("ANZ_VK_BE")), ANZ_VK_FX(f("ANZ_VK_FX")), ANZ_BO_FX(f("ANZ_BO_FX")),
      UMS_LFDJ(f("UMS_LFDJ")), NXT_DELIV(f("NXT_DELIV")), NXT_LF_QTY(f("NXT_LF_QTY")) {}

// The last three fields are the exception to the required rest: they may be -1, so test them
// before reading or writing. date() relies on FAKT_DATUM and AUF_VOM both being required and
// returns either without a test.
OrderLineFields::OrderLineFields(const FieldResolver& f)
    : KDNR(f("KDNR")), AUF_NR(f("AUF_NR")), AUF_VOM(f("AUF_VOM")), AUF_ART(f("AUF_ART")), VKNR(f("VKNR")),
      BEARB(f("BEARB")), ARTNR(f("ARTNR")), ARTGRP(f("ARTGRP")), ANZ(f("ANZ")), RABATT(f("RABATT")),
      M_RABATT(f("M_RABATT")), GESAMT(f("GESAMT")), CURR(f("CURR")), ZZ1(f("ZZ1")), ZZ2(f("ZZ2")), ZZ3(f("ZZ3")),
      SKONTO(f("SKONTO")), GSART(f("GSART")), LFTERMIN(f("LFTERMIN")), VERTR(f("VERTR")), PROVISION(f("PROVISION")),
      EKNAME(f("EKNAME")), AUFNRKD(f("AUFNRKD")), PAKETBEARB(f("PAKETBEARB")), LF_ADR(f("LF_ADR")),
      MARKIERT(f("MARKIERT")), FAKT_NR(f("FAKT_NR")), FAKT_DATUM(f("FAKT_DATUM")), TIMESTAMP(f("TIMESTAMP")),
      ANPROD(f("ANPROD")), AN_MGR(f("AN_MGR")), FAX(f("FAX")), REMIND(f("REMIND")), RAB_ALARM(f("RAB_ALARM")),
      PREIS(f.optional("PREIS")), NETTO(f.optional("NETTO")), ENDOID(f.optional("ENDOID")) {}

// The mail handles are an array counted from 0, so EMAIL[0] is EMAIL1 and EMAIL[4] is EMAIL5. Keep
// all five initialisers: an element left out would become 0, which is the handle of the table's
// first field and not the -1 of an absent one.
SupplierFields::SupplierFields(const FieldResolver& f)
    : LFNR(f("LFNR")), NAME1(f("NAME1")), NAME2(f("NAME2")), STRASSE(f("STRASSE")), ZIP(f("ZIP")), ORT(f("ORT")),
      LAND(f("LAND")), PHONE(f("PHONE")), FAX(f("FAX")), AP(f("AP")),
      EMAIL{f("EMAIL1"), f("EMAIL2"), f("EMAIL3"), f("EMAIL4"), f("EMAIL5")},
      ANREDE1(f("ANREDE1")), ANREDE2(f("ANREDE2")), ENDETXT1(f("ENDETXT1")), ENDETXT2(f("ENDETXT2")),
      COPY2BUY(f("COPY2BUY")), COPY2CHN(f("COPY2CHN")), COPY2PTN(f("COPY2PTN")), HIDE_BUY(f("HIDE_BUY")),
      CP_NOPRICE(f("CP_NOPRICE")) {}

// BESTNR, LFNR, BESTAM and ERLEDIGTAM also exist in SupplierLineFields, but each handle fits only
// the table it was resolved from. All are plain ints, so the compiler accepts a header handle used
// on a line table.
SupplierOrderFields::SupplierOrderFields(const FieldResolver& f)
    : BESTNR(f("BESTNR")), LFNR(f("LFNR")), BESTAM(f("BESTAM")), ERLEDIGTAM(f("ERLEDIGTAM")), COMPLETE(f("COMPLETE")),
      PARTIAL(f("PARTIAL")), DELIVERY(f("DELIVERY")) {}

// A work table with the same structure can be read through this struct too; build it from the
// table actually being read.
SupplierLineFields::SupplierLineFields(const FieldResolver& f)
    : ARTNR(f("ARTNR")), BESTANZ(f("BESTANZ")), BESTAM(f("BESTAM")), CONF_DATE(f("CONF_DATE")),
      ERLEDIGTAM(f("ERLEDIGTAM")), FOR_EXP(f("FOR_EXP")), BESTNR(f("BESTNR")), LFNR(f("LFNR")),
      LFBESTNR(f("LFBESTNR")), EK_SINGLE(f("EK_SINGLE")), EK_CURR(f("EK_CURR")), GET_ANZ(f("GET_ANZ")),
      QTY_MISS(f("QTY_MISS")), LF_TERMIN(f("LF_TERMIN")), ENTREEDONE(f("ENTREEDONE")), AKTBESTAND(f("AKTBESTAND")),
      TIMESTAMP(f("TIMESTAMP")), HANDLE_BY(f("HANDLE_BY")) {}

// The number field's name comes from the caller, for example AUFNR or BELEGNUM, and is required:
// the wrong one for the table throws. The name is used only during construction and not kept, so
// NUMBER does not tell which kind it is.
DispatchFields::DispatchFields(const FieldResolver& f, std::string_view number)
    : NUMBER(f(number)), KDNR(f("KDNR")), DATUM(f("DATUM")), ANREDE(f("ANREDE")), NAME(f("NAME")), PLZ(f("PLZ")),
      ORT(f("ORT")), LAND(f("LAND")), STRASSE(f.optional("STRASSE")), ADR1(f.optional("ADR1")),
      ADR2(f.optional("ADR2")) {
    // Called for its exception alone, the result is dropped: with neither street field present it
    // reports STRASSE as missing, so street() cannot return -1 later.
    if (STRASSE < 0 && ADR1 < 0) f("STRASSE");
}

// With ARTNR the item is an article, with ARTGRP an article group. The struct does not record
// which was chosen, so the caller must compare item with a value of the matching kind.
CustomerDiscountFields::CustomerDiscountFields(const FieldResolver& f, std::string_view itemField)
    : CUST_ID(f("CUST_ID")), item(f(itemField)), START(f("START")), END(f("END")), DISCOUNT1(f("DISCOUNT1")),
      DISCOUNT2(f("DISCOUNT2")), DISCOUNT3(f("DISCOUNT3")) {}

// DLR_DEF_ID is the link to DealerDiscountFields: the customer number leads to a dealer type, and
// that type with an article group to the discount. The validity dates are on this side only.
DealerLinkFields::DealerLinkFields(const FieldResolver& f)
    : KDNR(f("KDNR")), DLR_DEF_ID(f("DLR_DEF_ID")), START(f("START")), END(f("END")) {}

// Holds no customer number and no dates; whoever reads a discount here has to settle both through
// the dealer link first.
DealerDiscountFields::DealerDiscountFields(const FieldResolver& f)
    : DLR_DEF_ID(f("DLR_DEF_ID")), ARTGRP(f("ARTGRP")), DISCOUNT(f("DISCOUNT")) {}

// PREIS is required here, unlike the field of the same name in OrderLineFields, which may be -1.
ExportConditionFields::ExportConditionFields(const FieldResolver& f)
    : KDNR(f("KDNR")), ARTGRP(f("ARTGRP")), R1(f("R1")), R2(f("R2")), PREIS(f("PREIS")) {}

// Found by customer and article group, the same pair of fields as in ExportConditionFields, but
// with handles of its own table.
SurchargeFields::SurchargeFields(const FieldResolver& f)
    : KDNR(f("KDNR")), ARTGRP(f("ARTGRP")), AUFSCHLAG(f("AUFSCHLAG")) {}

// The first sixteen names also occur in OrderLineFields, so a deleted line can be copied field by
// field. Equal names do not mean equal positions: read through the line's handles and write
// through these. The last four exist only in the log.
DeletionLogFields::DeletionLogFields(const FieldResolver& f)
    : KDNR(f("KDNR")), AUF_NR(f("AUF_NR")), AUF_VOM(f("AUF_VOM")), AUF_ART(f("AUF_ART")), VKNR(f("VKNR")),
      BEARB(f("BEARB")), ARTNR(f("ARTNR")), ARTGRP(f("ARTGRP")), ANZ(f("ANZ")), RABATT(f("RABATT")),
      GESAMT(f("GESAMT")), CURR(f("CURR")), FAKT_NR(f("FAKT_NR")), FAKT_DATUM(f("FAKT_DATUM")), ANPROD(f("ANPROD")),
      AN_MGR(f("AN_MGR")), DEL_BY(f("DEL_BY")), DELDATE(f("DELDATE")), DELTIME(f("DELTIME")), NAT(f("NAT")) {}

}  // namespace xq::common
