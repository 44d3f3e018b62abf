#pragma once
// The field handles of chainbill's tables, resolved once when the start takes the tables
// (OPENDBFS): every read and write of the program goes through them. A table lacking a field the
// program needs stops the start with table and field named, before anything is written or shown.
//
// Shared tables take the structs of common/ (desk_fields.h, chain_fields.h, config.h); the
// program adds the fields of the export customers and articles it reads beyond those.
#include <array>

#include "common/chain_fields.h"
#include "common/config.h"
#include "common/desk_fields.h"
#include "platform/xbase/session.h"

namespace xq::chainbill {

// The export customers (xkd): the shared customer fields and the chain-sales ones. The importer
// lines, the last sale and the chain payment days are in the export customer table's layout and
// the invoice writes or shows them, so they are required.
struct ChainCustomerFields : common::CustomerFields {
    int ID, EU_MEMBER, DISP_COLOR;
    std::array<int, 6> IMPORTER;   // IMPORTER1 .. IMPORTER6
    std::array<int, 4> ZZ3E;       // ZZ3E1 .. ZZ3E4

    explicit ChainCustomerFields(const xbase::Table& kd) : ChainCustomerFields(common::FieldResolver(kd)) {}
    explicit ChainCustomerFields(const common::FieldResolver& f);
};

// The customers' memo (xkd_memo): the chain-sales note FX_TEXT is optional here (-1 when the memo
// table lacks it); the note functions then stop with table and field named, the rest of the
// program works on.
struct CustomerNoteFields {
    int KDNR, FX_TEXT;

    explicit CustomerNoteFields(const xbase::Table& km) : CustomerNoteFields(common::FieldResolver(km)) {}
    explicit CustomerNoteFields(const common::FieldResolver& f) : KDNR(f("KDNR")), FX_TEXT(f.optional("FX_TEXT")) {}
};

// The articles: the shared fields and the chain sales' minimum quantity, master-box values, chain
// lock and EAN.
struct ChainArticleFields : common::ArticleFields {
    int MINVK_FOB, WEIGHT, VKLOCK_FX, EAN;

    explicit ChainArticleFields(const xbase::Table& at) : ChainArticleFields(common::FieldResolver(at)) {}
    explicit ChainArticleFields(const common::FieldResolver& f)
        : common::ArticleFields(f), MINVK_FOB(f("MINVK_FOB")), WEIGHT(f("WEIGHT")),
          VKLOCK_FX(f("VKLOCK_FX")), EAN(f("EAN")) {}
};

// The configuration record: its struct keeps every field optional (older records lack later
// ones); chain sales cannot work without the rates, the two folders and its two counters.
struct ChainConfigFields : common::ConfigFields {
    explicit ChainConfigFields(const xbase::Table& cf);
};

// Every table of the program with its handles (aliases of the catalogue's list "chainbill").
struct ChainTables {
    common::ArticleGroupFields ag;        // AG  atgrpneu
    ChainCustomerFields kd;               // KD  xkd
    CustomerNoteFields km;                // KM  xkd_memo
    common::ContactFields ap;             // AP  xkdtelnr
    common::ChainHeadFields au;           // AU  fx_head
    common::ChainPosFields po;            // PO  fx_pos
    common::ChainTextFields tx;           // TX  fx_postx
    common::ChainAddressFields adr;       // ADR fx_adr
    ChainConfigFields cf;                 // CF  xq_cnf
    common::ChainCounterFields xf;        // XF  exp_cnf
    ChainArticleFields at;                // AT  artikel
    common::ChainAddressFields bro;       // BRO fx_brok
    common::SupplierFields lf;            // LF  liefer
    common::DeletionLogFields audel;      // AUDEL logaudel

    // Resolves the handles of the tables open in the session; UnknownFieldError names the first
    // table and field missing.
    explicit ChainTables(xbase::Session& s);
};

}  // namespace xq::chainbill
