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

// The export data set's twin of a home table: "x" before the file and index names, the home
// layout.
TableDef exportTwin(TableDef t) {
    t.layout = t.layoutName();
    t.table = "x" + t.table;
    for (auto& i : t.indexes) i.name = "x" + i.name;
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
        c.tables.push_back(exportTwin(reading(fromDesk("deskhome", "fakt_dv", "DV"), {"fakt_dv"})));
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

// A table a program writes: every index of the data set, the given controlling order.
TableDef writing(const std::string& desk, const std::string& table, std::string alias, std::string focus = {}) {
    TableDef t = fromDesk(desk, table, std::move(alias));
    t.focus = std::move(focus);
    t.buildsIndexes = false;   // the order desk and the maintenance program keep these files
    return t;
}

TableDef failing(TableDef t, std::string message) {
    t.failMessage = std::move(message);
    return t;
}

TableDef cdx(int no, std::string table, std::string alias, std::vector<IndexDef> tags, std::string focus) {
    TableDef t;
    t.no = no;
    t.table = std::move(table);
    t.alias = std::move(alias);
    t.driver = Driver::Cdx;
    t.indexes = std::move(tags);
    t.focus = std::move(focus);
    return t;
}

IndexDef tag(std::string name, std::string key) {
    IndexDef i;
    i.name = std::move(name);
    i.key = std::move(key);
    return i;
}

Catalogue numbered(Catalogue c) {
    int n = 1;
    for (auto& t : c.tables) t.no = n++;
    return c;
}

// The buyers' program, in the data root: it writes articles (the supplier backorder), suppliers,
// the purchase-order tables and the order counter. Its three per-user work tables ("<user>_POB",
// "<user>_PO2", "<user>_BST") are recreated at every start and opened exclusively.
TableDef workTable(std::string suffix, std::string alias, std::vector<IndexDef> tags, std::string layout,
                   std::string message) {
    TableDef t = cdx(0, std::move(suffix), std::move(alias), std::move(tags), "");
    t.focus = t.indexes.front().name;
    t.role = TableRole::WorkTable;
    t.layout = std::move(layout);
    t.failMessage = std::move(message);
    return t;
}

IndexDef tagFor(std::string name, std::string key, std::string condition) {
    IndexDef i = tag(std::move(name), std::move(key));
    i.condition = std::move(condition);
    return i;
}

TableDef onDemand(TableDef t) {
    t.role = TableRole::OnDemand;
    return t;
}

Catalogue orderpad() {
    Catalogue c;
    c.program = "orderpad";
    const std::string home = "deskhome";
    c.tables.push_back(writing(home, "xq_cnf", "CNF"));
    c.tables.push_back(reading(fromDesk(home, "secfor", "USR"), {"sec_usr"}));
    c.tables.push_back(failing(writing(home, "artikel", "ART", "artnr"), "No access to article-dbf !\r\nProgram can not run !"));
    c.tables.push_back(failing(reading(fromDesk(home, "atgrpneu", "AG"), {"atgrpneu"}),
                               "No access to article-group-dbf !\r\nProgram can not run !"));
    TableDef lf = writing(home, "liefer", "LF", "lfname");
    lf.buildsIndexes = true;   // the two supplier orders are built here when missing
    c.tables.push_back(lf);
    c.tables.push_back(workTable("_POB", "TMP",
                                 {tagFor("artnr", "artnr", "!deleted()"),
                                  tagFor("nozero", "artnr", "( !deleted() .AND. qty_2order > 0 )")},
                                 "orderprop", "No access to user-temp-dbf !\r\nProgram can not run !"));
    c.tables.push_back(workTable("_PO2", "BCK", {tagFor("bckart", "artnr", "!deleted()")}, "orderprop",
                                 genericFailMessage("_PO2")));
    c.tables.push_back(cdx(0, "bestsys", "BS", {tag("liefnr", "lfnr"), tag("bestnr", "bestnr")}, "liefnr"));
    c.tables.push_back(cdx(0, "bs_info", "BSI", {tag("bestnr", "bestnr")}, "bestnr"));
    c.tables.push_back(writing(home, "bestpos", "BP", "bsnr"));
    c.tables.back().buildsIndexes = true;
    c.tables.push_back(workTable("_BST", "WRK", {tag("art", "artnr")}, "bestpos", genericFailMessage("_BST")));
    // Opened only while the customers are told of later delivery dates: the customers are read,
    // the promised dates of the order lines written (so every order index of the lines is kept).
    c.tables.push_back(onDemand(reading(fromDesk(home, "kunden", "KD"), {"kdnum"})));
    c.tables.push_back(onDemand(writing(home, "auftrag", "AUF", "aufart")));
    for (auto& t : c.tables)
        if (t.failMessage.empty()) t.failMessage = genericFailMessage(t.table);
    return numbered(c);
}

// The branch folders the statistics read side by side, with the desk build that keeps each.
struct BranchSet {
    const char* desk;
    const char* suffix;   // of the aliases
};
constexpr BranchSet kBranchSets[] = {{"deskczech", "CZ"}, {"deskpoland", "PL"}, {"deskbritain", "UK"}, {"deskbenelux", "BN"}};

TableDef inBranch(TableDef t, const BranchSet& b) {
    t.folder = deskList(b.desk).folder;
    t.alias += b.suffix;
    return t;
}

// The sales statistics: the group tables for the lookups, the users table whose statistics
// rights its settings window maintains, and the order lines of every market it evaluates (this
// year along the two date orders, the previous year read whole), the export customers and the
// chain-sale positions.
Catalogue salesboard() {
    Catalogue c;
    c.program = "salesboard";
    const std::string home = "deskhome";
    c.tables.push_back(reading(fromDesk(home, "atgrpneu", "AG"), {"atgrpneu"}));
    c.tables.push_back(reading(fromDesk(home, "atgrpmap", "MAP"), {"artgrp", "master"}));
    c.tables.back().focus = "artgrp";
    c.tables.push_back(writing(home, "secfor", "SEC", "sec_usr"));
    c.tables.push_back(reading(fromDesk(home, "xq_cnf", "CNF"), {}));
    c.tables.push_back(reading(fromDesk(home, "posvorj", "POVJ"), {}));
    c.tables.push_back(reading(fromDesk(home, "auftrag", "AUF"), {"aufktdat", "audatum"}));
    for (const auto& b : kBranchSets) {
        c.tables.push_back(inBranch(reading(fromDesk(b.desk, "posvorj", "POVJ"), {}), b));
        c.tables.push_back(inBranch(reading(fromDesk(b.desk, "auftrag", "AUF"), {"aufktdat", "audatum"}), b));
    }
    c.tables.push_back(reading(fromDesk("deskexport", "xposvorj", "XPOVJ"), {"xpovkdnr"}));
    c.tables.push_back(reading(fromDesk("deskexport", "xauftrag", "XAUF"), {"xaufkdat", "xaudatum"}));
    c.tables.push_back(reading(fromDesk("deskexport", "xkd", "XKD"), {"xkdsuch"}));
    c.tables.push_back(reading(fromDesk(home, "fx_pos", "FXP"), {"cust_id"}));
    return numbered(c);
}

// The revenue list: the invoice registers and customers of every data set and the chain-sales
// heads by invoice date, read only.
Catalogue turnoverboard() {
    Catalogue c;
    c.program = "turnoverboard";
    c.tables.push_back(reading(fromDesk("deskhome", "faktsys", "FAKT"), {"faktdat"}));
    c.tables.push_back(reading(fromDesk("deskhome", "kunden", "KD"), {"kdnum"}));
    for (const auto& b : kBranchSets) {
        c.tables.push_back(inBranch(reading(fromDesk(b.desk, "faktsys", "FAKT"), {"faktdat"}), b));
        c.tables.push_back(inBranch(reading(fromDesk(b.desk, "kunden", "KD"), {"kdnum"}), b));
    }
    c.tables.push_back(reading(fromDesk("deskexport", "xfaktsys", "XFAKT"), {"xfaktdat"}));
    c.tables.push_back(reading(fromDesk("deskexport", "xkd", "XKD"), {"xkdnum"}));
    c.tables.push_back(reading(cdx(0, "fx_head", "FXH", {tag("inv_date", "inv_date")}, "inv_date"), {"inv_date"}));
    return numbered(c);
}

// The customer statistics: per market the order lines of this and last year and the customers.
Catalogue repboard() {
    Catalogue c;
    c.program = "repboard";
    auto market = [&](const char* desk, const char* lines, const char* last, const char* customers,
                      std::vector<std::string> orders, const char* suffix) {
        c.tables.push_back(reading(fromDesk(desk, lines, std::string("CAUF") + suffix), {}));
        c.tables.push_back(reading(fromDesk(desk, last, std::string("CPOS") + suffix), {}));
        c.tables.push_back(reading(fromDesk(desk, customers, std::string("CST") + suffix), std::move(orders)));
    };
    market("deskhome", "auftrag", "posvorj", "kunden", {"kdnum", "kdsuch"}, "");
    for (const auto& b : kBranchSets) {
        market(b.desk, "auftrag", "posvorj", "kunden", {"kdnum", "kdsuch"}, b.suffix);
        for (size_t i = c.tables.size() - 3; i < c.tables.size(); ++i) c.tables[i].folder = deskList(b.desk).folder;
    }
    market("deskexport", "xauftrag", "xposvorj", "xkd", {"xkdnum", "xkdsuch"}, "X");
    c.tables.push_back(reading(fromDesk("deskhome", "xq_cnf", "CNF"), {}));
    c.tables.push_back(reading(fromDesk("deskhome", "atgrpmap", "MAP"), {"artgrp"}));
    c.tables.push_back(reading(fromDesk("deskhome", "atgrpneu", "AG"), {"atgrpneu"}));
    // The export market's chain-sale positions, read for both years.
    c.tables.push_back(reading(fromDesk("deskhome", "fx_pos", "FXP"), {"cust_id"}));
    return numbered(c);
}

// The supplier statistics, in the data root: the invoiced lines of the home, branch and export
// data sets along their article orders, the suppliers, articles and article groups.
Catalogue vendorboard() {
    Catalogue c;
    c.program = "vendorboard";
    const std::string home = "deskhome";
    c.tables.push_back(reading(fromDesk(home, "posvorj", "POS"), {"posvjat"}));
    c.tables.push_back(reading(fromDesk(home, "auftrag", "AUF"), {"aufart"}));
    // The branch markets read: Britain, the Czech Republic and Poland.
    for (const auto& b : kBranchSets) {
        if (std::string_view(b.suffix) == "BN") continue;
        c.tables.push_back(inBranch(reading(fromDesk(b.desk, "posvorj", "POS"), {"posvjat"}), b));
        c.tables.push_back(inBranch(reading(fromDesk(b.desk, "auftrag", "AUF"), {"aufart"}), b));
    }
    c.tables.push_back(reading(fromDesk("deskexport", "xposvorj", "XPOS"), {"xposvjat"}));
    c.tables.push_back(reading(fromDesk("deskexport", "xauftrag", "XAUF"), {"xaufart"}));
    c.tables.push_back(reading(fromDesk(home, "xq_cnf", "CNF"), {}));
    c.tables.push_back(reading(fromDesk(home, "liefer", "LF"), {"lfnr"}));
    c.tables.push_back(reading(fromDesk(home, "artikel", "ART"), {"artnr", "atgrplf"}));
    c.tables.push_back(reading(fromDesk(home, "atgrpneu", "AG"), {"atgrpneu"}));
    return numbered(c);
}

// The overall statistics: configuration record (statistics rates), the groups, and the order lines
// of every data set (previous year and current, each read whole) and the chain-sale positions.
Catalogue grandtally() {
    Catalogue c;
    c.program = "grandtally";
    c.tables.push_back(reading(fromDesk("deskhome", "xq_cnf", "CNF"), {}));
    c.tables.push_back(reading(fromDesk("deskhome", "atgrpneu", "AG"), {"atgrpneu"}));
    c.tables.push_back(reading(fromDesk("deskhome", "atgrpmap", "MAP"), {"artgrp", "master"}));
    c.tables.push_back(reading(fromDesk("deskhome", "posvorj", "POVJ"), {}));
    c.tables.push_back(reading(fromDesk("deskhome", "auftrag", "AUF"), {}));
    for (const auto& b : kBranchSets) {
        c.tables.push_back(inBranch(reading(fromDesk(b.desk, "posvorj", "POVJ"), {}), b));
        c.tables.push_back(inBranch(reading(fromDesk(b.desk, "auftrag", "AUF"), {}), b));
    }
    c.tables.push_back(reading(fromDesk("deskexport", "xposvorj", "XPOVJ"), {}));
    c.tables.push_back(reading(fromDesk("deskexport", "xauftrag", "XAUF"), {}));
    c.tables.push_back(reading(fromDesk("deskhome", "fx_pos", "FXP"), {"cust_id"}));
    return numbered(c);
}

// The chain-sales program, in the data root beside the export build: it writes the chain tables
// (whose compound tags it builds where the file is missing), the counters, the customers'
// running-year turnover and chain-sales notes, and the deletion log; the rest it reads.
Catalogue chainbill() {
    Catalogue c;
    c.program = "chainbill";
    const std::string home = "deskhome", exp = "deskexport";
    c.tables.push_back(reading(fromDesk(home, "atgrpneu", "AG"), {"atgrpneu"}));
    c.tables.push_back(writing(exp, "xkd", "KD", "xkdsuch"));
    c.tables.push_back(reading(fromDesk(exp, "xkdkond", "KOND"), {"xkdkond"}));
    c.tables.push_back(writing(exp, "xkd_memo", "KM", "xkdmemo"));
    c.tables.push_back(reading(fromDesk(exp, "xkdtelnr", "AP"), {"xkdnrtel"}));
    c.tables.push_back(cdx(0, "fx_head", "AU", {tag("cust_id", "cust_id"), tag("aufno", "po_no"), tag("inv_date", "inv_date")},
                           "cust_id"));
    c.tables.push_back(cdx(0, "fx_pos", "PO",
                           {tag("cust_id", "cust_id"), tag("aufnr", "po_no"), tag("invnr", "inv_no"),
                            tag("podate", "dtos( sub_date )"), tag("ponr", "rec_id"), tag("artnr", "artnr"),
                            tag("inv_date", "inv_date")},
                           "aufnr"));
    c.tables.push_back(cdx(0, "fx_postx", "TX", {tag("ponr", "rec_id")}, "ponr"));
    c.tables.push_back(cdx(0, "fx_adr", "ADR", {tag("adr", "adr_no"), tag("cust", "cust_id")}, "adr"));
    c.tables.push_back(writing(home, "xq_cnf", "CF"));
    TableDef xf;
    xf.table = "exp_cnf";
    xf.alias = "XF";
    c.tables.push_back(xf);
    c.tables.push_back(reading(fromDesk(home, "artikel", "AT"), {"artnr", "artlf", "art_isn"}));
    c.tables.back().focus = "artnr";
    c.tables.push_back(cdx(0, "fx_brok", "BRO", {tag("bronr", "brok_id"), tag("name", "name1")}, "bronr"));
    // The user's spool table `<usr>drspl`, recreated at every start and opened exclusively.
    TableDef spl;
    spl.table = "drspl";
    spl.alias = "SPL";
    spl.role = TableRole::WorkTable;
    c.tables.push_back(spl);
    c.tables.push_back(reading(fromDesk(home, "liefer", "LF"), {"lfnr"}));
    c.tables.push_back(fromDesk(exp, "logaudel", "AUDEL"));
    for (auto& t : c.tables)
        if (t.failMessage.empty()) t.failMessage = genericFailMessage(t.table);
    return numbered(c);
}

// A table read in record order only: no index file is attached (a read-only open never changes
// one), so none needs to exist.
TableDef inRecordOrder(TableDef t) {
    t = reading(std::move(t), {});
    t.driver = Driver::Ntx;
    return t;
}

// The parts-list program, in the data root: its four tables (tags built where missing), the
// articles for the article choice (read in record order; the article order by lower-case code is
// kept in memory), and the open chain positions and supplier-order lines of the requirement lists.
Catalogue bomkeeper() {
    Catalogue c;
    c.program = "bomkeeper";
    c.tables.push_back(cdx(0, "qk_model", "INST", {tag("model", "model"), tag("descr", "lower( descr )")}, "model"));
    c.tables.push_back(cdx(0, "qk_parts", "PARTS", {tag("part", "part")}, "part"));
    c.tables.push_back(cdx(0, "qk_plst", "LST", {tag("model", "model + part"), tag("part", "part")}, "model"));
    c.tables.push_back(cdx(0, "qk_supl", "SUPL", {tag("lfnr", "lfnr"), tag("name", "lower( name1 )")}, "name"));
    c.tables.push_back(inRecordOrder(fromDesk("deskhome", "artikel", "ART")));
    const Catalogue chain = chainbill();
    c.tables.push_back(inRecordOrder(chain.table("fx_pos")));
    c.tables.back().alias = "FXP";
    c.tables.push_back(reading(chain.table("fx_head"), {"aufno"}));
    c.tables.back().alias = "FXH";
    c.tables.push_back(inRecordOrder(fromDesk("deskhome", "bestpos", "BP")));
    for (auto& t : c.tables)
        if (t.failMessage.empty()) t.failMessage = genericFailMessage(t.table);
    return numbered(c);
}

// The sales-target program, in the data root beside the export build: the targets and the master
// groups it keeps (created with their tags where missing), the sort numbers it writes into the
// article groups, and the export customer, order and chain tables it reads.
Catalogue targets() {
    Catalogue c;
    c.program = "targets";
    const std::string home = "deskhome", exp = "deskexport";
    c.tables.push_back(cdx(0, "xtargets", "TGT", {tag("kdag", "kdnr+artgrp")}, "kdag"));
    c.tables.push_back(cdx(0, "buy_map", "MAP",
                           {tagFor("u_master", "master_grp", "left( artgrp, 1 ) == \"A\""),
                            tagFor("master", "master_grp", "left( artgrp, 1 ) <> \"A\""), tag("alle", "master_grp"),
                            tagFor("artgrp", "artgrp", "left( artgrp, 1 ) <> \"A\"")},
                           "master"));
    c.tables.push_back(writing(home, "atgrpneu", "AG", "atgrpneu"));
    c.tables.push_back(reading(fromDesk(exp, "xkd", "XKD"), {"xkdnum"}));
    c.tables.push_back(reading(fromDesk(exp, "xauvvj", "PVV"), {"xauvvjkd"}));
    c.tables.push_back(reading(fromDesk(exp, "xposvorj", "POVJ"), {"xpovkdnr"}));
    c.tables.push_back(reading(fromDesk(exp, "xauftrag", "AUF"), {"xaukdfkt", "xaukd"}));
    const Catalogue chain = chainbill();
    c.tables.push_back(reading(chain.table("fx_pos"), {"cust_id"}));
    c.tables.push_back(reading(fromDesk(home, "xq_cnf", "CNF"), {}));
    TableDef curr;
    curr.table = "xq_curr";
    curr.alias = "CURR";
    curr.readOnly = true;
    curr.buildsIndexes = false;
    c.tables.push_back(curr);
    for (auto& t : c.tables)
        if (t.failMessage.empty()) t.failMessage = genericFailMessage(t.table);
    return numbered(c);
}

// The production department's data set, as the export build's release from production writes it
// (in the folder "prod" beside the data root; a setting may name another folder): the production
// plan of the planning system outside (three tags, kept by that system), the department's
// configuration record (its number counter) and its order table with the ten index files the
// department keeps. None of these index files is built here.
Catalogue production() {
    Catalogue c;
    c.program = "deskexport@prod";
    const std::string folder = "..\\prod\\";
    TableDef plan = cdx(0, "bassplan", "PLANW",
                        {tag("bo_no", "bo_pointer + kd_ord_no"), tag("kdnr", "kdnr"), tag("artnr", "artnr")}, "bo_no");
    plan.buildsIndexes = false;
    c.tables.push_back(inFolder(plan, folder));
    c.tables.push_back(inFolder(writing("deskhome", "xq_cnf", "PCNF"), folder));
    // The department's order lines: the branch order table's eight files (the home build's seven
    // and the open lines by delivery date), the date of dispatch and the open scheduled ("DIS")
    // lines besides, on the export order-line layout (which has RAUS_AM).
    TableDef orders = writing("deskpoland", "auftrag", "PAUF", "aufnr");
    orders.layout = "xauftrag";
    // (The open lines by delivery date keep the eighth place they have in every order table.)
    orders.indexes.push_back(tag("auwegdat", "raus_am"));
    orders.indexes.push_back(tagFor("aufdispo", "kdnr", "auf_art == \"DIS\" .AND. empty( fakt_nr )"));
    c.tables.push_back(inFolder(orders, folder));
    for (auto& t : c.tables) {
        t.buildsIndexes = false;
        if (t.failMessage.empty()) t.failMessage = genericFailMessage(t.table);
    }
    return numbered(c);
}

// The maintenance program: the telephone system's call table, below the program folder beside the
// data root, whose compound index it creates where the file is missing (the telephone system's
// programs read the calls through these tags). The data sets' own tables it rewrites are those of
// the lists above (dataSetEntries).
Catalogue caretaker() {
    Catalogue c;
    c.program = "caretaker";
    IndexDef last = tag("LASTCALL", "kdnr + DtoS( datum )");
    last.descending = true;
    TableDef calls = cdx(0, "tausw_jj", "TEL",
                         {tag("ID", "ID"), tag("KDNR", "kdnr + DtoS( datum )"), tag("AUSW4MM", "DtoS( datum ) + kdnr"), last},
                         "LASTCALL");
    calls.folder = "..\\Telefonliste\\";
    calls.failMessage = genericFailMessage(calls.table);
    c.tables.push_back(calls);
    return numbered(c);
}

}  // namespace

std::vector<Catalogue> windowedCatalogues() {
    return {printhub("printhub", "deskhome", false, false),
            printhub("printhub@export", "deskexport", true, false),
            printhub("printhub@branch", "deskpoland", false, true),
            orderpad(),
            salesboard(),
            grandtally(),
            repboard(),
            vendorboard(),
            turnoverboard(),
            chainbill(),
            bomkeeper(),
            targets(),
            production(),
            caretaker()};
}

}  // namespace xq::common
