#include "platform/settings/pathmap.h"

#include "platform/settings/inifile.h"
#include "platform/settings/settings.h"

namespace xq::settings {

namespace fs = std::filesystem;

namespace {

bool hasDriveLetter(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' &&
           ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

// The path without drive letter and without leading separators.
std::string_view stripRoot(std::string_view p) {
    if (hasDriveLetter(p)) p.remove_prefix(2);
    while (!p.empty() && p.front() == '/') p.remove_prefix(1);
    return p;
}

}  // namespace

fs::path findNoCase(const fs::path& dir, std::string_view name) {
    fs::path cur = dir;
    std::string norm = PathMap::normalize(name);
    size_t pos = 0;
    while (pos < norm.size()) {
        size_t slash = norm.find('/', pos);
        if (slash == std::string::npos) slash = norm.size();
        std::string part = norm.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".") continue;
        std::error_code ec;
        fs::path exact = cur / part;
        if (part == ".." || fs::exists(exact, ec)) {
            cur = exact;
            continue;
        }
        fs::path found = exact;
        fs::path scanDir = cur.empty() ? fs::path(".") : cur;
        for (fs::directory_iterator it(scanDir, ec), end; !ec && it != end; it.increment(ec)) {
            if (equalsNoCase(it->path().filename().string(), part)) {
                found = cur / it->path().filename();
                break;
            }
        }
        cur = found;
    }
    return cur;
}

PathMap::PathMap() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    add("c:\\temp\\", ec ? fs::path("/tmp") : tmp);
}

PathMap PathMap::fromSettings(const Settings& s, std::string_view section) {
    PathMap m;
    for (const auto& [prefix, local] : s.ini().entries(section))
        if (!local.empty()) m.add(prefix, s.resolve(local));
    return m;
}

std::string PathMap::normalize(std::string_view legacy) {
    std::string out;
    out.reserve(legacy.size());
    for (size_t i = 0; i < legacy.size(); ++i) {
        char c = legacy[i] == '\\' ? '/' : legacy[i];
        if (c == '/' && !out.empty() && out.back() == '/' && !(i == 1 && out.size() == 1)) continue;
        out += c;
    }
    return out;
}

void PathMap::add(std::string_view legacyPrefix, const fs::path& local) {
    std::string p = normalize(legacyPrefix);
    while (!p.empty() && (p.back() == ' ')) p.pop_back();
    if (p.empty()) return;
    if (p.back() != '/') p += '/';
    for (auto& e : entries_) {
        if (equalsNoCase(e.prefix, p)) {
            e.local = local;
            return;
        }
    }
    entries_.push_back({p, hasDriveLetter(p), local});
}

std::optional<fs::path> PathMap::tryMap(std::string_view legacy) const {
    std::string p = normalize(legacy);
    std::string dirForm = p.empty() || p.back() == '/' ? p : p + '/';
    std::string_view driveless = hasDriveLetter(p) ? std::string_view(p).substr(2) : std::string_view(p);
    std::string driveDirForm = hasDriveLetter(dirForm) ? dirForm.substr(2) : dirForm;
    const Entry* best = nullptr;
    size_t bestLen = 0;     // length of the matched part of p (with drive letter when matched)
    for (const auto& e : entries_) {
        size_t len = 0;
        if (startsWithNoCase(dirForm, e.prefix)) {
            len = e.prefix.size();
        } else if (!e.hasDrive && driveless.size() != p.size() && startsWithNoCase(driveDirForm, e.prefix)) {
            len = e.prefix.size() + 2;
        } else {
            continue;
        }
        if (!best || len > bestLen) {
            best = &e;
            bestLen = len;
        }
    }
    if (!best) return std::nullopt;
    std::string rest = bestLen >= p.size() ? std::string() : p.substr(bestLen);
    return rest.empty() ? best->local : findNoCase(best->local, rest);
}

fs::path PathMap::map(std::string_view legacy) const {
    if (auto m = tryMap(legacy)) return *m;
    std::string p = normalize(legacy);
    std::string_view rest = stripRoot(p);
    bool wasRelative = rest.size() == p.size();
    if (rest.empty()) return wasRelative ? fs::path() : fs::path(".");
    return findNoCase(fs::path(), rest);
}

const PathMap& pathMap() {
    static const PathMap m = PathMap::fromSettings(current());
    return m;
}

}  // namespace xq::settings
