/*
 * Runs one xqdb command inside the calling process: an argument list goes in, text goes to two
 * streams and an exit status comes back. The arguments become an Args, a map leads from the
 * command word to its function, and the commands that work on an open table get it from the run's
 * Session through openTable(), then attach index files and address their orders by number, counted
 * from 1. Session and warning stream are globals that xqdbRun() sets for the length of one run, so
 * two runs in a process must not overlap. Failures travel as exceptions, whose type decides the
 * exit status and whether the help text is printed.
 */
#include "platform/xbase/xqdb.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <chrono>

#include <unistd.h>

#include "platform/xbase/cdx.h"
#include "platform/xbase/dbf_repair.h"
#include "platform/xbase/ntx.h"
#include "platform/xbase/record.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"
#include "platform/xbase/xqdb_csv.h"

namespace xq::xbase {

namespace fs = std::filesystem;

namespace {

// The options as they were typed. The optional members keep "not given" apart from an empty value,
// which lets a command demand --key or fall back to a default. Whether an option suits the command
// is not looked at here but in the command's function, if at all.
struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::vector<std::string> indexes;
    std::optional<std::string> key, cond, tag, dateFormat;
    std::optional<int> epoch;
    bool csv = false, recno = false, deleted = false, fpt = false, dbt = false, unique = false, descending = false,
         replace = false;
};

// A command line that makes no sense, as opposed to work that failed: it ends the run with status
// 2 and the help text. It shares its base with other errors, so its handler has to stand ahead of
// the one for std::exception.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Works in one pass from left to right, so a later --key replaces an earlier one while --index
// adds to its list. Options and positional words may be mixed; their order matters only behind
// --index.
Args parse(const std::vector<std::string>& argv) {
    Args a;
    if (argv.empty()) throw UsageError("no command");
    a.command = argv[0];
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::string& s = argv[i];
        // Moves i on to the value, so the loop continues behind it. The next word is taken
        // whatever it looks like: in "--key --for" the key is the text "--for".
        auto value = [&]() -> std::string {
            if (i + 1 >= argv.size()) throw UsageError(s + " needs a value");
            return argv[++i];
        };
        // The list swallows plain words too, so the table has to come before it: "dump --index
        // a.ntx cust.dbf" names two indexes and no table.
        if (s == "--index") {
            // Every name up to the next option.
            a.indexes.push_back(value());
            while (i + 1 < argv.size() && argv[i + 1].rfind("--", 0) != 0) a.indexes.push_back(argv[++i]);
        }
        else if (s == "--key")
            a.key = value();
        else if (s == "--for")
            a.cond = value();
        else if (s == "--tag")
            a.tag = value();
        else if (s == "--date-format")
            a.dateFormat = value();
        else if (s == "--epoch") {
            // std::stoi reports text without a number and a number too large for int by different
            // exceptions; both become the same usage error.
            std::string v = value();
            try {
                a.epoch = std::stoi(v);
            } catch (const std::exception&) {
                throw UsageError("--epoch needs a year");
            }
        }
        else if (s == "--csv")
            a.csv = true;
        else if (s == "--recno")
            a.recno = true;
        else if (s == "--deleted")
            a.deleted = true;
        else if (s == "--fpt")
            a.fpt = true;
        else if (s == "--dbt")
            a.dbt = true;
        else if (s == "--unique")
            a.unique = true;
        else if (s == "--descending")
            a.descending = true;
        else if (s == "--replace")
            a.replace = true;
        else if (s.rfind("--", 0) == 0)
            throw UsageError("unknown option " + s);
        else
            a.positional.push_back(s);
    }
    return a;
}

// The cast matters for bytes above 127: where char is signed they are negative, and std::tolower
// is undefined for negative values other than EOF.
std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(std::string s) {
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Takes off blanks only; tabs and line ends at the end of a text stay.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string ext(const fs::path& p) { return lower(p.extension().string()); }

// The table's own compound index: <table>.cdx beside it, if any.
std::optional<fs::path> ownCdx(const Table& t) {
    // The name is looked up without regard to case in the table's folder, so CUST.CDX can belong
    // to cust.dbf. The existence test decides the result, because the path returned by the lookup
    // is not taken as proof of a file.
    fs::path p = t.path();
    p.replace_extension(".cdx");
    p = findFileNoCase(p.parent_path(), p.filename().string());
    if (fs::exists(p)) return p;
    return std::nullopt;
}

// A compound file can hold several orders, so its label adds the tag, as in "cust.cdx:NAME"; an
// NTX order is told by its file name alone.
std::string orderLabel(IndexOrder& o) {
    std::string f = o.file().filename().string();
    return ext(o.file()) == ".cdx" ? f + ":" + o.info().name : f;
}

// Attaches an --index argument; returns the order number to select (the first order it added, or
// the named tag).
int attachArg(Table& t, const std::string& arg, const std::optional<std::string>& tag) {
    // A name without an extension is tried as a tag of the table's own compound file first and
    // becomes an .ntx file name only when no tag matches. An extension skips the tag search, so
    // "name.ntx" reaches the file even where a tag NAME exists.
    fs::path p = arg;
    std::string tagName = tag.value_or("");
    if (!p.has_extension()) {
        if (auto cdx = ownCdx(t)) {
            // A tag of the table's own compound file?
            for (int n = 1; n <= t.orderCount(); ++n)
                if (upper(t.orderAt(n).info().name) == upper(arg) && t.orderAt(n).file() == *cdx) return n;
            // The compound file is opened apart from the table to look through its tags. A name
            // that matches none thus leaves the table's list of orders unchanged before the search
            // goes on to the .ntx file.
            for (const auto& o : cdx::open(*cdx, IndexOpenOptions{true, false}))
                if (upper(o->info().name) == upper(arg)) {
                    // Attaching a compound file can add several orders behind those present. With
                    // two orders attached and a file of three tags, the new ones are 3 to 5, and
                    // the search runs over just these.
                    int first = t.orderCount() + 1;
                    t.attachIndex(*cdx);
                    for (int n = first; n <= t.orderCount(); ++n)
                        if (upper(t.orderAt(n).info().name) == upper(arg)) return n;
                }
        }
        p += ".ntx";
    }
    // A name with a folder is taken from the current folder. A bare name stays bare and is left to
    // the table's indexPath() to place.
    if (p.has_parent_path()) p = fs::absolute(p);
    fs::path resolved = t.indexPath(p);
    // A file that is attached already is not attached again; its order is reused. Without a tag
    // the first order of that file is the answer.
    for (int n = 1; n <= t.orderCount(); ++n)
        if (t.orderAt(n).file() == resolved && (tagName.empty() || upper(t.orderAt(n).info().name) == upper(tagName)))
            return n;
    if (!fs::exists(resolved)) throw XbaseError(arg + ": no such index file or tag of the table");
    int first = t.orderCount() + 1;
    t.attachIndex(p);
    // The file is already attached when the tag turns out to be absent; the exception ends the
    // command, so the extra orders are not used.
    if (!tagName.empty()) {
        for (int n = first; n <= t.orderCount(); ++n)
            if (upper(t.orderAt(n).info().name) == upper(tagName)) return n;
        throw XbaseError(resolved.string() + ": no tag " + upper(tagName));
    }
    return first;
}

// May be called whether or not the file exists or is attached: a missing file is no error, and an
// attached one is not added twice, which would list its orders double.
void attachOwnCdx(Table& t) {
    if (auto cdx = ownCdx(t)) {
        for (int n = 1; n <= t.orderCount(); ++n)
            if (t.orderAt(n).file() == *cdx) return;
        t.attachIndex(*cdx);
    }
}

// Settings of expressions (keys, conditions) for this run.
Session* gSession = nullptr;  // the run's work areas, closed when xqdbRun returns

// Without --date-format or --epoch the defaults of DateFormat hold. The settings are made before
// openTable() opens the table, so they are in force when index keys and conditions are first
// evaluated.
Session& session(const Args& a) {
    DateFormat f;
    if (a.dateFormat) f.pattern = *a.dateFormat;
    if (a.epoch) f.epoch = *a.epoch;
    gSession->setDateFormat(f);
    return *gSession;
}

// The table file named first, resolved once from the current folder: index and memo names beside it
// follow from there.
fs::path tableFile(const Args& a) {
    // Both messages below name the path as typed, with .dbf added where the extension was missing,
    // and not the resolved one, so the user recognises the word given on the command line.
    if (a.positional.empty()) throw UsageError("no table named");
    fs::path p = a.positional[0];
    if (!p.has_extension()) p += ".dbf";
    fs::path found = fs::absolute(resolveNoCase(p.string()));
    if (!fs::exists(found)) throw XbaseError(p.string() + ": no such table");
    if (fs::is_directory(found)) throw XbaseError(p.string() + ": is a folder, not a table");
    return found;
}

// Read-only commands go on with a header that contradicts its file, reading the records the file
// holds, and say so on the error stream.
std::ostream* gWarnings = nullptr;

// The Session keeps the table; callers get a reference and do not close it. The alias is fixed
// because a run opens one table. The header warning is given in every mode, so commands that write
// print it too.
Table& openTable(const Args& a, OpenMode mode, bool readOnly = false) {
    TableOptions o;
    o.mode = mode;
    o.readOnly = readOnly;
    o.alias = "T";
    Table& t = session(a).open(tableFile(a), o);
    if (std::string lie = t.dbf().headerLie(); !lie.empty() && gWarnings)
        *gWarnings << "xqdb: warning: " << t.path().string() << ": " << lie << "\n";
    return t;
}

// Works on the path and does not go through openTable(), so a header that would hinder opening can
// still be handled. Both lengths and counts are printed in all three outcomes; a repaired and an
// already sound header end with 0, and a refused repair throws.
int cmdRepairHeader(const Args& a, std::ostream& out) {
    const fs::path file = tableFile(a);
    const HeaderRepair r = repairHeader(file);
    out << "header length  " << r.oldLength << " -> " << r.newLength << "\n";
    out << "records        " << r.oldCount << " -> " << r.newCount << "\n";
    if (r.changed) {
        out << "repaired " << file.string() << "\n";
        return 0;
    }
    if (r.alreadySound) {
        out << "nothing to repair: " << r.why << "\n";
        return 0;
    }
    throw XbaseError(file.string() + ": not repaired, nothing was changed: " + r.why);
}

// Keeps the plain dump at one line per record with '|' between fields: line ends become two
// visible characters, and the value a|b is written as a\|b.
std::string escapePlain(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '\n')
            o += "\\n";
        else if (c == '\r')
            o += "\\r";
        else if (c == '|')
            o += "\\|";
        else
            o += c;
    }
    return o;
}

// Quotes are set only where a comma, a quote or a line end would break the cell. A quote inside is
// doubled, so 5" pipe becomes "5"" pipe" with the outer quotes around it.
std::string csvQuote(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string o = "\"";
    for (char c : s) {
        if (c == '"') o += '"';
        o += c;
    }
    return o + "\"";
}

// Gives the cell text before quoting. Numbers and dates come from the raw bytes of the record, so
// their digits are written as stored and not formatted again; memo text is passed on whole,
// trailing blanks included.
std::string csvValue(Table& t, int f) {
    const FieldDef& d = t.fieldDef(f);
    switch (d.type) {
        case 'C': return rtrim(t.str(f));
        case 'M': return t.memo(f);
        case 'L': return t.logical(f) ? "T" : "F";
        case 'D': return rtrim(std::string(t.raw(f)));
        case 'N':
        case 'F': {
            std::string s(t.raw(f));
            // Numeric fields are padded with blanks. "   12.50" gives "12.50", and a field of
            // blanks gives an empty cell, which stays distinct from a stored 0.
            size_t b = s.find_first_not_of(' ');
            return b == std::string::npos ? "" : rtrim(s.substr(b));
        }
        default: {
            xq::Value v = t.rawValue(f);
            // The other types have no text form in the record to copy. Numeric values are printed
            // with the decimals the value carries, so 3.5 with two decimals gives "3.50".
            if (v.isNum()) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.*f", v.num().dec, v.dbl());
                return buf;
            }
            return rtrim(t.str(f));
        }
    }
}

int cmdInfo(const Args& a, std::ostream& out) {
    Table* t = &openTable(a, OpenMode::Shared, true);
    const DbfFile& d = t->dbf();
    char ver[8];
    std::snprintf(ver, sizeof ver, "0x%02X", d.version());
    // The remainders limit the number of digits, whatever the header holds: 4 + 2 + 2 digits and
    // two dashes are 10 characters and fit the 16 bytes.
    auto u = d.lastUpdate();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", u.year % 10000, u.month % 100, u.day % 100);
    out << "table    " << t->path().string() << "\n";
    out << "version  " << ver << "\n";
    out << "updated  " << date << "\n";
    out << "records  " << t->lastRec() << "\n";
    // openTable() has put this on the warning stream already; it is repeated here so that the
    // listing itself is complete when only standard output is kept.
    if (std::string lie = d.headerLie(); !lie.empty()) out << "warning  the " << lie << "\n";
    out << "header   " << d.headerLength() << " bytes\n";
    out << "record   " << d.recordLength() << " bytes\n";
    if (t->memoKind() == MemoKind::None)
        out << "memo     none\n";
    else
        out << "memo     " << (t->memoKind() == MemoKind::Dbt ? "DBT " : "FPT ")
            << MemoFile::pathFor(t->path(), t->memoKind()).string() << "\n";
    out << "fields   " << t->fieldCount() << "\n";
    for (int i = 0; i < t->fieldCount(); ++i) {
        const FieldDef& f = t->fieldDef(i);
        char line[80];
        std::snprintf(line, sizeof line, "  %3d  %-10s %c %5u %2u\n", i + 1, f.name.c_str(), f.type, unsigned(f.length),
                      unsigned(f.decimals));
        out << line;
    }
    out << "indexes\n";
    // A directory is read in no defined order, so the NTX files are sorted to give the same
    // listing each time. The table's own compound file is put in front; other .cdx files in the
    // folder are not considered.
    std::vector<fs::path> files;
    fs::path dir = t->path().parent_path();
    for (const auto& e : fs::directory_iterator(dir.empty() ? fs::path(".") : dir)) {
        std::string x = ext(e.path());
        if (x == ".ntx") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    if (auto cdx = ownCdx(*t)) files.insert(files.begin(), *cdx);
    // Every readable index is listed; a damaged one is marked and the listing goes on. An index
    // whose key this table cannot evaluate belongs to another table and is left out.
    const auto damaged = [&out](const fs::path& f, const std::exception& e) {
        // The message may begin with the full file path, which the line shows already as a bare
        // name, so that prefix is cut off.
        std::string what = e.what();
        const std::string name = f.string() + ": ";
        if (what.rfind(name, 0) == 0) what.erase(0, name.size());
        out << "  " << f.filename().string() << " DAMAGED: " << what << "\n";
    };
    for (const auto& f : files) {
        const bool isCdx = ext(f) == ".cdx";
        // Remembers where this file's orders begin. The orders of earlier files stay attached, and
        // the loop below must list only the new ones.
        int first = t->orderCount() + 1;
        try {
            t->attachIndex(f);
        } catch (const std::exception& e) {
            // Attaching can fail for two reasons, and opening the file without the table tells
            // them apart: if that fails too, the file is damaged and gets a line; if it succeeds,
            // the index just does not fit this table and is passed over.
            try {
                const IndexOpenOptions ro{true, false};
                if (isCdx)
                    cdx::open(f, ro);
                else
                    ntx::open(f, ro);
            } catch (const XbaseError& unreadable) {
                damaged(f, unreadable);
            }
            continue;
        }
        for (int n = first; n <= t->orderCount(); ++n) {
            IndexOrder& o = t->orderAt(n);
            const IndexInfo& i = o.info();
            std::string keys;
            try {
                // The count needs the read lock. The guard is made after lockRead() has succeeded,
                // so a failed lock is not released, while an exception from keyCount() still
                // releases it. Either failure marks this one order and the listing goes on.
                o.lockRead();
                struct Unlock {
                    IndexOrder& o;
                    ~Unlock() { o.unlock(); }
                } unlock{o};
                keys = std::to_string(o.keyCount());
            } catch (const XbaseError& e) {
                keys = std::string("? DAMAGED: ") + e.what();
            }
            out << "  " << orderLabel(o) << " key=" << i.keyExpr << " for=" << i.forExpr
                << " unique=" << (i.unique ? 'T' : 'F') << " descending=" << (i.descending ? 'T' : 'F')
                << " keys=" << keys << "\n";
        }
    }
    return 0;
}

int cmdDump(const Args& a, std::ostream& out) {
    // Rows follow the order chosen by --index or --tag. With --deleted the deleted records are
    // shown and a column marks them; without it they are left out.
    Table* t = &openTable(a, OpenMode::Shared, true);
    t->setDeletedHidden(!a.deleted);
    if (a.indexes.size() > 1) throw UsageError("dump takes one --index");
    if (!a.indexes.empty()) {
        t->setOrder(attachArg(*t, a.indexes[0], a.tag));
    } else if (a.tag) {
        // A tag alone is one of the table's own compound file.
        auto own = ownCdx(*t);
        if (!own)
            throw XbaseError(t->path().string() + ": no compound index of its own to take tag " + upper(*a.tag) +
                             " from");
        t->setOrder(attachArg(*t, own->string(), a.tag));
    }
    if (a.csv) {
        // The heading is put together in the same sequence as the cells below, RECNO and DELETED
        // first if asked for, so both must be changed together.
        std::vector<std::string> head;
        if (a.recno) head.push_back("RECNO");
        if (a.deleted) head.push_back("DELETED");
        for (const auto& f : t->fields()) head.push_back(f.name);
        for (size_t i = 0; i < head.size(); ++i) out << (i ? "," : "") << head[i];
        out << "\r\n";
    }
    for (t->goTop(); !t->eof(); t->skip()) {
        std::string line;
        if (a.csv) {
            std::vector<std::string> cells;
            if (a.recno) cells.push_back(std::to_string(t->recno()));
            if (a.deleted) cells.push_back(t->deleted() ? "T" : "F");
            for (int f = 0; f < t->fieldCount(); ++f) cells.push_back(csvQuote(csvValue(*t, f)));
            for (size_t i = 0; i < cells.size(); ++i) line += (i ? "," : "") + cells[i];
            out << line << "\r\n";
            continue;
        }
        // Record number and mark are not escaped, as neither can hold a '|'. With both options a
        // line for deleted record 12 begins with "12|*|".
        if (a.recno) line += std::to_string(t->recno()) + "|";
        if (a.deleted) line += std::string(t->deleted() ? "*" : " ") + "|";
        for (int f = 0; f < t->fieldCount(); ++f) {
            if (f) line += '|';
            const FieldDef& d = t->fieldDef(f);
            line += escapePlain(d.type == 'M' ? t->memo(f) : t->str(f));
        }
        out << line << "\n";
    }
    return 0;
}

// Replaces an existing table by a new empty one. The old table is held open exclusive meanwhile,
// so that no other process has it open (TableInUseError otherwise); the new files are written
// under temporary names beside it and renamed into place. Its memo file and its own compound
// index go with it: they describe records that are gone.
void replaceTable(const fs::path& old, const std::vector<FieldDef>& fields, MemoKind memo) {
    TableOptions o;
    o.mode = OpenMode::Exclusive;
    std::unique_ptr<Table> held;
    // TableInUseError is caught first so that it goes on with its own type and text. Other
    // failures to open get a note on why the table had to be opened at all.
    try {
        held = Table::open(old, o);
    } catch (const TableInUseError&) {
        throw;
    } catch (const XbaseError& e) {
        throw XbaseError(std::string(e.what()) + " (the table cannot be opened alone to replace it)");
    }
    const fs::path dir = old.parent_path();
    const std::string stem = old.stem().string();
    // The process number keeps two processes from choosing the same temporary name: cust with
    // process 4711 gives cust.new4711.dbf. The names lie in the table's own folder because a
    // rename works only within one file system.
    const std::string tmpStem = stem + ".new" + std::to_string(::getpid());
    const fs::path tmp = dir / (tmpStem + ".dbf");
    const std::string memoExt = memo == MemoKind::Fpt ? ".fpt" : ".dbt";
    const fs::path memoTmp = dir / (tmpStem + memoExt);
    const bool withMemo = std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) { return f.type == 'M'; });
    try {
        // The new files are complete before an old one is touched, so a failure here leaves the
        // old table as it was. Memo and compound index follow, and the table file is renamed last.
        Table::create(tmp, fields, memo);
        const MemoKind oldKind = held->memoKind();
        const fs::path oldMemo = oldKind == MemoKind::None ? fs::path() : MemoFile::pathFor(old, oldKind);
        if (withMemo) {
            // A memo file of the same kind is replaced under its existing path, which keeps the
            // spelling of its name. With another kind the new file gets the table's stem, and the
            // old one is removed: from DBT to FPT, cust.new4711.fpt becomes cust.fpt and cust.dbt
            // goes.
            const bool sameKind = oldKind == memo && fs::exists(oldMemo);
            fs::rename(memoTmp, sameKind ? oldMemo : dir / (stem + memoExt));
            if (!sameKind && !oldMemo.empty()) fs::remove(oldMemo);
        } else if (!oldMemo.empty()) {
            fs::remove(oldMemo);
        }
        if (auto cdx = ownCdx(*held)) fs::remove(*cdx);
        fs::rename(tmp, old);
    } catch (...) {
        // Removal reports through the error code, which is ignored: a temporary file that is
        // already renamed or was not made must not replace the exception being passed on.
        std::error_code ec;
        fs::remove(tmp, ec);
        fs::remove(memoTmp, ec);
        throw;
    }
}

int cmdCreate(const Args& a, std::ostream& out) {
    // A faulty field list is turned into a usage error, so it ends with status 2 and the help.
    // Memo files are DBT unless --fpt is given. --replace has an effect only if the table exists;
    // otherwise the table is simply created.
    if (a.positional.size() != 2) throw UsageError("create needs a table and a field list");
    if (a.fpt && a.dbt) throw UsageError("--fpt and --dbt exclude each other");
    std::vector<FieldDef> fields;
    try {
        fields = parseFieldList(a.positional[1]);
    } catch (const XbaseError& e) {
        throw UsageError(e.what());
    }
    fs::path p = fs::absolute(a.positional[0]);
    if (!p.has_extension()) p += ".dbf";
    const MemoKind memo = a.fpt ? MemoKind::Fpt : MemoKind::Dbt;
    if (Table::exists(p)) {
        const fs::path old = Table::resolve(p);
        if (!a.replace) throw XbaseError(old.string() + ": the table exists (--replace replaces it)");
        replaceTable(old, fields, memo);
        out << "replaced " << old.string() << " by a table of " << fields.size() << " fields\n";
        return 0;
    }
    Table::create(p, fields, memo);
    out << "created " << p.string() << " with " << fields.size() << " fields\n";
    return 0;
}

// Another process may hold the file lock for a moment: `attempt` is tried for ten seconds, then
// the command gives up and says why.
template <class Attempt>
void waitForLock(const Table& t, Attempt&& attempt) {
    // The first attempt is made at once. A failed one is followed by a sleep of 100 ms, and after
    // 100 sleeps, 10 seconds in all, the 101st failure gives up. Only a false result is retried;
    // an exception from the attempt ends the wait.
    for (int tries = 0; !attempt(); ++tries) {
        if (tries == 100)
            throw XbaseError(t.path().string() + ": table is locked by another process (waited 10 seconds)");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

int cmdImport(const Args& a, std::ostream& out) {
    if (a.positional.size() != 2) throw UsageError("import needs a table and a CSV file");
    fs::path csv = a.positional[1];
    if (fs::is_directory(csv)) throw XbaseError(csv.string() + ": is a folder, not a CSV file");
    Table* t = &openTable(a, OpenMode::Shared);
    // The indexes are attached before the first append, so that the table knows them when it adds
    // the records' keys. An index neither beside the table under its name nor given by --index
    // gets no keys from this import.
    attachOwnCdx(*t);
    for (const auto& i : a.indexes) attachArg(*t, i, std::nullopt);
    std::ifstream in(csv, std::ios::binary);
    if (!in) throw XbaseError(csv.string() + ": cannot open");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto rows = readCsv(text);
    if (rows.empty()) throw XbaseError(csv.string() + ": no header row");
    // Turns the header row into field numbers: cols[c] is the field that cell c of each later row
    // goes to. The columns may come in another sequence than the fields or leave some out. An
    // unknown name stops the import before a record is written.
    std::vector<int> cols;
    for (const auto& name : rows[0]) {
        int f = t->fieldIndex(rtrim(name));
        if (f < 0) throw XbaseError(csv.string() + ": column \"" + name + "\" names no field of " + t->path().string());
        cols.push_back(f);
    }
    size_t n = 0;
    std::vector<Cell> cells;
    // Rows are numbered from 1 with the header as row 1, so the first data row, r = 1, is reported
    // as row 2. Rows before a faulty one are already in the table and stay there.
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        std::string where = csv.string() + ": row " + std::to_string(r + 1);
        // A shorter row is accepted: fields without a cell keep what blankRecord() gives them.
        if (row.size() > cols.size()) throw XbaseError(where + ": more cells than columns");
        cells.clear();
        for (size_t c = 0; c < row.size(); ++c) {
            try {
                cells.push_back(convertCell(*t, cols[c], row[c]));
            } catch (const XbaseError& e) {
                throw XbaseError(where + ", field " + t->fieldDef(cols[c]).name + ": " + e.what());
            }
        }
        // The whole row goes in with the append itself, in place of the blank record: an import
        // killed on the way leaves the whole record or none, never a blank one.
        std::string record = t->blankRecord();
        // This step can fail although the cells were converted, so it has its own message. It
        // comes before the append, and a failure leaves no trace of the row.
        try {
            for (const Cell& c : cells) putCell(*t, record, c);
        } catch (const XbaseError& e) {
            throw XbaseError(where + ": " + e.what());
        }
        // The lock is given up after each record, so other processes get their turn during a long
        // import; the ten seconds of waiting start afresh with the next row.
        waitForLock(*t, [&] { return t->append(record); });
        t->unlock();
        ++n;
    }
    out << "imported " << n << " records\n";
    return 0;
}

// The exclusive open keeps other processes out while records change their numbers. Index files
// must be attached first, as their entries refer to record numbers. With 10 records before and 7
// after, it reports 7 kept and 3 removed.
int cmdPack(const Args& a, std::ostream& out) {
    Table* t = &openTable(a, OpenMode::Exclusive);
    attachOwnCdx(*t);
    for (const auto& i : a.indexes) attachArg(*t, i, std::nullopt);
    uint32_t before = t->lastRec();
    t->pack();
    uint32_t after = t->lastRec();
    out << "packed: " << after << " records kept, " << (before - after) << " removed\n";
    return 0;
}

// The combinations of file type and --tag are checked before the table is opened, so a wrong
// command line is told without touching a file. A CDX holds named orders and needs the tag; an NTX
// has no use for one.
int cmdIndex(const Args& a, std::ostream& out) {
    if (a.positional.size() != 2) throw UsageError("index needs a table and an index file");
    if (!a.key) throw UsageError("index needs --key");
    fs::path file = a.positional[1];
    bool cdx = ext(file) == ".cdx";
    if (ext(file) != ".ntx" && !cdx) throw UsageError("the index file must end in .ntx or .cdx");
    if (cdx && !a.tag) throw UsageError("a CDX index needs --tag");
    if (!cdx && a.tag) throw UsageError("--tag is for CDX files");
    Table* t = &openTable(a, OpenMode::Shared);
    IndexSpec s;
    s.file = file.has_parent_path() ? fs::absolute(file) : file;
    s.tag = a.tag.value_or("");
    s.key = *a.key;
    s.forCondition = a.cond.value_or("");
    s.unique = a.unique;
    s.descending = a.descending;
    (void)t->indexInfo(s);   // an index that is refused is told at once, not after the wait
    // The file lock is held from before the build until after it, so other processes cannot change
    // records that the build has already read or has yet to read.
    waitForLock(*t, [&] { return t->lockFile(); });
    t->createIndex(s);
    t->unlock();
    // Finds the number of the order just built. Comparing files is enough for an NTX, but a
    // compound file may bring other tags with it, so there the tag name must match as well,
    // without regard to case.
    int n = 0;
    for (int i = 1; i <= t->orderCount(); ++i) {
        IndexOrder& o = t->orderAt(i);
        if (o.file() != t->indexPath(s.file)) continue;
        if (cdx && upper(o.info().name) != upper(s.tag)) continue;
        n = i;
    }
    IndexOrder& o = t->orderAt(n);
    o.lockRead();
    uint64_t keys = o.keyCount();
    o.unlock();
    out << "built " << orderLabel(o) << ": " << keys << " keys\n";
    return 0;
}

// The index file an --index argument names, as attachArg() finds it.
fs::path indexFileOf(const Table& t, const std::string& arg) {
    // Works out the path without attaching anything, since cmdReindex() needs to know the file
    // precisely when attaching it fails.
    fs::path p = arg;
    if (!p.has_extension()) {
        if (auto cdx = ownCdx(t)) return *cdx;   // a tag of the table's own compound file
        p += ".ntx";
    }
    if (p.has_parent_path()) p = fs::absolute(p);
    return t.indexPath(p);
}

// Whether an index file cannot be read at all (its header or tag directory is damaged), as
// opposed to one that reads but does not fit the table.
bool unreadable(const fs::path& file) {
    // Opens the file without a table, so a key that does not fit the table cannot be the cause of
    // a failure. The opened order is dropped at once.
    try {
        const IndexOpenOptions ro{true, false};
        if (ext(file) == ".cdx")
            cdx::open(file, ro);
        else
            ntx::open(file, ro);
        return false;
    } catch (const XbaseError&) {
        return true;
    }
}

int cmdReindex(const Args& a, std::ostream& out) {
    Table* t = &openTable(a, OpenMode::Exclusive);
    // An index file that cannot be read is built anew from --key (and the options with it); the
    // exclusive open guarantees that no other process holds the damaged file.
    std::optional<fs::path> rebuilt;
    // Runs one attachment and decides what its failure means. A missing file or one that reads
    // well on its own passes the error on. A damaged one is noted for rebuilding, which needs
    // --key; since --key describes a single index, a second damaged file is refused, while the
    // same file named twice is accepted.
    const auto attach = [&](const fs::path& file, const std::function<void()>& attachIt) {
        try {
            attachIt();
        } catch (const XbaseError& e) {
            if (!fs::exists(file) || !unreadable(file)) throw;
            if (!a.key)
                throw XbaseError(std::string(e.what()) +
                                 " (reindex --key, with --tag and --for as the index had them, builds it anew)");
            if (rebuilt && *rebuilt != file) throw XbaseError(std::string(e.what()) + " (--key builds one file anew)");
            rebuilt = file;
        }
    };
    if (auto cdx = ownCdx(*t)) attach(*cdx, [&] { attachOwnCdx(*t); });
    for (const auto& i : a.indexes) attach(indexFileOf(*t, i), [&] { attachArg(*t, i, std::nullopt); });
    if (rebuilt) {
        // The damaged file has to go first, because createIndex() is to start a new file and not
        // to add to the unreadable one. The definition comes wholly from the options, as nothing
        // can be read from the old file.
        fs::remove(*rebuilt);
        IndexSpec s;
        s.file = *rebuilt;
        s.tag = a.tag.value_or("");
        s.key = *a.key;
        s.forCondition = a.cond.value_or("");
        s.unique = a.unique;
        s.descending = a.descending;
        t->createIndex(s);
    }
    // Two cases end up without orders: a compound file that opens but has no tags, which is an
    // error of the data, and a table for which no index was found or named, which is an error of
    // the command line.
    if (t->orderCount() == 0) {
        if (auto cdx = ownCdx(*t)) throw XbaseError(cdx->string() + ": the compound index holds no tags to rebuild");
        throw UsageError("no index to rebuild: name the files with --index");
    }
    // Runs over the attached orders, so everything must be attached by now. The loop after it
    // reads the new key counts, each under the order's own read lock.
    t->reindex();
    for (int n = 1; n <= t->orderCount(); ++n) {
        IndexOrder& o = t->orderAt(n);
        o.lockRead();
        uint64_t keys = o.keyCount();
        o.unlock();
        out << "rebuilt " << orderLabel(o) << ": " << keys << " keys\n";
    }
    return 0;
}

// A disagreement between index and table, or a broken index structure, found by cmdCheck(). The
// first one ends the command with status 1.
struct Mismatch : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Compares in both directions: the records must have their entries, then the entries must belong
// to records with the same key, and finally the totals must agree. Each direction finds what the
// other cannot see: missing entries in the first, surplus or outdated ones in the second.
int cmdCheck(const Args& a, std::ostream& out) {
    if (a.indexes.empty()) throw UsageError("check needs --index");
    Table* t = &openTable(a, OpenMode::Shared, true);
    t->setDeletedHidden(false);
    for (const auto& i : a.indexes) attachArg(*t, i, std::nullopt);
    // The structure check covers a whole file, and the tags of a compound file share one, so files
    // already checked are remembered. It comes before the comparison because walking the entries
    // relies on an intact structure.
    std::vector<fs::path> structureDone;
    for (int n = 1; n <= t->orderCount(); ++n) {
        IndexOrder& o = t->orderAt(n);
        const std::string label = orderLabel(o);
        if (std::find(structureDone.begin(), structureDone.end(), o.file()) == structureDone.end()) {
            structureDone.push_back(o.file());
            std::vector<std::string> faults;
            if (ext(o.file()) == ".cdx")
                faults = cdx::check(o.file());
            else
                faults = ntx::check(o).faults;
            if (!faults.empty()) throw Mismatch(o.file().filename().string() + ": " + faults.front());
        }
        // Under the order's read lock no entry changes; the records are taken as of that moment
        // (the count read under the lock: every entry in the file is for a record up to it).
        // Other processes may still be writing a record whose entries wait for our lock to go:
        // such a record is locked by its writer, and a mismatch on it is no fault of the index.
        o.lockRead();
        struct Unlock {
            IndexOrder& o;
            ~Unlock() { o.unlock(); }
        } unlock{o};
        const uint32_t last = t->lastRec();
        std::set<uint32_t> busy;
        // Returns without throwing if another process holds the record, so callers must go on with
        // the next one themselves. The set counts a record once even when both passes meet it.
        const auto fault = [&](uint32_t r, const std::string& what) {
            if (t->lockedByOther(r)) {
                busy.insert(r);
                return;
            }
            throw Mismatch(label + ": record " + std::to_string(r) + ": " + what);
        };
        // In a unique order equal keys share one entry, so distinct keys are counted: the keys A,
        // A and B make 2 expected entries, while an ordinary order expects 3.
        uint64_t expected = 0;
        std::set<std::string> uniqueSeen;
        for (uint32_t r = 1; r <= last; ++r) {
            t->goTo(r);
            if (!t->currentInOrder(n)) continue;
            std::string key = t->currentKey(n);
            if (o.info().unique) {
                if (uniqueSeen.insert(key).second) ++expected;
                // The entry may stand for this record or for another one with the same key; both
                // are right. seek() also accepts a key that merely begins with the one sought,
                // landing on ABC for AB, so the found key is compared in full.
                if (o.gotoEntry(key, r)) continue;
                if (o.seek(key) && o.key() == key) continue;
                fault(r, "key not in the index");
                continue;
            }
            ++expected;
            if (!o.gotoEntry(key, r)) fault(r, "key not in the index");
        }
        uint64_t entries = 0;
        for (bool ok = o.gotoTop(); ok && !o.eof(); ok = o.next()) {
            ++entries;
            uint32_t r = o.recno();
            // The key is copied because key() gives only a view into the order, and the record is
            // then moved and evaluated before the comparison.
            std::string key(o.key());
            // This must come before goTo(), which needs a record that exists. No allowance for
            // other processes is made here, as the record count was read under the same lock.
            if (r == 0 || r > last)
                throw Mismatch(label + ": record " + std::to_string(r) + ": entry for a record that does not exist");
            t->goTo(r);
            if (!t->currentInOrder(n)) {
                fault(r, "entry for a record outside the condition");
                continue;
            }
            if (t->currentKey(n) != key) fault(r, "entry key does not match the record");
        }
        // Catches what both passes let through, such as an entry stored twice: with 10 records and
        // one double entry, each entry matches its record, but 11 stand against 10. Records left
        // out as busy make the totals unreliable, so then they are not compared.
        if (entries != expected && busy.empty())
            throw Mismatch(label + ": " + std::to_string(entries) + " entries, the table gives " +
                           std::to_string(expected));
        out << "ok " << label << ": " << entries << " keys";
        if (!busy.empty())
            out << " (" << busy.size() << " records being changed by other processes were left out)";
        out << "\n";
    }
    return 0;
}

}  // namespace

// Returns 0 on success, 1 when the work failed or a check found a mismatch, and 2 for a wrong
// command line. Errors derived from std::exception do not leave this function once the arguments
// are being parsed.
int xqdbRun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Session run;
    gSession = &run;
    gWarnings = &err;
    // Declared after the Session, so it is destroyed before it: the globals are cleared while the
    // Session still exists and do not point to a dead object, whichever way the function is left.
    struct Reset {
        ~Reset() {
            gSession = nullptr;
            gWarnings = nullptr;
        }
    } reset;
    try {
        Args a = parse(args);
        if (a.command == "help" || a.command == "--help" || a.command == "-h") {
            out << kXqdbHelp;
            return 0;
        }
        // A new command needs an entry here and a function of this signature.
        static const std::map<std::string, int (*)(const Args&, std::ostream&)> commands = {
            {"info", cmdInfo},   {"dump", cmdDump},   {"create", cmdCreate},   {"import", cmdImport},
            {"pack", cmdPack},   {"index", cmdIndex}, {"reindex", cmdReindex}, {"check", cmdCheck},
            {"repair-header", cmdRepairHeader},
        };
        auto it = commands.find(a.command);
        if (it == commands.end()) throw UsageError("unknown command " + a.command);
        // The create command counts its own arguments and has its own message, so it is exempt.
        // For the others this comes ahead of their own checks: "import" alone is told that it
        // needs a table.
        if (a.command != "create" && a.positional.empty()) throw UsageError(a.command + " needs a table");
        return it->second(a, out);
    } catch (const UsageError& e) {
        err << "xqdb: " << e.what() << "\n\n" << kXqdbHelp;
        return 2;
    } catch (const Mismatch& e) {
        err << "xqdb: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "xqdb: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace xq::xbase
