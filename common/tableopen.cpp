/*
 * Opens catalogue tables with their orders, in a session or on their own. Both openers take the
 * same path: prepare settles access, order list and file before anything is opened, the engine
 * opens the table, then attachOrders attaches or builds the orders and selects the controlling
 * one. Engine exceptions become OpenError on the way, which openProgramTables turns into a
 * message. The other functions place an entry in a folder, create a missing table or check that a
 * work table is free.
 */
#include "common/tableopen.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/orders.h"
#include "platform/values/text.h"

namespace fs = std::filesystem;

namespace xq::common {

namespace {

// True for a drive letter or a leading backslash, such as C:\DATA or \DATA. The length test guards
// folder[1]; a lone backslash counts as relative.
bool isAbsoluteLegacy(const std::string& folder) {
    return folder.size() >= 2 && (folder[1] == ':' || folder[0] == '\\');
}

// The entry's orders in the order the caller asked for.
std::vector<const IndexDef*> attachList(const TableDef& def, const OpenOptions& o, bool writing) {
    // The pointers refer into def.indexes, so def must outlive the list.
    std::vector<const IndexDef*> out;
    if (o.attach.empty()) {
        for (const auto& i : def.indexes) out.push_back(&i);
        return out;
    }
    for (const auto& name : o.attach) {
        const IndexDef* i = def.index(name);
        if (!i)
            throw OpenError(OpenError::Kind::IndexMissing, name,
                            def.table + ": the catalogue lists no index " + name);
        // A name given twice is taken once, so the size comparison below counts distinct orders:
        // naming one index of two twice is still refused for writing.
        if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
    }
    if (writing && out.size() != def.indexes.size()) {
        for (const auto& i : def.indexes)
            if (std::find(out.begin(), out.end(), &i) == out.end())
                throw OpenError(OpenError::Kind::NotAllIndexes, i.name,
                                def.table + ": opened for writing without its index " + i.name);
    }
    return out;
}

void announce(const OpenOptions& o, const IndexDef& i) {
    if (o.announce && !i.message.empty()) o.announce(i.message);
}

void attachCdx(xbase::Table& t, const TableDef& def, const std::vector<const IndexDef*>& list, bool build,
               const OpenOptions& o) {
    fs::path file = t.indexPath(fs::path(def.table + ".cdx"));
    // Asked once, before the loop: the first ensureIndex creates the file, and asking again for
    // the second tag would suppress its message.
    bool fileMissing = !fs::exists(file);
    if (!build) {
        if (fileMissing)
            throw OpenError(OpenError::Kind::IndexMissing, file.filename().string(),
                            file.filename().string() + ": index file not found");
        t.attachIndex(file);
        // setOrder serves here as the test that a tag exists. It leaves the last tag selected,
        // which attachOrders corrects by choosing the controlling order afterwards.
        for (const IndexDef* i : list)
            if (!t.setOrder(i->name))
                throw OpenError(OpenError::Kind::IndexMissing, file.filename().string(),
                                file.filename().string() + ": no tag " + i->name);
        return;
    }
    for (const IndexDef* i : list) {
        if (fileMissing) announce(o, *i);
        t.ensureIndex(xbase::IndexSpec{def.table + ".cdx", i->name, i->key, i->condition, i->unique, i->descending});
    }
}

void attachNtx(xbase::Table& t, const std::vector<const IndexDef*>& list, bool build, const OpenOptions& o) {
    for (const IndexDef* i : list) {
        fs::path file = t.indexPath(fs::path(i->name + ".ntx"));
        if (!fs::exists(file)) {
            if (!build)
                throw OpenError(OpenError::Kind::IndexMissing, file.filename().string(),
                                file.filename().string() + ": index file not found");
            announce(o, *i);
        }
        t.ensureIndex(xbase::IndexSpec{i->name + ".ntx", "", i->key, i->condition, i->unique, i->descending});
    }
}

}  // namespace

fs::path folderOf(const Place& where, const TableDef& def) {
    if (def.folder.empty()) return where.folder;
    if (isAbsoluteLegacy(def.folder)) return where.paths ? where.paths->map(def.folder) : settings::PathMap().map(def.folder);
    // lexically_normal removes dot segments without looking at the disk: /data/a/../b becomes
    // /data/b.
    return (where.folder / settings::PathMap::normalize(def.folder)).lexically_normal();
}

fs::path tableFile(const Place& where, const TableDef& def) {
    return settings::findNoCase(folderOf(where, def), def.table + ".dbf");
}

namespace {

// Attaches the entry's orders to a table just opened and selects the controlling order.
void attachOrders(xbase::Table& t, const TableDef& def, const OpenOptions& o,
                  const std::vector<const IndexDef*>& list, bool build) {
    if (def.driver == Driver::Cdx)
        attachCdx(t, def, list, build, o);
    else
        attachNtx(t, list, build, o);
    std::string controlling = o.controlling.empty() ? def.focus : o.controlling;
    // The list is in the caller's order, so its first entry decides when neither caller nor entry
    // names one. NATURAL remains for a table with no orders attached.
    if (controlling.empty() && !list.empty()) controlling = list.front()->name;
    if (controlling.empty())
        t.setOrder(orders::NATURAL);
    else if (!t.setOrder(controlling))
        throw OpenError(OpenError::Kind::IndexMissing, controlling, def.table + ": no order " + controlling);
}

struct Prepared {
    bool readOnly;
    bool build;
    std::vector<const IndexDef*> list;
    fs::path path;
    xbase::TableOptions options;
};

Prepared prepare(const Place& where, const TableDef& def, const OpenOptions& o) {
    Prepared p;
    p.readOnly = o.readOnly || def.readOnly;
    // Read-only wins: even buildMissing = true builds nothing then, and a missing index ends in
    // IndexMissing.
    p.build = !p.readOnly && o.buildMissing.value_or(def.buildsIndexes);
    p.list = attachList(def, o, !p.readOnly);
    p.path = tableFile(where, def);
    if (!fs::exists(p.path))
        throw OpenError(OpenError::Kind::Missing, p.path.filename().string(), p.path.string() + ": not found");
    p.options.alias = o.alias.empty() ? def.alias : o.alias;
    p.options.mode = o.mode;
    p.options.readOnly = p.readOnly;
    return p;
}

}  // namespace

xbase::Table& openTable(xbase::Session& s, const Place& where, const TableDef& def, const OpenOptions& o) {
    Prepared p = prepare(where, def, o);
    const std::string& alias = p.options.alias;
    xbase::Table* t = nullptr;
    try {
        t = &s.open(p.path, p.options);
    } catch (const xbase::DamagedTableError& e) {
        throw OpenError(OpenError::Kind::Damaged, p.path.filename().string(), e.reason());
    } catch (const std::exception& e) {
        // Failures other than a damaged table are Refused; the type of the exception tells whether
        // another program holds the table.
        throw OpenError(OpenError::Kind::Refused, p.path.filename().string(), e.what(),
                        dynamic_cast<const xbase::TableInUseError*>(&e) != nullptr);
    }
    try {
        attachOrders(*t, def, o, p.list, p.build);
    } catch (const OpenError&) {
        // The table is already in the session, so it is closed before the error leaves; otherwise
        // its alias would stay taken.
        s.close(alias);
        throw;
    } catch (const std::exception& e) {
        s.close(alias);
        throw OpenError(OpenError::Kind::IndexDamaged, def.table, e.what());
    }
    return *t;
}

std::unique_ptr<xbase::Table> openOwnTable(const Place& where, const TableDef& def, const OpenOptions& o,
                                           xbase::Session* context) {
    Prepared p = prepare(where, def, o);
    std::unique_ptr<xbase::Table> t;
    try {
        t = xbase::Table::open(p.path, p.options, context);
    } catch (const xbase::DamagedTableError& e) {
        throw OpenError(OpenError::Kind::Damaged, p.path.filename().string(), e.reason());
    } catch (const std::exception& e) {
        throw OpenError(OpenError::Kind::Refused, p.path.filename().string(), e.what(),
                        dynamic_cast<const xbase::TableInUseError*>(&e) != nullptr);
    }
    // No close is needed on failure: the unique_ptr destroys the table as the exception leaves.
    try {
        attachOrders(*t, def, o, p.list, p.build);
    } catch (const OpenError&) {
        throw;
    } catch (const std::exception& e) {
        throw OpenError(OpenError::Kind::IndexDamaged, def.table, e.what());
    }
    return t;
}

Located entryAt(std::string_view table, const fs::path& file) {
    const TableDef* found = nullptr;
    for (const auto& c : allCatalogues())
        if ((found = c.find(table))) break;
    if (!found) throw std::out_of_range("no program's catalogue lists the table " + std::string(table));
    TableDef def = *found;
    fs::path name = file.filename();
    // Just a .dbf extension, in upper or lower case, is cut off, because tableFile appends it
    // again; orders.tmp stays as it is and is looked for as orders.tmp.dbf.
    if (name.has_extension() && xq::lower(name.extension().string()) == ".dbf") name = name.stem();
    def.table = name.string();
    def.folder.clear();
    // The table may now bear another name, so the catalogue's name is kept for finding the layout.
    if (def.layout.empty()) def.layout = found->table;
    return {Place{file.has_parent_path() ? file.parent_path() : fs::path(".")}, std::move(def)};
}

Located entryIn(const TableDef& def, const fs::path& folder) {
    TableDef placed = def;
    placed.folder.clear();
    return {Place{folder}, std::move(placed)};
}

void requireWorkTableFree(const fs::path& file) {
    if (!xbase::Table::exists(file)) return;
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    try {
        // An exclusive open fails while another program holds the file. It is closed at once, so
        // nothing stays locked on return.
        xbase::Table::open(file, o)->close();
    } catch (const xbase::TableInUseError&) {
        throw;
    } catch (const xbase::XbaseError&) {
        // damaged: made anew by the caller
    }
}

bool createMissingTable(const Place& where, const TableDef& def) {
    if (fs::exists(tableFile(where, def))) return true;
    const TableLayout* layout = tableLayout(def.layoutName());
    if (!layout) return false;
    const fs::path folder = folderOf(where, def);
    // The process id keeps two programs from writing the same temporary file, and it lies in the
    // target folder because a hard link cannot cross file systems.
    const fs::path tmp = folder / (def.table + ".dbf.new" + std::to_string(::getpid()));
    createTable(tmp, *layout);
    // link refuses to replace an existing file, which a rename would do. EEXIST counts as success:
    // another process has made the table. errno is read before remove can change it.
    bool ok = ::link(tmp.c_str(), (folder / (def.table + ".dbf")).c_str()) == 0 || errno == EEXIST;
    std::error_code ec;
    fs::remove(tmp, ec);
    return ok;
}

std::string openProgramTables(xbase::Session& s, const Place& where, const Catalogue& cat,
                              const std::vector<std::string>& created, const std::vector<std::string>& ifPresent) {
    try {
        for (const std::string& t : created)
            if (!createMissingTable(where, cat.table(t))) return t + ".dbf kann nicht angelegt werden.";
        // The first failure ends the loop; tables opened before it stay open in the session.
        for (const auto& def : cat.tables) {
            bool optional = std::find(ifPresent.begin(), ifPresent.end(), def.table) != ifPresent.end();
            if (optional && !fs::exists(tableFile(where, def))) continue;
            openTable(s, where, def);
        }
    } catch (const OpenError& e) {
        return e.kind == OpenError::Kind::Missing ? e.file + " nicht gefunden." : std::string(e.what());
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

bool selectOrder(xbase::Table& t, const TableDef& def, std::string_view order) {
    // On failure the filter is left as it was. An order the entry does not list, or one without a
    // filter, clears it, so a selection made for the previous order does not linger.
    if (!t.setOrder(order)) return false;
    const IndexDef* i = def.index(order);
    if (i && !i->filter.empty())
        t.setFilter(i->filter);
    else
        t.clearFilter();
    return true;
}

}  // namespace xq::common
