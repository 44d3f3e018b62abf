// Tables: the tail repair of an order on attach (a last record whose appending process died
// before its index entries were written).
#include "platform/xbase/table_parts.h"

namespace xq::xbase {

namespace fs = std::filesystem;
using namespace table_detail;

void Table::repairTail(Slot& s) {
    // An append writes the record and the count before the index entries, and a change writes the
    // record before it moves the entry. A process that died in between left the last record
    // without its entry, or with the entry of its old key: set it right now. (Any other record a
    // crash left behind is found by a full check; the nightly rebuild renews every index.)
    //
    // A wrong repair is worse than none, so it is limited to what is certain:
    //  - Only a record nobody is working on. An appender or changer holds the record's lock from
    //    before it writes the record until its index entries are in, so the lock is tried without
    //    waiting, and a record locked by someone else is left to its holder. Under that lock and
    //    the order's write lock the record is read and its key computed again.
    //  - Only orders whose key and condition give the same result in every process: one that
    //    reads SET EXACT, the date format (ctod(), dtoc()), today's date, a native function or
    //    another work area may give here another key than the process that wrote the entry, and
    //    "repairing" would then remove the right entry and insert a wrong one. Such orders wait
    //    for the rebuild.
    //  - Only when the record's entry is really missing; the walk for entries under other keys
    //    runs only then.
    // Not repaired: a stale entry of a record whose condition is false by now (finding it would
    // take a walk of the whole order on every attach).
    if (readOnly_ || s.foreign) return;
    if (s.key.dependsOnSession() || (s.hasCond && s.cond.dependsOnSession())) return;
    const uint32_t last = lastRec();
    if (last == 0) return;
    std::vector<char> rec(rec_.size());
    auto present = [&](const std::string& key) {
        if (s.order->gotoEntry(key, last)) return true;
        // A unique order keeps only the first record of a key.
        return s.order->info().unique && s.order->seek(key) && s.order->key() == key;
    };
    // A first look without the record lock: when the entry is there (the usual case) nothing is
    // locked that another process might be about to lock.
    dbf_.readRecord(last, rec.data());
    if (!forFor(s, rec.data(), last)) return;
    {
        const std::string key = keyFor(s, rec.data(), last);
        OrderLock lk(*s.order, false);
        if (present(key)) return;
    }
    const bool ours = exclusive_ || locks_.fileLocked() || locks_.isRecordLocked(last);
    if (!ours && !locks_.tryHoldMoment(last)) return;
    struct Release {
        TableLocks* locks;
        uint32_t recno;
        ~Release() {
            try {
                if (locks) locks->releaseMoment(recno);
            } catch (...) {
            }
        }
    } release{ours ? nullptr : &locks_, last};
    OrderLock lk(*s.order, true);
    dbf_.readRecord(last, rec.data());
    if (!forFor(s, rec.data(), last)) return;
    const std::string key = keyFor(s, rec.data(), last);
    if (present(key)) return;  // another process was quicker
    // Rare (after a crash): look through the order for entries of the record under other keys.
    std::vector<std::string> stale;
    for (bool ok = s.order->gotoTop(); ok && !s.order->eof(); ok = s.order->next())
        if (s.order->recno() == last && s.order->key() != key) stale.emplace_back(s.order->key());
    for (const auto& k : stale) s.order->remove(k, last);
    s.order->insert(key, last);
    s.order->flush();
}

}  // namespace xq::xbase
