#pragma once
// An order desk with a small world for the order-document tests: a customer with a confirmation
// address, articles of surcharged groups, a female seller, order lines with texts, the pick-up
// folder mapped into the test folder and the confirmation table; golden-file comparison.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "console/orders/orders_testsupport.h"

namespace xq::lists::testing {

using orders::testing::FieldValues;

extern const char* const kDocSettings;

class DocDesk : public orders::testing::OrderDesk {
public:
    explicit DocDesk(std::string_view program = "deskhome", std::string_view ini = {});

    // Closes and opens every table again (a forked child must not share its parent's locks).
    void reopenAll();
    std::filesystem::path faxFolder() const { return dir.path() / "fax"; }
    // The standard world: customer 100200 (current in KD), articles, lines A0001 (group 028, two
    // pieces, text) and A0002 (group 124, date in 2999), sellers VKA (female) and LAG.
    void standardWorld();
    void addLine(FieldValues values);
    void addText(const char* kdnr, const char* aufNr, const char* text);
    void setCustomer(FieldValues values);   // changes the current customer

    // The archive table's records {CONF_NO, TEXT as stored (trailing blanks removed), NAT}.
    std::vector<std::array<std::string, 3>> archive();
    // The jobs in the pick-up folder, by name.
    std::vector<std::filesystem::path> jobs() const;
    // The content of the only job (a test failure when there is not exactly one).
    std::string onlyJob() const;

private:
    void openOwnTables();
};

// Compares with a golden file of this folder's testdata; XQ_UPDATE_GOLDEN=1 writes it instead.
void expectGolden(const std::string& name, const std::string& bytes);

}  // namespace xq::lists::testing
