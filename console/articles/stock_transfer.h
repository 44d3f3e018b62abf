#pragma once
// Moving stock between the four stores of an article: main store AKTBESTAND, quality control
// EXPSTOCK ("QC"), trade fair STOCK2 ("Messe") and second quality STOCK3 ("BWare").
//
// The dialogue shows the stores as read at its start. The move itself is made under the waiting
// record lock on the stores as they are then: they are read again, the source must still hold the
// quantity, and the quantity is added to one store and taken from the other, so that a booking of
// another desk meanwhile (an invoice taking stock from the main store) is kept. The stock journal
// gets the main stock read under the lock. Moves to and from the fair and second-quality stores
// ask for a comment, kept per article in art_memo.
#include <optional>
#include <string>
#include <string_view>

#include "common/config.h"
#include "common/netlock.h"
#include "common/protocol.h"
#include "console/articles/article_context.h"

namespace xq::articles {

struct Stores {
    double main = 0, qc = 0, fair = 0, second = 0;
    bool operator==(const Stores&) const = default;
};
Stores storesOf(const xbase::Table& art);
Stores storesOf(const xbase::Table& art, const common::ArticleFields& f);

// The transfer kinds 1 to 6 and 7 (cancel), as the list shows them.
inline constexpr int kTransferKinds = 7;
const char* transferKindText(int kind);
// Whether a kind can be chosen by the user with these stores.
bool kindSelectable(int kind, const common::UserRights& r, const Stores& s);
// LUMBCHK: whether the source store holds the quantity (kinds 1 and 2: always).
bool LUMBCHK(int kind, double quantity, const Stores& s);
// The stores after moving |quantity| by a kind.
Stores transferred(int kind, double quantity, const Stores& s);

struct TransferDone {
    Stores before;   // read under the lock
    Stores after;
};
enum class TransferRefusal { None, GaveUp, SourceShort };
// The move under the lock. nullopt with the reason when nothing was written. An article table
// without one of the stores throws common::UnknownFieldError before the lock.
std::optional<TransferDone> applyTransfer(xbase::Table& art, int kind, double quantity, common::LockUi& ui,
                                          TransferRefusal* why = nullptr);

// The journal text and the comment text of a kind ("" when the kind has none).
std::string transferJournalText(int kind, const Stores& before, const Stores& after);
std::string transferCommentText(int kind);
// The signed quantity of the comment, seen from the main store.
double transferCommentQuantity(int kind, double quantity);

// The prepared text of the comment.
std::string commentText(const Date& today, const DateFormat& df, std::string_view time, double quantity,
                        std::string_view text);
// Appends the art_memo record (opened shared in the desk's data folder and closed again); false
// when the table cannot be opened or the append was given up. A table without a field of the
// comment throws common::UnknownFieldError naming table and field, before anything is appended.
bool appendTransferComment(desk::Desk& d, std::string_view code, std::string_view id, double quantity,
                           std::string_view text, common::LockUi& ui);
// PUTUMBCOMMENT: the comment window and the record.
void PUTUMBCOMMENT(ArticleCtx& ctx, std::string_view code, std::string_view id, double quantity,
                   std::string_view text);

// ATUMBUCH: the dialogue for the current article.
void ATUMBUCH(ArticleCtx& ctx);

}  // namespace xq::articles
