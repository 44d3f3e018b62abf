// The tables of the windowed programs, as each program opens them.
//
// A windowed program that only reads a table attaches the orders its readers use (readOnly: the
// engine refuses every write through such a table); a program that writes a table attaches every
// index file the data set keeps for it. Index definitions are those of the order desk's lists: a
// file has one key and condition whichever program opens it.
#include <stdexcept>

#include "common/catalogue.h"

namespace xq::common {

namespace {

const Catalogue& deskList(const std::string& program) {
    static const std::vector<Catalogue> desks = deskCatalogues();
    for (const auto& c : desks)
        if (c.program == program) return c;
    throw std::out_of_range("no desk build " + program);
}

// The definition of a table as a build of the order desk has it, under another alias.
TableDef fromDesk(const std::string& program, const std::string& table, std::string alias) {
    TableDef t = deskList(program).table(table);
    t.alias = std::move(alias);
    t.role = TableRole::Plain;
    t.missingMessage.clear();
    return t;
}

// A read-only view of a table: the named orders only, in the given order.
TableDef reading(TableDef t, std::vector<std::string> orders) {
    std::vector<IndexDef> keep;
    for (const auto& name : orders)
        for (const auto& i : t.indexes)
            if (i.name == name) keep.push_back(i);
    t.indexes = std::move(keep);
    t.readOnly = true;
    t.buildsIndexes = false;
    t.focus.clear();
    return t;
}

TableDef inFolder(TableDef t, std::string folder) {
    t.folder = std::move(folder);
    return t;
}

// The print program reads the order desk's tables of the organisation named by the branch code.
// Three forms: the home data set (branch codes GER, XQ, US), the export twins (EXP) and a branch
// folder, whose shared master tables lie in the data root above it (ENG, CZ, PL, BN).
Catalogue printhub(const char* program, const char* desk, bool exportTwins, bool branchFolder) {
    Catalogue c;
    c.program = program;
    c.folder = deskList(desk).folder;
    std::string master = branchFolder ? ".." : "";
    // Master tables (article, article group, users) come from the data root.
    const std::string home = "deskhome";
    c.tables.push_back(inFolder(reading(fromDesk(home, "artikel", "ART"), {"artnr", "artlf", "atgrplf", "pr_artnr"}), master));
    c.tables.push_back(inFolder(reading(fromDesk(home, "atgrpneu", "AG"), {"atgrpneu"}), master));
    c.tables.push_back(inFolder(reading(fromDesk(home, "secfor", "SEC"), {"sec_usr"}), master));
    // The calling organisation's own tables, in the working folder.
    c.tables.push_back(reading(fromDesk(desk, "xq_cnf", "CNF"), {}));
    if (exportTwins) {
        c.tables.push_back(reading(fromDesk(desk, "xauftrag", "AUF"), {"xaukd", "xaukdfkt", "xaufnr", "xaufart"}));
        c.tables.push_back(reading(fromDesk(desk, "xkd", "KD"), {"xkdnum"}));
        c.tables.push_back(reading(fromDesk(desk, "xkdkond", "KOND"), {"xkdkond"}));
        c.tables.push_back(reading(fromDesk(desk, "xfaktsys", "FAKT"), {"xfaktnr"}));
        c.tables.push_back(reading(fromDesk(desk, "xauftxt", "AUTXT"), {"xautxt"}));
        c.tables.push_back(reading(fromDesk(desk, "xlf_adr", "LFADR"), {"xlf_adr"}));
    } else {
        c.tables.push_back(reading(fromDesk(desk, "auftrag", "AUF"), {"aukd", "aukdfakt", "aufnr", "aufart"}));
        c.tables.push_back(reading(fromDesk(desk, "kunden", "KD"), {"kdnum"}));
        c.tables.push_back(reading(fromDesk(desk, "faktsys", "FAKT"), {"faktnr"}));
        c.tables.push_back(reading(fromDesk(desk, "fakt_dv", "DV"), {"fakt_dv"}));
        c.tables.push_back(reading(fromDesk(desk, "auftxt", "AUTXT"), {"autxt"}));
        c.tables.push_back(reading(fromDesk(desk, "lf_adr", "LFADR"), {"lf_adr"}));
    }
    int n = 1;
    for (auto& t : c.tables) t.no = n++;
    return c;
}

}  // namespace

std::vector<Catalogue> windowedCatalogues() {
    return {printhub("printhub", "deskhome", false, false), printhub("printhub@export", "deskexport", true, false),
            printhub("printhub@branch", "deskpoland", false, true)};
}

}  // namespace xq::common
