#include "caretaker/services.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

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
        common::appendHtmlBody(job, text);
    } else {
        for (const auto& l : common::CTOA(text)) job.line(common::CUMLTRANS(l));
    }
    common::JobName name;
    name.afterTime = std::to_string(attached + 1);
    return common::writeJob(job, pickup, name, clock);
}

bool LCLEANINGDIR_FILE(const fs::path& folder, std::string_view prefix, int days, Date today) {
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
        if (n.substr(prefix.size(), 6) <= cutoff) names.push_back(e.path());
    }
    std::sort(names.begin(), names.end());
    bool ok = true;
    for (const auto& p : names) {
        std::error_code rc;
        if (!fs::remove(p, rc) || rc) ok = false;
    }
    return ok;
}

}  // namespace xq::caretaker
