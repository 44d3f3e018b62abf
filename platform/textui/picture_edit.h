#pragma once
// The edit buffer of one entry field: a value shown through its picture, a cursor on the
// positions the picture lets the user type into, and the editing operations of the run time's
// entry fields. It knows nothing of screens or keys; Read (get.h) drives it.
//
// The buffer is the picture's display of the value (transform()), so literals of the template stay
// where they are shown and the cursor jumps over them. Leaving the field turns the buffer back into
// a value of the field's type:
//   C  the buffer as shown (template literals included, as the run time kept them) unless "@R",
//      which takes the literals out; characters of the value beyond the buffer are kept;
//   N  the digits, the sign and the decimal point of the buffer ("," is the point under "@E");
//   D  the date read under the date format (a partly typed date is a bad date, see badDate());
//   L  "T"/"Y" true, "F"/"N" false.
// Numbers and "@K" fields are cleared by the first character typed on the first position before
// any other key, so that typing replaces the old value.
#include <string>
#include <string_view>
#include <vector>

#include "platform/values/date.h"
#include "platform/values/number.h"
#include "platform/values/value.h"

namespace xq::tui {

// How two-digit years of typed dates are read.
struct DateEntry {
  DateFormat format;        // the program's date format and epoch
  bool rollingYears = true; // true: a window around today (ctodEntry); false: the format's fixed epoch
};

class PictureEdit {
 public:
  PictureEdit(const Value& value, std::string_view picture, const DateEntry& dates = {});

  char type() const { return type_; }                 // 'C', 'N', 'D' or 'L'
  const std::u32string& buffer() const { return buf_; }
  std::string bufferText() const;                     // UTF-8
  int pos() const { return pos_; }                    // cursor: index into the buffer
  int width() const { return static_cast<int>(buf_.size()); }
  // Columns the field takes on the screen ("@S<n>": n, else the buffer's width) and the first
  // buffer position shown there.
  int displayWidth() const;
  int displayOffset() const { return offset_; }
  std::u32string displayText() const;                 // the part of the buffer shown
  bool changed() const { return changed_; }
  // True after the cursor was asked to move past the last position (typed past the end, Right
  // at the end); the entry then leaves the field unless confirm mode holds it.
  bool typeOut() const { return typeOut_; }
  bool hasEditable() const { return !editable_.empty(); }
  bool isEditable(int i) const;

  // ---- keys of the field
  // A typed character; false when the picture refuses it at the cursor or the cursor stands past
  // the end of the field (nothing changes).
  bool input(char32_t ch, bool insertMode);
  void left();
  void right();
  void home();
  void end();
  void wordLeft();
  void wordRight();
  void backspace();
  void del();
  void delEnd();        // Ctrl+Y: from the cursor to the end
  void delWordRight();  // Ctrl+T
  void delWordLeft();   // Ctrl+Backspace
  void clearAll();      // every editable position blank, cursor to the first
  void toDecPos();      // "." or "," in a number: integer part right-aligned, cursor after the point
  void undo();          // the buffer of the value again

  // ---- values
  // The value the buffer stands for (the original value when nothing was changed).
  Value value() const;
  // A date field whose buffer is neither blank nor a valid date.
  bool badDate() const;
  // Shows another value (after a VALID or a key handler changed it); the cursor goes home.
  void reset(const Value& value);
  // After a refused value: the cursor stands after the value (past the end of a full field), so
  // that Backspace takes back what was typed; a field that clears on the first key still does.
  void standAfterValue();
  // The display of a value through this field's picture (the field without focus).
  static std::string display(const Value& value, std::string_view picture, const DateFormat& df);

 private:
  void build();
  int firstEditable() const;
  int lastEditable() const;
  int nextEditable(int from) const;   // -1 when none
  int prevEditable(int from) const;
  bool accepts(int i, char32_t& ch) const;
  void moved();                        // a cursor key: no more clearing on the first key
  void runBounds(int i, int& first, int& last) const;  // contiguous editable run around i
  void fitOffset();
  Value numberValue() const;

  Value original_;
  std::string picture_;
  PictureParts parts_;
  std::string tmpl_;                   // effective template (built for numbers and dates)
  DateEntry dates_;
  char type_ = 'C';
  std::u32string buf_;
  std::vector<bool> editableAt_;
  std::vector<int> editable_;
  int pos_ = 0;
  int offset_ = 0;
  int decPos_ = -1;                    // index of the decimal point in a number's buffer
  bool changed_ = false;
  bool typeOut_ = false;
  bool clearPending_ = false;
  bool standsAfter_ = false;   // placed by standAfterValue() and not moved since
  bool minus_ = false;
};

}  // namespace xq::tui
