#include "platform/textui/picture_edit.h"

#include <algorithm>

#include "platform/textui/utf.h"
#include "platform/values/number.h"

namespace xq::tui {
namespace {

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool isLetter(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) return true;
  // Latin-1 letters (ä, ß, É ...) and anything beyond Latin-1 count as letters.
  return (c >= 0xC0 && c != 0xD7 && c != 0xF7) || c > 0xFF;
}

// "@!" and "!" turn a-z into capitals only, as transform() shows them.
char32_t upperAscii(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

std::string dateTemplate(const DateFormat& df) {
  std::string t = df.pattern;
  for (char& c : t)
    if (c == 'd' || c == 'D' || c == 'm' || c == 'M' || c == 'y' || c == 'Y') c = '9';
  return t;
}

std::string numberTemplate(const Number& n) {
  int dec = std::max(0, n.dec);
  int len = std::max(1, n.len);
  if (dec > 0) return std::string(static_cast<size_t>(std::max(1, len - dec - 1)), '9') + "." +
                      std::string(static_cast<size_t>(dec), '9');
  return std::string(static_cast<size_t>(len), '9');
}

}  // namespace

PictureEdit::PictureEdit(const Value& value, std::string_view picture, const DateEntry& dates)
    : original_(value), picture_(picture), dates_(dates) {
  build();
}

std::string PictureEdit::display(const Value& value, std::string_view picture, const DateFormat& df) {
  return transform(value, picture, df);
}

void PictureEdit::build() {
  parts_ = parsePicture(picture_);
  tmpl_ = std::string(parts_.tmpl);
  parts_.tmpl = {};  // a view into picture_: not kept, so that a copied editor never reads a stale one
  switch (original_.type()) {
    case Value::Type::Numeric: type_ = 'N'; break;
    case Value::Type::Date: type_ = 'D'; break;
    case Value::Type::Logical: type_ = 'L'; break;
    case Value::Type::Nil: original_ = Value(std::string()); type_ = 'C'; break;
    case Value::Type::Character: type_ = 'C'; break;
  }

  // The buffer is what transform() shows, but never cut by "@S" (the field scrolls instead) and
  // without the additions of "@C", "@X" and "@(" that only a display carries.
  std::string funcs;
  if (parts_.european) funcs += 'E';
  if (parts_.upper) funcs += '!';
  if (parts_.insert) funcs += 'R';
  switch (type_) {
    case 'N': {
      if (tmpl_.empty()) tmpl_ = numberTemplate(original_.num());
      if (parts_.blankZero) funcs += 'Z';
      std::string pic = (funcs.empty() ? std::string() : "@" + funcs + " ") + tmpl_;
      buf_ = toU32(transform(original_, pic));
      decPos_ = -1;
      for (size_t i = 0; i < tmpl_.size(); ++i)
        if (tmpl_[i] == '.') {
          decPos_ = static_cast<int>(i);
          break;
        }
      break;
    }
    case 'D':
      tmpl_ = dateTemplate(dates_.format);
      buf_ = toU32(dtoc(original_.date(), dates_.format));
      break;
    case 'L': {
      char first = 'L';
      for (char c : tmpl_)
        if (c != ' ') {
          first = c;
          break;
        }
      tmpl_ = std::string(1, first == 'y' || first == 'Y' ? 'Y' : 'L');
      buf_ = toU32(transform(original_, tmpl_));
      break;
    }
    default: {
      if (tmpl_.empty() && parts_.date) tmpl_ = dateTemplate(dates_.format);
      std::string pic = (funcs.empty() ? std::string() : "@" + funcs + " ") + tmpl_;
      buf_ = toU32(transform(original_, pic));
      break;
    }
  }
  if (!tmpl_.empty() && buf_.size() < tmpl_.size()) buf_.resize(tmpl_.size(), U' ');

  editableAt_.assign(buf_.size(), false);
  editable_.clear();
  for (size_t i = 0; i < buf_.size(); ++i) {
    bool e;
    if (tmpl_.empty()) {
      e = true;
    } else if (i >= tmpl_.size()) {
      e = false;
    } else if (type_ == 'N' || type_ == 'D') {
      e = isNumericSlot(tmpl_[i]);
    } else if (type_ == 'L') {
      e = true;
    } else {
      e = isCharacterSlot(tmpl_[i]);
    }
    editableAt_[i] = e;
    if (e) editable_.push_back(static_cast<int>(i));
  }
  pos_ = firstEditable();
  offset_ = 0;
  changed_ = false;
  typeOut_ = false;
  standsAfter_ = false;
  minus_ = false;
  clearPending_ = parts_.clearOnFirstKey || type_ == 'N';
  fitOffset();
}

std::string PictureEdit::bufferText() const { return toUtf8(buf_); }

int PictureEdit::displayWidth() const {
  if (parts_.scroll > 0) return parts_.scroll;
  return width();
}

std::u32string PictureEdit::displayText() const {
  int w = displayWidth();
  std::u32string s = offset_ < width() ? buf_.substr(static_cast<size_t>(offset_), static_cast<size_t>(w)) : U"";
  s.resize(static_cast<size_t>(w), U' ');
  return s;
}

bool PictureEdit::isEditable(int i) const {
  return i >= 0 && i < static_cast<int>(editableAt_.size()) && editableAt_[static_cast<size_t>(i)];
}

int PictureEdit::firstEditable() const { return editable_.empty() ? 0 : editable_.front(); }
int PictureEdit::lastEditable() const { return editable_.empty() ? 0 : editable_.back(); }

int PictureEdit::nextEditable(int from) const {
  for (int i = std::max(from, 0); i < width(); ++i)
    if (isEditable(i)) return i;
  return -1;
}

int PictureEdit::prevEditable(int from) const {
  for (int i = std::min(from, width() - 1); i >= 0; --i)
    if (isEditable(i)) return i;
  return -1;
}

void PictureEdit::runBounds(int i, int& first, int& last) const {
  first = last = i;
  while (isEditable(first - 1)) --first;
  while (isEditable(last + 1)) ++last;
}

void PictureEdit::fitOffset() {
  int w = displayWidth();
  if (parts_.scroll <= 0 || w <= 0) {
    offset_ = 0;
    return;
  }
  if (pos_ < offset_) offset_ = pos_;
  if (pos_ >= offset_ + w) offset_ = pos_ - w + 1;
}

void PictureEdit::moved() {
  clearPending_ = false;
  typeOut_ = false;
  standsAfter_ = false;
}

bool PictureEdit::accepts(int i, char32_t& ch) const {
  char t = tmpl_.empty() ? 'X' : (i < static_cast<int>(tmpl_.size()) ? tmpl_[static_cast<size_t>(i)] : 'X');
  switch (type_) {
    case 'N':
      if (isDigit(ch) || ch == U'-') return true;
      return t == '#' && (ch == U' ' || ch == U'+');
    case 'D':
      return isDigit(ch);
    case 'L': {
      char32_t u = upperAscii(ch);
      if (t == 'Y') {
        if (u != U'Y' && u != U'N') return false;
      } else if (u != U'T' && u != U'F' && u != U'Y' && u != U'N') {
        return false;
      }
      ch = u;
      return true;
    }
    default:
      break;
  }
  if (ch < 32) return false;
  switch (t) {
    case 'A': case 'a':
      if (!isLetter(ch)) return false;
      break;
    case 'N': case 'n':
      if (!isLetter(ch) && !isDigit(ch)) return false;
      break;
    case '9':
      if (!isDigit(ch)) return false;
      break;
    case '#':
      if (!isDigit(ch) && ch != U' ' && ch != U'+' && ch != U'-') return false;
      break;
    case 'L': case 'l': {
      char32_t u = upperAscii(ch);
      if (u != U'T' && u != U'F' && u != U'Y' && u != U'N') return false;
      ch = u;
      break;
    }
    case 'Y': case 'y': {
      char32_t u = upperAscii(ch);
      if (u != U'Y' && u != U'N') return false;
      ch = u;
      break;
    }
    default:
      break;
  }
  if (parts_.upper || t == '!') ch = upperAscii(ch);
  return true;
}

bool PictureEdit::input(char32_t ch, bool insertMode) {
  if (editable_.empty()) {
    typeOut_ = true;
    return false;
  }
  // The field is full and the cursor stands past its end: what was typed stays as it is (unless
  // the first key replaces the value anyway).
  if (typeOut_ && !(clearPending_ && standsAfter_)) return false;
  if (type_ == 'N' && (ch == U'.' || ch == U',')) {
    if (decPos_ < 0) return false;
    toDecPos();
    return true;
  }
  if (clearPending_) {
    // The first character typed replaces the old value; a refused one changes nothing.
    int at = type_ == 'N' || standsAfter_ ? firstEditable() : pos_;
    char32_t probe = ch;
    if (!accepts(at, probe)) return false;
    if (at == firstEditable()) clearAll();
    if (standsAfter_) {
      pos_ = at;
      typeOut_ = false;
      standsAfter_ = false;
    }
    clearPending_ = false;
  }
  if (!accepts(pos_, ch)) return false;
  if (insertMode && type_ != 'L') {
    int first, last;
    runBounds(pos_, first, last);
    for (int j = last; j > pos_; --j) buf_[static_cast<size_t>(j)] = buf_[static_cast<size_t>(j - 1)];
  }
  buf_[static_cast<size_t>(pos_)] = ch;
  changed_ = true;
  int n = nextEditable(pos_ + 1);
  if (n < 0) {
    typeOut_ = true;
  } else {
    pos_ = n;
    typeOut_ = false;
  }
  fitOffset();
  return true;
}

void PictureEdit::left() {
  moved();
  int p = prevEditable(pos_ - 1);
  if (p >= 0) pos_ = p;
  fitOffset();
}

void PictureEdit::right() {
  moved();
  int n = nextEditable(pos_ + 1);
  if (n >= 0) pos_ = n;
  fitOffset();
}

void PictureEdit::home() {
  moved();
  pos_ = firstEditable();
  fitOffset();
}

void PictureEdit::end() {
  moved();
  // After the last character typed, or on the last position when the field is full.
  int lastChar = -1;
  for (int i : editable_)
    if (buf_[static_cast<size_t>(i)] != U' ') lastChar = i;
  if (lastChar < 0) {
    pos_ = firstEditable();
  } else {
    int n = nextEditable(lastChar + 1);
    pos_ = n >= 0 ? n : lastChar;
  }
  fitOffset();
}

void PictureEdit::wordLeft() {
  moved();
  int p = prevEditable(pos_ - 1);
  while (p >= 0 && buf_[static_cast<size_t>(p)] == U' ') p = prevEditable(p - 1);
  while (p >= 0) {
    int q = prevEditable(p - 1);
    if (q < 0 || buf_[static_cast<size_t>(q)] == U' ') break;
    p = q;
  }
  pos_ = p >= 0 ? p : firstEditable();
  fitOffset();
}

void PictureEdit::wordRight() {
  moved();
  int p = pos_;
  while (p >= 0 && buf_[static_cast<size_t>(p)] != U' ') p = nextEditable(p + 1);
  while (p >= 0 && buf_[static_cast<size_t>(p)] == U' ') p = nextEditable(p + 1);
  pos_ = p >= 0 ? p : lastEditable();
  fitOffset();
}

void PictureEdit::del() {
  moved();
  if (!isEditable(pos_)) return;
  int first, last;
  runBounds(pos_, first, last);
  for (int j = pos_; j < last; ++j) buf_[static_cast<size_t>(j)] = buf_[static_cast<size_t>(j + 1)];
  buf_[static_cast<size_t>(last)] = U' ';
  changed_ = true;
}

void PictureEdit::backspace() {
  if (typeOut_) {
    // Past the end of a full field: the last character typed goes.
    moved();
    del();
    return;
  }
  moved();
  int p = prevEditable(pos_ - 1);
  if (p < 0) return;
  pos_ = p;
  del();
  fitOffset();
}

void PictureEdit::delEnd() {
  moved();
  for (int i : editable_)
    if (i >= pos_) buf_[static_cast<size_t>(i)] = U' ';
  changed_ = true;
}

void PictureEdit::delWordRight() {
  moved();
  if (!isEditable(pos_)) return;
  int guard = width();
  while (guard-- > 0 && buf_[static_cast<size_t>(pos_)] != U' ') del();
  guard = width();
  bool any = false;
  for (int i : editable_)
    if (i > pos_ && buf_[static_cast<size_t>(i)] != U' ') any = true;
  while (any && guard-- > 0 && buf_[static_cast<size_t>(pos_)] == U' ') del();
}

void PictureEdit::delWordLeft() {
  wordLeft();
  delWordRight();
}

void PictureEdit::clearAll() {
  moved();
  for (size_t i = 0; i < buf_.size(); ++i) {
    if (editableAt_[i]) {
      buf_[i] = U' ';
    } else if (type_ == 'N' && static_cast<int>(i) != decPos_ && (buf_[i] == U',' || buf_[i] == U'.')) {
      buf_[i] = U' ';  // thousands separators belong to the old digits
    }
  }
  pos_ = firstEditable();
  changed_ = true;
  fitOffset();
}

Value PictureEdit::numberValue() const {
  std::string intPart, fracPart;
  bool negative = false;
  for (size_t i = 0; i < buf_.size(); ++i) {
    char32_t c = buf_[i];
    if (c == U'-' || c == U'(') negative = true;
    if (!isDigit(c) || !editableAt_[i]) continue;
    if (decPos_ >= 0 && static_cast<int>(i) > decPos_) fracPart.push_back(static_cast<char>(c));
    else intPart.push_back(static_cast<char>(c));
  }
  std::string text = (intPart.empty() ? "0" : intPart) + (fracPart.empty() ? "" : "." + fracPart);
  double v = val(text);
  if (negative) v = -v;
  Number n = original_.num();
  n.v = v;
  return Value(n);
}

void PictureEdit::toDecPos() {
  if (type_ != 'N' || decPos_ < 0) return;
  if (clearPending_) clearAll();
  clearPending_ = false;
  Value v = numberValue();
  bool negativeZero = v.dbl() == 0.0;
  if (negativeZero) {
    negativeZero = false;
    for (char32_t c : buf_)
      if (c == U'-') negativeZero = true;
  }
  std::string funcs = parts_.european ? "@E " : "";
  buf_ = toU32(transform(v, funcs + tmpl_));
  if (buf_.size() < tmpl_.size()) buf_.resize(tmpl_.size(), U' ');
  if (negativeZero) {
    // "-" typed before the point: keep it in front of the zero.
    for (int i = decPos_ - 1; i >= 0; --i)
      if (buf_[static_cast<size_t>(i)] == U' ') {
        buf_[static_cast<size_t>(i)] = U'-';
        break;
      }
  }
  changed_ = true;
  typeOut_ = false;
  int n = nextEditable(decPos_ + 1);
  pos_ = n >= 0 ? n : lastEditable();
  fitOffset();
}

void PictureEdit::undo() { reset(original_); }

Value PictureEdit::value() const {
  if (!changed_) return original_;
  switch (type_) {
    case 'N':
      return numberValue();
    case 'D': {
      bool blank = true;
      for (int i : editable_)
        if (buf_[static_cast<size_t>(i)] != U' ') blank = false;
      if (blank) return Value(Date());
      std::string text = toUtf8(buf_);
      return Value(dates_.rollingYears ? ctodEntry(text, dates_.format) : ctod(text, dates_.format));
    }
    case 'L': {
      char32_t c = buf_.empty() ? U'F' : upperAscii(buf_[0]);
      return Value(c == U'T' || c == U'Y');
    }
    default: {
      std::u32string out;
      if (parts_.insert && !tmpl_.empty()) {
        for (int i : editable_) out.push_back(buf_[static_cast<size_t>(i)]);
      } else {
        out = buf_;
      }
      // Characters of the value beyond what the field shows are kept.
      std::u32string orig = toU32(original_.str());
      if (orig.size() > out.size()) out += orig.substr(out.size());
      return Value(toUtf8(out));
    }
  }
}

bool PictureEdit::badDate() const {
  if (type_ != 'D' || !changed_) return false;
  bool blank = true;
  for (int i : editable_)
    if (buf_[static_cast<size_t>(i)] != U' ') blank = false;
  return !blank && value().date().empty();
}

void PictureEdit::reset(const Value& value) {
  original_ = value;
  build();
}

void PictureEdit::standAfterValue() {
  int lastChar = -1;
  for (int i : editable_)
    if (buf_[static_cast<size_t>(i)] != U' ') lastChar = i;
  if (lastChar < 0) return;   // nothing typed: the cursor stays on the first position
  int n = nextEditable(lastChar + 1);
  pos_ = n >= 0 ? n : lastChar;
  typeOut_ = n < 0;
  standsAfter_ = true;
  fitOffset();
}

}  // namespace xq::tui
