#pragma once
// The backup of a data set before it is packed: the list file "dbf_lst.txt" from the data
// dictionary, then an archive of the listed files in the program folder's FRISCH\.
//
// The data set's configuration and customer tables are held exclusive from the test that nobody
// works in the data set until its files are copied, so no user can start changing tables while
// they are copied. The archive is made by the configured archiver (an argument template run in
// the data folder, never through a shell; the tables stay held until it is done) or, without one,
// written here as a zip archive from copies of the files taken under the two tables, which are
// let go before the copies are deflated (several at once, at the fastest level). Either way the
// result is checked: a backup that did not produce its archive is an error.
#include <filesystem>
#include <string>
#include <string_view>

#include "caretaker/context.h"
#include "platform/settings/settings.h"

namespace xq::caretaker {

// The list file's lines (without line ends) from the data set's XQ_DBF.
std::string backupList(const std::filesystem::path& dataFolder, std::string* error);

// Backs up the data set in `dataFolder` (local) for branch `code`. On success `archive` names the
// archive written. Code 0 or 1.
Result ABACKUP_DATA(RunContext& ctx, const std::filesystem::path& dataFolder, std::string_view code,
                    std::filesystem::path* archive);

}  // namespace xq::caretaker
