#pragma once
// The order proposal: the sales analysis over the data sets that suggests a quantity to order per
// article of one supplier's article group, the proposal's totals, the removed-lines table, and the
// hand-over of the chosen lines to the order mail.
//
// The proposal lives in the user's work table TMP, removed lines in BCK, the order being sent in
// WRK (see orderpad.h). Quantities are pieces: article figures in article units are multiplied by
// the supplier unit.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "orderpad/orderpad.h"
#include "platform/values/date.h"

namespace xq::orderpad {

// The five data sets of the analysis, in this order.
enum DataSet { kExport = 0, kHome = 1, kUk = 2, kCz = 3, kPl = 4 };
using DataSetChoice = std::array<bool, 5>;
inline constexpr const char* kSpecialGroup = "888";

// The article groups among the supplier's articles (two-character supplier code) as
// "<group> - <name>", each once, sorted; {"keine Produkte gefunden"} when there is none.
std::vector<std::string> AGETLFAGRP(OrderPad& p, std::string_view supplierCode);

// The picture of a proposal line's state column: MIN_BEST when the stock is at or below the
// minimum stock, else MELD_BEST when it is at or below the alarm stock, else NIX (no picture).
enum class StockPicture { NIX, MELD_BEST, MIN_BEST };
StockPicture stockPicture(double stock, double minStock, double alertStock);

// Progress of the analysis: called with (done, total) articles.
using Progress = std::function<void(int, int)>;

// Computes the proposal for the group of the supplier (two-character code) over the chosen data
// sets and the user's own period [from, to]. The special group reads only the home data set.
// Throws std::runtime_error naming a data-set table that cannot be opened.
void GETDATA(OrderPad& p, std::string_view supplierCode, std::string_view group, const DataSetChoice& sets, Date from,
             Date to, const Progress& progress = {});

// Adds one line's quantity to the totals (value, volume, quantity).
void addToTotals(Totals& t, double qty, double ekSingle, double unit, double mbVolume, double mbContent);
// Recomputes the totals over the lines of the current view.
void UPDGLOBALVALS(OrderPad& p);
// All lines (true) or only lines with a quantity to order; the view goes to its first line.
void NULLFILTER(OrderPad& p, bool all);

// Copies the proposal line `recno` into the removed-lines table (and deletes it from the proposal
// when `remove`). Returns the record number of the removed line, 0 when the proposal is empty.
uint32_t NRECTOBCK(OrderPad& p, uint32_t recno, bool remove);
// Moves the removed line `bckRecno` back into the proposal; returns the proposal's record number.
uint32_t takeBackLine(OrderPad& p, uint32_t bckRecno);

// Empties the order work table and copies into it every proposal line with a quantity to order,
// for the supplier `lfnr`.
void proposalToWork(OrderPad& p, std::string_view lfnr);
// Empties the proposal and its removed lines.
void clearProposal(OrderPad& p);

// Sends the lines of the order work table: the refusal message when nothing was chosen, false
// without a message when the user may not order, else the order mail's result. `compose` is the
// order mail (LCOMPOSEMAIL with today as the requested date and `again`).
bool LDOBESTELL(OrderPad& p, bool again, const std::function<bool()>& compose);

}  // namespace xq::orderpad
