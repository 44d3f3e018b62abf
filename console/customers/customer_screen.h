#pragma once
// The customer screen of the order desk: the browse of customers with the current customer's data
// beside it, the menu line, the search window, the filters, the quick edits, the order and depot
// keys, the lists menu, the head-office keys and the outside programs.
#include <memory>
#include <string>
#include <vector>

#include "common/desk_fields.h"
#include "console/core/desk.h"
#include "console/customers/customer_rules.h"
#include "platform/textui/browse.h"

namespace xq::desk {

// The screen; returns to the main menu when the user leaves it.
void KDFUNCS(Desk& d);

// The parts of the screen, for KDFUNCS and for tests that drive one part alone.
struct CustomerScreen {
    explicit CustomerScreen(Desk& desk);
    ~CustomerScreen();
    CustomerScreen(const CustomerScreen&) = delete;
    CustomerScreen& operator=(const CustomerScreen&) = delete;

    // The data panel right of the browse: its first column and its colours.
    static constexpr int kPanel = 28;
    static constexpr const char* kPanelColour = "W+/B";
    static constexpr const char* kLabelColour = "W/B";

    Desk& d;
    xbase::Table& kd;
    common::CustomerFields kf;           // of kd, resolved when the screen is made
    customers::FilterState filter;
    std::string copiedBoss;              // Ctrl+B
    int menuPos = 1;
    void refusedView();
    int window = 0;
    std::unique_ptr<tui::Browse> browse;
    std::string shownHeading;            // the browse's heading as last set

    void open();                         // the window, the browse in order 1, the first display
    void close();
    void draw();                         // menu line, browse and the data panel
    void drawPanel();                    // customer_panel.cpp
    // One key of the loop; false when the screen is to be left.
    bool handleKey(int key);
    void run();                          // the key loop

    void applyFilter();
    void refreshBrowse();
    void orderKey(bool depot);
    void quickEdit(char letter);         // customer_panel.cpp
};

// ---- customer_panel.cpp: the quick edits of the current customer (KD on its record), each on its
// place of the data panel, written under the record lock.
void KDPUTEMAIL(Desk& d, xbase::Table& kd);        // the order-confirmation address
void KDPUTTELNUM(Desk& d, xbase::Table& kd);       // area code and telephone number
void KDPUTFAXNUM(Desk& d, xbase::Table& kd);       // area code and fax number
void KDPUTDISPCOLOR(Desk& d, xbase::Table& kd);    // the export customer's display colour 1 to 6
void KDPUTPRINTINVJN(Desk& d, xbase::Table& kd);   // the printed-invoice flag
void KDKURSKORRJN(Desk& d, xbase::Table& kd);      // the rate-correction flag

// ---- customer_windows.cpp
// The search window; positions the customer table and leaves the chosen order active.
void KDSUCH(Desk& d);
// The key-help window.
void KDF1SCREEN(Desk& d);
// The lists menu.
void KDOUT(Desk& d);

}  // namespace xq::desk
