/*
 * Carries the run's log and the lookups that turn a branch row into folders and catalogue names. A
 * logged text goes to the file, then to the echo stream, then through show() into the info text,
 * whose tail is handed to the view. The branch rows are one constant table, from which dataSetOf()
 * derives the catalogue's data set name. openFailure() sorts an exception into a message about the
 * file itself or the caller's own wording.
 */
#include "caretaker/context.h"

#include "common/tableopen.h"
#include "platform/xbase/table.h"

#include <cctype>
#include <fstream>
#include <system_error>

namespace xq::caretaker {

void LogSink::log(std::string_view text) {
    if (!file_.empty()) {
        std::error_code ec;
        // The error code is ignored because a folder that could not be made shows up as a failed
        // stream below.
        std::filesystem::create_directories(file_.parent_path(), ec);
        std::ofstream f(file_, std::ios::binary | std::ios::app);
        f.write(text.data(), std::streamsize(text.size()));
        f.flush();
        // Nothing sets this back to true, so one failed write marks the whole run.
        if (!f) fileOk_ = false;
    }
    if (echo_) {
        std::string plain;
        for (char c : text)
            if (c != '\r') plain += c;
        std::fputs(plain.c_str(), echo_);
        std::fflush(echo_);
    }
    show(text);
}

void LogSink::show(std::string_view text) {
    info_ += text;
    // info_ keeps the full text; only the view gets the shortened one.
    if (view_) view_(CTEXTENDE(info_, 60));
}

std::string CTEXTENDE(std::string_view text, size_t n) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (true) {
        size_t at = text.find("\r\n", pos);
        if (at == std::string_view::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, at - pos));
        pos = at + 2;
    }
    // A closing CR LF counts as one more, empty line: "a\r\nb\r\n" with n = 2 has three pieces and
    // comes back as "b\r\n".
    if (lines.size() <= n) return std::string(text);
    return ATOC(std::vector<std::string>(lines.end() - std::ptrdiff_t(n), lines.end()));
}

std::vector<std::string> ADELNX(std::vector<std::string> lines, size_t n) {
    if (n >= 1 && n <= lines.size()) lines.erase(lines.begin() + std::ptrdiff_t(n - 1));
    return lines;
}

std::string ATOC(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += "\r\n";
        out += lines[i];
    }
    return out;
}

std::string ATOC(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> lines;
    lines.reserve(rows.size());
    // An empty row still gives an empty line, so line numbers match row numbers.
    for (const auto& r : rows) lines.push_back(r.empty() ? std::string() : r.front());
    return ATOC(lines);
}

const std::vector<Branch>& GADIRLIST() {
    static const std::vector<Branch> rows = {
        {1, "BN", "BN    ", "XQ93\\XQ_BN\\"},   {2, "CZ", "CZ    ", "XQ93\\XQ_CZ\\"},
        {3, "UK", "ENG   ", "XQ93\\XQ_ENG\\"},  {4, "PL", "PL    ", "XQ93\\XQ_PL\\"},
        {5, "XQ", "GER/XP", "XQ93\\"},          {6, "US", "US    ", "XQ93\\XQ_US\\"},
        {7, "PR", "PROD  ", "PROD\\"},          {8, "LY", "LNY   ", "XQ_LNY\\"},
    };
    return rows;
}

const Branch* branchOf(std::string_view code) {
    for (const auto& b : GADIRLIST())
        if (b.code == code) return &b;
    // A found pointer stays valid for the whole program, as the rows are static and constant.
    return nullptr;
}

std::string dataSetOf(const Branch& b) {
    static const std::string kRoot = "XQ93\\";
    std::string upper = b.folder;
    for (auto& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // "XQ93\XQ_BN\" gives "XQ_BN\", "XQ93\" gives "", "PROD\" gives "..\PROD\"; only the
    // comparison ignores case.
    if (upper.compare(0, kRoot.size(), kRoot) == 0) return b.folder.substr(kRoot.size());
    return "..\\" + b.folder;
}

std::filesystem::path RunContext::local(std::string_view belowProgram) const {
    // Plain concatenation, so programFolder must end with its backslash.
    return paths.map(programFolder + std::string(belowProgram));
}

std::string openFailure(const std::exception& e, std::string_view otherwise) {
    const std::string damaged = "Datei beschädigt oder nicht lesbar: ";
    if (auto* lie = dynamic_cast<const xbase::DamagedTableError*>(&e)) return lie->reason();
    if (auto* open = dynamic_cast<const common::OpenError*>(&e)) {
        if (open->kind == common::OpenError::Kind::Damaged) return open->what();
        // Refused by the engine for another reason than another program's open: the file itself.
        if (open->kind == common::OpenError::Kind::Refused && !open->inUse) return damaged + e.what() + " !";
        return std::string(otherwise);
    }
    // Tested before the general XbaseError, so that a table in use is not reported as damaged.
    if (dynamic_cast<const xbase::TableInUseError*>(&e)) return std::string(otherwise);
    if (dynamic_cast<const xbase::XbaseError*>(&e)) return damaged + e.what() + " !";
    return std::string(otherwise);
}

}  // namespace xq::caretaker
