#pragma once
// The writing half of order entry: the lines of one entry pass written once the user has said yes
// (a number for each line, the line, its text and direct-dispatch address, the backorder counter),
// the rebooked quantity of a credit note and the complaint record.
#include <functional>
#include <string>
#include <vector>

#include "common/netlock.h"
#include "console/orders/order_screen.h"
#include "console/orders/pricing.h"
#include "platform/values/date.h"

namespace xq::orders {

// Everything the mask collected for saving.
struct EntryPass {
    bool creditNote = false;
    int reason = 0;                // credit-note reason 1-8
    Date aufVom;
    std::string kind = "TEL";
    std::string vknr = "00";
    bool provision = true;
    std::string buyer, lfAdr, customerOrderNo, text;
    bool direct = false;           // direct dispatch to the address of the visit
    std::string artnr, artgrp;
    bool parcel = true;            // PAKETBEARB
    PriceWork price;               // quantity, net unit price, total, currency
    Date lfTermin;
    int zz1 = 0, zz2 = 0, zz3 = 0, skonto = 0;
    // scheduled order: partial deliveries from the first delivery date, every `interval` months
    int deliveries = 1;
    Date firstDelivery;
    int interval = 1;
    // Credit notes of reasons 5-7: asked once the credit line is written; true puts the credited
    // quantity back on backorder as a new open line.
    std::function<bool()> askRebook;
    // export build: the endorser of the line (ENDOID) and the production-date monitoring
    std::string endoId;
    bool productionWatch = false;
};

struct SaveResult {
    OrderNumbers lines;            // numbers of the lines written
    bool stopped = false;          // a number or an append was given up
};

// The quantities of the lines of a pass: a scheduled order of n deliveries gives the remainder of
// quantity / n to the first delivery.
std::vector<double> deliveryQuantities(double quantity, int deliveries);

// Writes the lines of a pass (steps after "Auftrag speichern ?"): numbers, lines, texts, direct-
// dispatch addresses, backorder counters, the rebooked credit quantity and the complaint record.
// A given-up number or append stops the pass with a message naming the lines saved.
SaveResult saveLines(Desk& d, const EntryPass& pass, OrderVisit& v, common::LockUi& ui = common::lockUi());

}  // namespace xq::orders
