#pragma once
// A small data root for bomkeeper's tests: the program's tables made from the layouts, with models,
// part types, parts-list lines, suppliers, articles, chain positions and supplier-order lines added
// in code.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bomkeeper/partsbook.h"
#include "common/records_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/value.h"

namespace xq::bomkeeper::testing {

using common::testing::Fields;

class BomRoot {
public:
    BomRoot();
    const std::filesystem::path& path() const { return dir_.path(); }
    void add(const std::string& table, const Fields& record);
    // Builds the chain-order index the program reads (as chainbill keeps it) and starts the tables.
    std::unique_ptr<PartsBook> open(const std::string& user = "dem");

    void model(const std::string& code, const std::string& descr);
    void partType(const std::string& part, const std::string& descr);
    void line(const std::string& model, const std::string& part, const std::string& art, double qty,
              const std::string& sup, const std::string& artL = "", double qtyL = 0, const std::string& supL = "");
    void supplier(const std::string& lfnr, const std::string& name1, const std::string& name2 = "");
    void article(const std::string& code, const std::string& group, const std::string& descr = "");
    void chainPos(const std::string& po, const std::string& art, double qty, xq::Date sub, xq::Date inv = {},
                  const std::string& group = "002");
    void chainHead(const std::string& po, xq::Date deliv);
    void orderLine(const std::string& bestnr, const std::string& art, double qty, xq::Date bestam, xq::Date conf,
                   xq::Date done = {});

private:
    xq::testkit::TempFolder dir_{"bomkeeper"};
};

xq::Date ymd(int y, int m, int d);

}  // namespace xq::bomkeeper::testing
