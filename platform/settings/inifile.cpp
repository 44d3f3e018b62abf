#include "platform/settings/inifile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace xq::settings {

namespace {

constexpr size_t npos = std::string::npos;

// Code points of Windows-1252 0x80..0x9F; the five unassigned bytes map to the C1 control of
// the same number, as Windows' own conversion does, so that they survive a round trip.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed bytes give U+FFFD.
char32_t nextCodePoint(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

std::string trimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

std::string ansiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char ch : ansi) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += ch;
        else if (c < 0xA0) appendUtf8(out, kCp1252High[c - 0x80]);
        else appendUtf8(out, c);
    }
    return out;
}

std::string utf8ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = nextCodePoint(utf8, i);
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char found = '?';
        for (int k = 0; k < 32; ++k)
            if (kCp1252High[k] == cp) found = static_cast<char>(0x80 + k);
        out += found;
    }
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

IniFile::IniFile(Charset cs) : charset_(cs), eol_(cs == Charset::Ansi ? "\r\n" : "\n") {}

IniFile::Line IniFile::classify(std::string text) {
    Line l;
    l.text = std::move(text);
    std::string t = trimBlanks(l.text);
    if (t.empty() || t[0] == ';' || t[0] == '#') return l;
    if (t[0] == '[') {
        size_t close = t.find(']');
        if (close != npos) {
            l.kind = Line::Section;
            l.name = trimBlanks(std::string_view(t).substr(1, close - 1));
        }
        return l;
    }
    size_t eq = t.find('=');
    if (eq == npos || eq == 0) return l;
    l.kind = Line::Key;
    l.name = trimBlanks(std::string_view(t).substr(0, eq));
    l.value = trimBlanks(std::string_view(t).substr(eq + 1));
    return l;
}

IniFile IniFile::parse(std::string_view bytes, Charset cs, std::filesystem::path origin) {
    IniFile f(cs);
    f.path_ = std::move(origin);
    if (cs == Charset::Utf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    size_t firstLf = bytes.find('\n');
    if (firstLf != npos) f.eol_ = (firstLf > 0 && bytes[firstLf - 1] == '\r') ? "\r\n" : "\n";
    f.finalEol_ = bytes.empty() || bytes.back() == '\n';
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t lf = bytes.find('\n', pos);
        std::string_view raw = bytes.substr(pos, lf == npos ? npos : lf - pos);
        pos = lf == npos ? bytes.size() : lf + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        f.lines_.push_back(classify(cs == Charset::Ansi ? ansiToUtf8(raw) : std::string(raw)));
    }
    if (f.lines_.empty()) f.finalEol_ = true;
    return f;
}

IniFile IniFile::load(const std::filesystem::path& path, Charset cs) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        IniFile f(cs);
        f.path_ = path;
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) f.error_ = "cannot read " + path.string();
        return f;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    IniFile f = parse(ss.str(), cs);
    f.exists_ = true;
    f.path_ = path;
    return f;
}

size_t IniFile::findSection(std::string_view section) const {
    if (section.empty()) return lines_.size();   // the lines before the first header
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Section && equalsNoCase(lines_[i].name, section)) return i;
    return npos;
}

size_t IniFile::sectionEnd(size_t header) const {
    size_t i = header == lines_.size() ? 0 : header + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Section) ++i;
    return i;
}

size_t IniFile::findKey(std::string_view section, std::string_view key) const {
    size_t h = findSection(section);
    if (h == npos) return npos;
    size_t begin = h == lines_.size() ? 0 : h + 1, end = sectionEnd(h);
    for (size_t i = begin; i < end; ++i)
        if (lines_[i].kind == Line::Key && equalsNoCase(lines_[i].name, key)) return i;
    return npos;
}

bool IniFile::hasSection(std::string_view section) const {
    return !section.empty() && findSection(section) != npos;
}

std::optional<std::string> IniFile::get(std::string_view section, std::string_view key) const {
    size_t i = findKey(section, key);
    if (i == npos) return std::nullopt;
    return lines_[i].value;
}

std::string IniFile::get(std::string_view section, std::string_view key, std::string_view dflt) const {
    auto v = get(section, key);
    return v ? *v : std::string(dflt);
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> out;
    for (const Line& l : lines_) {
        if (l.kind != Line::Section) continue;
        bool seen = false;
        for (const auto& s : out) seen = seen || equalsNoCase(s, l.name);
        if (!seen) out.push_back(l.name);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> IniFile::entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    size_t h = findSection(section);
    if (h == npos) return out;
    size_t begin = h == lines_.size() ? 0 : h + 1, end = sectionEnd(h);
    for (size_t i = begin; i < end; ++i) {
        if (lines_[i].kind != Line::Key) continue;
        bool seen = false;
        for (const auto& e : out) seen = seen || equalsNoCase(e.first, lines_[i].name);
        if (!seen) out.emplace_back(lines_[i].name, lines_[i].value);
    }
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    for (auto& e : entries(section)) out.push_back(e.first);
    return out;
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    std::string v = trimBlanks(value);
    size_t i = findKey(section, key);
    if (i != npos) {
        // Keep the key's own spelling and the blanks around '=' as they were.
        std::string& t = lines_[i].text;
        size_t eq = t.find('=');
        size_t valueStart = eq + 1;
        while (valueStart < t.size() && (t[valueStart] == ' ' || t[valueStart] == '\t')) ++valueStart;
        t = t.substr(0, valueStart) + v;
        lines_[i].value = v;
        return;
    }
    Line l = classify(std::string(key) + "=" + v);
    size_t h = findSection(section);
    if (h == npos) {
        lines_.push_back(classify("[" + std::string(section) + "]"));
        lines_.push_back(std::move(l));
        return;
    }
    size_t begin = h == lines_.size() ? 0 : h + 1;
    size_t at = sectionEnd(h);
    while (at > begin && trimBlanks(lines_[at - 1].text).empty()) --at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(l));
}

bool IniFile::remove(std::string_view section, std::string_view key) {
    size_t i = findKey(section, key);
    if (i == npos) return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

bool IniFile::removeSection(std::string_view section) {
    if (section.empty()) return false;
    size_t h = findSection(section);
    if (h == npos) return false;
    size_t end = sectionEnd(h);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(h), lines_.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

std::string IniFile::bytes() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        out += charset_ == Charset::Ansi ? utf8ToAnsi(lines_[i].text) : lines_[i].text;
        if (i + 1 < lines_.size() || finalEol_) out += eol_;
    }
    return out;
}

bool IniFile::save(const std::filesystem::path& path, std::string* error) const {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + " " + path.string() + ": " + std::strerror(errno);
        return false;
    };
    if (path.empty()) {
        errno = EINVAL;
        return fail("cannot write");
    }
    std::string data = bytes();
    std::filesystem::path tmp = path;
    tmp += ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create");
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = saved;
            return fail("cannot write");
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail("cannot write");
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail("cannot replace");
    }
    return true;
}

}  // namespace xq::settings
