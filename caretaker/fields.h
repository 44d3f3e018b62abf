#pragma once
// The field handles of the tables the maintenance run reads and writes that no other program's
// handles cover, resolved once when a step takes the table (common/fields.h): a table that lacks a
// field the step needs stops the step before it writes anything, naming the table and the field.
// The articles, order lines, purchase orders and their lines and the configuration record use
// the structs of common/ (desk_fields.h, config.h). Of the customers the run needs only the
// revenue fields below (the order desk's customer handles ask for every field its screens show).
#include "common/chain_fields.h"
#include "common/fields.h"
#include "platform/xbase/table.h"

namespace xq::caretaker {

// The data dictionary's table list (xq_dbf). A dictionary without NOT2PACK packs every table
// (-1 here).
struct DictionaryTableFields {
    int FILENAME, PATH, RDDNAME, HAS_MEMO, SAVE_DATE, SAVE_TIME;
    int NOT2PACK;
    explicit DictionaryTableFields(const xbase::Table& t) : DictionaryTableFields(common::FieldResolver(t)) {}
    explicit DictionaryTableFields(const common::FieldResolver& f)
        : FILENAME(f("FILENAME")), PATH(f("PATH")), RDDNAME(f("RDDNAME")), HAS_MEMO(f("HAS_MEMO")),
          SAVE_DATE(f("SAVE_DATE")), SAVE_TIME(f("SAVE_TIME")), NOT2PACK(f.optional("NOT2PACK")) {}
};

// The data dictionary's index list (xq_idx).
struct DictionaryIndexFields {
    int FILENAME, IDX_NAME, IDX_BLOCK, FOR_BLOCK, IS_UNIQUE, IDX_DATE, IDX_TIME;
    explicit DictionaryIndexFields(const xbase::Table& t) : DictionaryIndexFields(common::FieldResolver(t)) {}
    explicit DictionaryIndexFields(const common::FieldResolver& f)
        : FILENAME(f("FILENAME")), IDX_NAME(f("IDX_NAME")), IDX_BLOCK(f("IDX_BLOCK")), FOR_BLOCK(f("FOR_BLOCK")),
          IS_UNIQUE(f("IS_UNIQUE")), IDX_DATE(f("IDX_DATE")), IDX_TIME(f("IDX_TIME")) {}
};

// What the run keeps in the customer tables (kunden of every data set): the revenue of the
// current year and of the two before, the day of the last sale and the last call. The US table has
// no LAST_CALL (-1 here); its data set has no last-call step.
struct CustomerRevenueFields {
    int KDNR, UMSATZLFDJ, UMSLAST_Y, UMSLLAST_Y, LETZTVK;
    int LAST_CALL;
    explicit CustomerRevenueFields(const xbase::Table& t) : CustomerRevenueFields(common::FieldResolver(t)) {}
    explicit CustomerRevenueFields(const common::FieldResolver& f)
        : KDNR(f("KDNR")), UMSATZLFDJ(f("UMSATZLFDJ")), UMSLAST_Y(f("UMSLAST_Y")), UMSLLAST_Y(f("UMSLLAST_Y")),
          LETZTVK(f("LETZTVK")), LAST_CALL(f.optional("LAST_CALL")) {}
};

// The telephone system's calls (tausw_jj).
struct CallFields {
    int KDNR, DATUM, XQ_NAME;
    explicit CallFields(const xbase::Table& t) : CallFields(common::FieldResolver(t)) {}
    explicit CallFields(const common::FieldResolver& f) : KDNR(f("KDNR")), DATUM(f("DATUM")), XQ_NAME(f("XQ_NAME")) {}
};

}  // namespace xq::caretaker
