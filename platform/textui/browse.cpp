#include "platform/textui/browse.h"

#include <algorithm>

#include "platform/textui/dialogs.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"

namespace xq::tui {

BrowseSource arraySource(size_t& index, std::function<size_t()> count) {
  BrowseSource s;
  s.goTop = [&index] { index = 0; };
  s.goBottom = [&index, count] {
    size_t n = count();
    index = n > 0 ? n - 1 : 0;
  };
  s.skip = [&index, count](long n) -> long {
    long size = static_cast<long>(count());
    if (size == 0) return 0;
    long from = std::min(static_cast<long>(index), size - 1);
    long to = std::clamp(from + n, 0L, size - 1);
    index = static_cast<size_t>(to);
    return to - from;
  };
  s.atEnd = [&index, count] { return index >= count(); };
  s.position = [&index] { return static_cast<uint64_t>(index); };
  return s;
}

Browse::Browse(Screen& screen, int top, int left, int bottom, int right, BrowseSource source)
    : screen_(screen), top_(top), left_(left), bottom_(bottom), right_(right), src_(std::move(source)) {
  const ColourSet& c = screen_.colours();
  colours_ = {c.standard(), c.enhanced()};
}

void Browse::addColumn(BrowseColumn column) {
  columns_.push_back(std::move(column));
  autoWidth_.push_back(-1);
  configured_ = false;
}

BrowseColumn& Browse::column(int n) {
  configured_ = false;
  return columns_.at(static_cast<size_t>(n - 1));
}

void Browse::setColours(std::string_view list) {
  // A browse's list may hold any number of entries, not just the five slots of a colour string.
  colours_.clear();
  for (;;) {
    size_t comma = list.find(',');
    colours_.push_back(parseAttr(list.substr(0, comma)).value_or(screen_.colours().standard()));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  if (colours_.size() < 2) colours_.push_back(screen_.colours().enhanced());
  refreshAll_ = true;
}

Attr Browse::colourAt(int entry) const {
  if (entry >= 1 && entry <= static_cast<int>(colours_.size())) return colours_[static_cast<size_t>(entry - 1)];
  return colours_.front();
}

std::vector<int> Browse::blockOf(int c, const std::string& text) const {
  std::vector<int> b;
  const BrowseColumn& col = columns_[static_cast<size_t>(c)];
  if (col.colourBlock) b = col.colourBlock(text);
  if (b.empty()) b.push_back(1);
  if (b.size() < 2) b.push_back(2);
  return b;
}

std::vector<int> Browse::colourBlock(int column) const {
  int c = column - 1;
  if (c < 0 || c >= columnCount()) return {1, 2};
  std::string text = c < static_cast<int>(currentCells_.size()) ? currentCells_[static_cast<size_t>(c)] : std::string();
  return blockOf(c, text);
}

// -------------------------------------------------------------------------------------- moves

void Browse::move(Move m) {
  pending_ = m;
  hitTop_ = hitBottom_ = false;
  stable_ = false;
}

void Browse::down() { move(Move::Down); }
void Browse::up() { move(Move::Up); }
void Browse::pageDown() { move(Move::PageDown); }
void Browse::pageUp() { move(Move::PageUp); }
void Browse::goTop() { move(Move::Top); }
void Browse::goBottom() { move(Move::Bottom); }

void Browse::left() {
  if (colPos_ > 0) --colPos_;
  refreshAll_ = true;
  stable_ = false;
}
void Browse::right() {
  if (colPos_ < columnCount() - 1) ++colPos_;
  refreshAll_ = true;
  stable_ = false;
}
void Browse::home() { setColPos(1); }
void Browse::end() { setColPos(columnCount()); }
void Browse::setColPos(int column) {
  colPos_ = std::clamp(column - 1, 0, std::max(0, columnCount() - 1));
  refreshAll_ = true;
  stable_ = false;
}

bool Browse::applyKey(int k) {
  switch (k) {
    case key::kDown: down(); return true;
    case key::kUp: up(); return true;
    case key::kPgDn: pageDown(); return true;
    case key::kPgUp: pageUp(); return true;
    case key::kCtrlPgDn: goBottom(); return true;
    case key::kCtrlPgUp: goTop(); return true;
    case key::kLeft: left(); return true;
    case key::kRight: right(); return true;
    case key::kHome: home(); return true;
    case key::kEnd: end(); return true;
    default: return false;
  }
}

void Browse::refreshAll() {
  refreshAll_ = true;
  stable_ = false;
}

void Browse::refreshCurrent() {
  refreshCurrent_ = true;
  stable_ = false;
}

// ------------------------------------------------------------------------------------- layout

void Browse::configure() {
  headRows_ = 0;
  footRows_ = 0;
  for (const BrowseColumn& c : columns_) {
    if (!c.heading.empty()) headRows_ = std::max(headRows_, static_cast<int>(splitLines(c.heading).size()));
    if (!c.footing.empty()) footRows_ = std::max(footRows_, static_cast<int>(splitLines(c.footing).size()));
  }
  headSepRows_ = headSep_.empty() ? 0 : 1;
  footSepRows_ = footSep_.empty() || footRows_ == 0 ? 0 : 1;
  int height = bottom_ - top_ + 1;
  rowCount_ = std::max(1, height - headRows_ - headSepRows_ - footRows_ - footSepRows_);
  rowPos_ = std::min(rowPos_, rowCount_ - 1);
  configured_ = true;
  refreshAll_ = true;
}

int Browse::widthOf(int c) const {
  const BrowseColumn& col = columns_[static_cast<size_t>(c)];
  if (col.width > 0) return col.width;
  int w = autoWidth_[static_cast<size_t>(c)];
  for (const std::string& line : splitLines(col.heading)) w = std::max(w, textWidth(line));
  return std::max(1, w);
}

void Browse::layout() {
  const int areaWidth = right_ - left_ + 1;
  const int sepWidth = textWidth(colSep_);
  const int n = columnCount();
  const int frozen = std::clamp(freeze_, 0, n);
  auto build = [&] {
    shown_.clear();
    int x = 0;
    auto place = [&](int c) {
      int sepX = -1;
      if (!shown_.empty()) {
        sepX = x;
        x += sepWidth;
      }
      if (x >= areaWidth) return false;
      int w = std::min(widthOf(c), areaWidth - x);
      shown_.push_back(Layout{c, x, w, sepX});
      x += w;
      return true;
    };
    for (int c = 0; c < frozen; ++c)
      if (!place(c)) return;
    bool first = true;
    for (int c = std::max(leftVisible_, frozen); c < n; ++c) {
      // The first scrolling column is shown even when cut; the others only when whole.
      if (!first && x + sepWidth + widthOf(c) > areaWidth) break;
      first = false;
      if (!place(c)) break;
    }
  };
  if (colPos_ >= frozen && colPos_ < leftVisible_) leftVisible_ = colPos_;
  leftVisible_ = std::max(leftVisible_, frozen);
  for (;;) {
    build();
    bool visible = std::any_of(shown_.begin(), shown_.end(), [&](const Layout& l) { return l.column == colPos_; });
    if (visible || colPos_ < frozen || leftVisible_ >= colPos_) break;
    ++leftVisible_;
  }
}

// ------------------------------------------------------------------------------------ drawing

void Browse::drawFrame() {
  const int areaWidth = right_ - left_ + 1;
  const Attr a = colourAt(1);
  auto lineOf = [](const std::string& text, int i) {
    std::vector<std::string> lines = splitLines(text);
    return i < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(i)] : std::string();
  };
  auto textRows = [&](int firstRow, int rows, bool heading) {
    for (int i = 0; i < rows; ++i) {
      std::u32string line(static_cast<size_t>(areaWidth), U' ');
      for (const Layout& l : shown_) {
        const BrowseColumn& col = columns_[static_cast<size_t>(l.column)];
        std::u32string t = toU32(lineOf(heading ? col.heading : col.footing, i));
        t.resize(static_cast<size_t>(l.width), U' ');
        line.replace(static_cast<size_t>(l.x), t.size(), t);
      }
      screen_.say(top_ + firstRow + i, left_, line, a);
    }
  };
  auto sepRow = [&](int row, const std::string& sep) {
    std::u32string s = toU32(sep);
    std::u32string line(static_cast<size_t>(areaWidth), s.empty() ? U' ' : s[0]);
    if (s.size() >= 3) {
      // "═╤═": the middle part stands where a column separator crosses the line, centred in the
      // separator's width (under the "│" of " │ ").
      std::u32string junction = s.substr(1, s.size() - 2);
      const int shift = std::max(0, (textWidth(colSep_) - static_cast<int>(junction.size())) / 2);
      for (const Layout& l : shown_)
        if (l.sepX >= 0)
          for (size_t j = 0; j < junction.size() && l.sepX + shift + static_cast<int>(j) < areaWidth; ++j)
            line[static_cast<size_t>(l.sepX + shift) + j] = junction[j];
    }
    screen_.say(row, left_, line, a);
  };
  textRows(0, headRows_, true);
  if (headSepRows_) sepRow(top_ + headRows_, headSep_);
  int footTop = top_ + headRows_ + headSepRows_ + rowCount_;
  if (footSepRows_) sepRow(footTop, footSep_);
  textRows(footTop + footSepRows_ - top_, footRows_, false);
}

void Browse::blankRow(int r) {
  const int areaWidth = right_ - left_ + 1;
  std::u32string line(static_cast<size_t>(areaWidth), U' ');
  screen_.say(top_ + headRows_ + headSepRows_ + r, left_, line, colourAt(1));
  // Separators run through empty rows as well.
  std::u32string sep = toU32(colSep_);
  for (const Layout& l : shown_)
    if (l.sepX >= 0) screen_.say(top_ + headRows_ + headSepRows_ + r, left_ + l.sepX, sep, colourAt(1));
}

void Browse::drawRow(int r) {
  const int areaWidth = right_ - left_ + 1;
  const int y = top_ + headRows_ + headSepRows_ + r;
  const bool current = r == rowPos_;
  if (current) currentCells_.assign(columns_.size(), std::string());
  std::u32string blank(static_cast<size_t>(areaWidth), U' ');
  screen_.say(y, left_, blank, colourAt(1));
  std::u32string sep = toU32(colSep_);
  for (const Layout& l : shown_) {
    const BrowseColumn& col = columns_[static_cast<size_t>(l.column)];
    std::string text = col.block ? col.block() : std::string();
    if (current) currentCells_[static_cast<size_t>(l.column)] = text;
    std::vector<int> b = blockOf(l.column, text);
    bool lit = current && autoLite_ && (rowLite_ || l.column == colPos_);
    std::u32string t = toU32(text);
    t.resize(static_cast<size_t>(l.width), U' ');
    if (l.sepX >= 0) screen_.say(y, left_ + l.sepX, sep, colourAt(1));
    screen_.say(y, left_ + l.x, t, colourAt(lit ? b[1] : b[0]));
  }
  if (current) {
    // Cells of columns scrolled out of sight still count for colourBlock().
    for (size_t c = 0; c < columns_.size(); ++c)
      if (currentCells_[c].empty() && columns_[c].block) currentCells_[c] = columns_[c].block();
  }
}

void Browse::fill() {
  if (src_.atEnd()) src_.goBottom();   // past the end (a failed search): the last row
  if (src_.atEnd()) {
    rowPos_ = 0;
    rowsShown_ = 0;
    currentCells_.clear();
    for (int r = 0; r < rowCount_; ++r) blankRow(r);
    return;
  }
  src_.skip(0);  // re-read the current row: another process may have changed it
  // Rows above the highlight: as many as there are, up to its screen row.
  long back = src_.skip(-rowPos_);
  rowPos_ = static_cast<int>(-back);
  int last = 0;
  drawRow(0);
  for (int r = 1; r < rowCount_; ++r) {
    if (src_.skip(1) == 0) break;
    last = r;
    drawRow(r);
  }
  for (int r = last + 1; r < rowCount_; ++r) blankRow(r);
  rowsShown_ = last + 1;
  if (rowPos_ > last) rowPos_ = last;
  src_.skip(-(last - rowPos_));
}

bool Browse::stabilize() {
  // A move of the highlight to the next row up or down within the rows shown redraws only the
  // two rows it leaves and enters; anything else draws every row anew.
  const bool drawn = configured_ && drawn_;
  if (!configured_) configure();
  // The rows of one stabilize() are read in one run of the source (one lock of a table's order).
  const std::shared_ptr<void> run = src_.hold ? src_.hold() : nullptr;
  const Move m = pending_;
  pending_ = Move::None;
  bool redraw = refreshAll_ || m != Move::None;
  const int before = rowPos_;
  bool twoRows = false;
  switch (m) {
    case Move::None: break;
    case Move::Down:
      if (src_.atEnd() || src_.skip(1) == 0) {
        hitBottom_ = true;
      } else {
        rowPos_ = std::min(rowPos_ + 1, rowCount_ - 1);
        twoRows = rowPos_ == before + 1;
      }
      break;
    case Move::Up:
      if (src_.atEnd() || src_.skip(-1) == 0) {
        hitTop_ = true;
      } else {
        rowPos_ = std::max(rowPos_ - 1, 0);
        twoRows = rowPos_ == before - 1;
      }
      break;
    case Move::PageDown: {
      long n = src_.atEnd() ? 0 : src_.skip(rowCount_);
      if (n == 0) hitBottom_ = true;
      else if (n < rowCount_) rowPos_ = std::min(rowPos_ + static_cast<int>(n), rowCount_ - 1);
      break;
    }
    case Move::PageUp: {
      long n = src_.atEnd() ? 0 : -src_.skip(-rowCount_);
      if (n == 0) hitTop_ = true;
      else if (n < rowCount_) rowPos_ = std::max(rowPos_ - static_cast<int>(n), 0);
      break;
    }
    case Move::Top:
      src_.goTop();
      rowPos_ = 0;
      break;
    case Move::Bottom:
      src_.goBottom();
      rowPos_ = rowCount_ - 1;
      break;
  }
  if (redraw && twoRows && drawn && !refreshAll_) {
    const long back = before - rowPos_;   // from the row entered to the row left
    if (src_.skip(back) == back) {
      drawRow(before);
      src_.skip(-back);
    }
    drawRow(rowPos_);
  } else if (redraw) {
    // Columns without a width take it from their first row shown.
    if (!src_.atEnd())
      for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].width <= 0 && autoWidth_[c] < 0 && columns_[c].block)
          autoWidth_[c] = textWidth(columns_[c].block());
    layout();
    drawFrame();
    fill();
    drawn_ = true;
  } else if (refreshCurrent_ && !src_.atEnd()) {
    src_.skip(0);
    drawRow(rowPos_);
  }
  refreshAll_ = refreshCurrent_ = false;
  stable_ = true;

  int x = 0;
  for (const Layout& l : shown_)
    if (l.column == colPos_) x = l.x;
  screen_.setPos(top_ + headRows_ + headSepRows_ + rowPos_, left_ + x);
  if (m != Move::None && hitTop_ && onHitTop) onHitTop();
  if (m != Move::None && hitBottom_ && onHitBottom) onHitBottom();
  return true;
}

int Browse::cursorScreenRow() const { return screen_.usable().top + top_ + headRows_ + headSepRows_ + rowPos_; }

}  // namespace xq::tui
