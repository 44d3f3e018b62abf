#pragma once
// The field handles of the sales-target program's tables, resolved once when the program takes
// its tables (TargetsData::LDBSTART): a table that lacks a field the program needs stops the start
// with the table and the field named, before anything is shown or written. The article groups and
// the order lines use the structs of common/desk_fields.h.
#include "common/chain_fields.h"
#include "common/desk_fields.h"
#include "common/fields.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"

namespace xq::targets {

// The targets (xtargets): one per customer and group or master group.
struct TargetFields {
    int KDNR, ARTGRP, TARGET;
    explicit TargetFields(const xbase::Table& t) : TargetFields(common::FieldResolver(t)) {}
    explicit TargetFields(const common::FieldResolver& f) : KDNR(f("KDNR")), ARTGRP(f("ARTGRP")), TARGET(f("TARGET")) {}
};

// The master groups (buy_map): a head (ARTGRP = MASTER_GRP) and a record per member group.
struct GroupMapFields {
    int ARTGRP, MASTER_GRP, DESCR, SFELD;
    explicit GroupMapFields(const xbase::Table& t) : GroupMapFields(common::FieldResolver(t)) {}
    explicit GroupMapFields(const common::FieldResolver& f)
        : ARTGRP(f("ARTGRP")), MASTER_GRP(f("MASTER_GRP")), DESCR(f("DESCR")), SFELD(f("SFELD")) {}
};

// The handles of every table the program reads or writes, by the aliases of its catalogue.
struct TableHandles {
    TargetFields tgt;                   // TGT
    GroupMapFields map;                 // MAP
    common::ArticleGroupFields ag;      // AG
    common::OrderLineFields pvv;        // PVV: the year before last
    common::OrderLineFields povj;       // POVJ: last year
    common::OrderLineFields auf;        // AUF: this year and the open lines
    common::ChainPosFields po;          // PO
    explicit TableHandles(xbase::Session& s)
        : tgt(s.area("TGT")), map(s.area("MAP")), ag(s.area("AG")), pvv(s.area("PVV")), povj(s.area("POVJ")),
          auf(s.area("AUF")), po(s.area("PO")) {}
};

}  // namespace xq::targets
