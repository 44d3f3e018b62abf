// A program in a real terminal for end-to-end tests: a private tmux server (its own socket, killed
// at the end) gives the program a pane of a chosen size, sends keys as a user would and captures
// what the pane shows.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace xq::e2e {

// The standard output of a shell command.
inline std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

inline bool haveTmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

class TmuxSession {
 public:
  // `prefix` names the server's socket; the process id, a counter and the clock keep servers of
  // parallel test runs, of one test and of an earlier process with the same id apart.
  explicit TmuxSession(const std::string& prefix)
      : socket_(prefix + std::to_string(getpid()) + "_" + std::to_string(counter_++) + "_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())) {}
  // The server is killed and its socket file removed: tmux leaves the file behind.
  ~TmuxSession() {
    std::system(("tmux -L " + socket_ + " kill-server >/dev/null 2>&1").c_str());
    const char* dir = std::getenv("TMUX_TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/tmux-" + std::to_string(getuid()) + "/" + socket_;
    std::remove(path.c_str());
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts `command` in a detached width x height pane; false when tmux could not start it.
  bool start(int width, int height, const std::string& command) {
    std::string cmd = "tmux -L " + socket_ + " -f /dev/null new-session -d -s " + kSession + " -x " +
                      std::to_string(width) + " -y " + std::to_string(height) + " \"" + command + "\"";
    if (std::system(cmd.c_str()) != 0) return false;
    // Without this, Esc waits for a possible escape sequence and arrives late.
    std::system(("tmux -L " + socket_ + " set-option -t " + kSession + " -g escape-time 0 >/dev/null 2>&1").c_str());
    return true;
  }
  void keys(const std::string& keys) {
    std::system(("tmux -L " + socket_ + " send-keys -t " + kSession + " " + keys).c_str());
  }
  // A pane variable such as "#{pane_pid}", without the line end.
  std::string paneValue(const std::string& format) {
    std::string v = run("tmux -L " + socket_ + " display-message -p -t " + kSession + " '" + format + "'");
    while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
    return v;
  }
  std::string captureWithColours() { return run("tmux -L " + socket_ + " capture-pane -e -p -J -t " + kSession); }
  std::string capture() { return run("tmux -L " + socket_ + " capture-pane -p -J -t " + kSession); }

  // Waits until the pane shows `text`; returns the last capture. The wait ends as soon as the text
  // is there; `limit` (never less than kLeast: a loaded machine is slow) only bounds a failure.
  std::string waitFor(const std::string& text, std::chrono::milliseconds limit = kLeast) {
    return waitUntil({text}, {}, limit);
  }
  // Waits until `text` is gone from the pane; returns the last capture.
  std::string waitGone(const std::string& text, std::chrono::milliseconds limit = kLeast) {
    return waitUntil({}, {text}, limit);
  }
  // Waits until the pane shows every text of `shown` and none of `gone` in one capture: a screen
  // is drawn piece by piece, and one text on it tells nothing of the others.
  std::string waitForAll(const std::vector<std::string>& shown, const std::vector<std::string>& gone = {},
                         std::chrono::milliseconds limit = kLeast) {
    return waitUntil(shown, gone, limit);
  }

 private:
  static constexpr const char* kSession = "e2e";
  static constexpr std::chrono::milliseconds kPoll{50};
  static constexpr std::chrono::milliseconds kLeast{60000};

  std::string waitUntil(const std::vector<std::string>& shown, const std::vector<std::string>& gone,
                        std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + std::max(limit, kLeast);
    std::string screen;
    for (;;) {
      screen = capture();
      bool ok = true;
      for (const auto& t : shown) ok = ok && screen.find(t) != std::string::npos;
      for (const auto& t : gone) ok = ok && screen.find(t) == std::string::npos;
      if (ok || std::chrono::steady_clock::now() >= deadline) return screen;
      std::this_thread::sleep_for(kPoll);
    }
  }

  static inline int counter_ = 0;
  std::string socket_;
};

}  // namespace xq::e2e
