#pragma once
// Packing every table of a data set and rebuilding its indexes from the data dictionary
// (xq_dbf: the tables, xq_idx: the indexes with their key and FOR texts).
//
// Each table is held exclusive from before anything is deleted until its indexes are back. Its
// listed index files are removed before the pack and built again under temporary names, then
// renamed into place: a failure or a kill leaves an index absent (the next open builds it), never
// stale. Everything that can be refused (driver, names, key and FOR texts) is checked before the
// table is touched. The first xq_idx record, the reorganisation date the order desk checks at its
// start, is stamped only when every table succeeded.
#include <filesystem>
#include <string_view>

#include "caretaker/context.h"
#include "platform/values/date.h"

namespace xq::caretaker {

struct ReorgClock {
    Date today;             // empty: Date::today()
    std::string time;       // empty: the time of day
};

// Packs and reindexes the data set in `dataFolder` (local); `code` names the data set in messages.
// Code 0 or 1.
Result AREORG_DATA(RunContext& ctx, const std::filesystem::path& dataFolder, std::string_view code,
                   const ReorgClock& clock = {});

// The prefix of the files an index is built in before it is renamed into place.
inline constexpr std::string_view kTempIndexPrefix = "xqtmp_";

}  // namespace xq::caretaker
