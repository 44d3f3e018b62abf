#pragma once
// The fields of the invoice register (faktsys, the branch folders' faktsys, xfaktsys; invoices and
// credit notes, one record each), resolved once when a program takes the table: a register that
// lacks a required field stops the function before anything is read or written, naming the table
// and the field. The desk books into it; the print program and the revenue list read it.
#include "common/fields.h"

namespace xq::common {

struct RegisterFields {
    int BELEGNUM, BELEGART, KDNR, DATUM, CURRENCY, ZAHLART, SKONTO, ZZ1, ZZ2, ZZ3, TEILZAHLG, VERSANDART, WARENWERT,
        VERPACK, VERSICH, VERSAND, RECHN_AUSG, MINDZUSCHL, ZUSCHL1, ZUSTXT1, KLNEU_VERS, KLNEU_INDE, KLNEU_PRDE,
        KLNEU_INPS, KLNEU_PRPS, KLNEU_INCN, KLNEU_PRCN, CURR_MINUS, CURR_PLUS, GESBETRAG, MWST_SATZ, MWST, TOTAL, TEXT,
        BEARBEITER, DEPOTINV, DVERSAND, LF_ADR, DFUE, RAUS_AM, RAUS_PER, RAUS_VON, TIMESTAMP, GP_BEM1, GP_BEM2,
        RDY2PRINT, PRINTED;
    // The branch and US registers only: whether the goods go to the customer's warehouse.
    int WH_SHIP;
    // The export register only: the currencies of the instrument rates.
    int KLNEU_CUDE, KLNEU_CUPS, KLNEU_CUCN;
    explicit RegisterFields(const xbase::Table& fakt) : RegisterFields(common::FieldResolver(fakt)) {}
    explicit RegisterFields(const common::FieldResolver& f)
        : BELEGNUM(f("BELEGNUM")), BELEGART(f("BELEGART")), KDNR(f("KDNR")), DATUM(f("DATUM")),
          CURRENCY(f("CURRENCY")), ZAHLART(f("ZAHLART")), SKONTO(f("SKONTO")), ZZ1(f("ZZ1")), ZZ2(f("ZZ2")),
          ZZ3(f("ZZ3")), TEILZAHLG(f("TEILZAHLG")), VERSANDART(f("VERSANDART")), WARENWERT(f("WARENWERT")),
          VERPACK(f("VERPACK")), VERSICH(f("VERSICH")), VERSAND(f("VERSAND")), RECHN_AUSG(f("RECHN_AUSG")),
          MINDZUSCHL(f("MINDZUSCHL")), ZUSCHL1(f("ZUSCHL1")), ZUSTXT1(f("ZUSTXT1")), KLNEU_VERS(f("KLNEU_VERS")),
          KLNEU_INDE(f("KLNEU_INDE")), KLNEU_PRDE(f("KLNEU_PRDE")), KLNEU_INPS(f("KLNEU_INPS")),
          KLNEU_PRPS(f("KLNEU_PRPS")), KLNEU_INCN(f("KLNEU_INCN")), KLNEU_PRCN(f("KLNEU_PRCN")),
          CURR_MINUS(f("CURR_MINUS")), CURR_PLUS(f("CURR_PLUS")), GESBETRAG(f("GESBETRAG")), MWST_SATZ(f("MWST_SATZ")),
          MWST(f("MWST")), TOTAL(f("TOTAL")), TEXT(f("TEXT")), BEARBEITER(f("BEARBEITER")), DEPOTINV(f("DEPOTINV")),
          DVERSAND(f("DVERSAND")), LF_ADR(f("LF_ADR")), DFUE(f("DFUE")), RAUS_AM(f("RAUS_AM")),
          RAUS_PER(f("RAUS_PER")), RAUS_VON(f("RAUS_VON")), TIMESTAMP(f("TIMESTAMP")), GP_BEM1(f("GP_BEM1")),
          GP_BEM2(f("GP_BEM2")), RDY2PRINT(f("RDY2PRINT")), PRINTED(f("PRINTED")), WH_SHIP(f.optional("WH_SHIP")),
          KLNEU_CUDE(f.optional("KLNEU_CUDE")), KLNEU_CUPS(f.optional("KLNEU_CUPS")),
          KLNEU_CUCN(f.optional("KLNEU_CUCN")) {}
};

}  // namespace xq::common
