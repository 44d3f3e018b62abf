#include "platform/winui/scripted.h"

#include <fstream>

#include "platform/winui/msgbox.h"

namespace xq::winui {

namespace {
std::filesystem::path& logPath() {
    static std::filesystem::path p;
    return p;
}
}  // namespace

void setScripted(const std::filesystem::path& log) {
    logPath() = log;
    if (log.empty()) {
        setMessageHook({});
        return;
    }
    setMessageHook([](const MessageRequest& req) {
        std::string entry = "box \"" + req.title.toStdString() + "\"\n";
        for (const QString& line : req.text.split(QChar('\n'))) entry += "  " + line.toStdString() + "\n";
        int answer = req.defaultButton >= 0 && req.defaultButton < req.buttons.size() ? req.defaultButton : 0;
        if (!req.buttons.isEmpty()) entry += "  -> " + QString(req.buttons[answer]).remove(QChar('&')).toStdString();
        scriptNote(entry);
        return req.buttons.isEmpty() ? -1 : answer;
    });
}

bool scripted() { return !logPath().empty(); }

void scriptNote(std::string_view text) {
    if (logPath().empty()) return;
    std::ofstream out(logPath(), std::ios::binary | std::ios::app);
    out << text << "\n";
}

}  // namespace xq::winui
