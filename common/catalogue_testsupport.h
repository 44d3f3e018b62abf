#pragma once
// A small data root for the tests of a program: the folders its catalogue names, and each table
// made from its layout when the test first opens it (exclusively) to add records by hand.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::common::testing {

class CatalogueRoot {
public:
    explicit CatalogueRoot(std::string program) : program_(std::move(program)), folder_(program_) {
        for (const auto& t : catalogue().tables)
            if (!t.folder.empty()) std::filesystem::create_directories(root() / t.folder);
    }
    const std::filesystem::path& root() const { return folder_.path(); }
    const Catalogue& catalogue() const { return catalogueOf(program_); }

    // The file of a table by its alias, made empty from its layout when it is missing.
    std::filesystem::path make(const std::string& alias) const {
        const TableDef* def = catalogue().findAlias(alias);
        if (!def) throw std::out_of_range(alias);
        std::filesystem::path file = tableFile({root(), nullptr}, *def);
        if (!std::filesystem::exists(file)) createTable(file, *tableLayout(def->layoutName()));
        return file;
    }
    std::unique_ptr<xbase::Table> open(const std::string& alias) const {
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        return xbase::Table::open(make(alias), o);
    }

    // Builds the indexes the catalogue lists for each of its tables, making the tables still
    // missing first (with `existingOnly`, passing over them).
    void buildIndexes(bool existingOnly = false) const {
        for (const auto& def : catalogue().tables) {
            if (existingOnly && !std::filesystem::exists(tableFile({root(), nullptr}, def))) continue;
            auto t = open(def.alias);
            for (const auto& i : def.indexes) {
                if (def.driver == Driver::Cdx)
                    t->ensureIndex({def.table + ".cdx", i.name, i.key, i.condition, i.unique, i.descending});
                else
                    t->ensureIndex({i.name + ".ntx", "", i.key, i.condition, i.unique, i.descending});
            }
        }
    }

private:
    std::string program_;
    testkit::TempFolder folder_;
};

}  // namespace xq::common::testing
