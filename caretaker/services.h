#pragma once
// The services of a run besides the data steps: the result and notice mails as job files for the
// outside mail server, and the deletion of old run logs.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "caretaker/context.h"
#include "common/jobfile.h"
#include "platform/values/date.h"

namespace xq::caretaker {

// Writes one mail job ("@@EMAIL@@" and every command line closed with "@@") into the mail
// pick-up folder of the run, named <HHMMSS><n>.fax with n the number of attachments plus one; a
// second job of the same second takes the next free second instead of replacing the first.
// Attachments are copied into the attachment folder first; one that cannot be copied is left out.
// Not ok (with the reason) when the folders are not set or the job cannot be written.
common::JobWriteResult ASENDE_MAIL_TOBIT(const RunContext& ctx, const std::vector<std::string>& recipients,
                                         std::string_view subject, std::string_view body,
                                         const std::vector<std::filesystem::path>& attachments, bool html,
                                         const common::SecondsOfDayClock& clock = {});

// Deletes the files of `folder` whose names begin with `prefix` (exact case) followed by six date
// digits YYMMDD not later than the day `days` before `today`, in name order. True when no deletion
// failed.
//
// With `fold` each file is first appended to its month file in the same folder,
// "Month" + prefix + the file's YYMM + "." + its extension; a month file that already holds text
// gets two line breaks, 70 asterisks, a blank, the file's day digits and "." and two line breaks
// before it. The file is deleted only once all its bytes are in the month file; when they are not,
// or the deletion fails, the month file gets back its previous content, the file stays and the
// result is false. A short write adds "<CRLF><CRLF> Probleme mit Monatsfile <month file><CRLF>
// übertragen  <written> von <length> Byte<CRLF>" (both six wide) to `problems` when given.
bool LCLEANINGDIR_FILE(const std::filesystem::path& folder, std::string_view prefix, int days, bool fold = false,
                       std::string* problems = nullptr, Date today = {});

}  // namespace xq::caretaker
