#include "caretaker/services.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "common/mailbody.h"

namespace xq::caretaker {

namespace fs = std::filesystem;

namespace {

std::string trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \r\n\t");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \r\n\t");
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

common::JobWriteResult ASENDE_MAIL_TOBIT(const RunContext& ctx, const std::vector<std::string>& recipients,
                                         std::string_view subject, std::string_view body,
                                         const std::vector<fs::path>& attachments, bool html,
                                         const common::SecondsOfDayClock& clock) {
    common::JobWriteResult fail;
    if (trim(ctx.mailFolder).empty()) {
        fail.error = "Kein Mail-Verzeichnis (FAX_PFAD) bekannt";
        return fail;
    }
    const fs::path pickup = common::pickupFolder(trim(ctx.mailFolder), ctx.paths);
    common::JobFile job(common::JobStyle::Closed);
    job.email();
    for (const auto& r : recipients) job.listRecipient(trim(r));
    job.from(ctx.sender);
    int attached = 0;
    if (!trim(ctx.attachmentFolder).empty()) {
        const fs::path folder = common::pickupFolder(trim(ctx.attachmentFolder), ctx.paths);
        for (const auto& a : attachments) {
            if (common::placeAttachment(a, folder)) {
                job.attach(a.filename().string());
                ++attached;
            }
        }
    }
    job.subject(subject);
    std::string text = trim(body);
    if (html) {
        // The run log goes along as written (UTF-8): the mail declares the same set.
        common::appendHtmlBody(job, text, "utf-8");
    } else {
        for (const auto& l : common::CTOA(text)) job.line(common::CUMLTRANS(l));
    }
    common::JobName name;
    name.afterTime = std::to_string(attached + 1);
    return common::writeJob(job, pickup, name, clock);
}

namespace {

// Part of a name as text positions give it: empty where the name is too short.
std::string part(const std::string& s, size_t pos, size_t n) { return pos < s.size() ? s.substr(pos, n) : std::string(); }

// The month file of a log file named <prefix><YYMMDD>...: "Month<prefix><YYMM>.<ext>".
fs::path monthFileOf(const fs::path& file, std::string_view prefix) {
    const std::string name = file.filename().string();
    std::string month = "Month" + std::string(prefix) + part(name, prefix.size(), 4);
    const std::string ext = file.extension().string();   // with its dot, empty when there is none
    return file.parent_path() / (month + ext);
}

bool readFile(const fs::path& p, std::string& out) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return false;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Appends `text` to `p`; the number of bytes that reached the file, and whether the file was
// closed cleanly after them.
std::pair<size_t, bool> appendFile(const fs::path& p, const std::string& text) {
    std::FILE* f = std::fopen(p.c_str(), "ab");
    if (!f) return {0, false};
    std::setvbuf(f, nullptr, _IONBF, 0);
    size_t written = 0;
    while (written < text.size()) {
        size_t n = std::fwrite(text.data() + written, 1, text.size() - written, f);
        if (n == 0) break;
        written += n;
    }
    const bool closed = std::fclose(f) == 0;
    return {written, closed};
}

// Gives the month file back the content it had before the append: cut back to its old length, or
// removed when it did not exist.
void restore(const fs::path& month, bool existed, std::uintmax_t oldSize) {
    std::error_code ec;
    if (existed)
        fs::resize_file(month, oldSize, ec);
    else
        fs::remove(month, ec);
}

// Appends one old file to its month file and deletes it; false when it stays.
bool foldFile(const fs::path& file, std::string_view prefix, std::string* problems) {
    std::string text;
    if (!readFile(file, text)) return false;
    const fs::path month = monthFileOf(file, prefix);
    std::error_code ec;
    const bool existed = fs::exists(month, ec);
    const std::uintmax_t oldSize = existed ? fs::file_size(month, ec) : 0;
    if (ec) return false;
    if (existed) {
        const std::string day = part(file.filename().string(), prefix.size() + 4, 2);
        text = "\r\n\r\n" + std::string(70, '*') + " " + day + ".\r\n\r\n" + text;
    }
    const auto [written, closed] = appendFile(month, text);
    if (written != text.size() || !closed) {
        restore(month, existed, oldSize);
        if (problems) {
            char counts[64];
            std::snprintf(counts, sizeof counts, "übertragen  %6zu von %6zu Byte\r\n", written, text.size());
            *problems += "\r\n\r\n Probleme mit Monatsfile " + month.string() + "\r\n" + counts;
        }
        return false;
    }
    if (!fs::remove(file, ec) || ec) {
        restore(month, existed, oldSize);
        return false;
    }
    return true;
}

}  // namespace

bool LCLEANINGDIR_FILE(const fs::path& folder, std::string_view prefix, int days, bool fold, std::string* problems,
                       Date today) {
    if (today.empty()) today = Date::today();
    const Date cut = today - days;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", cut.year() % 100, cut.month(), cut.day());
    const std::string cutoff = buf;
    std::vector<fs::path> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        std::string n = e.path().filename().string();
        if (n.compare(0, prefix.size(), prefix) != 0) continue;
        if (part(n, prefix.size(), 6) <= cutoff) names.push_back(e.path());
    }
    std::sort(names.begin(), names.end());
    bool ok = true;
    for (const auto& p : names) {
        if (fold) {
            if (!foldFile(p, prefix, problems)) ok = false;
            continue;
        }
        std::error_code rc;
        if (!fs::remove(p, rc) || rc) ok = false;
    }
    return ok;
}

}  // namespace xq::caretaker
