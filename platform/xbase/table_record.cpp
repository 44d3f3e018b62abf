// Tables: field access (reading, encoding and writing values) and moving between records in
// natural order under the filter and the deleted flag.
#include "platform/xbase/table_parts.h"

namespace xq::xbase {

namespace fs = std::filesystem;
using namespace table_detail;

// ---------------------------------------------------------------- fields

int Table::fieldIndex(std::string_view name) const {
    const auto& fs = dbf_.fields();
    for (size_t i = 0; i < fs.size(); ++i)
        if (equalNoCase(fs[i].name, name)) return int(i);
    return -1;
}

int Table::field(std::string_view name) const {
    int i = fieldIndex(name);
    if (i < 0) throw XbaseError(path_.string() + ": no field " + upperName(name));
    return i;
}

void Table::checkField(int f) const {
    if (f < 0 || f >= fieldCount())
        throw XbaseError(path_.string() + ": no field number " + std::to_string(f + 1));
}

const FieldDef& Table::fieldDef(int f) const {
    checkField(f);
    return dbf_.fields()[size_t(f)];
}

std::string_view Table::fieldBytes(int f) const {
    const FieldDef& d = fieldDef(f);
    return std::string_view(rec_.data() + d.offset, d.length);
}

std::string Table::decode(std::string_view raw) const { return xq::toUtf8(raw, codePage_); }
std::string Table::encode(std::string_view utf8) const { return xq::fromUtf8(utf8, codePage_); }

std::string Table::str(int f) const {
    const FieldDef& d = fieldDef(f);
    if (d.type == 'M') return const_cast<Table*>(this)->memo(f);
    return decode(fieldBytes(f));
}

double Table::num(int f) const { return decodeNumberField(rec_.data(), fieldDef(f)); }
xq::Date Table::date(int f) const { return decodeDate(fieldBytes(f)); }
bool Table::logical(int f) const { return decodeLogical(rec_[fieldDef(f).offset]); }

std::string Table::memoRaw(int f) {
    const FieldDef& d = fieldDef(f);
    if (d.type != 'M') return {};
    return memoAt(rec_.data(), recno_, d);
}

// The stored text of a memo field of a record. A field that names no block number, or a block the
// memo file cannot give, is a damaged memo; the error names the table, the record and the field.
std::string Table::memoAt(const char* record, uint32_t recno, const FieldDef& f) const {
    if (!memo_) return {};
    const std::optional<uint32_t> block = decodeMemoRef(record, f);
    try {
        if (!block) {
            std::string shown(record + f.offset, f.length);
            for (char& c : shown)
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
            throw XbaseError("\"" + shown + "\" is no block number");
        }
        return memo_->read(*block);
    } catch (const XbaseError& e) {
        throw XbaseError(path_.string() + ": record " + std::to_string(recno) + ", memo field " + f.name +
                         ": damaged memo: " + e.what());
    }
}

std::string Table::memo(int f) { return decode(memoRaw(f)); }

xq::Value Table::rawValue(int f) const { return fieldValueRaw(rec_.data(), fieldDef(f)); }

xq::Value Table::value(int f) const {
    const FieldDef& d = fieldDef(f);
    if (d.type == 'C' || d.type == 'M') return xq::Value(str(f));
    return fieldValueRaw(rec_.data(), d);
}

void Table::requireRecordWrite() {
    if (readOnly_) throw XbaseError(path_.string() + ": table is open read-only");
    if (eof_ || recno_ == 0) throw XbaseError(path_.string() + ": no current record to change");
    if (!locks_.mayWrite(recno_))
        throw XbaseError(path_.string() + ": record " + std::to_string(recno_) +
                         " is not locked; a shared table is changed only under a record or file lock");
    if (!dirty_) orig_ = rec_;
}

void Table::requireWritable(int f) {
    const FieldDef& d = fieldDef(f);
    if (!std::strchr("CNFDLM", d.type))
        throw XbaseError(path_.string() + ": field " + d.name + " of type " + d.type + " is read-only");
    requireRecordWrite();
}

void Table::requireFits(int f, double v) const {
    const FieldDef& d = fieldDef(f);
    std::vector<char> scratch(size_t(d.offset) + d.length);
    if (!encodeNumber(v, d, scratch.data())) refuseNumber(f, v);
}

void Table::refuseNumber(int f, double v) const {
    const FieldDef& d = fieldDef(f);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", int(d.decimals), v);
    throw XbaseError(path_.string() + ": value " + buf + " does not fit field " + d.name + " (N " +
                     std::to_string(d.length) + "," + std::to_string(d.decimals) + ")");
}

namespace {

// Whether stored bytes of a number field hold a number: blanks, or an optional sign, digits and at
// most one point, with blanks only around them (asterisks, the mark of a number that did not fit,
// are none).
bool numberText(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return true;
    size_t e = s.find_last_not_of(' ');
    std::string_view t = s.substr(b, e - b + 1);
    if (t[0] == '-' || t[0] == '+') t.remove_prefix(1);
    bool digit = false, point = false;
    for (char c : t) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

}  // namespace

void Table::putRaw(int f, std::string_view bytes) {
    requireWritable(f);
    const FieldDef& d = fieldDef(f);
    if (d.type == 'N' || d.type == 'F') {
        // A number goes in only as a number that fits: cutting its text would change its value,
        // and asterisks would be read back as nothing.
        size_t b = bytes.find_first_not_of(' ');
        std::string_view text = b == std::string_view::npos ? std::string_view() : bytes.substr(b);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        if (!numberText(bytes) || text.size() > d.length)
            throw XbaseError(path_.string() + ": value " + std::string(text) + " does not fit field " + d.name +
                             " (N " + std::to_string(d.length) + "," + std::to_string(d.decimals) + ")");
        if (bytes.size() != d.length) {
            std::string right(d.length - text.size(), ' ');
            right += text;
            encodeText(right, d, rec_.data());
            markDirty();
            return;
        }
    }
    encodeText(bytes, d, rec_.data());
    markDirty();
}

void Table::putStr(int f, std::string_view utf8) {
    const FieldDef& d = fieldDef(f);
    if (d.type == 'M') return putMemo(f, utf8);
    if (d.type != 'C')
        throw XbaseError(path_.string() + ": field " + d.name + " of type " + d.type + " takes no text");
    requireWritable(f);
    encodeText(encode(utf8), d, rec_.data());
    markDirty();
}

void Table::putNum(int f, double v) {
    const FieldDef& d = fieldDef(f);
    if (d.type != 'N' && d.type != 'F')
        throw XbaseError(path_.string() + ": field " + d.name + " of type " + d.type + " takes no number");
    requireWritable(f);
    if (!encodeNumber(v, d, rec_.data())) refuseNumber(f, v);
    markDirty();
}

void Table::putDate(int f, xq::Date dt) {
    const FieldDef& d = fieldDef(f);
    if (d.type != 'D')
        throw XbaseError(path_.string() + ": field " + d.name + " of type " + d.type + " takes no date");
    requireWritable(f);
    encodeDate(dt, d, rec_.data());
    markDirty();
}

void Table::putLogical(int f, bool b) {
    const FieldDef& d = fieldDef(f);
    if (d.type != 'L')
        throw XbaseError(path_.string() + ": field " + d.name + " of type " + d.type + " takes no logical");
    requireWritable(f);
    encodeLogical(b, d, rec_.data());
    markDirty();
}

void Table::putMemoRaw(int f, std::string_view bytes) {
    const FieldDef& d = fieldDef(f);
    if (d.type != 'M' || !memo_) throw XbaseError(path_.string() + ": field " + d.name + " is no memo field");
    requireWritable(f);
    // A damaged reference is not followed: the text goes to new blocks.
    uint32_t old = decodeMemoRef(rec_.data(), d).value_or(0);
    uint32_t b = memo_->write(old, bytes);
    encodeMemoRef(b, d, rec_.data());
    markDirty();
}

void Table::putMemo(int f, std::string_view utf8) { putMemoRaw(f, encode(utf8)); }

void Table::putInto(std::string& record, int f, const xq::Value& v) {
    const FieldDef& d = fieldDef(f);
    if (readOnly_) throw XbaseError(path_.string() + ": table is open read-only");
    if (record.size() != blank_.size()) throw XbaseError(path_.string() + ": record bytes of the wrong length");
    if (!std::strchr("CNFDLM", d.type))
        throw XbaseError(path_.string() + ": field " + d.name + " of type " + d.type + " is read-only");
    char* rec = record.data();
    const auto refuse = [&](const char* what) {
        throw XbaseError(path_.string() + ": field " + d.name + " of type " + d.type + " takes no " + what);
    };
    switch (v.type()) {
        case xq::Value::Type::Nil:
            if (d.type == 'M')
                encodeMemoRef(0, d, rec);
            else
                std::memcpy(rec + d.offset, blank_.data() + d.offset, d.length);
            return;
        case xq::Value::Type::Character:
            if (d.type == 'M') {
                if (!memo_) throw XbaseError(path_.string() + ": field " + d.name + " is no memo field");
                encodeMemoRef(memo_->write(0, encode(v.str())), d, rec);
            } else if (d.type == 'C') {
                encodeText(encode(v.str()), d, rec);
            } else {
                refuse("text");
            }
            return;
        case xq::Value::Type::Numeric:
            if (d.type != 'N' && d.type != 'F') refuse("number");
            if (!encodeNumber(v.dbl(), d, rec)) refuseNumber(f, v.dbl());
            return;
        case xq::Value::Type::Date:
            if (d.type != 'D') refuse("date");
            encodeDate(v.date(), d, rec);
            return;
        case xq::Value::Type::Logical:
            if (d.type != 'L') refuse("logical");
            encodeLogical(v.logical(), d, rec);
            return;
    }
}

void Table::put(int f, const xq::Value& v) {
    const FieldDef& d = fieldDef(f);
    switch (v.type()) {
        case xq::Value::Type::Nil: {
            requireWritable(f);
            if (d.type == 'M') {
                encodeMemoRef(0, d, rec_.data());
            } else {
                std::memcpy(rec_.data() + d.offset, blank_.data() + d.offset, d.length);
            }
            markDirty();
            return;
        }
        case xq::Value::Type::Character: return putStr(f, v.str());
        case xq::Value::Type::Numeric: return putNum(f, v.dbl());
        case xq::Value::Type::Date: return putDate(f, v.date());
        case xq::Value::Type::Logical: return putLogical(f, v.logical());
    }
}

// ---------------------------------------------------------------- records and position

uint32_t Table::lastRec() { return exclusive_ ? dbf_.recordCount() : dbf_.refreshCount(); }

void Table::loadRecord(uint32_t recno, bool sequential) {
    if (sequential)
        std::memcpy(rec_.data(), dbf_.windowRecord(recno), rec_.size());
    else
        dbf_.readRecord(recno, rec_.data());
    recno_ = recno;
    eof_ = false;
}

void Table::setEof() {
    eof_ = true;
    recno_ = dbf_.recordCount() + 1;
    std::memcpy(rec_.data(), blank_.data(), rec_.size());
    posKey_.clear();
}

bool Table::visible() const {
    if (eof_) return false;
    if (deletedHidden_ && rec_[0] == '*') return false;
    if (filter_ && !filter_(*this)) return false;
    return true;
}

void Table::setFilter(std::function<bool(const Table&)> pred) {
    filterExpr_.reset();
    filter_ = std::move(pred);
}

void Table::setFilter(std::string_view expression) {
    auto e = std::make_shared<Expr>(compile(expression));
    filterExpr_ = e;
    filter_ = [e](const Table& t) {
        Context ctx(t, t.rec_.data(), t.recno_);
        return e->evalLogical(ctx);
    };
}

void Table::clearFilter() {
    filter_ = nullptr;
    filterExpr_.reset();
}

bool Table::stepNatural(bool forward, bool sequential) {
    uint32_t r = eof_ ? dbf_.recordCount() + 1 : recno_;
    for (;;) {
        if (forward) {
            ++r;
            if (r > dbf_.recordCount()) {
                if (!exclusive_) dbf_.refreshCount();
                if (r > dbf_.recordCount()) {
                    setEof();
                    return false;
                }
            }
        } else {
            if (r > dbf_.recordCount() + 1) r = dbf_.recordCount() + 1;
            if (r <= 1) return false;
            --r;
        }
        loadRecord(r, sequential);
        if (visible()) return true;
    }
}

void Table::goTop() {
    flush();
    bof_ = false;
    found_ = false;
    if (current_ > 0) return orderTop(false);
    if (!exclusive_) dbf_.refreshCount();
    dbf_.dropWindow();
    eof_ = false;
    recno_ = 0;
    if (!stepNatural(true, true)) {
        setEof();
        bof_ = true;
    }
}

void Table::goBottom() {
    flush();
    bof_ = false;
    found_ = false;
    if (current_ > 0) return orderTop(true);
    if (!exclusive_) dbf_.refreshCount();
    eof_ = true;
    if (!stepNatural(false, false)) {
        setEof();
        bof_ = true;
    }
}

bool Table::goTo(uint32_t recno) {
    flush();
    bof_ = false;
    found_ = false;
    if (recno == 0 || recno > dbf_.recordCount()) {
        if (!exclusive_ && recno != 0) dbf_.refreshCount();
        if (recno == 0 || recno > dbf_.recordCount()) {
            setEof();
            return false;
        }
    }
    loadRecord(recno, false);
    if (current_ > 0) {
        Slot& s = *orders_[size_t(current_ - 1)];
        posKey_ = keyFor(s, rec_.data(), recno_);
    }
    return true;
}

long Table::skip(long n) {
    flush();
    found_ = false;
    if (n == 0) {
        if (!eof_) loadRecord(recno_, false);
        return 0;
    }
    long moved = 0;
    if (n > 0) {
        bof_ = false;
        if (eof_) return 0;
        while (moved < n) {
            bool ok = current_ > 0 ? stepOrder(true) : stepNatural(true, true);
            if (!ok) {
                setEof();
                break;
            }
            ++moved;
        }
        return moved;
    }
    while (moved < -n) {
        bool ok = current_ > 0 ? stepOrder(false) : stepNatural(false, false);
        if (!ok) {
            // Ran into the beginning: stay on the first visible record, flagged bof.
            goTop();
            bof_ = true;
            break;
        }
        ++moved;
    }
    return -moved;
}

}  // namespace xq::xbase
