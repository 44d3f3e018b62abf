#pragma once
// The browse object: rows of a data source shown in columns inside a rectangle of the selected
// window, with a highlighted current row and column, as the run time's browse worked.
//
// The data source is a cursor the browse moves with a skip function (the browse never holds
// records): goTop/goBottom position it, skip(n) moves n rows and answers how many it moved (0 at an
// end), atEnd() tells that there is no current row (no data, or past the last row), and each
// column's block gives the text of the current row. A source over a table moves in the table's
// current order, filter and scope (browse_table.h); arraySource() walks a list.
//
// Moves (down(), pageUp(), goTop() ...) only note what is wanted; stabilize() carries them out
// and redraws. Stabilising re-reads the rows around the source's current row: the highlight stays
// on the row the source stands on, on the same screen row where the rows above allow it. After a
// search that repositioned the source, or a change by another process, refreshAll() followed by
// stabilize() therefore shows the new state around the same record. A move that cannot be made
// sets hitTop()/hitBottom() (and calls onHitTop/onHitBottom) until the next move.
//
// Colours: a list of colours ("n/w,w+/n,r+/w"); a cell is drawn in the first of the two entries
// its column's colour block names (1-based), the highlighted cell in the second. Without a colour
// block a cell uses entries 1 and 2. Headings and separators use entry 1.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/textui/screen.h"

namespace xq::tui {

struct BrowseSource {
  std::function<void()> goTop;
  std::function<void()> goBottom;
  std::function<long(long)> skip;
  std::function<bool()> atEnd;
  std::function<uint64_t()> position;  // identity of the current row (record number, index)
  // Optional: begins a run of moves and reads (one stabilize()) that ends when the token goes.
  std::function<std::shared_ptr<void>()> hold;
};

// A source over a list of `count()` rows; `index` is the current row (0-based), owned by the caller
// so that the column blocks can read it.
BrowseSource arraySource(size_t& index, std::function<size_t()> count);

struct BrowseColumn {
  std::string heading;                  // ";" separates heading lines
  std::function<std::string()> block;   // text of the current row (UTF-8)
  int width = 0;                        // 0: the widest of heading and first row shown
  // Colour block: 1-based entries of the browse's colour list {normal, highlighted} for a cell.
  std::function<std::vector<int>(const std::string& cell)> colourBlock;
  std::string footing;
};

class Browse {
 public:
  Browse(Screen& screen, int top, int left, int bottom, int right, BrowseSource source);

  // ---- configuration
  void addColumn(BrowseColumn column);
  int columnCount() const { return static_cast<int>(columns_.size()); }
  BrowseColumn& column(int n);          // 1-based
  void setColours(std::string_view list);
  void setHeadSep(std::string sep) { headSep_ = std::move(sep); configured_ = false; }
  void setColSep(std::string sep) { colSep_ = std::move(sep); configured_ = false; }
  void setFootSep(std::string sep) { footSep_ = std::move(sep); configured_ = false; }
  void setFreeze(int columns) { freeze_ = columns; configured_ = false; }
  void setAutoLite(bool on) { autoLite_ = on; }
  // The highlight covers every cell of the current row, not only the current column's.
  void setRowLite(bool on) { rowLite_ = on; }
  std::function<void()> onHitTop, onHitBottom;

  // ---- moves (carried out by stabilize())
  void down();
  void up();
  void pageDown();
  void pageUp();
  void goTop();
  void goBottom();
  void left();
  void right();
  void home();   // first column
  void end();    // last column
  void setColPos(int column);   // 1-based
  // Down, Up, PgDn, PgUp, Ctrl+PgDn (bottom), Ctrl+PgUp (top), Left, Right, Home, End. False for
  // any other key.
  bool applyKey(int key);

  // ---- drawing
  void refreshAll();       // every row is read and drawn again
  void refreshCurrent();   // the current row
  // Carries out the pending move and redraws; always stable after one call (true).
  bool stabilize();
  void forceStable() { stabilize(); }
  bool stable() const { return stable_; }

  // ---- state
  bool hitTop() const { return hitTop_; }
  bool hitBottom() const { return hitBottom_; }
  int rowPos() const { return rowPos_ + 1; }       // 1-based row of the highlight
  int colPos() const { return colPos_ + 1; }
  int rowCount() const { return rowCount_; }
  int rowsShown() const { return rowsShown_; }
  // The colour block of a column (1-based) for the current row's cell.
  std::vector<int> colourBlock(int column) const;
  // Absolute screen row of the highlight.
  int cursorScreenRow() const;
  Rect area() const { return Rect{top_, left_, bottom_, right_}; }

 private:
  enum class Move { None, Down, Up, PageDown, PageUp, Top, Bottom };
  struct Layout {
    int column;   // index into columns_
    int x;        // column of the cell inside the area
    int width;    // shown width (may be cut at the right edge)
    int sepX;     // column of the separator before it, -1 when none
  };

  void move(Move m);
  void configure();
  void layout();
  int widthOf(int c) const;
  void drawFrame();
  void drawRow(int r);
  void blankRow(int r);
  void fill();
  Attr colourAt(int entry) const;
  std::vector<int> blockOf(int c, const std::string& text) const;

  Screen& screen_;
  int top_, left_, bottom_, right_;
  BrowseSource src_;
  std::vector<BrowseColumn> columns_;
  std::vector<int> autoWidth_;
  std::vector<Attr> colours_;
  std::string headSep_, colSep_ = " ", footSep_;
  int freeze_ = 0;
  bool autoLite_ = true;
  bool rowLite_ = false;

  bool configured_ = false;
  int headRows_ = 0, headSepRows_ = 0, footRows_ = 0, footSepRows_ = 0;
  int rowCount_ = 1;
  std::vector<Layout> shown_;
  int leftVisible_ = 0;

  Move pending_ = Move::None;
  bool refreshAll_ = true;
  bool refreshCurrent_ = false;
  bool stable_ = false;
  bool drawn_ = false;   // every row was drawn since the layout was made
  bool hitTop_ = false, hitBottom_ = false;
  int rowPos_ = 0, colPos_ = 0;
  int rowsShown_ = 0;
  std::vector<std::string> currentCells_;   // texts of the current row
};

}  // namespace xq::tui
