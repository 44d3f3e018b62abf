#pragma once
// The self-closing notice window of chain sales ("INFO", yellow) and the wait that keeps the
// windows alive.
#include <functional>
#include <string>

class QWidget;

namespace xq::chainbill {

// Shows "\r\n" + text in the yellow notice window, which closes itself after `seconds` while the
// program keeps processing window messages. In scripted runs the notice is written to the log.
void INFOWAIT(QWidget* parent, const std::string& text, double seconds);
// Waits the given seconds while processing window messages; true.
bool LWAIT(double seconds);

// Tests replace the notice (nullptr restores the window).
using NoticeHook = std::function<void(const std::string& text, double seconds)>;
NoticeHook setNoticeHook(NoticeHook hook);

}  // namespace xq::chainbill
