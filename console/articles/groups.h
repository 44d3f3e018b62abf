#pragma once
// Article groups (table atgrpneu, alias AG): the values of the group mask, saving a group, the
// cascades a saved group sends to its articles, the free-number test and the deletion test.
//
// EANLAST is written only when the user changed it, and then never below the number stored at the
// moment of saving (read again under the lock): numbers up to it may have been issued meanwhile.
// Whether a group still has articles is found by a scan of the article table: the group+supplier
// order is unique and holds only one record per key, so it can miss articles.
#include <optional>
#include <string>
#include <string_view>

#include "common/desk_fields.h"
#include "common/netlock.h"
#include "console/articles/prices.h"
#include "platform/xbase/table.h"

namespace xq::articles {

// The mask's working values; J/N fields as "J" / "N".
struct GroupValues {
    long number = 0;
    std::string name;
    long eanVon = 0, eanBis = 0, eanLast = 0;
    std::string imgNat = "J", imgInt = "J";
    std::string autoJunior = "N", repshop = "N", is4China = "N";
    std::string noDe = "N", noAu = "N", noCh = "J", noUk = "J", noCz = "J", noBn = "J", noPl = "J";
    bool operator==(const GroupValues&) const = default;
};

// A new group: locked for the foreign markets until released.
GroupValues newGroupValues();
// The values of the current record of AG. Every function here resolves the fields of the tables it
// takes first: a table without one throws common::UnknownFieldError naming table and field before
// anything is written.
GroupValues readGroup(const xbase::Table& ag);
GroupValues readGroup(const xbase::Table& ag, const common::ArticleGroupFields& f);
// The number as stored: three digits with leading zeros.
std::string groupNumber(long n);

// What saving changed, as found under the lock (for the cascades and the user).
struct GroupSaved {
    bool saved = false;               // false: append or lock given up, nothing written
    bool marketLocksChanged = false;  // CH, UK, CZ, BN or PL lock
    bool repshopChanged = false;
    bool autoJuniorChanged = false;
    bool eanLastRaised = false;       // a typed EANLAST below the issued numbers was not taken
    std::string group;
};

// Appends a new group (retried append with the question) or locks the current one (waiting) and
// stores the values. `eanLastChanged`: the user changed EANLAST in the mask.
GroupSaved saveGroup(xbase::Table& ag, bool isNew, const GroupValues& values, bool eanLastChanged,
                     common::LockUi& ui = common::lockUi());

// True when no group has the number (scan from the top); AG's record is put back.
bool LGRPISFREE(xbase::Table& ag, long number);
std::string groupTakenMessage(long number, std::string_view name);

// True when any article (deleted ones aside) belongs to the group; a full scan.
bool groupHasArticles(xbase::Table& art, std::string_view group);

// The market flags of a group record.
MarketLocks marketLocksOf(const xbase::Table& ag);

// Group-wide article updates; each article is locked (waiting) only while it is written. They
// scan the whole table and put its order and record back. Return the number of articles written.
long UPDVTGRPPREISE(xbase::Table& art, std::string_view group, const MarketLocks& locks, const SalesRates& rates,
                    common::LockUi& ui = common::lockUi());
long UPDARTRSVK(xbase::Table& art, std::string_view group, bool flag, common::LockUi& ui = common::lockUi());
long UPDJUNIORUSD(xbase::Table& art, std::string_view group, bool autoJunior, common::LockUi& ui = common::lockUi());

enum class GroupDeletion { Deleted, HasArticles, GaveUp };
// Deletes the current group of AG unless articles of it exist.
GroupDeletion deleteGroup(xbase::Table& ag, xbase::Table& art, common::LockUi& ui = common::lockUi());

}  // namespace xq::articles
