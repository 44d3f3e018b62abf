#pragma once
// A small data root for the tests of a program: the folders its catalogue names, and each table
// made from its layout when the test first opens it (exclusively) to add records by hand.
#include <filesystem>
#include <memory>
#include <vector>
#include <stdexcept>
#include <string>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::common::testing {

// Replaces the table of `alias` of a program's list below `root` by an empty one made from its
// layout without `field` (a data set whose table lacks it) and removes its index files. Returns the
// table's file.
inline std::filesystem::path replaceWithout(const Catalogue& cat, const std::filesystem::path& root,
                                            const std::string& alias, const std::string& field) {
    const TableDef* def = cat.findAlias(alias);
    if (!def) throw std::out_of_range(alias);
    TableLayout layout = *tableLayout(def->layoutName());
    const size_t before = layout.fields.size();
    std::erase_if(layout.fields, [&](const xbase::FieldDef& f) { return xq::upper(f.name) == xq::upper(field); });
    if (layout.fields.size() == before) throw std::invalid_argument(alias + " has no field " + field);
    const std::filesystem::path file = tableFile({root, nullptr}, *def);
    std::error_code ec;
    if (xbase::Table::exists(file)) std::filesystem::remove(xbase::Table::resolve(file), ec);
    auto removeIndex = [&](const std::string& name) {
        const std::filesystem::path p = file.parent_path() / name;
        if (xbase::Table::exists(p)) std::filesystem::remove(xbase::Table::resolve(p), ec);
    };
    if (def->driver == Driver::Cdx)
        removeIndex(def->table + ".cdx");
    else
        for (const auto& i : def->indexes) removeIndex(i.name + ".ntx");
    createTable(file, layout);
    return file;
}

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

    // Replaces a table by an empty one made from its layout without `field` (a data set whose table
    // lacks it) and removes its index files; buildIndexes() makes them again.
    std::filesystem::path makeWithout(const std::string& alias, const std::string& field) const {
        return replaceWithout(catalogue(), root(), alias, field);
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
