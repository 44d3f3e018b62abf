#pragma once
// The field handles of the tables the print program reads, resolved once when a list opens the
// table (tables.h): a table that lacks a field a list needs stops the list there, with the table
// and the field named in the error box, before anything is printed.
//
// The shared master tables, the customers and the order lines use the structs of common/
// (articles, article groups, users, configuration record, customers, order lines, invoice
// register, direct-dispatch addresses of invoices, order texts, export conditions, delivery
// addresses); the structs here are the print program's own: the tables the order desk hands over.
#include <optional>
#include <string>

#include "common/config.h"
#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/register_fields.h"
#include "platform/xbase/table.h"

namespace xq::printhub {

// The hit table the order desk hands over (alias hit). The domestic table has the domestic and
// branch quantities, the export table the export and chain-sales ones: a quantity column the
// table lacks counts as 0 (-1 here).
struct HitFields {
    int ARTNR, UMS_GES;
    int QTY_GES, QTY_GER, QTY_EXP, QTY_FX, QTY_UK, QTY_CZ, QTY_PL;
    explicit HitFields(const xbase::Table& t) : HitFields(common::FieldResolver(t)) {}
    explicit HitFields(const common::FieldResolver& f)
        : ARTNR(f("ARTNR")), UMS_GES(f("UMS_GES")), QTY_GES(f.optional("QTY_GES")), QTY_GER(f.optional("QTY_GER")),
          QTY_EXP(f.optional("QTY_EXP")), QTY_FX(f.optional("QTY_FX")), QTY_UK(f.optional("QTY_UK")),
          QTY_CZ(f.optional("QTY_CZ")), QTY_PL(f.optional("QTY_PL")) {}
};

// The backorder table the order desk hands over (alias botmp).
struct BackorderFields {
    int KDNR, ARTNR, ANZ, GESAMT, LFTERMIN;
    explicit BackorderFields(const xbase::Table& t) : BackorderFields(common::FieldResolver(t)) {}
    explicit BackorderFields(const common::FieldResolver& f)
        : KDNR(f("KDNR")), ARTNR(f("ARTNR")), ANZ(f("ANZ")), GESAMT(f("GESAMT")), LFTERMIN(f("LFTERMIN")) {}
};

// A line table the order desk composes (alias tmp): one print line per record.
struct PrintLineFields {
    int ZEILE;
    explicit PrintLineFields(const xbase::Table& t) : PrintLineFields(common::FieldResolver(t)) {}
    explicit PrintLineFields(const common::FieldResolver& f) : ZEILE(f("ZEILE")) {}
};

// The current record of the open article table with its handles, for the helpers that read one
// article (stock of a stock mode, unit price of a value mode, the selection of a list).
struct ArticleRecord {
    const xbase::Table& t;
    const common::ArticleFields& f;
    double num(int field) const { return t.num(field); }
    std::string text(int field) const { return t.str(field); }
};

// The handles of the tables open now, one per alias; set by the opener of the table (tables.h)
// and empty while the table is closed.
struct OpenFields {
    std::optional<common::ArticleFields> art;
    std::optional<common::ArticleGroupFields> ag;
    std::optional<common::UserFields> sec;
    std::optional<common::ConfigFields> cnf;
    std::optional<common::OrderLineFields> auf;
    std::optional<common::CustomerFields> kd;
    std::optional<common::ExportConditionFields> kond;
    std::optional<common::RegisterFields> fakt;
    std::optional<common::DispatchFields> dv;   // fakt_dv: NUMBER is BELEGNUM
    std::optional<common::OrderTextFields> autxt;
    std::optional<HitFields> hit;
    std::optional<BackorderFields> botmp;
    std::optional<PrintLineFields> tmp;
    std::optional<common::AddressFields> lfadr;
};

}  // namespace xq::printhub
