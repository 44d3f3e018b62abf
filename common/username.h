#pragma once
// The user of a program: the environment variable XQ_NAME, read once by the program's start-up and
// passed down to whatever shows or files it (page stamps, per-user workbook names, edited-by
// fields). Libraries below common/ never read it themselves.
#include <functional>
#include <optional>
#include <string>

namespace xq::common {

struct UserName {
    std::string whole;   // XQ_NAME as it stands (page stamps show it uncut); empty when unset
    std::string code;    // its first three characters in upper case: the user code
};

using Environment = std::function<std::optional<std::string>(const char*)>;

// The process environment.
std::optional<std::string> processEnvironment(const char* name);

UserName readUserName(const Environment& env = processEnvironment);

}  // namespace xq::common
