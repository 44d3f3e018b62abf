#pragma once
// The fields of the tables a document's booking and its deletion write besides the register, the
// order lines, the customers and the articles, resolved once when the booking takes the table: a
// table lacking one of them stops the booking before anything is written, naming table and field.
// Each table has one layout in every build, so every field is required.
#include "common/desk_fields.h"
#include "common/fields.h"

namespace xq::orders {

using common::GroupRevenueFields;

// The parcel service's entry of an invoice (fakt2gls, alias GLS).
struct ParcelFields {
    int FAKT_NR, KDNR, NAME1, NAME2, NAME3, STRASSE, PLZ, ORT, LKZ, SONDADR, DISTRIB, TIMEST_ANG, TIMEST_GLS, GEWAEHLT,
        ANFORDERN, ANZ2GLS;
    explicit ParcelFields(const xbase::Table& t) : ParcelFields(common::FieldResolver(t)) {}
    explicit ParcelFields(const common::FieldResolver& f)
        : FAKT_NR(f("FAKT_NR")), KDNR(f("KDNR")), NAME1(f("NAME1")), NAME2(f("NAME2")), NAME3(f("NAME3")),
          STRASSE(f("STRASSE")),
          PLZ(f("PLZ")), ORT(f("ORT")), LKZ(f("LKZ")), SONDADR(f("SONDADR")), DISTRIB(f("DISTRIB")),
          TIMEST_ANG(f("TIMEST_ANG")), TIMEST_GLS(f("TIMEST_GLS")), GEWAEHLT(f("GEWAEHLT")),
          ANFORDERN(f("ANFORDERN")), ANZ2GLS(f("ANZ2GLS")) {}
};

// The invoice print pool (inv_pool, alias PINV): one record per document waiting to be printed.
struct PoolFields {
    int NATION, CUST_ID, DOCTYPE, DOCNO, DATUM, BEARB, ZEIT, KUNDE, PRINTED, ZZ1;
    explicit PoolFields(const xbase::Table& t) : PoolFields(common::FieldResolver(t)) {}
    explicit PoolFields(const common::FieldResolver& f)
        : NATION(f("NATION")), CUST_ID(f("CUST_ID")), DOCTYPE(f("DOCTYPE")), DOCNO(f("DOCNO")), DATUM(f("DATUM")),
          BEARB(f("BEARB")), ZEIT(f("ZEIT")), KUNDE(f("KUNDE")), PRINTED(f("PRINTED")), ZZ1(f("ZZ1")) {}
};

// The deletion log (logaudel): the shared handles of common/ (who deleted the line when, for
// which country, besides the order line's own fields).
using DeletionLogFields = common::DeletionLogFields;

}  // namespace xq::orders
