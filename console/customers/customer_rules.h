#pragma once
// The rules of the customer screen and masks that need no screen: the search-word rule, the
// customer-kind text, who may see a customer's figures, the colours of credit use, the browse
// filters, the search miss, the accounting notice text, mail addresses by purpose, and the small
// conversions of the masks. The record is read through the table's current record only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config.h"
#include "common/fields.h"
#include "console/core/buildprofile.h"
#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::customers {

// ---- reading and writing the current record by field name (common/fields.h) ---------------------------
using common::fieldDate;
using common::fieldFlag;
using common::fieldNum;
using common::fieldText;
using common::fieldTrim;
using common::fieldWidth;
using common::hasField;
using common::putDay;
using common::putFlag;
using common::putNumber;
using common::putText;

// ---- texts by characters (UTF-8) ------------------------------------------------------------------------
int charCount(std::string_view utf8);
std::string cutChars(std::string_view utf8, int n);
std::string padChars(std::string_view utf8, int n);   // cut or padded with blanks

// ---- search word -------------------------------------------------------------------------------------
// The German letters replaced in this order: ü ä ö ß Ü Ä Ö -> UE AE OE SS UE AE OE; the result
// cut to `width` characters (0: not cut).
std::string searchWordOf(std::string_view word, int width = 0);
// The message shown when the rule changed a word.
std::string searchWordChangedMessage(std::string_view oldWord, std::string_view newWord);

// ---- customer kind -------------------------------------------------------------------------------------
// The text of the first kind flag set (EINZELHDL "Einzelhändler" .. DJ "DJ-Kunde"), padded to 50.
std::string CKDTYP(const xbase::Table& kd);
// The same with the build's texts of the seven kinds (empty: blanks).
std::string CKDTYP(const xbase::Table& kd, const std::vector<std::string>& names);

// ---- who may see a customer's figures -------------------------------------------------------------
using desk::ViewCheckForm;   // each build's form is in its profile
struct CustomerView {
    std::string vkbnr;   // KD->VKBNR
    int kdClass = 0;     // KD->KD_CLASS
};
// `marketSeller` is the user's seller number of the build's market (Market form only).
bool customerViewCheck(const common::UserRights& user, const CustomerView& kd, ViewCheckForm form,
                       std::string_view marketSeller = {});
CustomerView customerViewOf(const xbase::Table& kd);

// ---- credit use ---------------------------------------------------------------------------------------
struct CreditColours {
    std::string address;   // colour of the address block
    std::string credit;    // colour of the available credit
    bool operator==(const CreditColours&) const = default;
};
CreditColours creditColours(bool blocked, double limit, double saldo);

// ---- browse filters F4 .. F7 --------------------------------------------------------------------------
enum class FilterKind { None, CashOnDelivery, GoldDealers, SilverDealers, Consignment, Endorsers };
using desk::FilterForm;   // each build's form is in its profile

// The state the filter keys share: the cash-on-delivery flag (F4) and the one depot-type flag
// (F5, F6, F7), of which only one filter can be on.
class FilterState {
public:
    explicit FilterState(FilterForm form = FilterForm::Home) : form_(form) {}
    // F4: toggles the cash-on-delivery filter unless a depot-type filter is on; false when the key
    // did nothing.
    bool pressF4();
    // F5 / F6 / F7 (5, 6, 7): switches F4 off, then toggles the depot-type filter: on with this
    // key's kind, off whichever key was pressed.
    bool pressDepotKey(int fkey);
    FilterKind active() const;
    bool anyOn() const { return active() != FilterKind::None; }
    // The browse's column title and whether it is shown in red.
    std::string title() const;
    bool titleRed() const { return anyOn(); }
    // The title as the browse heading of a column `width` characters wide: as it stands when it
    // fits, else broken at a blank into two heading lines (";"), so that no word of it is cut.
    std::string heading(int width) const;
    // Whether the current record passes the active filter.
    bool passes(const xbase::Table& kd) const;
    // The active filter over the customer table `kd`, the field it reads resolved once (a table
    // without it fails here, naming table and field): the test of each record for setFilter.
    std::function<bool(const xbase::Table&)> filterOf(const xbase::Table& kd) const;

private:
    FilterForm form_;
    bool cod_ = false;
    bool depot_ = false;
    FilterKind depotKind_ = FilterKind::None;
};

// ---- search ---------------------------------------------------------------------------------------------
// A soft seek for `value` missed when the found key does not begin with the value (case ignored)
// or no record was found at all.
bool searchMissed(bool atEof, std::string_view foundKey, std::string_view value);

// ---- accounting notice --------------------------------------------------------------------------------
struct DebtorChange {
    std::string kdnr, name1, name2, plz, ort;
    double oldLimit = 0, newLimit = 0;
    std::string oldZahlart, newZahlart;   // SICZAHLART before, ZAHLART entered
    Date today;
    std::string userFullName;
    DateFormat dateFormat;
};
// The text of the notice to accounting, lines ended by CR LF; empty when neither the limit nor the
// payment kind changed.
std::string debtorNoticeText(const DebtorChange& c);

// ---- mail addresses ------------------------------------------------------------------------------------
// The trimmed address for a purpose: 1 order confirmation (AB_AN), 2 invoice (RG_AN), 3 dispatch
// notice (VA_AN); another purpose or an empty purpose field gives EMAIL. "*" stays "*".
std::string CGETEML(const xbase::Table& kd, int purpose);
// The order-confirmation address is at least 5 characters long and holds "." and "@".
bool LKDHASEMAIL(const xbase::Table& kd);
// An address field of the masks and quick edits: empty, "*" or a plausible address.
bool mailFieldValid(std::string_view text);

// ---- small conversions of the masks and the panel -------------------------------------------------
// EUROID as stored: a leading "." or "-" alone, else as entered.
std::string euroIdToStore(std::string_view entered);
// DEPO_TYPE after the depot flag of the kind page was set or cleared.
std::string depotTypeAfter(std::string_view depoType, bool depotFlag);
// The IBAN shown in groups of four.
std::string ibanGroups(std::string_view iban);
// The IBAN as stored: without blanks, upper case.
std::string ibanToStore(std::string_view entered);
// The web site as the panel shows it: without "http://", cut to 35 characters + "..." when longer.
std::string urlShown(std::string_view url);
// The currency label of a customer's amounts: "SFR" for price list 7, else "EUR".
std::string currencyLabel(int preisliste);
// The price list a new customer starts with: 7 when the postcode begins with "CH", else 1.
int startPriceList(std::string_view plz);
// PARENT_NO read as a head-office relation.
enum class BossRole { None, HeadOffice, Branch };
BossRole bossRole(std::string_view kdnr, std::string_view parentNo);

}  // namespace xq::customers
