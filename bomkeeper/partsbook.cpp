/*
 * Keeps models, part types, parts-list lines and suppliers in four shared tables, and the articles
 * as a sorted list in memory. LDBINIT must succeed before the table functions are called, since it
 * sets the table pointers and field handles they use; close() clears these again. Each table has
 * one current record, shared by everything that uses the book: the lookups put it back through
 * KeepPlace, while the edits and deletes by record number leave it on the record they touched.
 * Changes check their input first, then take a lock, write and unlock.
 */
#include "bomkeeper/partsbook.h"

#include <algorithm>
#include <cstdio>

#include "common/netlock.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "platform/values/text.h"

namespace fs = std::filesystem;

namespace xq::bomkeeper {

namespace {

using common::textAt;

// Restores a table's order and record when it goes out of scope.
class KeepPlace {
public:
    // The end-of-table state is kept apart from the record number, because a table standing past
    // its last record has no record to go back to.
    explicit KeepPlace(xbase::Table& t) : t_(t), order_(t.order()), recno_(t.recno()), eof_(t.eof()) {}
    ~KeepPlace() {
        // The order comes back before the position, since goBottom and skip move along the active
        // order. In a function that returns a text read from the table, this runs after the text
        // is built, so the result still comes from the record found.
        t_.setOrder(order_);
        if (eof_)
            t_.goBottom(), t_.skip(1);
        else
            t_.goTo(recno_);
    }

private:
    xbase::Table& t_;
    int order_;
    uint32_t recno_;
    bool eof_;
};

}  // namespace

const common::TableDef& tableDef(std::string_view table) { return common::catalogueOf("bomkeeper").table(table); }

// Only the description is trimmed; the part number goes in as given: "001" and "Body  " make "001
// - Body".
std::string partChoice(const std::string& part, const std::string& descr) { return part + " - " + trim(descr); }

PartsBook::PartsBook(fs::path folder, std::string userCode) : folder_(std::move(folder)), user_(std::move(userCode)) {
    // With deleted records hidden, scans and seeks pass over them. A goTo by record number can
    // still land on one, so the functions that take a record number test deleted() themselves.
    s_.setDeletedHidden(true);
    s_.setSoftSeek(true);
}

PartsBook::~PartsBook() { close(); }

// Runs a second time in the destructor after a failed start or an explicit close. The pointers are
// cleared because they point at tables the session has just closed. The article list stays, so
// articles() and the searches in it still answer.
void PartsBook::close() {
    s_.closeAll();
    inst_ = parts_ = lst_ = supl_ = nullptr;
    f_.reset();
}

bool PartsBook::LDBINIT() {
    // The last argument lists the tables that may be created when missing. A missing qk_model or
    // qk_supl is therefore an error, and an empty text means success.
    error_ = common::openProgramTables(s_, {folder_}, common::catalogueOf("bomkeeper"), {"qk_parts", "qk_plst"});
    if (!error_.empty()) {
        close();
        return false;
    }
    // An exception from an area or a field handle becomes the error text, and control then falls
    // through to close(), so a failed start leaves no table open.
    try {
        inst_ = &s_.area("INST");
        parts_ = &s_.area("PARTS");
        lst_ = &s_.area("LST");
        supl_ = &s_.area("SUPL");
        // Every field the program reads or writes, resolved once: a table lacking one stops the
        // start with table and field named.
        f_ = std::make_shared<const BomTables>(s_);
        // Needs f_, so it comes after the handles are resolved.
        readArticles();
        // Puts each table on its first record, so that currentModel() names a model right after
        // the start unless the table is empty.
        for (xbase::Table* t : {inst_, parts_, lst_, supl_}) t->goTop();
        return true;
    } catch (const std::exception& e) {
        error_ = e.what();
    }
    close();
    return false;
}

void PartsBook::readArticles() {
    articles_.clear();
    xbase::Table& art = s_.area("ART");
    const int code = f_->art.ARTCODE, bez = f_->art.BEZ, grp = f_->art.ARTGRP;
    // Reading in record order and sorting stably keeps articles whose codes differ only in case in
    // the order of their records.
    art.setOrder(common::orders::NATURAL);
    for (art.goTop(); !art.eof(); art.skip(1)) {
        ArticleEntry e;
        e.code = trim(art.str(code));
        // Articles with a blank code are left out, so no entry has an empty key.
        if (e.code.empty()) continue;
        e.key = lower(e.code);
        e.descr = trim(art.str(bez));
        e.group = trim(art.str(grp));
        articles_.push_back(std::move(e));
    }
    std::stable_sort(articles_.begin(), articles_.end(),
                     [](const ArticleEntry& a, const ArticleEntry& b) { return a.key < b.key; });
}

// The prefix is lower-cased but not trimmed, so a trailing blank counts. With the keys abc100,
// abc123 and xq-200, "ABC11" gives 1, "b" gives 2 and "z" gives 3, which is the size and not a
// valid index.
size_t PartsBook::seekArticle(std::string_view prefix) const {
    std::string key = lower(prefix);
    auto it = std::lower_bound(articles_.begin(), articles_.end(), key,
                               [](const ArticleEntry& e, const std::string& k) { return e.key < k; });
    return size_t(it - articles_.begin());
}

std::string PartsBook::CGETARTGRP(std::string_view article) const {
    std::string key = lower(trim(article));
    size_t i = seekArticle(key);
    // The seek may stop at a longer or higher code, so only an equal key counts: "ABC12" lands on
    // abc123 and yields "". Among codes that differ only in case, the first record wins.
    if (i < articles_.size() && articles_[i].key == key) return articles_[i].group;
    return "";
}

// ---- models ----------------------------------------------------------------------------------------------

std::string PartsBook::currentModel() { return inst_->eof() ? std::string() : textAt(*inst_, f_->inst.MODEL); }

// The code is compared and stored in upper case, which is why "abc123" is refused when ABC123
// exists. After success the new model is the current record.
bool PartsBook::addModel(const std::string& code, const std::string& descr, std::string* why) {
    std::string c = upper(trim(code));
    if (c.empty() || trim(descr).empty()) {
        if (why) *why = "Modell und Bezeichnung müssen ausgefüllt werden.";
        return false;
    }
    {
        // The block must end before the append: KeepPlace moves the table back, and after
        // NETADDREC that would lead the writes to the old record.
        KeepPlace keep(*inst_);
        inst_->setOrder("model");
        // Padding to the key's width makes the exact seek compare whole codes, so "AB" does not
        // match "ABC123".
        if (inst_->seek(xq::Value(padr(c, 6)), false)) {
            if (why) *why = "Das QK-Modell " + c + " gibt es schon.";
            return false;
        }
    }
    if (!common::NETADDREC(*inst_)) return false;
    inst_->putStr(f_->inst.MODEL, c);
    inst_->putStr(f_->inst.DESCR, descr);
    inst_->unlock();
    return true;
}

bool PartsBook::editModel(const std::string& descr) {
    if (inst_->eof()) return false;
    if (!common::waitRecordLock(*inst_)) return false;
    inst_->putStr(f_->inst.DESCR, descr);
    inst_->unlock();
    return true;
}

// Returns copies, so callers can delete the lines while walking through the result.
std::vector<std::pair<uint32_t, PartLine>> PartsBook::modelLines(const std::string& model) {
    std::vector<std::pair<uint32_t, PartLine>> out;
    KeepPlace keep(*lst_);
    lst_->setOrder("model");
    std::string key = padr(model, 6);
    // The index key is model followed by part, so a soft seek with the model alone stops at its
    // first line, and the lines follow in part order. A model without lines lands on a higher key
    // or at the end, and the loop does not start. The field is compared untrimmed because the key
    // is padded too.
    for (lst_->seek(xq::Value(key), true); !lst_->eof() && lst_->str(f_->lst.MODEL) == key; lst_->skip(1)) {
        PartLine l;
        l.model = model;
        l.part = textAt(*lst_, f_->lst.PART);
        l.artnr = textAt(*lst_, f_->lst.ARTNR);
        l.qty = lst_->num(f_->lst.QTY);
        l.supNo = textAt(*lst_, f_->lst.SUP_NO);
        l.artnrL = textAt(*lst_, f_->lst.ARTNR_L);
        l.qtyL = lst_->num(f_->lst.QTY_L);
        l.supNoL = textAt(*lst_, f_->lst.SUP_NO_L);
        out.emplace_back(lst_->recno(), std::move(l));
    }
    return out;
}

bool PartsBook::deleteModel() {
    if (inst_->eof()) return false;
    const std::string model = currentModel();
    // Deleting lines moves only the lines table, so the models table still stands on the model
    // that is deleted next.
    for (const auto& [recno, line] : modelLines(model)) deleteLine(recno);
    if (!common::waitRecordLock(*inst_)) return false;
    inst_->deleteRecord();
    inst_->unlock();
    return true;
}

// ---- parts-list lines -----------------------------------------------------------------------------------

bool PartsBook::LHASPARTALREADY(const std::string& model, const std::string& part) {
    KeepPlace keep(*lst_);
    lst_->setOrder("model");
    return lst_->seek(xq::Value(padr(model, 6) + padr(part, 3)), false);
}

std::vector<std::string> PartsBook::AGETPOSSIBLEPARTS() {
    // The first entry is blank, so a choice can stand on no part; the rest follow in part order.
    std::vector<std::string> out{""};
    KeepPlace keep(*parts_);
    parts_->setOrder("part");
    for (parts_->goTop(); !parts_->eof(); parts_->skip(1))
        out.push_back(partChoice(textAt(*parts_, f_->parts.PART), textAt(*parts_, f_->parts.DESCR)));
    return out;
}

namespace {
// Without withKey the model and part stay as stored. An edit therefore cannot move a line onto a
// part type the model already has, a case only addLine checks.
void putLine(xbase::Table& t, const PartLineFields& f, const PartLine& l, bool withKey) {
    if (withKey) {
        t.putStr(f.MODEL, l.model);
        t.putStr(f.PART, l.part);
    }
    t.putStr(f.ARTNR, l.artnr);
    t.putNum(f.QTY, l.qty);
    // Only the first three characters are kept, so a text as CGETSUPNAM builds it, "S01 - Wood
    // Ltd", is stored as "S01".
    t.putStr(f.SUP_NO, left(l.supNo, 3));
    t.putStr(f.ARTNR_L, l.artnrL);
    t.putNum(f.QTY_L, l.qtyL);
    t.putStr(f.SUP_NO_L, left(l.supNoL, 3));
}
}  // namespace

bool PartsBook::addLine(const PartLine& line, std::string* why) {
    // A blank model or part is refused without a message; *why stays as the caller left it.
    if (trim(line.model).empty() || trim(line.part).empty()) return false;
    if (LHASPARTALREADY(line.model, line.part)) {
        if (why) *why = "Dieses Modell hat schon Teile vom Typ\r\n" + CGETPARTDESCR(line.part);
        return false;
    }
    if (!common::NETADDREC(*lst_)) return false;
    putLine(*lst_, f_->lst, line, true);
    lst_->unlock();
    return true;
}

bool PartsBook::editLine(uint32_t recno, const PartLine& line) {
    // Leaves the lines table on this record, also when the lock is not obtained.
    if (!lst_->goTo(recno) || lst_->deleted()) return false;
    if (!common::waitRecordLock(*lst_)) return false;
    putLine(*lst_, f_->lst, line, false);
    lst_->unlock();
    return true;
}

bool PartsBook::deleteLine(uint32_t recno) {
    if (!lst_->goTo(recno) || lst_->deleted()) return false;
    if (!common::waitRecordLock(*lst_)) return false;
    lst_->deleteRecord();
    lst_->unlock();
    return true;
}

// ---- part types ----------------------------------------------------------------------------------------

std::string PartsBook::CGETNEWPARTNR() {
    KeepPlace keep(*parts_);
    parts_->setOrder("part");
    parts_->goBottom();
    // The next number follows the highest one and leaves gaps unfilled: after 001 and 009 comes
    // 010. An empty table is at its end after goBottom and gives 001. The leading zeros make the
    // text order of the index agree with the numeric order.
    int last = parts_->eof() ? 0 : std::atoi(textAt(*parts_, f_->parts.PART).c_str());
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", last + 1);
    return buf;
}

std::string PartsBook::CGETPARTDESCR(const std::string& part) {
    KeepPlace keep(*parts_);
    parts_->setOrder("part");
    if (parts_->seek(xq::Value(padr(part, 3)), false)) return textAt(*parts_, f_->parts.DESCR);
    return "unbekanntes Teil";
}

std::string PartsBook::addPartType(const std::string& descr) {
    if (trim(descr).empty()) return "";
    // The number is taken under the file lock, so that two copies never hand out one number twice.
    if (!common::NETFILELOCK(*parts_)) return "";
    // CGETNEWPARTNR puts the table back where it was before the append, so the writes below go to
    // the new record.
    std::string no = CGETNEWPARTNR();
    // Appends directly, not through NETADDREC, as the file lock is already held.
    bool ok = parts_->append();
    if (ok) {
        parts_->putStr(f_->parts.PART, no);
        parts_->putStr(f_->parts.DESCR, descr);
    }
    // Releases the file lock whether or not the append succeeded.
    parts_->unlock();
    return ok ? no : "";
}

bool PartsBook::editPartType(uint32_t recno, const std::string& descr) {
    if (trim(descr).empty() || !parts_->goTo(recno) || parts_->deleted()) return false;
    if (!common::waitRecordLock(*parts_)) return false;
    parts_->putStr(f_->parts.DESCR, descr);
    parts_->unlock();
    return true;
}

bool PartsBook::deletePartType(uint32_t recno, const std::string& currentModel) {
    if (!parts_->goTo(recno) || parts_->deleted()) return false;
    // The number is read before the delete, because it selects the lines to remove below.
    const std::string part = textAt(*parts_, f_->parts.PART);
    if (!common::waitRecordLock(*parts_)) return false;
    parts_->deleteRecord();
    parts_->unlock();
    // An empty model leaves all lines alone; lines of other models with this part type stay in any
    // case.
    if (!currentModel.empty())
        for (const auto& [r, line] : modelLines(currentModel))
            if (line.part == part) deleteLine(r);
    return true;
}

// ---- suppliers -----------------------------------------------------------------------------------------

std::optional<Supplier> PartsBook::supplier(const std::string& lfnr) {
    if (trim(lfnr).empty()) return std::nullopt;
    KeepPlace keep(*supl_);
    supl_->setOrder("lfnr");
    if (!supl_->seek(xq::Value(padr(lfnr, 3)), false)) return std::nullopt;
    return Supplier{textAt(*supl_, f_->supl.LFNR), textAt(*supl_, f_->supl.NAME1), textAt(*supl_, f_->supl.NAME2)};
}

std::string PartsBook::CGETSUPNAM(const std::string& lfnr) {
    if (auto s = supplier(lfnr)) return lfnr + " - " + s->name1;
    return lfnr + " - Unknown Supplier";
}

bool PartsBook::saveSupplier(std::optional<uint32_t> recno, const Supplier& s, std::string* why) {
    const std::string no = trim(s.lfnr);
    if (no.empty() || trim(s.name1).empty()) {
        if (why) *why = "Lieferanten-Nr. und Name 1 müssen ausgefüllt werden.";
        return false;
    }
    std::optional<uint32_t> taken;
    {
        // As in addModel, the search ends and the table is put back before the record to write is
        // chosen.
        KeepPlace keep(*supl_);
        supl_->setOrder("lfnr");
        if (supl_->seek(xq::Value(padr(no, 3)), false)) taken = supl_->recno();
    }
    // A number found on the record being changed is its own and passes. Found on another record,
    // or for a new supplier, it is refused.
    if (taken && (!recno || *taken != *recno)) {
        if (why) *why = "Den Lieferanten " + no + " gibt es schon.";
        return false;
    }
    if (recno) {
        // The record is reached and tested before the lock is asked for, so no wait is spent on a
        // deleted one.
        if (!supl_->goTo(*recno) || supl_->deleted() || !common::waitRecordLock(*supl_)) return false;
    } else if (!common::NETADDREC(*supl_)) {
        return false;
    }
    supl_->putStr(f_->supl.LFNR, no);
    supl_->putStr(f_->supl.NAME1, s.name1);
    supl_->putStr(f_->supl.NAME2, s.name2);
    supl_->unlock();
    return true;
}

// Removes the supplier only; parts-list lines keep its number, and CGETSUPNAM then shows it as
// unknown.
bool PartsBook::deleteSupplier(uint32_t recno) {
    if (!supl_->goTo(recno) || supl_->deleted()) return false;
    if (!common::waitRecordLock(*supl_)) return false;
    supl_->deleteRecord();
    supl_->unlock();
    return true;
}

}  // namespace xq::bomkeeper
