/*
 * Gathers the table layouts and the programs' table lists into two lists, each built once on first
 * use, and answers lookups by name without regard to case. Both lists are constant afterwards, so
 * the pointers and references handed out stay valid while the program runs. dataSetEntries turns
 * the per-program view round: it resolves each entry's folder against its program's folder and
 * collects the distinct tables of one data set. A layout group must not call allTableLayouts, nor
 * a catalogue builder allCatalogues, because that list is still being initialised at that moment.
 */
#include "common/catalogue.h"

#include "platform/xbase/table.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace xq::common {

namespace {

// The size test must come first: this form of std::equal reads as many characters from b as a has.
// The cast to unsigned char keeps tolower defined for characters such as umlauts, which are
// negative where char is signed.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<TableLayout> collect() {
    std::vector<TableLayout> all;
    // Taking each group by value gives a list that may be changed, so its layouts can be moved
    // out; the elements of the braced list themselves are const.
    for (auto group : {configLayouts(), deskLayouts(), purchaseLayouts(), chainSalesLayouts(), articleLayouts(), planningLayouts()}) {
        for (auto& l : group) {
            // The first group that defines a table owns its layout.
            if (std::none_of(all.begin(), all.end(), [&](const TableLayout& o) { return sameName(o.table, l.table); }))
                all.push_back(std::move(l));
        }
    }
    return all;
}

}  // namespace

TableLayout TableLayout::of(std::string table, std::string_view fieldList, xbase::MemoKind memo) {
    return TableLayout{std::move(table), xbase::parseFieldList(fieldList), memo};
}

const std::vector<TableLayout>& allTableLayouts() {
    static const std::vector<TableLayout> all = collect();
    return all;
}

const TableLayout* tableLayout(std::string_view table) {
    for (const auto& l : allTableLayouts())
        if (sameName(l.table, table)) return &l;
    return nullptr;
}

// ---- table lists -------------------------------------------------------------------------------------

const IndexDef* TableDef::index(std::string_view name) const {
    for (const auto& i : indexes)
        if (sameName(i.name, name)) return &i;
    return nullptr;
}

// Adds one to the vector index so that 0 stays free for "absent": the third entry of indexes gives
// 3.
int TableDef::orderOf(std::string_view name) const {
    for (size_t i = 0; i < indexes.size(); ++i)
        if (sameName(indexes[i].name, name)) return int(i) + 1;
    return 0;
}

const TableDef* Catalogue::find(std::string_view name) const {
    for (const auto& t : tables)
        if (sameName(t.table, name)) return &t;
    return nullptr;
}

const TableDef* Catalogue::findAlias(std::string_view alias) const {
    for (const auto& t : tables)
        if (sameName(t.alias, alias)) return &t;
    return nullptr;
}

const TableDef& Catalogue::table(std::string_view name) const {
    if (const TableDef* t = find(name)) return *t;
    throw std::out_of_range(program + ": the catalogue has no table " + std::string(name));
}

const std::vector<Catalogue>& allCatalogues() {
    static const std::vector<Catalogue> all = [] {
        std::vector<Catalogue> v = deskCatalogues();
        for (auto& c : windowedCatalogues()) v.push_back(std::move(c));
        return v;
    }();
    return all;
}

const Catalogue& catalogueOf(std::string_view program) {
    for (const auto& c : allCatalogues())
        if (sameName(c.program, program)) return c;
    throw std::out_of_range("no table catalogue for the program " + std::string(program));
}

namespace {

// A folder below the data root in one spelling: '/' separators, lower case, no trailing '/'.
std::string dataSetKey(const std::filesystem::path& folder) {
    std::string s = folder.lexically_normal().generic_string();
    while (!s.empty() && s.back() == '/') s.pop_back();
    if (s == ".") s.clear();
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

}  // namespace

std::vector<TableDef> dataSetEntries(std::string_view folder) {
    const std::string wanted = dataSetKey(slashes(std::string(folder)));
    std::vector<TableDef> out;
    // The first pass skips read-only entries and the second skips the others, so a writer's entry
    // wins even when a reader's catalogue stands earlier.
    for (bool writers : {true, false})
        for (const auto& c : allCatalogues())
            for (const auto& t : c.tables) {
                if (t.role == TableRole::WorkTable || t.readOnly == writers) continue;
                // Legacy absolute folders (c:\temp\) belong to no data set.
                if (t.folder.size() >= 2 && (t.folder[1] == ':' || t.folder[0] == '\\')) continue;
                // Both sides go through the same key. An entry with folder ".." in a program
                // working in "xq_pl" gives "xq_pl/..", which normalises to "." and ends as "", the
                // data root.
                if (dataSetKey(std::filesystem::path(c.folder) / slashes(t.folder)) != wanted) continue;
                bool seen = std::any_of(out.begin(), out.end(), [&](const TableDef& o) { return sameName(o.table, t.table); });
                if (seen) continue;
                TableDef d = t;
                d.folder.clear();
                out.push_back(std::move(d));
            }
    return out;
}

std::string genericFailMessage(const std::string& table) {
    std::string upper = table;
    for (auto& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper + " - Datei nicht zugänglich !;Programmausführung wird abgebrochen !";
}

bool knownField(std::string_view name) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& l : allTableLayouts())
            for (const auto& f : l.fields) v.push_back(f.name);
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }();
    std::string upper(name);
    for (auto& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The search is exact and the sought name is upper-cased, so a field is found only if its
    // layout spells it in upper case.
    return std::binary_search(names.begin(), names.end(), upper);
}

void createTable(const std::filesystem::path& path, const TableLayout& layout) {
    // With its memo file when the layout has memo fields: a table without one does not open.
    xbase::Table::create(path, layout.fields, layout.memo);
}

}  // namespace xq::common
