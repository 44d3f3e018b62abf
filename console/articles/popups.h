#pragma once
// The field pop-ups of the article screen: one key opens an edit of one field or a few fields of
// the current article in place on the mask. Every pop-up is a row of one table: its key, rights
// level, key marker, and fields with place, picture and check. One mechanism runs them all:
//
//   1. take the fields' stored values as working values and edit them on the mask;
//   2. when the user changed nothing (or left with Esc), write nothing;
//   3. otherwise lock the article (waiting), which reads the record again, and write only the
//      fields the user changed, so that a field another user changed meanwhile in the same
//      pop-up's group is not overwritten with the value read before; release;
//   4. queue the article for the China office when the pop-up's data is kept there.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/articles/article_context.h"
#include "platform/values/value.h"
#include "platform/xbase/table.h"

namespace xq::articles {

enum class FieldKind {
    Number,      // N field, edited with its picture
    Text,        // C field
    Flag,        // L field edited as "J"/"N"
    FlagNot,     // L field edited inverted ("in VT-Preisliste" over DLR_NOLIST)
    TwoDigits,   // C field of two digits with leading zero, edited as a number
};

struct PopupField;
// The working values of one pop-up, in the order of its fields.
using PopupValues = std::vector<Value>;
using FieldCheck = std::function<bool(const Value& v, const PopupValues& all, const xbase::Table& art)>;

struct PopupField {
    std::string field;
    int row = 0, col = 0;      // in the data window
    std::string picture;
    FieldKind kind = FieldKind::Number;
    FieldCheck check;          // may the field be left with this value?
};

enum class PopupSpecial { None, Ean, Prices, Us };

struct PopupDef {
    char key = 0;
    std::string name;          // ATGETMINBEST ...
    int level = 0;             // minimum SKEY_AT
    int markRow = 0, markCol = 0;
    std::string markColour;
    std::vector<PopupField> fields;
    bool sync = false;         // queue a China sync record after a write
    bool confirm = true;       // read with the "confirm" setting
    PopupSpecial special = PopupSpecial::None;
};

// The key table in the order keys are looked up.
const std::vector<PopupDef>& popupTable();
// The pop-up of a key (upper-cased comparison, first match); nullptr when none.
const PopupDef* popupForKey(int key);
// Whether the user's level opens it.
inline bool popupAllowed(const PopupDef& p, int skeyAt) { return skeyAt >= p.level; }

// The working value of a field from the current record (J/N as "J"/"N", two-digit codes as numbers).
Value workingValue(const xbase::Table& art, const PopupField& f);
// Whether a working value passes the field's check.
bool checkField(const PopupField& f, const Value& v, const PopupValues& all, const xbase::Table& art);

// Step 3: writes the fields whose value differs from `before` under the record lock. Returns the
// names of the fields written; nullopt when the user gave up waiting for the lock.
std::optional<std::set<std::string>> storePopup(xbase::Table& art, const PopupDef& p, const PopupValues& before,
                                                const PopupValues& after, common::LockUi& ui);

// Runs a pop-up on the article screen (rights already checked by the caller). Every field a pop-up
// names is one of the article layout: an article table without it throws common::UnknownFieldError
// naming table and field (when the pop-up reads its values, before anything is written).
void runPopup(ArticleCtx& ctx, const PopupDef& p);

}  // namespace xq::articles
