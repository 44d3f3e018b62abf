#pragma once
// An order desk on the in-memory screen with the tables goods issue works on, made in a
// temporary folder: register FAKT (order 1 number + type), order lines AUF (order 1 by invoice
// number), customers KD, dispatch ways VA, configuration CNF (ILN 1234567), direct-dispatch DV and
// delivery addresses ADR.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "console/core/desk.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/screen.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::orders::testing {

class GoodsDesk {
public:
    explicit GoodsDesk(std::string_view program = "deskhome", std::string_view extraIni = {});
    ~GoodsDesk();

    testkit::TempFolder dir{"goods"};
    tui::MemoryBackend backend{43, 80};
    tui::Screen screen{backend};
    std::unique_ptr<desk::Desk> desk;
    desk::Desk& d() { return *desk; }
    xbase::Table& fakt() { return desk->session.area("FAKT"); }

    std::filesystem::path labels() const { return dir.path() / "labels.prn"; }
    std::filesystem::path carrier() const { return dir.path() / "Dachser"; }

    // A register record with one order line; the register stays on it.
    void addDocument(std::string_view number, std::string_view kind, std::string_view kdnr, std::string_view way,
                     bool shipped = false);
    void addCustomer(std::string_view kdnr, std::string_view name, std::string_view street, std::string_view nation,
                     std::string_view plz, std::string_view town);

    // Runs `f` until it ends or waits for a key the script does not hold; true when it waited.
    template <typename F>
    bool runUntilWaiting(F&& f) { return tui::runUntilWaiting(std::forward<F>(f)); }
    std::string text() const { return screen.dump(); }
    // Runs `f` with the keys given until it waits for one more; returns the screen then and
    // closes the windows left open (the run is abandoned there).
    template <typename F>
    std::string screenWhenWaiting(F&& f) {
        bool waited = runUntilWaiting(f);
        std::string shown = waited ? text() : std::string("(did not wait)");
        while (!screen.windows().empty()) {
            screen.select(screen.windows().back());
            screen.close();
        }
        screen.select(0);
        return shown;
    }
};

}  // namespace xq::orders::testing
