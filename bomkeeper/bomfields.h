#pragma once
// The field handles of bomkeeper's tables, resolved once when the start takes the tables
// (LDBINIT): a table lacking a field the program reads or writes stops the start with table and
// field named, before anything is written or shown. The parts-list tables are the program's own;
// the articles, chain orders and supplier-order lines take the shared structs of common/.
#include "common/chain_fields.h"
#include "common/desk_fields.h"
#include "platform/xbase/session.h"

namespace xq::bomkeeper {

// The models (qk_model) and the part types (qk_parts): a code and its description.
struct ModelFields {
    int MODEL, DESCR;
    explicit ModelFields(const common::FieldResolver& f) : MODEL(f("MODEL")), DESCR(f("DESCR")) {}
};
struct PartTypeFields {
    int PART, DESCR;
    explicit PartTypeFields(const common::FieldResolver& f) : PART(f("PART")), DESCR(f("DESCR")) {}
};

// The parts-list lines (qk_plst).
struct PartLineFields {
    int MODEL, PART, ARTNR, QTY, SUP_NO, ARTNR_L, QTY_L, SUP_NO_L;
    explicit PartLineFields(const common::FieldResolver& f)
        : MODEL(f("MODEL")), PART(f("PART")), ARTNR(f("ARTNR")), QTY(f("QTY")), SUP_NO(f("SUP_NO")),
          ARTNR_L(f("ARTNR_L")), QTY_L(f("QTY_L")), SUP_NO_L(f("SUP_NO_L")) {}
};

// The parts suppliers (qk_supl).
struct PartSupplierFields {
    int LFNR, NAME1, NAME2;
    explicit PartSupplierFields(const common::FieldResolver& f) : LFNR(f("LFNR")), NAME1(f("NAME1")), NAME2(f("NAME2")) {}
};

// Every table of the program with its handles (aliases of the catalogue's list "bomkeeper").
struct BomTables {
    ModelFields inst;                      // INST qk_model
    PartTypeFields parts;                  // PARTS qk_parts
    PartLineFields lst;                    // LST qk_plst
    PartSupplierFields supl;               // SUPL qk_supl
    common::ArticleFields art;             // ART artikel
    common::ChainPosFields fxp;            // FXP fx_pos
    common::ChainHeadFields fxh;           // FXH fx_head
    common::SupplierLineFields bp;         // BP  bestpos

    explicit BomTables(xbase::Session& s)
        : inst(common::FieldResolver(s.area("INST"))), parts(common::FieldResolver(s.area("PARTS"))),
          lst(common::FieldResolver(s.area("LST"))), supl(common::FieldResolver(s.area("SUPL"))), art(s.area("ART")),
          fxp(s.area("FXP")), fxh(s.area("FXH")), bp(s.area("BP")) {}
};

}  // namespace xq::bomkeeper
