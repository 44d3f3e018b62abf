#pragma once
// The counters of chain sales and the small look-ups the order editor uses. Each works on the
// program's open tables (aliases of the catalogue's list).
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "chainbill/chainbill.h"
#include "chainbill/pricing.h"
#include "common/drawnote.h"

namespace xq::chainbill {

// A counter that has given out the last number its field can hold.
struct NumbersExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The next chain-order number (exp_cnf.FX_HEAD) and position id (exp_cnf.FX_POS), as digits with
// leading zeros to the width of PO_NO and REC_ID. Each is drawn under the counter record's lock;
// nullopt when the user gave up waiting for it. A counter at the widest number its field holds
// throws NumbersExhausted and gives out nothing (a number is never wrapped round to reuse one).
std::optional<std::string> CNEWAUID(ChainBill& cb);
std::optional<std::string> CNEWPOID(ChainBill& cb);
// The next broker id (exp_cnf.BROKER_ID) and ship-to address number (exp_cnf.SHIPADR_ID).
std::optional<std::string> CNEWBROID(ChainBill& cb);
std::optional<std::string> CNEWSHIPID(ChainBill& cb);
// Where a drawn number is noted before its counter moves (common/drawnote.h), so that a program
// that dies before its booking's journal exists leaves the gap in the journal log at the next
// start: the journal folder, the name the booking's journal will have, and the document's title
// for a number. The draw puts the held note into `note`; the caller removes it once the journal
// exists (or the gap is logged).
struct NumberNote {
    std::filesystem::path folder;
    std::string journalName;
    std::function<std::string(const std::string& number)> title;
    common::DrawNote note;
};

// The next chain credit-note (xq_cnf.LASTWBGGS) or invoice (xq_cnf.LASTWBGRG) number, to the width
// of INV_NO; the export build's invoicing draws from the same counters. With `noted`, the number is
// noted (and flushed) under the counter's lock before the counter is written; a note that cannot
// be written throws common::JournalError and draws nothing.
std::optional<std::string> CNEWINVID(ChainBill& cb, bool isCreditNote, NumberNote* noted = nullptr);

// The record a seek found (`found`) is locked, waiting as the program does; else a record is
// appended (asking on a locked file) and `keys` are put into it. False when the user gave up; the
// caller puts its values, commits and unlocks.
bool lockOrAppend(xbase::Table& t, bool found, std::initializer_list<std::pair<int, std::string_view>> keys);

// A counter's new number as decimal digits with leading zeros filling the whole width of the
// character field `field` of `t` that receives it.
std::string STRZERO(int64_t number, const xbase::Table& t, int field);

// The rates of the configuration record as it stands now (re-read).
Rates currentRates(ChainBill& cb);

// MAX(1, MINVK_FOB) of the article; 1 when it is not found. Keeps the article position.
int NGETMINVK(ChainBill& cb, std::string_view artcode);
// AUTOJUNIOR of the article group; false when it is not found.
bool LISAUTOJUNIOR(ChainBill& cb, std::string_view artgrp);
// "<NAME1>, <CITY>" of the ship-to address when it belongs to the customer, else
// "same as of customer".
std::string CGETSHIPADR(ChainBill& cb, std::string_view kdnr, std::string_view adrNo);
// NAME1 of the broker, blanks when there is none; leaves the broker table on the broker.
std::string CGETBROKER(ChainBill& cb, std::string_view brokerId);
// NAME1 of the customer (trimmed) or "unknown Customer"; the customer position is kept.
std::string CGETKDNAME(ChainBill& cb, std::string_view kdnr);

// NAME1 of the supplier (trimmed) or "unknown Supplier"; leaves the supplier table on it.
std::string CGETLFNAME(ChainBill& cb, std::string_view lfnr);
// "0" + LIEFERANT of the article; "000" when it is not found.
std::string CGETARTLFNR(ChainBill& cb, std::string_view artcode);
// ARTCODE_US of the article; 10 blanks when it is not found.
std::string CGET_ISN(ChainBill& cb, std::string_view artcode);
// The text of a position (ANSI as the documents use it); blanks when there is none.
std::string CGETAUFTXT(ChainBill& cb, std::string_view recId);
// The attachment folder of the configuration record (ATTACHMENT, through the path map) with the
// name inside it.
std::filesystem::path CATTACHFILE(ChainBill& cb, std::string_view name);

// The value checks of chain sales: a mail address (at least 5 characters, "." and "@"), the
// digits of a text (empty when 2 digits or fewer: no usable number), a VAT identification number
// under the chain rules (no "GST ", no "NOVAT", no HR row; a leading ".", "-", "x", "X" gives
// `placeholder`).
bool LVALIDMAIL(std::string_view text);
std::string CGETONLYNUMS(std::string_view text);
bool LVALIDUSTID(std::string_view number, bool placeholder = false);

// The customer's chain-sales note: line feeds removed, "<br>" turned into CR LF. A memo table
// without the note field throws common::UnknownFieldError naming table and field (so does the save).
std::string CGETKDINFO(ChainBill& cb, std::string_view kdnr);
// Stores the note with its line breaks as "<br>" (the reading drops line feeds, so a break stored
// as such would be lost); appends a memo record for the customer when there is none. false when
// the record could not be had (the user gave up).
bool SAVEKDINFO(ChainBill& cb, std::string_view kdnr, std::string_view text);

// The note as stored becomes the text shown, and the text typed the note as stored (exposed for tests).
std::string noteForDisplay(std::string_view stored);
std::string noteForStorage(std::string_view text);

}  // namespace xq::chainbill
