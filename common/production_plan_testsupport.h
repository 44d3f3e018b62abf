#pragma once
// A production plan for the tests of its readers: the catalogue's entry of `bassplan` made in a
// folder from its layout, opened exclusively for writing with every tag the catalogue lists (built
// here, as the planning system outside keeps them), so that the records added are in its index.
#include <filesystem>
#include <memory>

#include "common/catalogue.h"
#include "common/tableopen.h"

namespace xq::common::testing {

// With `layout` the table gets that layout instead (a plan lacking a field).
inline std::unique_ptr<xbase::Table> createProductionPlan(const std::filesystem::path& folder,
                                                          const TableLayout* layout = nullptr) {
    Located at = entryIn(catalogueOf("deskexport@prod").table("bassplan"), folder);
    std::filesystem::create_directories(folder);
    std::filesystem::path file = tableFile(at.where, at.def);
    createTable(file, layout ? *layout : *tableLayout(at.def.layoutName()));
    std::filesystem::remove(std::filesystem::path(file).replace_extension(".cdx"));
    OpenOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    o.buildMissing = true;
    return openOwnTable(at.where, at.def, o);
}

}  // namespace xq::common::testing
