#include "platform/textui/browse.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/textui/browse_table.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/utf.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"

namespace xq::tui {
namespace {

namespace fs = std::filesystem;

class TuiBrowse : public ::testing::Test {
 protected:
  TuiBrowse() { s.setColour("N/W,W+/N"); }
  MemoryBackend dev{25, 80};
  Screen s{dev};
  std::vector<std::string> items{"one", "two", "three", "four", "five", "six", "seven"};
  size_t index = 0;

  // Rows 0..5 of the screen: heading, separator, four data rows.
  Browse make() {
    Browse b(s, 0, 0, 5, 19, arraySource(index, [this] { return items.size(); }));
    b.setHeadSep("─");
    b.addColumn({"Name", [this] { return items[index]; }, 8, {}, {}});
    return b;
  }
  std::string row(int r, int width = 8) { return s.text(r, 0, width); }
};

TEST_F(TuiBrowse, DrawsHeadingAndRowsWithTheHighlight) {
  Browse b = make();
  b.stabilize();
  EXPECT_EQ(b.rowCount(), 4);
  EXPECT_EQ(row(0), "Name    ");
  EXPECT_EQ(row(1), "────────");
  EXPECT_EQ(row(2), "one     ");
  EXPECT_EQ(row(5), "four    ");
  EXPECT_EQ(s.attrAt(2, 0), attr("W+/N"));  // highlighted cell
  EXPECT_EQ(s.attrAt(3, 0), attr("N/W"));
  EXPECT_EQ(s.screenRow(), 2);
}

// The junction of the heading separator stands under the separator's line, whatever its width.
TEST_F(TuiBrowse, TheHeadingJunctionStandsUnderTheColumnSeparatorsLine) {
  struct Case {
    const char* colSep;
    const char* want;
  } cases[] = {{" │ ", "─────┬────"}, {"│", "────┬──"}};
  for (const auto& c : cases) {
    Browse b(s, 0, 0, 5, 19, arraySource(index, [this] { return items.size(); }));
    b.setHeadSep("─┬─");
    b.setColSep(c.colSep);
    b.addColumn({"Name", [this] { return items[index].substr(0, 4); }, 4, {}, {}});
    b.addColumn({"No", [] { return std::string("12"); }, 2, {}, {}});
    b.stabilize();
    std::string data = s.text(2, 0, int(xq::utf8Length(c.want)));
    EXPECT_EQ(s.text(1, 0, int(xq::utf8Length(c.want))), c.want) << c.colSep;
    std::string sep = s.text(1, 0, int(xq::utf8Length(c.want)));
    EXPECT_EQ(xq::utf8Length(data.substr(0, data.find("│"))), xq::utf8Length(sep.substr(0, sep.find("┬")))) << data;
  }
}

TEST_F(TuiBrowse, MovesScrollAndReportHits) {
  Browse b = make();
  int bottomHits = 0, topHits = 0;
  b.onHitBottom = [&] { ++bottomHits; };
  b.onHitTop = [&] { ++topHits; };
  b.stabilize();
  b.up();
  b.stabilize();
  EXPECT_TRUE(b.hitTop());
  EXPECT_EQ(topHits, 1);

  for (int i = 0; i < 4; ++i) {
    b.down();
    b.stabilize();
  }
  EXPECT_FALSE(b.hitBottom());
  EXPECT_EQ(index, 4u);                 // "five"
  EXPECT_EQ(b.rowPos(), 4);             // the last row: the rows scrolled by one
  EXPECT_EQ(row(2), "two     ");
  EXPECT_EQ(row(5), "five    ");

  b.goBottom();
  b.stabilize();
  EXPECT_EQ(items[index], "seven");
  EXPECT_EQ(row(5), "seven   ");
  b.down();
  b.stabilize();
  EXPECT_TRUE(b.hitBottom());
  EXPECT_EQ(bottomHits, 1);

  b.pageUp();
  b.stabilize();
  EXPECT_EQ(items[index], "three");
  EXPECT_EQ(b.rowPos(), 3);  // only two rows above it
  b.pageUp();
  b.stabilize();
  EXPECT_EQ(items[index], "one");       // a part page: to the first row
  EXPECT_EQ(b.rowPos(), 1);
  b.pageDown();
  b.stabilize();
  EXPECT_EQ(items[index], "five");
  b.applyKey(key::kCtrlPgUp);
  b.stabilize();
  EXPECT_EQ(index, 0u);
}

// A move of the highlight to the next row within the rows shown draws only the row it leaves and
// the row it enters; a move that scrolls, a page and a refresh draw every row.
TEST_F(TuiBrowse, AMoveWithinTheRowsShownRedrawsOnlyItsTwoRows) {
  int drawn = 0;
  Browse b(s, 0, 0, 5, 19, arraySource(index, [this] { return items.size(); }));
  b.setHeadSep("─");
  b.addColumn({"Name", [&] { ++drawn; return items[index]; }, 8, {}, {}});
  b.stabilize();
  struct Step {
    void (Browse::*move)();
    int rowsDrawn;
    const char* current;
  } steps[] = {{&Browse::down, 2, "two"},   {&Browse::down, 2, "three"}, {&Browse::up, 2, "two"},
               {&Browse::down, 2, "three"}, {&Browse::down, 2, "four"},  {&Browse::down, 4, "five"},
               {&Browse::pageUp, 4, "one"}};
  for (const Step& st : steps) {
    drawn = 0;
    (b.*st.move)();
    b.stabilize();
    EXPECT_EQ(drawn, st.rowsDrawn) << st.current;
    EXPECT_EQ(items[index], st.current);
    // rowPos() counts from 1; the data rows start on screen row 2.
    EXPECT_EQ(row(1 + b.rowPos()), xq::padr(st.current, 8));
    EXPECT_EQ(s.attrAt(1 + b.rowPos(), 0), attr("W+/N")) << st.current;
    for (int r = 1; r <= 4; ++r) {
      if (r != b.rowPos()) {
        EXPECT_EQ(s.attrAt(1 + r, 0), attr("N/W")) << st.current << " row " << r;
      }
    }
  }
  drawn = 0;
  b.refreshAll();
  b.stabilize();
  EXPECT_EQ(drawn, 4);
}

TEST_F(TuiBrowse, ColourBlocksPerCell) {
  Browse b = make();
  b.setColours("N/W,W+/N,R+/W,W+/R");
  // Rows with an "e" in them use the third and fourth colours.
  b.column(1).colourBlock = [](const std::string& cell) {
    return cell.find('e') != std::string::npos ? std::vector<int>{3, 4} : std::vector<int>{1, 2};
  };
  b.stabilize();
  EXPECT_EQ(s.attrAt(2, 0), attr("W+/R"));  // "one", highlighted
  EXPECT_EQ(s.attrAt(3, 0), attr("N/W"));   // "two"
  EXPECT_EQ(s.attrAt(4, 0), attr("R+/W"));  // "three"
  EXPECT_EQ(b.colourBlock(1), (std::vector<int>{3, 4}));
}

// With the row highlight every cell of the current row is lit, else only the current column's.
TEST_F(TuiBrowse, TheRowHighlightLightsEveryCellOfTheRow) {
  for (bool rowLite : {false, true}) {
    Browse b(s, 0, 0, 5, 19, arraySource(index, [this] { return items.size(); }));
    b.setRowLite(rowLite);
    b.addColumn({"Name", [this] { return items[index]; }, 6, {}, {}});
    b.addColumn({"No", [] { return std::string("12"); }, 2, {}, {}});
    b.stabilize();
    EXPECT_EQ(s.attrAt(1, 0), attr("W+/N"));
    EXPECT_EQ(s.attrAt(1, 7), attr(rowLite ? "W+/N" : "N/W")) << rowLite;
    EXPECT_EQ(s.attrAt(2, 7), attr("N/W"));
  }
}

TEST_F(TuiBrowse, FrozenColumnStaysWhenPanning) {
  Browse b(s, 0, 0, 4, 13, arraySource(index, [this] { return items.size(); }));
  b.addColumn({"Nr", [this] { return std::to_string(index + 1); }, 2, {}, {}});
  b.addColumn({"Name", [this] { return items[index]; }, 5, {}, {}});
  b.addColumn({"Len", [this] { return std::to_string(items[index].size()); }, 5, {}, {}});
  b.setFreeze(1);
  b.stabilize();
  EXPECT_EQ(s.text(0, 0, 14), "Nr Name  Len  ");
  b.setColPos(3);
  b.stabilize();
  EXPECT_EQ(s.text(0, 0, 14), "Nr Name  Len  ");  // all three fit
  b.column(2).width = 8;
  b.stabilize();  // the frozen column stays, the third scrolls into view
  b.refreshAll();
  b.stabilize();
  EXPECT_EQ(s.text(0, 0, 14), "Nr Len        ");
  EXPECT_EQ(s.text(1, 3, 1), "3");
  b.left();
  b.stabilize();
  EXPECT_EQ(s.text(0, 0, 11), "Nr Name    ");
}

TEST_F(TuiBrowse, SearchRepositionsAroundTheFoundRow) {
  Browse b = make();
  b.stabilize();
  b.down();
  b.stabilize();
  b.down();
  b.stabilize();  // "three" on row 3
  index = 5;      // a search lands on "six"
  b.refreshAll();
  b.stabilize();
  EXPECT_EQ(items[index], "six");
  EXPECT_EQ(b.rowPos(), 3);
  EXPECT_EQ(row(2), "four    ");
  EXPECT_EQ(row(4), "six     ");
  EXPECT_EQ(s.attrAt(4, 0), attr("W+/N"));
  index = 0;  // near the top there are not enough rows above: the highlight moves up
  b.refreshAll();
  b.stabilize();
  EXPECT_EQ(b.rowPos(), 1);
  EXPECT_EQ(row(2), "one     ");
}

TEST_F(TuiBrowse, EmptySourceShowsNothing) {
  items.clear();
  Browse b = make();
  b.stabilize();
  EXPECT_EQ(row(2), "        ");
  EXPECT_EQ(b.rowsShown(), 0);
  b.down();
  b.stabilize();
  EXPECT_TRUE(b.hitBottom());
}

// ---------------------------------------------------------------------------- over a table

using TempFolder = xq::testkit::TempFolder;

void appendFromAnotherProcess(const fs::path& dbf, const std::string& name) {
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int rc = 0;
    try {
      auto t = xbase::Table::open(dbf);
      t->attachIndex("names.ntx");
      if (!t->append()) rc = 2;
      else t->putStr(0, name);
      t->close();
    } catch (...) {
      rc = 3;
    }
    ::_exit(rc);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TuiBrowse, TableBrowseKeepsItsHighlightWhenAnotherProcessAppends) {
  TempFolder dir;
  fs::path dbf = dir.path() / "names.dbf";
  xbase::Table::create(dbf, "NAME,C,10,0");
  auto t = xbase::Table::open(dbf);
  for (const char* n : {"B", "D", "F", "H", "K"}) {
    ASSERT_TRUE(t->append());
    t->putStr(0, n);
    t->commit();
    t->unlock();
  }
  t->createIndex({"names.ntx", "", "name", "", false, false});
  t->setOrder(1);
  t->goTop();

  Browse b(s, 0, 0, 3, 9, tableSource(*t));
  b.addColumn({"", [&] { return t->str(0); }, 10, {}, {}});
  b.stabilize();
  b.down();
  b.stabilize();
  b.down();
  b.stabilize();
  ASSERT_EQ(xq::trim(t->str(0)), "F");
  ASSERT_EQ(b.rowPos(), 3);

  // A record that sorts above the highlight, then one between the rows shown.
  appendFromAnotherProcess(dbf, "A");
  b.refreshAll();
  b.stabilize();
  EXPECT_EQ(xq::trim(t->str(0)), "F");
  EXPECT_EQ(b.rowPos(), 3);
  EXPECT_EQ(s.text(0, 0, 1) + s.text(1, 0, 1) + s.text(2, 0, 1) + s.text(3, 0, 1), "BDFH");

  appendFromAnotherProcess(dbf, "E");
  b.refreshAll();
  b.stabilize();
  EXPECT_EQ(xq::trim(t->str(0)), "F");
  EXPECT_EQ(b.rowPos(), 3);
  EXPECT_EQ(s.text(0, 0, 1) + s.text(1, 0, 1) + s.text(2, 0, 1) + s.text(3, 0, 1), "DEFH");
  EXPECT_EQ(s.attrAt(2, 0), attr("W+/N"));

  // The new records are reachable by moving.
  b.goTop();
  b.stabilize();
  EXPECT_EQ(xq::trim(t->str(0)), "A");
}

TEST_F(TuiBrowse, TableSkipStaysOnTheLastAndFirstRecord) {
  TempFolder dir;
  fs::path dbf = dir.path() / "few.dbf";
  xbase::Table::create(dbf, "NAME,C,4,0");
  auto t = xbase::Table::open(dbf);
  for (const char* n : {"a", "b", "c"}) {
    ASSERT_TRUE(t->append());
    t->putStr(0, n);
    t->commit();
    t->unlock();
  }
  t->goTo(2);
  EXPECT_EQ(skipRecords(*t, 5), 1);
  EXPECT_FALSE(t->eof());
  EXPECT_EQ(t->recno(), 3u);
  t->goTo(2);
  EXPECT_EQ(skipRecords(*t, -5), -1);
  EXPECT_EQ(t->recno(), 1u);
  EXPECT_EQ(skipRecords(*t, 0), 0);
}

}  // namespace
}  // namespace xq::tui
