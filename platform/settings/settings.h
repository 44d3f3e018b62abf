#pragma once
// The installation settings: everything that belongs to one installation rather than to the code
// (company texts, user-code lists, folders, printers, outside programs, mail addresses).
//
// They live in one UTF-8 INI file, found through the environment variable XQ_INI, else as
// "xq.ini" beside the running program. A module declares each setting it reads once, with its
// default and a line of description, as a namespace-scope `Setting`; the declarations form a
// registry that tools list (`declaredSettings()`), so an administrator can see every key a program
// understands without reading code. A declaration only registers when its module is linked in.
//
//   const xq::settings::Setting kPickup{"mail", "pickup_folder", "", "folder the mail server polls"};
//   std::string folder = xq::settings::current().str(kPickup);
//
// No setting has a password or key as its default: secrets are never built in.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/inifile.h"

namespace xq::settings {

struct SettingInfo {
    std::string section;
    std::string key;
    std::string defaultValue;
    std::string description;
};

class Setting {
public:
    Setting(std::string_view section, std::string_view key, std::string_view defaultValue,
            std::string_view description);
    const std::string& section() const { return info_.section; }
    const std::string& key() const { return info_.key; }
    const std::string& defaultValue() const { return info_.defaultValue; }
    const std::string& description() const { return info_.description; }
    const SettingInfo& info() const { return info_; }

private:
    SettingInfo info_;
};

// Every declared setting of the linked modules, ordered by section and key.
std::vector<SettingInfo> declaredSettings();

class Settings {
public:
    Settings() = default;   // no file: every getter yields its default
    explicit Settings(IniFile ini) : ini_(std::move(ini)) {}

    // Reads the installation file at `path` (UTF-8). A missing file is no error: defaults apply.
    static Settings load(const std::filesystem::path& path);
    // Where the installation file is: $XQ_INI when set and not empty, else xq.ini beside the program.
    static std::filesystem::path locate();

    const IniFile& ini() const { return ini_; }
    const std::filesystem::path& source() const { return ini_.path(); }

    std::optional<std::string> raw(std::string_view section, std::string_view key) const;
    // The value, or the default when the key is missing (a key present with an empty value is
    // empty: that is how an installation switches off an address or a program).
    std::string str(std::string_view section, std::string_view key, std::string_view dflt = {}) const;
    // Integers in decimal; anything else yields the default.
    long integer(std::string_view section, std::string_view key, long dflt = 0) const;
    double number(std::string_view section, std::string_view key, double dflt = 0) const;
    // 1/0, yes/no, true/false, on/off, ja/nein, j/n, y/n (any case); anything else: the default.
    bool flag(std::string_view section, std::string_view key, bool dflt = false) const;
    // A list split at ',', each item trimmed, empty items dropped.
    std::vector<std::string> list(std::string_view section, std::string_view key,
                                  std::string_view dflt = {}) const;

    std::string str(const Setting& s) const { return str(s.section(), s.key(), s.defaultValue()); }
    long integer(const Setting& s) const;
    double number(const Setting& s) const;
    bool flag(const Setting& s) const;
    std::vector<std::string> list(const Setting& s) const { return list(s.section(), s.key(), s.defaultValue()); }

    // A folder or file named by a value of this file: a relative value counts from the file's own
    // folder, so that a copied data root with its installation file writes into the copy and never
    // back into the original; an absolute value stands as it is; without a file (defaults only) the
    // value is taken as given. Empty stays empty.
    std::filesystem::path resolve(std::string_view value) const;
    std::filesystem::path path(const Setting& s) const { return resolve(str(s)); }

private:
    IniFile ini_;
};

// What keeps a program from starting on these settings: empty when they came from an installation
// file that was read, else the reason (the file missing or unreadable), naming the file and how to
// name another. A program reports it at its start instead of going on with the defaults, which
// would write into places nobody chose for this installation.
std::string installationProblem(const Settings& s);

// The process's settings: loaded from locate() on first use. setCurrent replaces them (program
// start with a command-line file, tests); call it before other threads read settings.
const Settings& current();
void setCurrent(Settings s);

// The folder of the running program (from /proc/self/exe), and a file beside it.
std::filesystem::path programDir();
std::filesystem::path besideProgram(std::string_view fileName);

// A per-user file in `folder`: the first three characters of the user code in upper case followed
// by `suffix`, e.g. perUserFile(".", "mkl", "_prnt.ini") -> "./MKL_prnt.ini". An existing file of
// another case is found.
std::filesystem::path perUserFile(const std::filesystem::path& folder, std::string_view userCode,
                                  std::string_view suffix);

// One value of an INI file read or written the way the Windows profile functions do it: a write
// loads the file, changes the one line and saves it whole (line-preserving, atomic rename). A
// missing file or key reads as `dflt`; a write creates the file. Returns false and fills *error
// when the file cannot be written.
std::string readIniValue(const std::filesystem::path& file, std::string_view section, std::string_view key,
                         std::string_view dflt = {}, Charset cs = Charset::Ansi);
bool writeIniValue(const std::filesystem::path& file, std::string_view section, std::string_view key,
                   std::string_view value, Charset cs = Charset::Ansi, std::string* error = nullptr);

// The declared settings as the text of an installation file: one commented description and the
// default per key, grouped by section (for a new installation's xq.ini).
std::string settingsTemplate(const std::vector<SettingInfo>& settings = declaredSettings());

// Splits a text at `sep` into trimmed, non-empty items.
std::vector<std::string> splitList(std::string_view text, char sep = ',');

}  // namespace xq::settings
