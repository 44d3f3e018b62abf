#pragma once
// What the parts of the intent journal (intentjournal*.cpp) share and nobody else uses.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/table.h"

namespace xq::common::journal_detail {

std::string numberText(double v);          // a number as written in the journal
double numberOf(std::string_view raw);     // a number field's stored or journal text
bool numericField(const xbase::Table& t, int f);
std::string_view countMark();              // the armed value of an append: the record count
void writeSeamAt(int step);
void seamAt(int step);
// A table's files were flushed to disk (for the count and the tests' hook).
void tableFlushed(const xbase::Table& t, int files);
// Every file of the tables flushed to disk at once (each on a thread of its own, so that the disk
// writes them in one go instead of one after the other); each table told to tableFlushed().
void flushTogether(const std::vector<xbase::Table*>& tables);
// Runs the jobs (flushes) side by side on threads kept for them, and returns when all have ended;
// the first failure is thrown.
void sideBySide(const std::vector<std::function<void()>>& jobs);

}  // namespace xq::common::journal_detail
