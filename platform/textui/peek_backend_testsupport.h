#pragma once
// An in-memory keyboard that runs a check whenever the program waits for a key: tests look at
// locks and tables while a screen is open.
#include <functional>
#include <optional>

#include "platform/textui/memory_backend.h"

namespace xq::tui::testing {

class PeekBackend : public MemoryBackend {
public:
    using MemoryBackend::MemoryBackend;
    std::function<void()> onWait;
    std::optional<int> readKey(int timeoutMs) override {
        if (onWait) onWait();
        return MemoryBackend::readKey(timeoutMs);
    }
};

}  // namespace xq::tui::testing
