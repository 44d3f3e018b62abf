#include "platform/settings/settings.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/settings/pathmap.h"

namespace xq::settings {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<SettingInfo> items;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::string trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::optional<long> parseLong(std::string_view s) {
    std::string t = trimmed(s);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    long v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    return v;
}

std::optional<double> parseDouble(std::string_view s) {
    std::string t = trimmed(s);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    double v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    return v;
}

std::optional<bool> parseFlag(std::string_view s) {
    std::string t = trimmed(s);
    for (const char* yes : {"1", "yes", "true", "on", "ja", "j", "y"})
        if (equalsNoCase(t, yes)) return true;
    for (const char* no : {"0", "no", "false", "off", "nein", "n"})
        if (equalsNoCase(t, no)) return false;
    return std::nullopt;
}

std::unique_ptr<Settings>& currentSlot() {
    static std::unique_ptr<Settings> slot;
    return slot;
}

std::mutex& currentMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

Setting::Setting(std::string_view section, std::string_view key, std::string_view defaultValue,
                 std::string_view description)
    : info_{std::string(section), std::string(key), std::string(defaultValue), std::string(description)} {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& s : r.items)
        if (equalsNoCase(s.section, info_.section) && equalsNoCase(s.key, info_.key)) return;
    r.items.push_back(info_);
}

std::vector<SettingInfo> declaredSettings() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<SettingInfo> out = r.items;
    std::sort(out.begin(), out.end(), [](const SettingInfo& a, const SettingInfo& b) {
        return std::tie(a.section, a.key) < std::tie(b.section, b.key);
    });
    return out;
}

Settings Settings::load(const std::filesystem::path& path) {
    return Settings(IniFile::load(path, Charset::Utf8));
}

std::filesystem::path Settings::locate() {
    if (const char* env = std::getenv("XQ_INI"); env && *env) return env;
    return besideProgram("xq.ini");
}

std::optional<std::string> Settings::raw(std::string_view section, std::string_view key) const {
    return ini_.get(section, key);
}

std::string Settings::str(std::string_view section, std::string_view key, std::string_view dflt) const {
    auto v = ini_.get(section, key);
    return v ? *v : std::string(dflt);
}

long Settings::integer(std::string_view section, std::string_view key, long dflt) const {
    auto v = ini_.get(section, key);
    if (!v) return dflt;
    return parseLong(*v).value_or(dflt);
}

double Settings::number(std::string_view section, std::string_view key, double dflt) const {
    auto v = ini_.get(section, key);
    if (!v) return dflt;
    return parseDouble(*v).value_or(dflt);
}

bool Settings::flag(std::string_view section, std::string_view key, bool dflt) const {
    auto v = ini_.get(section, key);
    if (!v) return dflt;
    return parseFlag(*v).value_or(dflt);
}

std::vector<std::string> Settings::list(std::string_view section, std::string_view key,
                                        std::string_view dflt) const {
    auto v = ini_.get(section, key);
    return splitList(v ? std::string_view(*v) : dflt);
}

std::string installationProblem(const Settings& s) {
    const std::string hint = ": set XQ_INI to the installation file, or put xq.ini beside the program";
    if (s.source().empty()) return "no installation file" + hint;
    if (!s.ini().error().empty()) return s.ini().error() + hint;
    if (!s.ini().exists()) return "installation file " + s.source().string() + " not found" + hint;
    return {};
}

std::filesystem::path Settings::resolve(std::string_view value) const {
    std::filesystem::path p(value);
    if (p.empty() || p.is_absolute() || source().empty()) return p;
    return (std::filesystem::absolute(source()).parent_path() / p).lexically_normal();
}

long Settings::integer(const Setting& s) const {
    return integer(s.section(), s.key(), parseLong(s.defaultValue()).value_or(0));
}

double Settings::number(const Setting& s) const {
    return number(s.section(), s.key(), parseDouble(s.defaultValue()).value_or(0));
}

bool Settings::flag(const Setting& s) const {
    return flag(s.section(), s.key(), parseFlag(s.defaultValue()).value_or(false));
}

const Settings& current() {
    std::lock_guard lock(currentMutex());
    auto& slot = currentSlot();
    if (!slot) slot = std::make_unique<Settings>(Settings::load(Settings::locate()));
    return *slot;
}

void setCurrent(Settings s) {
    std::lock_guard lock(currentMutex());
    currentSlot() = std::make_unique<Settings>(std::move(s));
}

std::filesystem::path programDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

std::filesystem::path besideProgram(std::string_view fileName) {
    return findNoCase(programDir(), fileName);
}

std::filesystem::path perUserFile(const std::filesystem::path& folder, std::string_view userCode,
                                  std::string_view suffix) {
    std::string name;
    for (char c : userCode.substr(0, 3)) name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    name += suffix;
    return findNoCase(folder, name);
}

std::string readIniValue(const std::filesystem::path& file, std::string_view section, std::string_view key,
                         std::string_view dflt, Charset cs) {
    return IniFile::load(file, cs).get(section, key, dflt);
}

bool writeIniValue(const std::filesystem::path& file, std::string_view section, std::string_view key,
                   std::string_view value, Charset cs, std::string* error) {
    IniFile f = IniFile::load(file, cs);
    if (!f.error().empty()) {
        if (error) *error = f.error();
        return false;
    }
    f.set(section, key, value);
    return f.save(file, error);
}

std::string settingsTemplate(const std::vector<SettingInfo>& settings) {
    std::string out;
    std::string section;
    bool first = true;
    for (const auto& s : settings) {
        if (first || s.section != section) {
            if (!first) out += "\n";
            out += "[" + s.section + "]\n";
            section = s.section;
            first = false;
        }
        if (!s.description.empty()) out += "; " + s.description + "\n";
        out += s.key + "=" + s.defaultValue + "\n";
    }
    return out;
}

std::vector<std::string> splitList(std::string_view text, char sep) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t next = text.find(sep, pos);
        if (next == std::string_view::npos) next = text.size();
        std::string item = trimmed(text.substr(pos, next - pos));
        if (!item.empty()) out.push_back(std::move(item));
        pos = next + 1;
    }
    return out;
}

}  // namespace xq::settings
