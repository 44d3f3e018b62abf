#pragma once
// The order-line tables the turnover views read, per year of the build's data set, and the walk
// over one customer's records of a table.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/desk.h"
#include "platform/xbase/table.h"

namespace xq::desk {

// Calls `fn` for every record of `kdnr` in `t`: through an order whose key starts with the
// customer number (`field`) when the table has one, else by reading the whole table. `invoicedOnly`: lines
// with an invoice number only. Leaves the table's order and record as they were left by the walk.
void forCustomerRecords(xbase::Table& t, std::string_view kdnr, bool invoicedOnly,
                        const std::function<void(xbase::Table&)>& fn, std::string_view field = "KDNR");

// The invoiced lines of the current year (0), the previous year (1) and the year before (2) of
// the build's data set: the open tables as they are, the others opened read-only for the life of
// the object. nullptr for a table that is not there.
class LineSources {
public:
    explicit LineSources(Desk& d);
    ~LineSources();
    LineSources(const LineSources&) = delete;
    LineSources& operator=(const LineSources&) = delete;
    xbase::Table* year(int back);

private:
    xbase::Table* openDef(const char* alias);
    xbase::Table* openFile(const std::string& stem, const std::string& index);
    Desk& d_;
    std::vector<std::string> opened_;
    bool looked_[3] = {false, false, false};
    xbase::Table* tables_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace xq::desk
