#pragma once
// The requirement lists: the open chain-sale positions and open supplier-order lines of the
// instrument group "002" in a period, per purchase order and model, or exploded through the parts
// lists into parts per supplier and delivery date; written to a workbook with a sheet for the
// chain sales ("Dreieck") and one for the supplier orders ("OrderProgramm") and left to the user.
//
// The lists and their totals are kept in memory (no per-user work tables).
#include <functional>
#include <string>
#include <vector>

#include "bomkeeper/partsbook.h"
#include "common/winkit/sheetops.h"
#include "platform/values/date.h"

namespace xq::bomkeeper {

// A line of the models list (`model` with "L" or a blank) or of the parts list's model lines.
struct ModelLine {
    std::string po;
    xq::Date delivery;
    std::string model;    // six characters of the article (models list: plus "L" or " ")
    bool leftHand = false;
    double qty = 0;
};

struct PartReq {
    std::string supplier, po;
    xq::Date delivery;
    std::string part;
    double qty = 0;
};

// Where the lines come from and over which period.
struct ReqQuery {
    bool chain = true;
    bool orders = true;
    xq::Date from, to;
    bool cumulate = true;
};

// Progress over the source records: (done, total); false stops nothing (the lists are short).
using ReqProgress = std::function<void(long done, long total)>;

// The model of an article number and whether it is the left-hand model (trimmed number ending "L").
void modelOf(const std::string& artnr, std::string& model, bool& leftHand);

// DELIV_DATE of the chain order, empty when there is none.
xq::Date DGETDELIVDATE(PartsBook& b, const std::string& poNo);

// The model lines of the chain positions / supplier-order lines. `forParts`: the parts list's
// period (delivery date of the chain order, CONF_DATE) instead of SUB_DATE and BESTAM.
std::vector<ModelLine> chainModelLines(PartsBook& b, const ReqQuery& q, bool forParts, const ReqProgress& p = {});
std::vector<ModelLine> orderModelLines(PartsBook& b, const ReqQuery& q, bool forParts, const ReqProgress& p = {});

// Sorted by purchase order and model (stable); totalled per purchase order and model when asked.
std::vector<ModelLine> orderByPoModel(std::vector<ModelLine> lines, bool cumulate);

// The explosion through the parts lists, totalled by supplier, part, delivery and purchase order
// and in that order.
std::vector<PartReq> explode(PartsBook& b, const std::vector<ModelLine>& modelLines);

// The sheets; `chainSheet` chooses the chain texts.
void writeModelSheet(SheetOps sh, const std::vector<ModelLine>& lines, const ReqQuery& q, bool chainSheet);
void writePartSheet(SheetOps sh, PartsBook& b, const std::vector<PartReq>& lines, const ReqQuery& q, bool chainSheet);

// The whole workbook into `app` (a new workbook; the caller shows it to the user).
void MODELTOEXCEL(PartsBook& b, SheetApp& app, const ReqQuery& q, const ReqProgress& p = {});
void PARTTOEXCEL(PartsBook& b, SheetApp& app, const ReqQuery& q, const ReqProgress& p = {});

}  // namespace xq::bomkeeper
