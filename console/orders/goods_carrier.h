#pragma once
// Goods issue's hand-over to the forwarding agent: the recipient of an invoice (direct-dispatch
// address, warehouse, delivery address or customer) written to the agent's import file when the
// invoice's way becomes a forwarding-agent way ("08").
#include <filesystem>
#include <optional>

#include "console/core/desk.h"

namespace xq::orders {

// The folder of the forwarding agent's files for this desk; nullopt in the US build (no carrier).
std::optional<std::filesystem::path> carrierFolder(const desk::Desk& d);
// Hands the current invoice to the forwarding agent's import file. `onlyOnce`: not when it is
// listed as sent already. True when a line was written.
bool PUTINV2DACHS(desk::Desk& d, bool onlyOnce);

namespace goods {
// The way change's hand-over to the forwarding agent: a changed way sends an invoice not yet
// sent; the same "08" chosen again sends an unsent invoice at once and a sent one after asking.
void carrierAfterWayChange(desk::Desk& d, bool changed);
}  // namespace goods

}  // namespace xq::orders
