#pragma once
// INI files as the Windows profile functions read and write them, with edits that keep every line
// the program did not change.
//
// The rules are those of the legacy programs' files, not of any newer INI dialect:
//   - "[name]" opens a section; a key line is "key=value", split at the first '='. Keys may contain
//     ':' and '\' (the path map uses keys such as "c:\temp\").
//   - Lines starting with ';' or '#' are comments; there are no comments behind a value and no
//     continuation lines: a value is everything after '=' with outer blanks removed.
//   - Section and key names compare without case. When a key occurs twice, the first one counts.
//   - Lines end with CR LF or LF; the file keeps the ending it had (new files take the ending of
//     the chosen charset: CR LF for ANSI files shared with Windows programs, LF for our own).
//
// Files shared with the old programs hold Windows code page 1252 text (Charset::Ansi); our own
// installation file is UTF-8. In memory every text is UTF-8.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xq::settings {

enum class Charset { Utf8, Ansi };

class IniFile {
public:
    explicit IniFile(Charset cs = Charset::Utf8);

    // Reads a file. A missing file gives an empty IniFile with exists() false; an unreadable one
    // the same, with error() set.
    static IniFile load(const std::filesystem::path& path, Charset cs = Charset::Utf8);
    // Parses text already in memory (bytes in the given charset). `origin` names the file the text
    // stands for (relative folders in it count from that file's folder); it is not read.
    static IniFile parse(std::string_view bytes, Charset cs = Charset::Utf8, std::filesystem::path origin = {});

    bool exists() const { return exists_; }
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }
    Charset charset() const { return charset_; }

    bool hasSection(std::string_view section) const;
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    std::string get(std::string_view section, std::string_view key, std::string_view dflt) const;
    std::vector<std::string> sections() const;                       // in file order
    std::vector<std::string> keys(std::string_view section) const;   // in file order, first of duplicates
    // Key/value pairs of a section in file order (first occurrence of each key).
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;

    // Changes the value of an existing key in place (its line keeps its key spelling), or appends
    // the key at the end of its section (before trailing blank lines), or appends a new section.
    void set(std::string_view section, std::string_view key, std::string_view value);
    bool remove(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);

    // The whole file as bytes in its charset with its line ending.
    std::string bytes() const;
    // Writes through a temporary file in the same folder renamed into place, so that a reader never
    // sees half a file. Returns false and sets *error on failure.
    bool save(const std::filesystem::path& path, std::string* error = nullptr) const;
    bool save(std::string* error = nullptr) const { return save(path_, error); }

private:
    struct Line {
        std::string text;      // the line as read (UTF-8), without its ending
        enum Kind { Other, Section, Key } kind = Other;
        std::string name;      // section name or key, trimmed
        std::string value;     // key value, trimmed
    };
    static Line classify(std::string text);
    // Index of the section header line, or lines_.size() for the unnamed leading part; npos if absent.
    size_t findSection(std::string_view section) const;
    size_t sectionEnd(size_t header) const;   // one past the last line of the section
    size_t findKey(std::string_view section, std::string_view key) const;

    std::vector<Line> lines_;
    Charset charset_;
    std::string eol_;
    bool finalEol_ = true;
    bool exists_ = false;
    std::string error_;
    std::filesystem::path path_;
};

// Windows-1252 <-> UTF-8 for the ANSI files. Characters 1252 lacks become '?'.
std::string ansiToUtf8(std::string_view ansi);
std::string utf8ToAnsi(std::string_view utf8);

// Case-insensitive comparison of ASCII names (sections, keys, file names).
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace xq::settings
