#pragma once
// A browse source over an open table of the engine: the table's current order, filter and scope
// decide which records are shown and in which order; the record under the highlight is the
// table's current record.
//
// Kept to this header so that the text screen's library itself does not depend on the engine:
// only a program that browses a table (and links the engine anyway) compiles it.
#include <functional>
#include <memory>

#include "platform/textui/browse.h"
#include "platform/textui/table_skip.h"
#include "platform/xbase/table.h"

namespace xq::tui {

// A source over `table`; `skip` replaces skipRecords() (a program's own skip function).
inline BrowseSource tableSource(xbase::Table& table, std::function<long(long)> skip = {}) {
  BrowseSource s;
  s.goTop = [&table] { table.goTop(); };
  s.goBottom = [&table] { table.goBottom(); };
  if (skip) s.skip = std::move(skip);
  else s.skip = [&table](long n) { return skipRecords(table, n); };
  s.atEnd = [&table] { return table.eof(); };
  s.position = [&table] { return static_cast<uint64_t>(table.recno()); };
  s.hold = [&table] { return std::static_pointer_cast<void>(std::make_shared<xbase::Table::ReadRun>(table)); };
  return s;
}

}  // namespace xq::tui
