#pragma once
// A chain order as the editor holds it: the head fields, the position list, the ids of removed
// positions, the reference values of the last save and the modified mark; loading a stored order
// and starting a new one.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "chainbill/chainbill.h"
#include "chainbill/pricing.h"
#include "common/jobfile.h"
#include "platform/values/text.h"

namespace xq::chainbill {

struct OrderHead {
    std::string custId, poNo, poNoCust;
    xq::Date poDate, delivDate;
    std::string poVia = "Email     ";
    std::string emplXq, emplCust, apPhone, apFax, apEmail;
    std::string delivAdr, brokerId;
    std::array<std::string, 3> descr;
    std::string currency = "USD";
    xq::Date conf2cust, mail2chn;
    bool creditNote = false;
    std::string invNo;
    xq::Date invDate;
    double invTotal = 0;
    double exchgRate = 0, valEuro = 0;   // as stored (kept once the order is numbered)
    std::string container;
    std::array<int, 4> zz{};
    FlatFee fee;                         // KLNEU_ANZ, KLNEU_INCN, KLNEU_PRCN
    bool invoiced() const { return !xq::empty(invNo); }
};

// DELIV_DATE, ship-to address and broker as the suppliers last heard of them.
struct Reference {
    xq::Date delivDate;
    std::string delivAdr, brokerId;
};

struct OrderEdit {
    OrderHead head;
    Positions positions;
    std::vector<std::string> removed;   // ids of positions removed since the order was loaded
    bool isNew = true;
    bool modified = false;
    Reference ref;
    void takeReference() { ref = {head.delivDate, head.delivAdr, head.brokerId}; }
};

// One entry of the change list of a save: supplier, kind N (new), E (edited), U (unchanged) or
// G (removed), position id.
struct Change {
    std::string lfnr;
    char kind = 'U';
    std::string recId;
};
using ChangeList = std::vector<Change>;

// A new order of the customer `kdnr` (the xkd record is looked up): the number drawn at once, the
// defaults of the editor, one blank placeholder line. nullopt when the user gave up waiting for the
// counter.
std::optional<OrderEdit> newOrder(ChainBill& cb, const std::string& kdnr, const std::string& delivAdr,
                                  const std::string& brokerId);

// The stored order `poNo` with its positions and texts; nullopt when there is no such head. An
// uninvoiced order that is no credit note gets its flat fee recomputed, and written to the head at
// once when the total differs from the stored one.
std::optional<OrderEdit> loadOrder(ChainBill& cb, const std::string& poNo);

// Reads the head fields of the current fx_head record.
OrderHead readHead(ChainBill& cb);

// Positions the head table on the order (tag aufno); false when there is none.
bool seekHead(ChainBill& cb, const std::string& poNo);

}  // namespace xq::chainbill
