#pragma once
// An outside archiver started from a configured argument template.
//
// The installation names the archiver program and a template of its arguments, such as
// "a -ilog{log} -ep {archive} @{list}". The template is split at blanks into words; in each word the
// placeholders are replaced by their values, left to right and never inside a value already put in,
// and each word stays exactly one argument whatever the values hold (blanks, quotes, semicolons):
// the program is started through platform/launch, never through a shell.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/launch/launch.h"

namespace xq::archive {

// The argument words of a template with its placeholders ("{archive}") replaced.
std::vector<std::string> archiverArguments(const std::string& argTemplate,
                                           const std::vector<std::pair<std::string, std::string>>& values);

// The command that runs `program` (resolved as launch::resolveProgram does) with those arguments in
// `workDir`.
launch::Command archiverCommand(const std::string& program, const std::string& argTemplate,
                                const std::vector<std::pair<std::string, std::string>>& values,
                                const std::filesystem::path& workDir);

}  // namespace xq::archive
