// The tables of the order desk's seven builds, in the order each build opens them at start.
//
// The home build's list is the model; the other builds reuse its table definitions and differ where
// their data set differs: the export build works in the data root on x-prefixed twins of the
// customer, order and invoice tables; the branch builds keep their customers, orders and invoices
// in their own folder and reach the shared tables in the data root; the USA build has a data set of
// its own. A table in one folder has one definition whichever build opens it.
#include <cctype>

#include "common/catalogue.h"

namespace xq::common {

namespace {

// The tail that most tables' failure text shares. It and the other strings at this level are read
// while a catalogue is built, so deskCatalogues must not be called before they are initialised,
// for instance from a static object in another file.
const std::string kAbort = ";Programmausführung wird abgebrochen !";

// The message comes before the condition. An index that is built silently but has a condition
// therefore passes "" as its third argument, as several tags of fakt2gls do; leaving it out would
// turn the condition into the message.
IndexDef ix(std::string name, std::string key, std::string message = {}, std::string cond = {}) {
    IndexDef d;
    d.name = std::move(name);
    d.key = std::move(key);
    d.message = std::move(message);
    d.condition = std::move(cond);
    return d;
}

// This and desc take the definition by value and hand back the changed copy, so they can be
// wrapped round ix inside an index list without a named variable.
IndexDef uniq(IndexDef d) {
    d.unique = true;
    return d;
}

IndexDef desc(IndexDef d) {
    d.descending = true;
    return d;
}

// Sets what nearly every table needs and leaves the rest at the defaults: the program's working
// folder, role Plain, the layout named like the table, the first index controlling, and missing
// indexes built on opening. The helpers below change one of these at a time and can be nested.
TableDef tab(int no, std::string table, std::string alias, std::vector<IndexDef> indexes, std::string fail,
             Driver driver = Driver::Ntx) {
    TableDef t;
    t.no = no;
    t.table = std::move(table);
    t.alias = std::move(alias);
    t.indexes = std::move(indexes);
    t.failMessage = std::move(fail);
    t.driver = driver;
    return t;
}

// Overwrites the role, so the outermost call decides. A catalogue uses this to give a shared
// definition another role, as the export list does when it turns the deletion log back to Plain.
TableDef with(TableDef t, TableRole role) {
    t.role = role;
    return t;
}

// Moves only the folder and keeps buildsIndexes on, unlike shared below. A branch that reaches a
// root table through this helper may therefore build its missing index there, so the key must be
// the one the root's own programs use.
TableDef from(TableDef t, std::string folder) {
    t.folder = std::move(folder);
    return t;
}

// Changes the layout used for a new file, not the file's name: faktsys with "faktsys@branch" is
// still opened as faktsys, and only a newly created one gets the other fields.
TableDef layout(TableDef t, std::string name) {
    t.layout = std::move(name);
    return t;
}

// The tag has to be one of the names in the table's index list. It matters where the first
// attached index is not the one wanted after opening, as with bestpos, where bpopen comes first
// but bestart controls.
TableDef focus(TableDef t, std::string tag) {
    t.focus = std::move(tag);
    return t;
}

// ---- the tables of the home build, each built once and reused by the other catalogues ------------

const std::string kRestricted = "!( kdsperre .AND. ausblenden )";

// Builds the customer orders twice: first over all customers, then as twins with an X in the name
// that leave out customers both blocked and hidden. With four keys, kdplz is order 3 and its twin
// kdplzX order 7, so an order and its twin lie as many places apart as there are keys.
std::vector<IndexDef> customerFamily(bool withBoss, bool britain) {
    struct K {
        const char* file;
        const char* key;
        const char* label;
    };
    std::vector<K> keys = {{"kdsuch", "suchwort", "kd->suchwort"}, {"kdnum", "kdnr", "kd->kdnr"}, {"kdplz", "plz", "kd->plz"}};
    // Britain wins over withBoss. The branch catalogue passes true for both in the British build,
    // which then gets kdver as its fourth key and no kdboss.
    if (britain)
        keys.push_back({"kdver", "str(vertr, 1)+plz", "kd->vertr"});
    else if (withBoss)
        keys.push_back({"kdboss", "parent_no", "kd->kdboss"});
    std::vector<IndexDef> out;
    for (const auto& k : keys)
        out.push_back(ix(k.file, k.key, std::string("index ") + k.label + " wird aufgebaut ..."));
    // A second loop, not a second push in the first one, keeps the unrestricted orders together in
    // front. Merging the loops would renumber every order after the first.
    for (const auto& k : keys) {
        IndexDef d = ix(std::string(k.file) + "X", k.key, std::string("index ") + k.label + " (X) wird aufgebaut ...",
                        kRestricted);
        // The flag marks the twins for code that chooses between the two halves of the family; the
        // condition text alone would have to be compared to tell them apart.
        d.restricted = true;
        out.push_back(d);
    }
    return out;
}

// The three indexes carry no message, so a missing one is built silently. The name order
// upper-cases name and vorname together, and a search in it has to build its value the same way.
TableDef secforDef(int no) {
    return with(tab(no, "secfor", "SEC",
                    {ix("sec_usr", "usr_name"), ix("sec_vknr", "vknr"), ix("sec_name", "upper( name + vorname )")},
                    "SECFOR-Datei nicht zugänglich !" + kAbort),
                TableRole::Users);
}

// The caller supplies the orders because the data sets differ: the home and branch builds pass a
// customerFamily, the US build four plain orders. The export build does not use this function, as
// its customer table has another file name.
TableDef kundenDef(int no, std::vector<IndexDef> family) {
    return with(tab(no, "kunden", "KD", std::move(family), "Kundendatei nicht zugänglich !" + kAbort), TableRole::Customers);
}

TableDef kdMemoDef(int no) {
    return tab(no, "kd_memo", "KM", {ix("kdmemo", "kdnr", "index kd->memo wird aufgebaut ...")},
               "Kd-Memo nicht zugänglich !" + kAbort);
}

// The second key joins the trimmed area code and number and pads the result to 16 characters,
// because an index key needs a constant length. With vorwahl 030 and telefon 12345 it is 03012345
// followed by eight blanks; a search must join the two parts without a gap as well.
TableDef kdTelnrDef(int no) {
    return tab(no, "kd_telnr", "TEL",
               {ix("kdnr_tel", "kdnr", "index kd->kdnr_tel wird aufgebaut ..."),
                ix("telnr_kd", "padr( trim( vorwahl ) + trim( telefon ), 16 )", "index kd->telnr_kd wird aufgebaut ...")},
               "Kd-TelNr. Datei nicht zugänglich !" + kAbort);
}

TableDef dlrDefDef(int no) {
    return focus(tab(no, "dlr_def", "DLR_DEF", {ix("rec_id", "rec_id"), ix("dlr_typ", "typ")},
                     "KundenTypDatei nicht zugänglich !" + kAbort, Driver::Cdx),
                 "rec_id");
}

// The tag artgrp starts with dlr_def_id, despite its name. It finds an article group within one
// definition; seeking a group alone finds nothing useful in it.
TableDef dlrRabDef(int no) {
    return focus(tab(no, "dlr_rab", "DLR_RAB",
                     {ix("def_id", "dlr_def_id"), ix("artgrp", "dlr_def_id + artgrp"), ix("rec_id", "rec_id")},
                     "Dealer Rabatt-Datei nicht zugänglich !" + kAbort, Driver::Cdx),
                 "def_id");
}

// Two tag names are close but differ in use: dlr_kd lists the records of one definition, while
// kd_dlr leads with the customer and finds one customer's record for one definition.
TableDef kdDlrDef(int no) {
    return focus(tab(no, "kd_dlr", "KD_DLR",
                     {ix("kdnr", "kdnr"), ix("dlr_kd", "dlr_def_id"), ix("kd_dlr", "kdnr + dlr_def_id"), ix("rec_id", "rec_id")},
                     "Kundentyp-Konditions Datei nicht zugänglich !" + kAbort, Driver::Cdx),
                 "kdnr");
}

// The key is a parameter because the data sets spell it differently: the home build writes artgrp,
// the branch and US builds field->artgrp. The prefix makes xBase take the field of the current
// work area even if a variable has the same name. cuatdis below follows the same pattern.
TableDef cuagdisDef(int no, std::string key) {
    return tab(no, "cuagdis", "CGD", {ix("cuagdis", std::move(key))},
               "Kunde ArtGrp-Rabatt-Datei nicht zugänglich !" + kAbort);
}

TableDef cuatdisDef(int no, std::string key) {
    return tab(no, "cuatdis", "CAD", {ix("cuatdis", std::move(key))},
               "Kunden-Artikel-Rabatt-Datei nicht zugänglich !" + kAbort);
}

// Has a text of its own for a file that does not exist, apart from the one for a file that cannot
// be opened. Neither ends with the abort clause that the other start-up tables carry.
TableDef vkfaktorDef(int no) {
    TableDef t = tab(no, "VKFAKTOR", "VKF", {ix("vkfaktor", "artcode")}, "Tabelle 'VKFAKTOR.DBF'  -  NetError !");
    t.missingMessage = "Tabelle 'VKFAKTOR.DBF'  nicht gefunden !";
    return t;
}

// Leaves out a discontinued article only when both stock and suppbo are below 1. With auslauf set,
// aktbestand 0 and suppbo 3 it stays in the order; with suppbo 0 it drops out. Group 888 and
// articles with vklockger are left out whatever their stock.
const std::string kVtHome = "( ! ( auslauf .AND. aktbestand < 1 .AND. suppbo < 1 ) .AND. artgrp <> \"888\" .AND. !vklockger )";
// Treats ltd like auslauf, so it leaves out everything the home condition does and more. That
// relation has to hold, because this text is applied as a filter on an order already built with
// the home condition.
const std::string kVtExport =
    "( ! ( (auslauf .OR. ltd) .AND. aktbestand < 1 .AND. suppbo < 1 ) .AND. artgrp <> \"888\" .AND. !vklockger )";
// Does not look at suppbo: a discontinued article with aktbestand 0 and suppbo 3 is out here but
// in under the home condition.
const std::string kVtUsa = "!( ( auslauf .AND. aktbestand < 1 ) .OR. artgrp == \"888\" .OR. vklockger )";

// The $ operator tests whether artgrp occurs within the list, so a full three-character group
// matches one of the six. Group 888 is among them, which lets the export condition work as a
// filter on this order.
const std::string kPrHome = "artgrp $ \"888,080,093,855,856,032\"";
const std::string kPrExport = "artgrp == \"888\"";

// The article table of a data set. The data root holds one set of nine index files for the home,
// export and branch builds; each is defined here once, with the home conditions. The export build
// selects fewer articles from three of them: its conditions are filters on those orders.
TableDef artikelDef(int no, bool exportSelection = false) {
    const std::string& vt = exportSelection ? kVtExport : kVtHome;
    // Leaves the index's condition alone and adds a filter only for the export build. An article
    // with ltd set, auslauf off and no stock or suppbo is thus present in vt_artnr for both
    // builds, but the export build passes over it. A filter can only narrow: an article the
    // condition drops cannot be brought back by it.
    auto own = [&](IndexDef d, const std::string& filter) {
        if (exportSelection) d.filter = filter;
        return d;
    };
    // The positions in this list matter: usaCatalogue keeps the first five and rewrites the
    // conditions of the fourth and fifth, so a new index belongs at the end. atgrplf is unique,
    // which in xBase means one entry for each pair of group and supplier; it serves to list the
    // pairs, not the articles. art_isn and artlfbnr hold no record whose key field is empty.
    return tab(no, "artikel", "ART",
               {ix("artnr", "artcode", "index art->artcode wird aufgebaut ..."),
                ix("artlf", "lieferant", "index art->Lieferant wird aufgebaut ..."),
                uniq(ix("atgrplf", "artgrp + lieferant", "index art->artgrp+Lieferant wird aufgebaut ...")),
                own(ix("vt_artnr", "artcode", "index vt_artnr wird aufgebaut ...", kVtHome), vt),
                own(ix("vt_rshop", "artcode", "index vt_rshop wird aufgebaut ...", "repshop_vk .AND. " + kVtHome),
                    "repshop_vk .AND. " + vt),
                own(ix("pr_artnr", "artcode", "index pr_artnr wird aufgebaut ...", kPrHome), kPrExport),
                ix("art_id", "art_id", "index art->art_id wird aufgebaut ..."),
                ix("art_isn", "artcode_us", "index art_isn wird aufgebaut ...", "!empty( artcode_us )"),
                ix("artlfbnr", "lfbestnr", "index artlfbnr wird aufgebaut ...", "!empty( lfbestnr )")},
               "Artikeldatei nicht zugänglich !" + kAbort);
}

// A table a branch build reaches in the data root: every index file the root keeps is attached
// (the branch's changes keep them current), none is built there.
TableDef shared(TableDef t) {
    // The branch folders lie one level below the data root, so ".." is the root itself.
    // dataSetEntries resolves it the same way and counts these entries among the root's tables,
    // not the branch's.
    t.folder = "..";
    t.buildsIndexes = false;
    return t;
}

// The first key joins number and kind of document. Seeking the number alone reaches the first
// document with it; only number and kind together name one kind.
TableDef faktsysDef(int no) {
    return tab(no, "faktsys", "FAKT",
               {ix("faktnr", "belegnum + belegart", "index fakt->faktnr wird aufgebaut ..."),
                ix("faktkd", "kdnr", "index fakt->faktkdnr wird aufgebaut ..."),
                ix("faktdat", "datum", "index fakt->faktdat wird aufgebaut ...")},
               "Rechnungsdatei nicht zugänglich !" + kAbort);
}

TableDef auvvjDef(int no) {
    return with(tab(no, "auvvj", "PVV",
                    {ix("auvvjkd", "kdnr", "index pvv->auvvjkd wird aufgebaut ..."),
                     ix("auvvjat", "artnr", "index pvv->auvvjat wird aufgebaut ...")},
                    "Vor-Vorjahres-Rechnungspositionsdatei nicht zugänglich !" + kAbort),
                TableRole::CheckOnly);
}

// The date order is appended last, so the customer and article orders keep positions 1 and 2 with
// or without it. Only the home build asks for it.
TableDef posvorjDef(int no, bool withDate) {
    std::vector<IndexDef> v = {ix("povjkdnr", "kdnr", "index pos->povjkdnr wird aufgebaut ..."),
                               ix("posvjat", "artnr", "index pos->posvjat wird aufgebaut ...")};
    if (withDate) v.push_back(ix("povaudat", "auf_vom", "index pos->povaudat wird aufgebaut ..."));
    return tab(no, "posvorj", "POVJ", v, "Vorjahres-Rechnungspositionsdatei nicht zugänglich !" + kAbort);
}

// Uses the alias AUF, which the order table also has. The two do not meet because CheckOnly closes
// this table again before auftrag is opened, so it has to stay ahead of auftrag in a list and keep
// that role. Unlike aukd, the order dpkd has no condition and holds invoiced lines too.
TableDef auDepotDef(int no) {
    return with(tab(no, "au_depot", "AUF",
                    {ix("dpkd", "kdnr", "index depot->dpkdnr wird aufgebaut ..."),
                     ix("dpkdfakt", "kdnr", "index depot->dpkdfakt wird aufgebaut ...", "!empty( fakt_nr )"),
                     ix("dpnr", "auf_nr", "index depot->dp_nr wird aufgebaut ..."),
                     ix("dp_art", "artnr", "index depot->artnr wird aufgebaut ..."),
                     ix("dpfaktnr", "fakt_nr", "index depot->faktnr wird aufgebaut ..."),
                     ix("dpfktdat", "fakt_datum", "index depot->fktdat wird aufgebaut ..."),
                     ix("dpdatum", "auf_vom", "index depot->datum wird aufgebaut ...")},
                    "Depot-Auftragsdatei nicht zugänglich !" + kAbort),
                TableRole::CheckOnly);
}

// The first two orders share the key kdnr and split the lines by fakt_nr: a line is in aukd while
// the field is empty and in aukdfakt once it is filled. Writing an invoice number moves the line
// from one to the other, so a loop along aukd that fills it must fetch the next record beforehand.
TableDef auftragDef(int no, bool withDeliveryDate) {
    std::vector<IndexDef> v = {ix("aukd", "kdnr", "index auf->aukdnr wird aufgebaut ...", "empty(fakt_nr)"),
                               ix("aukdfakt", "kdnr", "index auf->aukdfakt wird aufgebaut ...", "!empty(fakt_nr)"),
                               ix("aufnr", "auf_nr", "index auf->auf_nr wird aufgebaut ..."),
                               ix("aufart", "artnr", "index auf->artnr wird aufgebaut ..."),
                               ix("aufaktnr", "fakt_nr", "index auf->faktnr wird aufgebaut ..."),
                               ix("aufktdat", "fakt_datum", "index auf->fktdat wird aufgebaut ..."),
                               ix("audatum", "auf_vom", "index auf->datum wird aufgebaut ...")};
    // Comes eighth, after the orders that every caller gets, so their positions do not depend on
    // the flag. The order lists only lines not yet invoiced.
    if (withDeliveryDate)
        v.push_back(ix("aulfdat", "lftermin", "index auf->lftermin wird aufgebaut ...", "empty( fakt_nr )"));
    return tab(no, "auftrag", "AUF", v, "Auftragsdatei nicht zugänglich !" + kAbort);
}

// The folder is a parameter because the home build puts the file in an absolute temporary folder
// and the branch and US builds in their own. dataSetEntries passes over this role, so the file
// never counts as part of a data set.
TableDef workTableDef(int no, std::string folder) {
    TableDef t = with(tab(no, "_FAKT", "TMP", {ix("", "( kdnr + lf_adr )")}, "Usr-Tempdatei nicht zugänglich !" + kAbort),
                      TableRole::WorkTable);
    t.folder = std::move(folder);
    return t;
}

TableDef auftxtDef(int no, std::string key) {
    return tab(no, "auftxt", "AUTXT", {ix("autxt", std::move(key), "index auf->autxt wird aufgebaut ...")},
               "Auftragstextdatei nicht zugänglich !" + kAbort);
}

TableDef faktDvDef(int no) {
    return tab(no, "fakt_dv", "DV", {ix("fakt_dv", "belegnum", "index fakt_dv wird aufgebaut ...")},
               "Fakturier-Direktversanddatei nicht zugänglich !" + kAbort);
}

TableDef aufDvDef(int no) {
    return tab(no, "auf_dv", "AV", {ix("auf_dv", "aufnr", "index auf_dv wird aufgebaut ...")},
               "Auftrags-Direktversanddatei nicht zugänglich !" + kAbort);
}

// Has no index, so the records come in their physical order, and orderOf gives 0 for whatever name
// is asked.
TableDef versArtDef(int no) { return tab(no, "vers_art", "VA", {}, "Versandarten - Datei nicht zugänglich !" + kAbort); }

// GroupMap means the table is read into memory at start and closed, so later code has to use the
// map and cannot rely on the alias MAP being open.
TableDef atgrpmapDef(int no) {
    return with(tab(no, "atgrpmap", "MAP", {ix("artgrp", "artgrp"), ix("master", "master_grp")},
                    "ATGRPMAP - Datei nicht zugänglich !" + kAbort, Driver::Cdx),
                TableRole::GroupMap);
}

TableDef kdumsgrpDef(int no) {
    return tab(no, "kdumsgrp", "KDU", {ix("kdumsgrp", "kdnr+artgrp", "index kdu->kdumsgrp wird aufgebaut ...")},
               "Kundenumsatzdatei nicht zugänglich !" + kAbort);
}

// The sort order is optional because the US build leaves it out. Code shared by the builds has to
// allow for orderOf("agrpsort") being 0 there.
TableDef atgrpneuDef(int no, bool withSort) {
    std::vector<IndexDef> v = {ix("atgrpneu", "artgrp", "index artgrp->artgrp wird aufgebaut ...")};
    if (withSort) v.push_back(ix("agrpsort", "sfeld", "index artgrp->agrpsort wird aufgebaut ..."));
    return tab(no, "atgrpneu", "AG", v, "Artikelgruppendatei nicht zugänglich !" + kAbort);
}

// One name order for every build: the export build's searches upper-case the name they seek.
TableDef lieferDef(int no) {
    return tab(no, "liefer", "LF",
               {ix("lfname", "upper( name1 )", "index lieferanten->name1 wird aufgebaut ..."),
                ix("lfnr", "lfnr", "index lieferanten->lfnr wird aufgebaut ...")},
               "Lieferantendatei nicht zugänglich !" + kAbort);
}

TableDef xqCnfDef(int no) { return tab(no, "xq_cnf", "CNF", {}, "CNF-Datei nicht zugänglich !" + kAbort); }

// offen and erledigt are exact opposites: a record is offen if timest_gls is empty or anfordern or
// gewaehlt is set, and erledigt otherwise. Each record is thus in one of the two, and changing one
// condition means changing the other. The tag gewaehlt is a part of offen.
TableDef fakt2glsDef(int no) {
    // angelegt turns the date in the first eight characters into year, month and day and adds the
    // eight characters from position 10, so it sorts by time even if the text starts with the day.
    // The tag anfordern does not test the field of that name: it holds the records with timest_gls
    // filled, by fakt_nr.
    return focus(tab(no, "fakt2gls", "GLS",
                     {ix("fakt_nr", "fakt_nr"),
                      desc(ix("angelegt", "DtoS(CtoD(left(timest_ang,8)))+substr(timest_ang,10,8)")),
                      desc(ix("anfordern", "fakt_nr", "", "!empty( timest_gls )")),
                      ix("offen", "timest_ang", "", "empty( timest_gls ) .OR. anfordern .OR. gewaehlt"),
                      ix("gewaehlt", "timest_ang", "", "gewaehlt"),
                      desc(ix("erledigt", "timest_gls", "", "!empty( timest_gls ) .AND. !anfordern .AND. !gewaehlt"))},
                     "neue GLS-Datei nicht zugänglich !" + kAbort, Driver::Cdx),
                 "fakt_nr");
}

// bpopen and bsnr have the same key, but bpopen holds only positions without erledigtam. The
// article order bestart is third in the list and has to be named as focus to control after
// opening.
TableDef bestposDef(int no) {
    return focus(tab(no, "bestpos", "BS",
                     {ix("bpopen", "bestnr", "", "empty( erledigtam )"), ix("bsnr", "bestnr"), ix("bestart", "artnr"),
                      ix("bplfnr", "lfnr")},
                     "Bestell-Datei nicht zugänglich !" + kAbort, Driver::Cdx),
                 "bestart");
}

// genericFailMessage already ends with the abort clause, so kAbort is not added; here it gives
// "UPDPROT - Datei nicht zugänglich !" and the clause.
TableDef updprotDef(int no) { return tab(no, "updprot", "PROT", {}, genericFailMessage("updprot")); }

TableDef xqDomDef(int no) {
    return tab(no, "xq_dom", "DOM", {ix("xq_dom", "dom_nr", "index xq-domains wird aufgebaut ...")},
               genericFailMessage("xq_dom"));
}

TableDef kdDomDef(int no) {
    return tab(no, "kd_dom", "URL", {ix("kd_dom", "kdnr", "index kd domains wird aufgebaut ...")},
               genericFailMessage("kd_dom"));
}

// The one name serves for the table, its index and the failure text, so the export build gets a
// matching set by passing "xlf_adr". The layout is not derived from it and has to be set by that
// caller.
TableDef lfAdrDef(int no, std::string table = "lf_adr") {
    std::string name = table;
    return tab(no, table, "ADR", {ix(name, "kdnr + adr_no", "index lf-adr wird aufgebaut ...")}, genericFailMessage(table));
}

// Only the first tag has a message, so the building of de and en is not announced. The mixed-case
// name does no harm to lookups, which ignore case.
TableDef countryDef(int no) {
    return with(tab(no, "Country", "CTRY",
                    {ix("id", "C_Code", "index  country.cdx  wird aufgebaut ..."), ix("de", "Country_DE"),
                     ix("en", "Country_EN")},
                    genericFailMessage("Country"), Driver::Cdx),
                TableRole::CheckOnly);
}

TableDef logaudelDef(int no) {
    return with(tab(no, "logaudel", "AUDEL", {}, genericFailMessage("logaudel")), TableRole::DeletionLog);
}

TableDef prConfDef(int no) {
    return tab(no, "pr_conf", "PRC", {ix("pr_conf", "conf_no", "index pr_conf wird aufgebaut ...")},
               genericFailMessage("pr_conf"));
}

// The role is left Plain, which keeps the journal open in the home build. The other builds wrap it
// in OnDemand and open it for each record.
TableDef skLagerDef(int no) {
    return tab(no, "sk_lager", "SKP", {}, "Vosk's Lagerprot-Datei nicht zugänglich !" + kAbort);
}

// The queue of article changes for the China data set and, where the order desk does not keep
// the stock journal open, the journal itself: opened for each record by the change protocol.
TableDef sync2chnDef(int no) {
    // The failure text lacks the abort clause, in keeping with the role: a queue that cannot be
    // opened is skipped and the program goes on.
    return with(tab(no, "sync2chn", "CHN", {}, "Sync-Datei zu XQ-China ist nicht zugänglich !"), TableRole::OnDemand);
}

TableDef wHousesDef(int no) {
    return tab(no, "w_houses", "WH", {ix("wh_kdnr", "kdnr")}, "Lieferadress.Datei nicht zugänglich !" + kAbort);
}

// Production-date monitoring of instrument lines: opened by the code that writes or deletes a
// record, and skipped where a data set has none.
TableDef prodtermDef(int no) {
    return with(tab(no, "prodterm", "PRODTERM", {ix("aufno", "auf_nr")}, genericFailMessage("prodterm"), Driver::Cdx),
                TableRole::OnDemand);
}

// The export data set's twin of a home table: "x" before the file and index names, the home layout.
TableDef exportTwin(TableDef t) {
    // Has to come before the renaming, since layoutName falls back to the table's name. For
    // fakt_dv it stores the layout "fakt_dv", and then table and index both become "xfakt_dv"; the
    // other way round, the layout would be looked up as "xfakt_dv". Keys, messages and alias stay
    // those of the home table.
    t.layout = t.layoutName();
    t.table = "x" + t.table;
    for (auto& i : t.indexes) i.name = "x" + i.name;
    return t;
}

// The complaints recorded with replacement deliveries and defect credit notes: one table in the
// data root for the home, export and branch builds (the branch builds reach it in the parent
// folder and build none of its index there), the US data set's own. Opened for each complaint.
TableDef reklamatDef(int no) {
    return with(tab(no, "reklamat", "REKL", {ix("reklamat", "kdnr")}, genericFailMessage("reklamat")), TableRole::OnDemand);
}

// The invoice print pool: one table in the data root for the home and branch builds, the US data
// set's own; the printing program that owns it keeps its two index files (nation + document
// number, and the time of queueing), so the desk never builds them. Opened by the invoicing run.
TableDef invPoolDef(int no) {
    // prnatdoc leads with the nation, so a document number can only be sought together with it.
    // pr_zeit puts the date in year-first form before the time, which makes it run in order of
    // queueing.
    TableDef t = with(tab(no, "inv_pool", "PINV", {ix("prnatdoc", "nation + docno"), ix("pr_zeit", "dtos( datum ) + zeit")},
                          genericFailMessage("inv_pool")),
                      TableRole::OnDemand);
    t.buildsIndexes = false;
    return t;
}

// The side tables of the article functions, opened when they are needed and skipped (and named)
// where they cannot be opened: the chain-sale positions, the warehouse's storage places and the
// comments of stock transfers.
std::vector<TableDef> articleSideDefs(int first) {
    // Uses three numbers, first to first + 2, and cannot move the caller's counter because it
    // takes the number by value. The caller has to go on at first + 3. Tag names and keys differ
    // in places: in fx_pos, aufnr is the order on po_no and ponr the one on rec_id.
    int n = first;
    return {with(tab(n, "fx_pos", "FXP",
                     {ix("cust_id", "cust_id"), ix("aufnr", "po_no"), ix("invnr", "inv_no"), ix("podate", "dtos( sub_date )"),
                      ix("ponr", "rec_id"), ix("artnr", "artnr"), ix("inv_date", "inv_date")},
                     "Dreiecks-Positionsdatei nicht zugänglich !", Driver::Cdx),
                 TableRole::OnDemand),
            with(tab(n + 1, "xqlager", "XQL", {ix("art1", "artikel1"), ix("art2", "artikel2")},
                     "Lagerplatzdatei nicht zugänglich !", Driver::Cdx),
                 TableRole::OnDemand),
            with(tab(n + 2, "art_memo", "ATM", {ix("artnr", "artnr")}, genericFailMessage("art_memo"), Driver::Cdx),
                 TableRole::OnDemand)};
}

// Only Britain and Czech are tested for in branchCatalogue; Poland and Benelux get identical lists
// and differ in the folder that deskCatalogues assigns.
enum class Flavour { Poland, Benelux, Britain, Czech };

// The invoice and order tables a branch or the US data set keeps in its own folder, from the
// invoice register to the dispatch ways; the two lists differ only in how they spell the order
// texts' key.
template <class Next>
void appendOrderTables(Catalogue& c, Next& next, const std::string& orderTextKey) {
    // next is taken by reference so that the caller's numbering runs on through these ten entries.
    // The invoice register and the two direct-dispatch tables get the branch layouts, in the US
    // data set as well.
    c.tables.push_back(layout(faktsysDef(next()), "faktsys@branch"));
    c.tables.push_back(auvvjDef(next()));
    // Compared with the home build the two flags are reversed: no date order on last year's
    // positions here, but the delivery-date order on auftrag below.
    c.tables.push_back(posvorjDef(next(), false));
    c.tables.push_back(auDepotDef(next()));
    c.tables.push_back(auftragDef(next(), true));
    c.tables.push_back(workTableDef(next(), ""));
    c.tables.push_back(auftxtDef(next(), orderTextKey));
    c.tables.push_back(layout(faktDvDef(next()), "fakt_dv@branch"));
    c.tables.push_back(layout(aufDvDef(next()), "auf_dv@branch"));
    c.tables.push_back(versArtDef(next()));
}

Catalogue homeCatalogue() {
    Catalogue c;
    c.reorgCheck = true;
    c.customerUserOrdering = true;
    c.customerClassFilter = true;
    // The numbers are written out and start at 2, so an entry's number is not its index in the
    // vector: secfor has number 2 and index 0. A table inserted in the middle means renumbering
    // the ones behind it by hand.
    c.tables = {secforDef(2),
                kundenDef(3, customerFamily(true, false)),
                kdMemoDef(4),
                kdTelnrDef(5),
                dlrDefDef(6),
                dlrRabDef(7),
                kdDlrDef(8),
                cuagdisDef(9, "cust_id + artgrp"),
                cuatdisDef(10, "cust_id + artnr"),
                vkfaktorDef(11),
                skLagerDef(12),
                artikelDef(13),
                faktsysDef(14),
                auvvjDef(15),
                posvorjDef(16, true),
                auDepotDef(17),
                auftragDef(18, false),
                workTableDef(19, "c:\\temp\\"),
                auftxtDef(20, "kdnr+auf_nr"),
                faktDvDef(21),
                aufDvDef(22),
                versArtDef(23),
                atgrpmapDef(24),
                kdumsgrpDef(25),
                atgrpneuDef(26, true),
                lieferDef(27),
                xqCnfDef(28),
                fakt2glsDef(29),
                bestposDef(30),
                updprotDef(31),
                xqDomDef(32),
                kdDomDef(33),
                lfAdrDef(34),
                countryDef(35),
                logaudelDef(36),
                prConfDef(37),
                prodtermDef(38)};
    // Takes the numbers 39 to 41, which is why the next entry is 42.
    for (auto& t : articleSideDefs(39)) c.tables.push_back(std::move(t));
    c.tables.push_back(sync2chnDef(42));
    c.tables.push_back(reklamatDef(43));
    c.tables.push_back(invPoolDef(44));
    return c;
}

Catalogue exportCatalogue() {
    Catalogue c;
    c.reorgCheck = true;
    c.exportProbe = true;
    int n = 1;
    // The customer table has three plain orders and no twins without blocked and hidden customers,
    // and accordingly customerUserOrdering stays off in this catalogue. The alias is still KD, so
    // code that works by alias runs on either customer table.
    TableDef xkd = with(tab(n++, "xkd", "KD",
                            {ix("xkdsuch", "suchwort", "index kd->suchwort wird aufgebaut ..."),
                             ix("xkdnum", "kdnr", "index kd->kdnr wird aufgebaut ..."),
                             ix("xkdplz", "plz", "index kd->plz wird aufgebaut ...")},
                            "Kundendatei nicht zugänglich !" + kAbort),
                        TableRole::Customers);
    TableDef memo = tab(n++, "xkd_memo", "KM", {ix("xkdmemo", "kdnr", "index kd->memo wird aufgebaut ...")},
                        "Kd-Memo nicht zugänglich !" + kAbort);
    // The index names are not simply the home names with an x: telnr_kd becomes xtelnrkd, where
    // exportTwin would make xtelnr_kd. This is why the entry is spelt out.
    TableDef tel = tab(n++, "xkdtelnr", "TEL",
                       {ix("xkdnrtel", "kdnr", "index kd->kdnr_tel wird aufgebaut ..."),
                        ix("xtelnrkd", "padr( trim( vorwahl )+trim( telefon ), 16 )", "index kd->telnr_kd wird aufgebaut ...")},
                       "Kd-TelNr. Datei nicht zugänglich !" + kAbort);
    TableDef kond = tab(n++, "xkdkond", "KOND", {ix("xkdkond", "kdnr+artgrp")}, genericFailMessage("xkdkond"));
    // The four tables above have used 1 to 4. These three take 5, 6 and 7 without moving the
    // counter, so it is raised by three afterwards and artikel gets 8.
    c.tables = {xkd, memo, tel, kond, dlrDefDef(n), dlrRabDef(n + 1), vkfaktorDef(n + 2)};
    n += 3;
    // Home and export builds both work in the data root, so this is the same file with the same
    // nine indexes. The flag only adds the filters.
    c.tables.push_back(artikelDef(n++, true));
    c.tables.push_back(tab(n++, "XAUFSCHL", "ASG", {ix("xaufschl", "kdnr+artgrp")},
                           "XAUFSCHL-Datei nicht zugänglich !" + kAbort));
    c.tables.push_back(tab(n++, "xfaktsys", "FAKT",
                           {ix("xfaktnr", "belegnum+belegart", "index fakt->faktnr wird aufgebaut ..."),
                            ix("xfaktkd", "kdnr", "index fakt->faktkdnr wird aufgebaut ..."),
                            ix("xfaktdat", "datum", "index fakt->faktdat wird aufgebaut ...")},
                           "Rechnungsdatei nicht zugänglich !" + kAbort));
    c.tables.push_back(with(tab(n++, "xauvvj", "PVV",
                                {ix("xauvvjkd", "kdnr", "index pvv->auvvjkd wird aufgebaut ..."),
                                 ix("xauvvjat", "artnr", "index pvv->auvvjat wird aufgebaut ...")},
                                "Vor-Vorjahres-Rechnungspositionsdatei nicht zugänglich !" + kAbort),
                            TableRole::CheckOnly));
    // The first three orders match the home build's in key and position; the fourth, by auf_nr,
    // exists only here.
    c.tables.push_back(tab(n++, "xposvorj", "POVJ",
                           {ix("xpovkdnr", "kdnr", "index pos->povjkdnr wird aufgebaut ..."),
                            ix("xposvjat", "artnr", "index pos->posvjat wird aufgebaut ..."),
                            ix("xpvaudat", "auf_vom", "index pos->povaudat wird aufgebaut ..."),
                            ix("xpovjnr", "auf_nr", "index pos->povjnr wird aufgebaut ...")},
                           "Vorjahres-Rechnungspositionsdatei nicht zugänglich !" + kAbort));
    // Orders 1 to 7 correspond to those of auftrag, so a position means the same key in both.
    // Order 8 does not: here it is raus_am over all lines, in the branch and US builds lftermin
    // over the lines not yet invoiced. Code shared by the builds should not select it by number.
    c.tables.push_back(tab(n++, "xauftrag", "AUF",
                           {ix("xaukd", "kdnr", "index auf->aukdnr wird aufgebaut ...", "empty(fakt_nr)"),
                            ix("xaukdfkt", "kdnr", "index auf->aukdfakt wird aufgebaut ...", "!empty(fakt_nr)"),
                            ix("xaufnr", "auf_nr", "index auf->auf_nr wird aufgebaut ..."),
                            ix("xaufart", "artnr", "index auf->artnr wird aufgebaut ..."),
                            ix("xaufktnr", "fakt_nr", "index auf->faktnr wird aufgebaut ..."),
                            ix("xaufkdat", "fakt_datum", "index auf->fktdat wird aufgebaut ..."),
                            ix("xaudatum", "auf_vom", "index auf->datum wird aufgebaut ..."),
                            ix("xauwegda", "raus_am", "index auf->raus_am wird aufgebaut ...")},
                           "Auftragsdatei nicht zugänglich !" + kAbort));
    c.tables.push_back(tab(n++, "xauftxt", "AUTXT", {ix("xautxt", "kdnr+auf_nr", "index auf->autxt wird aufgebaut ...")},
                           "Auftragstextdatei nicht zugänglich !" + kAbort));
    c.tables.push_back(versArtDef(n++));
    c.tables.push_back(atgrpmapDef(n++));
    c.tables.push_back(atgrpneuDef(n++, true));
    c.tables.push_back(lieferDef(n++));
    c.tables.push_back(xqCnfDef(n++));
    c.tables.push_back(fakt2glsDef(n++));
    // Has number 21 here, while the home list begins with it. As the list is the opening order,
    // the step for the Users role comes after the customer table has been opened.
    c.tables.push_back(secforDef(n++));
    c.tables.push_back(bestposDef(n++));
    c.tables.push_back(updprotDef(n++));
    c.tables.push_back(xqDomDef(n++));
    c.tables.push_back(kdDomDef(n++));
    TableDef xlf = lfAdrDef(n++, "xlf_adr");
    // Without this, layoutName would fall back to the file's name and ask for a layout "xlf_adr".
    xlf.layout = "lf_adr";
    c.tables.push_back(xlf);
    c.tables.push_back(countryDef(n++));
    // The export build opens the deletion log; the home build creates it.
    c.tables.push_back(with(logaudelDef(n++), TableRole::Plain));
    c.tables.push_back(prConfDef(n++));
    c.tables.push_back(prodtermDef(n++));
    // The endorser tables lie in a folder of their own (a setting); order entry opens them.
    c.tables.push_back(with(tab(n++, "endorser", "ED", {ix("endoid", "endoid"), ix("name", "upper(name1)")},
                                "Endorser-Datei nicht zugänglich !", Driver::Cdx),
                            TableRole::OnDemand));
    // The two tags let the links be followed from either side: the bands of an endorser by endoid,
    // the endorsers of a band by bandid.
    c.tables.push_back(with(tab(n++, "endoband", "EB", {ix("endoid", "endoid"), ix("bandid", "bandid")},
                                "Endorser < - > Bands-Datei nicht zugänglich !", Driver::Cdx),
                            TableRole::OnDemand));
    c.tables.push_back(with(tab(n++, "endorcom", "EC", {ix("comid", "comid")},
                                "Endorser < - > Communcation Datei nicht zugänglich !", Driver::Cdx),
                            TableRole::OnDemand));
    for (auto& t : articleSideDefs(n)) c.tables.push_back(std::move(t));
    // articleSideDefs worked on a copy of n and used 34 to 36; this step moves the counter past
    // them, so fx_head gets 37.
    n += 3;
    // The chain-sale heads and position texts, read by the order screen's view of the chain-sale
    // positions (the chain-sales program's tags).
    c.tables.push_back(with(tab(n++, "fx_head", "FXH",
                                {ix("cust_id", "cust_id"), ix("aufno", "po_no"), ix("inv_date", "inv_date")},
                                "Dreiecks-Auftragsdatei nicht zugänglich !", Driver::Cdx),
                            TableRole::OnDemand));
    c.tables.push_back(with(tab(n++, "fx_postx", "FXT", {ix("ponr", "rec_id")}, "Dreiecks-Textdatei nicht zugänglich !",
                                Driver::Cdx),
                            TableRole::OnDemand));
    c.tables.push_back(with(skLagerDef(n++), TableRole::OnDemand));
    c.tables.push_back(sync2chnDef(n++));
    c.tables.push_back(reklamatDef(n++));
    // The direct-dispatch twins, written by the invoicing run (the print program reads them).
    c.tables.push_back(with(exportTwin(faktDvDef(n++)), TableRole::OnDemand));
    c.tables.push_back(with(exportTwin(aufDvDef(n++)), TableRole::OnDemand));
    return c;
}

// Builds the list for all four branches. The flavour changes two things: the fourth customer key
// and the place of the country table. The catalogue's own folder is still empty here; it is set in
// deskCatalogues, and the ".." of the shared tables is meant relative to that.
Catalogue branchCatalogue(Flavour flavour) {
    Catalogue c;
    c.customerUserOrdering = true;
    int n = 1;
    // Each entry is pushed in a statement of its own, so the numbers follow the lines and a new
    // table needs no renumbering. Calling next twice among the arguments of one function would
    // leave their order to the compiler.
    auto next = [&] { return n++; };
    c.tables.push_back(layout(kundenDef(next(), customerFamily(true, flavour == Flavour::Britain)), "kunden@branch"));
    c.tables.push_back(wHousesDef(next()));
    c.tables.push_back(kdMemoDef(next()));
    c.tables.push_back(kdTelnrDef(next()));
    c.tables.push_back(dlrDefDef(next()));
    c.tables.push_back(dlrRabDef(next()));
    c.tables.push_back(kdDlrDef(next()));
    c.tables.push_back(cuagdisDef(next(), "cust_id + field->artgrp"));
    c.tables.push_back(cuatdisDef(next(), "cust_id + field->artnr"));
    // Uses from and not shared, so a missing vkfaktor index is built in the data root. This is
    // sound as long as the key is the same for all builds, which it is by coming from the one
    // definition. fakt2gls below is handled the same way.
    c.tables.push_back(from(vkfaktorDef(next()), ".."));
    c.tables.push_back(shared(artikelDef(next())));
    appendOrderTables(c, next, "kdnr + auf_nr");
    c.tables.push_back(shared(atgrpmapDef(next())));
    c.tables.push_back(kdumsgrpDef(next()));
    c.tables.push_back(shared(atgrpneuDef(next(), true)));
    c.tables.push_back(shared(lieferDef(next())));
    c.tables.push_back(xqCnfDef(next()));
    c.tables.push_back(from(fakt2glsDef(next()), ".."));
    c.tables.push_back(shared(secforDef(next())));
    c.tables.push_back(shared(bestposDef(next())));
    c.tables.push_back(shared(updprotDef(next())));
    c.tables.push_back(shared(xqDomDef(next())));
    // Exactly one of this line and its counterpart below runs. The country table is number 32 in
    // the Czech build and 34 in the others, and the deletion log is 35 in all of them.
    if (flavour == Flavour::Czech) c.tables.push_back(from(countryDef(next()), ".."));
    c.tables.push_back(kdDomDef(next()));
    c.tables.push_back(lfAdrDef(next()));
    if (flavour != Flavour::Czech) c.tables.push_back(from(countryDef(next()), ".."));
    // shared leaves the role alone, so this stays a DeletionLog, but one in the data root: the
    // branches log to the same file as the home build.
    c.tables.push_back(shared(logaudelDef(next())));
    c.tables.push_back(prConfDef(next()));
    // The stock journal of the data root, opened for each record written.
    c.tables.push_back(with(from(skLagerDef(next()), ".."), TableRole::OnDemand));
    c.tables.push_back(shared(reklamatDef(next())));
    // The definition already forbids building indexes, so shared adds only the folder here. The US
    // list takes the definition without it and gets the pool in its own folder.
    c.tables.push_back(shared(invPoolDef(next())));
    return c;
}

// No entry points to the data root: from and shared are not used, so each table lies in the US
// folder. The flags for user ordering, class filter, reorganisation check and probe table all stay
// off.
Catalogue usaCatalogue() {
    Catalogue c;
    int n = 1;
    auto next = [&] { return n++; };
    // The four orders are given directly, not by customerFamily, so there are no X twins here;
    // kdboss is still order 4, as in the Polish, Benelux and Czech builds.
    c.tables.push_back(layout(kundenDef(next(), {ix("kdsuch", "suchwort", "index kd->suchwort wird aufgebaut ..."),
                                                 ix("kdnum", "kdnr", "index kd->kdnr wird aufgebaut ..."),
                                                 ix("kdplz", "plz", "index kd->plz wird aufgebaut ..."),
                                                 ix("kdboss", "parent_no", "index kd->kdboss wird aufgebaut ...")}),
                              "kunden@us"));
    c.tables.push_back(wHousesDef(next()));
    c.tables.push_back(kdMemoDef(next()));
    c.tables.push_back(kdTelnrDef(next()));
    // This table and the next two stand where the branch builds have dlr_def, dlr_rab and kd_dlr.
    // They are NTX tables with one index each, so code for the CDX tables of the other builds
    // cannot be used on them.
    c.tables.push_back(tab(next(), "cutypdef", "CTYP", {ix("cutypdef", "letter")}, "KundenTypDatei nicht zugänglich !" + kAbort));
    c.tables.push_back(tab(next(), "cu_types", "CUT", {ix("cu_types", "field->cu_type")},
                           "KundenTyp Vorgabedatei nicht zugänglich !" + kAbort));
    c.tables.push_back(tab(next(), "cutypdis", "CTD", {ix("cutypdis", "cust_id + field->cu_type")},
                           "Kundentyp-Konditions Datei nicht zugänglich !" + kAbort));
    c.tables.push_back(cuagdisDef(next(), "cust_id + field->artgrp"));
    c.tables.push_back(cuatdisDef(next(), "cust_id + field->artnr"));
    // The US data set keeps five article orders of its own, with its own selection.
    TableDef art = artikelDef(next());
    // Keeps artnr, artlf, atgrplf, vt_artnr and vt_rshop and drops the four behind them. The
    // subscripts 3 and 4 below are vt_artnr and vt_rshop only while artikelDef keeps its order.
    art.indexes.resize(5);
    // Replaces the condition itself and adds no filter, since no other build shares these index
    // files. The home condition, by contrast, must stay as it is in the data root's files.
    art.indexes[3].condition = kVtUsa;
    art.indexes[4].condition = "repshop_vk .AND. " + kVtUsa;
    c.tables.push_back(art);
    appendOrderTables(c, next, "kdnr+auf_nr");
    c.tables.push_back(kdumsgrpDef(next()));
    c.tables.push_back(atgrpneuDef(next(), false));
    c.tables.push_back(lieferDef(next()));
    c.tables.push_back(xqCnfDef(next()));
    TableDef sec = secforDef(next());
    // Replaces all three definitions because the keys here name the alias sec. They can be
    // evaluated only while the table is open under that alias, which secforDef sets.
    sec.indexes = {ix("sec_usr", "sec->usr_name"), ix("sec_vknr", "sec->vknr"), ix("sec_name", "upper( sec->name + sec->vorname )")};
    c.tables.push_back(sec);
    c.tables.push_back(bestposDef(next()));
    c.tables.push_back(updprotDef(next()));
    c.tables.push_back(xqDomDef(next()));
    c.tables.push_back(kdDomDef(next()));
    // The file is still lf_adr; the other layout applies only when a new one is created.
    c.tables.push_back(layout(lfAdrDef(next()), "lf_adr@us"));
    c.tables.push_back(logaudelDef(next()));
    c.tables.push_back(prConfDef(next()));
    // The US data set's own stock journal, opened for each record written.
    c.tables.push_back(with(skLagerDef(next()), TableRole::OnDemand));
    c.tables.push_back(reklamatDef(next()));
    c.tables.push_back(invPoolDef(next()));
    return c;
}

}  // namespace

std::vector<Catalogue> deskCatalogues() {
    // The builders leave program and folder empty, and this fills them in. The program name is
    // what catalogueOf searches for, and the folder is the base for the folders of the entries.
    auto named = [](Catalogue c, const char* program, const char* folder) {
        c.program = program;
        c.folder = folder;
        return c;
    };
    // The order has an effect: no entry in this file is marked read-only, so dataSetEntries takes
    // a table from the first catalogue that has it in the wanted folder. For artikel in the data
    // root that is deskhome's entry, without the export build's filters; putting deskexport first
    // would change that.
    return {named(homeCatalogue(), "deskhome", ""),
            named(exportCatalogue(), "deskexport", ""),
            named(branchCatalogue(Flavour::Poland), "deskpoland", "xq_pl"),
            named(branchCatalogue(Flavour::Benelux), "deskbenelux", "xq_bn"),
            named(branchCatalogue(Flavour::Britain), "deskbritain", "xq_eng"),
            named(branchCatalogue(Flavour::Czech), "deskczech", "xq_cz"),
            named(usaCatalogue(), "deskusa", "xq_us")};
}

}  // namespace xq::common
