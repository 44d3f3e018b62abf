/*
 * Reads the user name through an exchangeable lookup function and cuts the user code from it.
 */
#include "common/username.h"

#include <cstdlib>

#include "platform/values/text.h"

namespace xq::common {

std::optional<std::string> processEnvironment(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

UserName readUserName(const Environment& env) {
    UserName u;
    // Calling an empty std::function throws, so an empty lookup is treated like an unset variable.
    u.whole = (env ? env("XQ_NAME") : std::nullopt).value_or("");
    u.code = xq::upper(u.whole.substr(0, 3));
    return u;
}

}  // namespace xq::common
