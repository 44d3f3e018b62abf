// Tables: attaching orders, moving and seeking in index order with scopes, and keeping every
// attached order up to date when a record changes.
#include "platform/xbase/table_parts.h"

namespace xq::xbase {

namespace fs = std::filesystem;
using namespace table_detail;

// ---------------------------------------------------------------- orders

std::vector<std::unique_ptr<IndexOrder>> Table::openCdx(const fs::path& file) const {
    // The file does not record a tag's key type; our key expression tells it.
    return cdx::open(file, indexOptions(), [this](const IndexInfo& tag) {
        try {
            return evaluateOn(compile(tag.keyExpr), blank_.data(), 0).typeLetter();
        } catch (const std::exception&) {
            return 'U';
        }
    });
}

IndexOpenOptions Table::indexOptions() const {
    IndexOpenOptions o;
    o.readOnly = readOnly_;
    o.exclusive = exclusive_;
    // An order that moves over to a file put in place of its own takes this table's flock along.
    // The orders live no longer than the table, and a table is never moved.
    Table* self = const_cast<Table*>(this);
    o.followed = [self](const fs::path& file) { self->holdIndexFile(file); };
    return o;
}

fs::path Table::indexPath(const fs::path& file) const {
    fs::path p = file;
    if (!p.has_extension()) p += dbf_.memoKind() == MemoKind::Fpt ? ".cdx" : ".ntx";
    fs::path dir = p.is_absolute() ? p.parent_path() : path_.parent_path() / p.parent_path();
    return findFileNoCase(dir, p.filename().string());
}

std::unique_ptr<Table::Slot> Table::makeSlot(std::unique_ptr<IndexOrder> order, const fs::path& file, bool cdx) {
    auto s = std::make_unique<Slot>();
    const IndexInfo& info = order->info();
    try {
        s->key = compile(info.keyExpr);
        if (!info.forExpr.empty()) {
            s->cond = compile(info.forExpr);
            s->hasCond = true;
        }
    } catch (const std::exception& e) {
        throw XbaseError(file.string() + ": order " + info.name + ": " + e.what());
    }
    if (s->hasCond && s->cond.resultType() != xq::Value::Type::Logical && s->cond.resultType() != xq::Value::Type::Nil)
        throw XbaseError(file.string() + ": order " + info.name + ": the condition \"" + info.forExpr +
                         "\" is no logical expression");
    auto addFields = [&](const Expr& e) {
        for (const auto& ref : e.fieldsUsed()) {
            if (ref.area != 0) {
                s->foreign = true;
                continue;
            }
            int i = fieldIndex(ref.def.name);
            if (i < 0) {
                s->foreign = true;
            } else if (std::find(s->fields.begin(), s->fields.end(), i) == s->fields.end()) {
                s->fields.push_back(i);
            }
        }
    };
    addFields(s->key);
    if (s->hasCond) addFields(s->cond);
    s->usesDeleted = readsDeletedFlag(info.keyExpr) || readsDeletedFlag(info.forExpr);
    s->order = std::move(order);
    s->file = file;
    s->cdx = cdx;
    s->fileNo = ++lastFile_;
    return s;
}

void Table::attachOrder(std::unique_ptr<IndexOrder> order) {
    flush();  // a pending new record gets its entries in the orders it had, not twice
    fs::path file = order->file();
    holdIndexFile(file);
    bool first = orders_.empty();
    orders_.push_back(makeSlot(std::move(order), file, lowerExt(file) == ".cdx"));
    repairTail(*orders_.back());
    if (first && current_ == 0) setOrder(1);
}

int Table::attachIndex(const fs::path& file) { return attachIndexFile(file, true); }

int Table::attachToRebuild(const fs::path& file) { return attachIndexFile(file, false); }

int Table::attachIndexFile(const fs::path& file, bool repair) {
    flush();  // a pending new record gets its entries in the orders it had, not twice
    fs::path p = indexPath(file);
    holdIndexFile(p);
    bool first = orders_.empty();
    int added = 0;
    if (lowerExt(p) == ".cdx") {
        auto tags = openCdx(p);
        std::vector<std::unique_ptr<Slot>> slots;
        for (auto& t : tags) slots.push_back(makeSlot(std::move(t), p, true));
        for (auto& s : slots) s->fileNo = slots.front()->fileNo;  // the tags share one lock
        for (auto& s : slots) orders_.push_back(std::move(s));
        added = int(tags.size());
    } else {
        auto o = ntx::open(p, indexOptions());
        orders_.push_back(makeSlot(std::move(o), p, false));
        added = 1;
    }
    if (repair)
        for (size_t i = orders_.size() - size_t(added); i < orders_.size(); ++i) repairTail(*orders_[i]);
    if (first && current_ == 0 && !orders_.empty()) setOrder(1);
    return added;
}

void Table::closeIndexes() {
    flush();
    orders_.clear();
    indexHolds_.clear();
    current_ = 0;
    posKey_.clear();
}

void Table::rebuildSlots(const fs::path& file, bool cdx, std::vector<std::unique_ptr<IndexOrder>> orders) {
    holdIndexFile(file);  // a new file, or one written anew under its name
    std::string currentName = current_ > 0 ? orders_[size_t(current_ - 1)]->order->info().name : "";
    std::vector<std::unique_ptr<Slot>> fresh;
    for (auto& o : orders) fresh.push_back(makeSlot(std::move(o), file, cdx));
    if (cdx)
        for (auto& s : fresh) s->fileNo = fresh.front()->fileNo;  // the tags share one lock
    size_t at = orders_.size();
    for (size_t i = 0; i < orders_.size();) {
        if (orders_[i]->file == file) {
            at = std::min(at, i);
            orders_.erase(orders_.begin() + long(i));
        } else {
            ++i;
        }
    }
    at = std::min(at, orders_.size());
    orders_.insert(orders_.begin() + long(at), std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
    current_ = 0;
    if (!currentName.empty()) {
        for (size_t i = 0; i < orders_.size(); ++i)
            if (orders_[i]->order->info().name == currentName) current_ = int(i) + 1;
    }
    if (current_ == 0 && !orders_.empty()) current_ = 1;
    posKey_.clear();
    if (current_ > 0 && !eof_) posKey_ = keyFor(*orders_[size_t(current_ - 1)], rec_.data(), recno_);
}

void Table::setOrder(int n) {
    if (n < 0 || n > orderCount())
        throw XbaseError(path_.string() + ": no order number " + std::to_string(n));
    flush();
    current_ = n;
    posKey_.clear();
    if (current_ > 0 && !eof_) posKey_ = keyFor(*orders_[size_t(n - 1)], rec_.data(), recno_);
}

bool Table::setOrder(std::string_view name) {
    for (size_t i = 0; i < orders_.size(); ++i)
        if (equalNoCase(orders_[i]->order->info().name, name)) {
            setOrder(int(i) + 1);
            return true;
        }
    return false;
}

Table::ReadRun::ReadRun(Table& t) {
    if (t.exclusive_ || t.current_ == 0) return;
    IndexOrder* o = t.currentOrder();
    o->lockRead();
    order_ = o;
}

Table::ReadRun::~ReadRun() {
    if (!order_) return;
    try {
        order_->unlock();
    } catch (...) {
        // A read lock let go cannot fail in a way the reader could mend.
    }
}

IndexOrder* Table::currentOrder() { return current_ > 0 ? orders_[size_t(current_ - 1)]->order.get() : nullptr; }

IndexOrder& Table::orderAt(int n) {
    if (n < 1 || n > orderCount()) throw XbaseError(path_.string() + ": no order number " + std::to_string(n));
    return *orders_[size_t(n - 1)]->order;
}

bool Table::inScope(const Slot& s, std::string_view key) const {
    bool desc = s.order->info().descending;
    if (s.scope.top) {
        int c = key.substr(0, s.scope.top->size()).compare(*s.scope.top);
        if (desc ? c > 0 : c < 0) return false;
    }
    if (s.scope.bottom) {
        int c = key.substr(0, s.scope.bottom->size()).compare(*s.scope.bottom);
        if (desc ? c < 0 : c > 0) return false;
    }
    return true;
}

void Table::positionFromOrder() {
    Slot& s = *orders_[size_t(current_ - 1)];
    const uint32_t r = s.order->recno();
    // An entry for a record the table does not have is a fault of the index. The count is read
    // again first: another process may have appended the record a moment ago.
    if (r == 0 || (r > dbf_.recordCount() && r > lastRec()))
        throw XbaseError(s.file.string() + ": order " + s.order->info().name + ": an entry for record " +
                         std::to_string(r) + ", which the table does not have (it has " +
                         std::to_string(dbf_.recordCount()) + ")");
    loadRecord(r, false);
    posKey_.assign(s.order->key());
}

bool Table::orderEnd(Slot& s, bool bottom) {
    IndexOrder& o = *s.order;
    if (!bottom) {
        if (!s.scope.top) return o.gotoTop();
        o.seek(*s.scope.top);
        return !o.eof();
    }
    if (!s.scope.bottom) return o.gotoBottom();
    if (o.seek(*s.scope.bottom, true)) return true;
    return o.eof() ? o.gotoBottom() : o.prev();
}

void Table::orderTop(bool bottom) {
    Slot& s = *orders_[size_t(current_ - 1)];
    IndexOrder& o = *s.order;
    OrderLock lk(o, false);
    bool ok = orderEnd(s, bottom);
    while (ok && !o.eof() && !o.bof()) {
        if (!inScope(s, o.key())) break;
        positionFromOrder();
        if (visible()) return;
        ok = bottom ? o.prev() : o.next();
    }
    setEof();
    bof_ = true;
}

void Table::repositionOrder(Slot& s, bool forward, bool& advanced) {
    IndexOrder& o = *s.order;
    advanced = false;
    // The file orders keep their cursor on its entry across changes of other processes (they find
    // it again, or its successor, on the next move); an order whose cursor was moved or dropped is
    // put back on our entry.
    const bool onRecord = !o.eof() && !o.bof() && o.recno() == recno_;
    if (onRecord && o.key() == posKey_) return;
    // The cursor stands on an entry of our record under another key than the record has now. When
    // that entry is still there, the index holds the record under a key it no longer has (written
    // by a program that did not keep the index): going on from that entry is the only move sure to
    // make progress, as the record's own key may lie anywhere in the order, even behind us.
    if (onRecord) {
        const std::string entryKey(o.key());
        if (o.gotoEntry(entryKey, recno_)) {
            posKey_ = entryKey;
            return;
        }
    }
    if (o.gotoEntry(posKey_, recno_)) return;
    // Our entry is not in the order (another process changed the record or the key, or the index
    // misses the record): land where the entry would stand, on the one after it.
    landAfter(s, posKey_, recno_);
    if (forward) {
        advanced = !o.eof();
    } else if (o.eof()) {
        advanced = o.gotoBottom();
    }
}

void Table::landAfter(Slot& s, const std::string& key, uint32_t recno) {
    IndexOrder& o = *s.order;
    // Equal keys stand in record-number order: upwards, but downwards in a descending CDX tag,
    // which reads its file backwards. The entries of the key before our record are passed over, so
    // that a move from a record the order misses neither jumps back to the key's first entry nor
    // leaves out the entries between.
    const bool down = s.cdx && o.info().descending;
    bool ok = o.seek(key);
    while (ok && !o.eof() && o.key() == key && (down ? o.recno() > recno : o.recno() < recno)) ok = o.next();
}

bool Table::stepOrder(bool forward) {
    Slot& s = *orders_[size_t(current_ - 1)];
    IndexOrder& o = *s.order;
    OrderLock lk(o, false);
    bool advanced = false;
    if (eof_) {
        if (forward) return false;
        if (!orderEnd(s, true)) return false;
        advanced = true;
    } else {
        repositionOrder(s, forward, advanced);
    }
    for (;;) {
        if (!advanced) {
            bool ok = forward ? o.next() : o.prev();
            if (!ok) return false;
        }
        advanced = false;
        if (o.eof() || o.bof()) return false;
        if (!inScope(s, o.key())) return false;
        positionFromOrder();
        if (visible()) return true;
    }
}

bool Table::seekRaw(std::string_view key, std::optional<bool> softOpt, bool last) {
    const bool soft = softOpt.value_or(session_ && session_->settings().softSeek);
    flush();
    bof_ = false;
    if (current_ == 0) throw XbaseError(path_.string() + ": seek needs an order");
    Slot& s = *orders_[size_t(current_ - 1)];
    IndexOrder& o = *s.order;
    OrderLock lk(o, false);
    bool hit = o.seek(key, last);
    for (;;) {
        if (o.eof() || o.bof() || !inScope(s, o.key())) {
            setEof();
            found_ = false;
            return false;
        }
        positionFromOrder();
        if (visible()) break;
        bool ok = last ? o.prev() : o.next();
        if (!ok) {
            setEof();
            found_ = false;
            return false;
        }
    }
    found_ = hit && o.key().substr(0, key.size()) == key;
    if (!found_ && !soft) setEof();
    return found_;
}

bool Table::seek(const xq::Value& v, std::optional<bool> soft, bool last) {
    if (current_ == 0) throw XbaseError(path_.string() + ": seek needs an order");
    std::string key = orders_[size_t(current_ - 1)]->order->encodeSeekKey(v);
    return seekRaw(key, soft, last);
}

void Table::setScope(std::optional<std::string> top, std::optional<std::string> bottom) {
    if (current_ == 0) throw XbaseError(path_.string() + ": a scope needs an order");
    Slot& s = *orders_[size_t(current_ - 1)];
    s.scope.top = std::move(top);
    s.scope.bottom = std::move(bottom);
}

void Table::setScope(const std::optional<xq::Value>& top, const std::optional<xq::Value>& bottom) {
    if (current_ == 0) throw XbaseError(path_.string() + ": a scope needs an order");
    IndexOrder& o = *orders_[size_t(current_ - 1)]->order;
    std::optional<std::string> t, b;
    if (top) t = o.encodeSeekKey(*top);
    if (bottom) b = o.encodeSeekKey(*bottom);
    setScope(t, b);
}

void Table::clearScope() {
    if (current_ == 0) return;
    orders_[size_t(current_ - 1)]->scope = {};
}

uint64_t Table::keyCount() {
    flush();  // a pending new record counts
    if (current_ == 0) return lastRec();
    IndexOrder& o = *orders_[size_t(current_ - 1)]->order;
    OrderLock lk(o, false);
    return o.keyCount();
}

std::string Table::currentKey(int n) {
    if (n < 1 || n > orderCount()) throw XbaseError(path_.string() + ": no order number " + std::to_string(n));
    return keyFor(*orders_[size_t(n - 1)], rec_.data(), recno_);
}

bool Table::currentInOrder(int n) {
    if (n < 1 || n > orderCount()) throw XbaseError(path_.string() + ": no order number " + std::to_string(n));
    return forFor(*orders_[size_t(n - 1)], rec_.data(), recno_);
}

void Table::updateOrders(const char* before, const char* after, uint32_t recno, bool isNew) {
    // First what each order needs (no index lock is needed to compute keys of our own record).
    struct Change {
        size_t slot;
        bool inOld, inNew;
        std::string oldKey, newKey;
    };
    std::vector<Change> changes;
    for (size_t i = 0; i < orders_.size(); ++i) {
        Slot& s = *orders_[i];
        bool need = isNew || s.foreign || (s.usesDeleted && before[0] != after[0]);
        if (!need) {
            const auto& defs = dbf_.fields();
            for (int f : s.fields) {
                const FieldDef& d = defs[size_t(f)];
                if (std::memcmp(before + d.offset, after + d.offset, d.length) != 0) {
                    need = true;
                    break;
                }
            }
        }
        if (!need) continue;
        bool inOld = !isNew && forFor(s, before, recno);
        bool inNew = forFor(s, after, recno);
        std::string oldKey = inOld ? keyFor(s, before, recno) : std::string();
        std::string newKey = inNew ? keyFor(s, after, recno) : std::string();
        if (inOld == inNew && oldKey == newKey) continue;
        changes.push_back(Change{i, inOld, inNew, std::move(oldKey), std::move(newKey)});
    }
    // Then one index file after the other: its write lock once for all its orders, every remove
    // and insert, one write of the file as the lock ends. Never two files at once: processes
    // attach their indexes in different orders, and waiting for a second file while holding a
    // first could deadlock.
    for (size_t i = 0; i < changes.size();) {
        const uint32_t fileNo = orders_[changes[i].slot]->fileNo;
        size_t end = i;
        while (end < changes.size() && orders_[changes[end].slot]->fileNo == fileNo) ++end;
        FileWriteLock lock;
        for (size_t k = i; k < end; ++k) lock.add(*orders_[changes[k].slot]->order);
        for (size_t k = i; k < end; ++k) {
            const Change& c = changes[k];
            IndexOrder& o = *orders_[c.slot]->order;
            if (c.inOld) o.remove(c.oldKey, recno);
            if (c.inNew) o.insert(c.newKey, recno);
        }
        for (size_t k = i; k < end; ++k) orders_[changes[k].slot]->order->flush();
        lock.release();
        i = end;
    }
    for (const Change& c : changes)
        if (int(c.slot) + 1 == current_ && recno == recno_) posKey_ = c.inNew ? c.newKey : c.oldKey;
}

}  // namespace xq::xbase
