#include "common/desk_fields.h"

namespace xq::common {

CustomerFields::CustomerFields(const FieldResolver& f)
    : KDNR(f("KDNR")), NAME1(f("NAME1")), NAME2(f("NAME2")), NATION(f("NATION")), PLZ(f("PLZ")), ORT(f("ORT")),
      VERTR(f("VERTR")), PREISLISTE(f("PREISLISTE")), ZAHLART(f("ZAHLART")), SALDO(f("SALDO")), LIMIT(f("LIMIT")),
      EUROID(f("EUROID")), VERSICH(f("VERSICH")), VERPACK(f("VERPACK")), VERSANDPER(f("VERSANDPER")),
      UMSATZLFDJ(f("UMSATZLFDJ")), LETZTVK(f("LETZTVK")), LETZTARTNR(f("LETZTARTNR")),
      STRASSE(f.optional("STRASSE")), ADR1(f.optional("ADR1")), ADR2(f.optional("ADR2")),
      PRINT_INV(f.optional("PRINT_INV")), KURS_KORR(f.optional("KURS_KORR")), QK_DRUCK(f.optional("QK_DRUCK")),
      KDSPERRE(f("KDSPERRE")), DEPO_TYPE(f("DEPO_TYPE")), KD_CLASS(f("KD_CLASS")), VKBNR(f.optional("VKBNR")),
      WERKSTATT(f("WERKSTATT")), IS4USCA(f.optional("IS4USCA")),
      LAND(f("LAND")), VORWAHL(f("VORWAHL")), TELEFON(f("TELEFON")), TELEFAX(f("TELEFAX")), INHABER(f("INHABER")),
      MAILSPERRE(f("MAILSPERRE")), DIC_NO(f.optional("DIC_NO")),
      AUFAKTVON(f("AUFAKTVON")), ERFASSTAM(f("ERFASSTAM")), PARENT_NO(f.optional("PARENT_NO")) {
    // Every customer table has one of the two street fields.
    if (STRASSE < 0 && ADR1 < 0) f("STRASSE");
}

ContactFields::ContactFields(const FieldResolver& f)
    : KDNR(f("KDNR")), AP_FUER(f("AP_FUER")), AP_NAME(f("AP_NAME")), AP_ANREDE(f("AP_ANREDE")), VORWAHL(f("VORWAHL")),
      TELEFON(f("TELEFON")), TELEFAX(f("TELEFAX")), MOBIL(f("MOBIL")), EMAIL(f("EMAIL")), GEBDAT(f("GEBDAT")),
      IS_EK(f("IS_EK")), GEB_DONE(f("GEB_DONE")) {}

ArticleFields::ArticleFields(const FieldResolver& f)
    : ARTCODE(f("ARTCODE")), ART_ID(f("ART_ID")), ARTGRP(f("ARTGRP")), AKTBESTAND(f("AKTBESTAND")),
      EURO_BASIC(f("EURO_BASIC")), RABATT(f("RABATT")), AUSLAUF(f("AUSLAUF")), LETZT_VK(f("LETZT_VK")),
      MWST_SATZ(f("MWST_SATZ")), IMPCURR(f("IMPCURR")), IMPPREISLW(f("IMPPREISLW")), FRACHTANTL(f("FRACHTANTL")),
      ZOLLANTEIL(f("ZOLLANTEIL")), ARTCODE_US(f("ARTCODE_US")), BEZ(f("BEZ")), ZUSTEXT(f("ZUSTEXT")),
      LIEFERANT(f("LIEFERANT")), EXPSTOCK(f("EXPSTOCK")), TMP_STOCK(f("TMP_STOCK")), LF_UNIT(f("LF_UNIT")),
      VPE(f("VPE")), MINVKANZ(f("MINVKANZ")), PACKSIZE(f("PACKSIZE")), QTY_RABATT(f("QTY_RABATT")),
      VKLOCKEXP(f("VKLOCKEXP")), LANDED_EUR(f("LANDED_EUR")), EURO_GER(f("EURO_GER")), CH_SFR(f("CH_SFR")) {}

SupplierLineFields::SupplierLineFields(const FieldResolver& f)
    : ARTNR(f("ARTNR")), BESTANZ(f("BESTANZ")), BESTAM(f("BESTAM")), CONF_DATE(f("CONF_DATE")),
      ERLEDIGTAM(f("ERLEDIGTAM")), FOR_EXP(f("FOR_EXP")) {}

}  // namespace xq::common
