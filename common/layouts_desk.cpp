// Layouts of the tables the order desk opens at start (other than those of the configuration group).
//
// Physical field order matters where programs address fields by position: the customer kinds are
// fields 19 to 24 of every customer table (retailer or wholesaler first), and the customer price
// lists select an article price by its position after EURO_BASIC. Widths the programs leave open
// are chosen here once: names and address lines 40, mail addresses 60, article codes 20.
//
// Tables whose layout differs between data sets under one file name (the branch and US customer
// tables, the branch direct-dispatch tables) appear a second time under "<table>@<data set>".
#include <algorithm>
#include <string>
#include <vector>

#include "common/catalogue.h"

namespace xq::common {

namespace {

// A field list assembled from parts, with fields dropped or renamed for the variants.
struct Fields {
    std::vector<std::string> items;   // "NAME,T,L,D"

    Fields& add(std::string_view list) {
        std::string cur;
        for (char c : list) {
            if (c == ';') {
                if (!cur.empty()) items.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (!cur.empty()) items.push_back(cur);
        return *this;
    }
    static std::string nameOf(const std::string& item) { return item.substr(0, item.find(',')); }
    Fields& drop(std::initializer_list<std::string_view> names) {
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const std::string& i) {
                                       return std::find(names.begin(), names.end(), nameOf(i)) != names.end();
                                   }),
                    items.end());
        return *this;
    }
    // Replaces one field by a list of fields at its place.
    Fields& replace(std::string_view name, std::string_view list) {
        auto it = std::find_if(items.begin(), items.end(), [&](const std::string& i) { return nameOf(i) == name; });
        Fields f;
        f.add(list);
        if (it == items.end()) {
            items.insert(items.end(), f.items.begin(), f.items.end());
        } else {
            it = items.erase(it);
            items.insert(it, f.items.begin(), f.items.end());
        }
        return *this;
    }
    std::string text() const {
        std::string out;
        for (const auto& i : items) out += (out.empty() ? "" : ";") + i;
        return out;
    }
};

// The customer table of the data root. Fields 19 to 24 are the customer kinds.
Fields customerFields() {
    Fields f;
    f.add("KDNR,C,6,0;SUCHWORT,C,20,0;NAME1,C,40,0;NAME2,C,40,0;STRASSE,C,40,0;NATION,C,3,0;PLZ,C,10,0;ORT,C,35,0;"
          "LAND,C,30,0;EUROID,C,20,0;INHABER,C,35,0;VERTR,N,1,0;VORWAHL,C,10,0;TELEFON,C,10,0;TELEFAX,C,10,0;"
          "EMAIL,C,60,0;URL,C,60,0;XQ_AP,C,60,0;"
          "EINZELHDL,L,1,0;HERSTELL,L,1,0;SCHULE,L,1,0;WERKSTATT,L,1,0;ENDKD,L,1,0;ENDORS,L,1,0;DJ,L,1,0;"
          "GITBASS,L,1,0;KEYBOARD,L,1,0;DRUM,L,1,0;STUDIO,L,1,0;BLECH,L,1,0;AKKORDEON,L,1,0;PA,L,1,0;"
          "STREICHER,L,1,0;ZUBEHOER,L,1,0;"
          "RG_AN,C,60,0;RG_AN_2,C,60,0;RG_AN_3,C,60,0;GS_AN,C,60,0;AB_AN,C,60,0;VA_AN,C,60,0;RP_AN,C,60,0;"
          "MAILING_AN,C,60,0;UMSREP_AN,C,60,0;"
          "DEPO_TYPE,C,5,0;DISPOKD,L,1,0;DISPOFAX,L,1,0;HATSIEB,L,1,0;QK_DRUCK,L,1,0;FRENCH_GUY,L,1,0;VKBNR,C,2,0;"
          "KD_CLASS,N,1,0;BANK,C,30,0;BLZ,C,10,0;KONTO,C,12,0;IBAN,C,34,0;SWIFT,C,11,0;STEUER_KZ,C,4,0;"
          "ERLOES_KTO,C,8,0;ZAHLART,C,15,0;SICZAHLART,C,15,0;PREISLISTE,N,2,0;KURS_KORR,L,1,0;"
          "ZZ1,N,3,0;ZZ2,N,3,0;ZZ3,N,3,0;ZZ4,N,3,0;SKONTO,N,1,0;LIMIT,N,10,0;SALDO,N,12,2;VERSANDPER,C,2,0;"
          "VERSAND,L,1,0;VERSICH,L,1,0;VERPACK,L,1,0;PRINT_INV,L,1,0;MAILSPERRE,L,1,0;MAHNSPERRE,L,1,0;"
          "KDSPERRE,L,1,0;AUSBLENDEN,L,1,0;PARENT_NO,C,6,0;AUFAKTVON,C,3,0;PW4NOS,C,20,0;ISEDIT,L,1,0;"
          "ERFASSTAM,D,8,0;LETZTVK,D,8,0;LETZTARTNR,C,20,0;UMSATZLFDJ,N,10,2;UMSLAST_Y,N,10,2;UMSLLAST_Y,N,10,2;"
          "LAST_CALL,C,12,0;BO_FA,L,1,0");
    return f;
}

// The branch data sets: two address lines, the bags flag; the staff mail address moves behind the
// kinds so that they stay fields 19 to 24.
Fields branchCustomerFields() {
    Fields f = customerFields();
    f.drop({"XQ_AP", "STUDIO", "STREICHER", "ZUBEHOER", "FRENCH_GUY"});
    f.replace("STRASSE", "ADR1,C,40,0;ADR2,C,40,0");
    f.replace("PA", "PA,L,1,0;BAGS,L,1,0");
    f.replace("RG_AN", "XQ_AP,C,60,0;RG_AN,C,60,0");
    return f;
}

Fields usCustomerFields() {
    Fields f = branchCustomerFields();
    f.drop({"AUSBLENDEN", "ERLOES_KTO", "IBAN", "KURS_KORR", "LAST_CALL", "PRINT_INV", "PW4NOS", "RG_AN_2", "RG_AN_3",
            "STEUER_KZ", "SWIFT", "VKBNR"});
    f.replace("KD_CLASS", "KD_CLASS,N,1,0;DIC_NO,C,20,0;MWST_PROZ,N,6,3;RESELLER,L,1,0");
    return f;
}

// The export twin: wholesaler first among the kinds, web flags, importers, chain-sales terms.
Fields exportCustomerFields() {
    Fields f = customerFields();
    f.drop({"AUSBLENDEN", "BO_FA", "DJ", "FRENCH_GUY", "GS_AN", "KURS_KORR", "LAST_CALL", "MAILING_AN", "PARENT_NO",
            "PRINT_INV", "PW4NOS", "QK_DRUCK", "RG_AN_2", "RG_AN_3", "STREICHER", "STUDIO", "UMSREP_AN", "ZUBEHOER"});
    f.replace("EINZELHDL", "GROSSHDL,L,1,0");
    f.replace("PA", "PA,L,1,0;BAGS,L,1,0");
    f.replace("RG_AN", "ADR2,C,40,0;RG_AN,C,60,0");
    f.add("DISP_COLOR,N,1,0;EU_MEMBER,L,1,0;ID,C,20,0;IMPORTER1,C,40,0;IMPORTER2,C,40,0;IMPORTER3,C,40,0;"
          "IMPORTER4,C,40,0;IMPORTER5,C,40,0;IMPORTER6,C,40,0;IS4USCA,L,1,0;WEBANZEIGE,L,1,0;WEB_XQ,L,1,0;"
          "WEB_ZORA,L,1,0;WEB_QKTON,L,1,0;WEB_QKAG,L,1,0;WEB_TALMO,L,1,0;WEB_01,L,1,0;WEB_02,L,1,0;"
          "ZZ3E1,N,3,0;ZZ3E2,N,3,0;ZZ3E3,N,3,0;ZZ3E4,N,3,0");
    return f;
}

// The article record. The 21 prices after EURO_BASIC stand in the order the price lists number
// them; the 5th is a further USD price and the 17th the US end-customer price, which no price list
// offers.
const char* kArticle =
    "ARTCODE,C,20,0;ART_ID,C,11,0;ARTCODE_US,C,10,0;BEZ,C,40,0;ZUSTEXT,C,40,0;EAN,C,13,0;EAN_MB,C,13,0;"
    "LFBESTNR,C,35,0;ZOLLTARIF,C,11,0;BZL,C,3,0;DEKLARAT_1,C,60,0;DEKLARAT_2,C,60,0;INFO,C,60,0;"
    "ARTGRP,C,3,0;LIEFERANT,C,2,0;"
    "AKTBESTAND,N,6,0;EXPSTOCK,N,6,0;STOCK2,N,6,0;STOCK3,N,6,0;PRODSTOCK,N,6,0;TMP_STOCK,N,6,0;SUPPBO,N,6,0;"
    "NXT_DELIV,D,8,0;NXT_LF_QTY,N,6,0;MIN_BEST,N,5,0;MELD_BEST,N,5,0;MIN_ORD,N,5,0;MAX_ORD,N,5,0;LF_UNIT,N,5,0;"
    "VPE,N,5,0;MINVKANZ,N,4,0;MINVK_FOB,N,4,0;"
    "PACKSIZE,N,5,0;SINGLEVOL,N,6,3;WEIGHT,N,6,2;SBX_INH,N,5,0;SBX_VOL,N,6,3;SBX_WEIGHT,N,6,2;ART_VOL,N,6,3;"
    "ART_WEIGHT,N,6,2;MB_X,N,4,0;MB_Y,N,4,0;MB_Z,N,4,0;HALLE,C,1,0;REIHE,C,2,0;REGAL,C,2,0;FACH,C,2,0;"
    "IS4PROD,L,1,0;IS4WSHOP,L,1,0;RABATT,L,1,0;QTY_RABATT,L,1,0;SONDER_ART,L,1,0;LTD,L,1,0;AUSLAUF,L,1,0;"
    "DLR_NOLIST,L,1,0;REPSHOP_VK,L,1,0;VKLOCKGER,L,1,0;VKLOCKEXP,L,1,0;VKLOCK_FX,L,1,0;VKLOCKCHN,L,1,0;"
    "VKLOCKUSA,L,1,0;ART4US,L,1,0;USP,L,1,0;NOSPEDGOOD,L,1,0;"
    "IMPCURR,C,3,0;MITTELKURS,N,8,4;IMPPREISLW,N,10,4;FRACHTANTL,N,6,2;ZOLLANTEIL,N,5,2;CALCTXT1,C,30,0;"
    "CALCBETR1,N,7,2;CALCBETR2,N,7,2;LANDED_EUR,N,10,2;AUF_GER,N,7,3;AUF_EXP,N,7,3;"
    "EURO_BASIC,N,9,2;"
    "EURO_GER,N,9,2;EURO_EXP,N,9,2;USD_MNK,N,9,2;USD_CHN,N,9,2;USD_XP,N,9,2;GBP_ENGL,N,9,2;CH_SFR,N,9,2;"
    "KRO_TSCH,N,9,2;SKK_SK,N,9,2;PLN_PL,N,9,2;OEM_EURO,N,9,2;OEM_USD,N,9,2;JNR_EURO,N,9,2;JNR_USD,N,9,2;"
    "JNR_FOB,N,9,2;USA_DLR,N,9,2;USA_ENDKD,N,9,2;RMB_MNK,N,9,2;RMB_CHN,N,9,2;JNR_RMB,N,9,2;JNR_FOB_CN,N,9,2;"
    "MWST_SATZ,N,2,0;D_EURO_GER,D,8,0;D_USA_DLR,D,8,0;D_EURO_EXP,D,8,0;D_USD_CHN,D,8,0;"
    "ANZ_VK_GER,N,7,0;ANZ_VK_EXP,N,7,0;ANZ_VK_UK,N,7,0;ANZ_VK_CZ,N,7,0;ANZ_VK_PL,N,7,0;ANZ_VK_BE,N,7,0;"
    "ANZ_VK_FX,N,7,0;ANZ_BO_GER,N,7,0;ANZ_BO_EXP,N,7,0;ANZ_BO_UK,N,7,0;ANZ_BO_CZ,N,7,0;ANZ_BO_PL,N,7,0;"
    "ANZ_BO_BE,N,7,0;ANZ_BO_FX,N,7,0;UMS_LFDJ,N,12,2;UMS_VORJ,N,12,2;QTY_VORJ,N,8,0;LETZT_VK,D,8,0;"
    "ANLAGE_AM,D,8,0;EDIT_BY,C,3,0;EDIT_AM,D,8,0";

// An order line (auftrag and its twins).
const char* kOrderLine =
    "KDNR,C,6,0;AUF_NR,C,5,0;AUF_VOM,D,8,0;AUF_ART,C,3,0;VKNR,C,2,0;BEARB,C,3,0;ARTNR,C,20,0;ARTGRP,C,3,0;"
    "ANZ,N,5,0;PREIS,N,10,2;NETTO,N,10,2;RABATT,N,6,2;M_RABATT,N,5,2;GESAMT,N,12,2;CURR,C,3,0;"
    "ZZ1,N,3,0;ZZ2,N,3,0;ZZ3,N,3,0;SKONTO,N,1,0;GSART,N,1,0;LFTERMIN,D,8,0;VERTR,C,1,0;PROVISION,L,1,0;"
    "EKNAME,C,35,0;AUFNRKD,C,20,0;PAKETBEARB,L,1,0;LF_ADR,C,2,0;MARKIERT,L,1,0;FAKT_NR,C,6,0;FAKT_DATUM,D,8,0;"
    "TIMESTAMP,C,13,0;ANPROD,D,8,0;AN_MGR,D,8,0;FAX,L,1,0;REMIND,L,1,0;RAB_ALARM,L,1,0;ENDOID,C,11,0";

const char* kInvoice =
    "BELEGNUM,C,6,0;BELEGART,C,1,0;KDNR,C,6,0;DATUM,D,8,0;CURRENCY,C,3,0;ZAHLART,C,16,0;SKONTO,N,1,0;"
    "ZZ1,N,3,0;ZZ2,N,3,0;ZZ3,N,3,0;TEILZAHLG,L,1,0;VERSANDART,C,20,0;WARENWERT,N,12,2;VERPACK,N,8,2;"
    "VERSICH,N,8,2;VERSAND,N,8,2;RECHN_AUSG,N,8,2;MINDZUSCHL,N,8,2;ZUSCHL1,N,8,2;ZUSTXT1,C,35,0;"
    "KLNEU_VERS,N,8,2;KLNEU_INDE,N,5,0;KLNEU_PRDE,N,8,2;KLNEU_INPS,N,5,0;KLNEU_PRPS,N,8,2;KLNEU_INCN,N,5,0;"
    "KLNEU_PRCN,N,8,2;CURR_MINUS,N,10,2;CURR_PLUS,N,10,2;GESBETRAG,N,12,2;MWST_SATZ,N,5,2;MWST,N,12,2;"
    "TOTAL,N,12,2;TEXT,C,57,0;BEARBEITER,C,3,0;DEPOTINV,N,1,0;DVERSAND,L,1,0;LF_ADR,C,2,0;DFUE,L,1,0;"
    "RAUS_AM,D,8,0;RAUS_PER,C,20,0;RAUS_VON,C,3,0;TIMESTAMP,C,20,0;GP_BEM1,C,128,0;GP_BEM2,C,128,0;"
    "RDY2PRINT,L,1,0;PRINTED,L,1,0";

const char* kDispatchAddress = "ANREDE,C,20,0;NAME,C,40,0;STRASSE,C,40,0;PLZ,C,10,0;ORT,C,35,0;LAND,C,30,0";

const char* kContact =
    "KDNR,C,6,0;AP_FUER,C,25,0;AP_NAME,C,35,0;AP_ANREDE,C,20,0;VORWAHL,C,8,0;TELEFON,C,8,0;TELEFAX,C,8,0;"
    "MOBIL,C,20,0;EMAIL,C,60,0;GEBDAT,D,8,0;IS_EK,L,1,0;GEB_DONE,D,8,0";

const char* kDeliveryAddress =
    "KDNR,C,6,0;ADR_NO,C,2,0;NAME1,C,35,0;NAME2,C,35,0;ADR1,C,35,0;ADR2,C,35,0;NAT,C,3,0;COUNTRY,C,35,0;"
    "ZIP,C,10,0;CITY,C,35,0;PHONE,C,20,0;EMAIL,C,50,0";

TableLayout of(std::string name, std::string_view fields, xbase::MemoKind memo = xbase::MemoKind::Dbt) {
    return TableLayout::of(std::move(name), fields, memo);
}

std::string withAddressLines(std::string_view fields) {
    Fields f;
    f.add(fields);
    f.replace("STRASSE", "ADR1,C,40,0;ADR2,C,40,0");
    return f.text();
}

}  // namespace

std::vector<TableLayout> deskLayouts() {
    const std::string orderLine = kOrderLine;
    const std::string faktDv = std::string("BELEGNUM,C,6,0;KDNR,C,6,0;DATUM,D,8,0;") + kDispatchAddress;
    const std::string aufDv = std::string("AUFNR,C,5,0;KDNR,C,6,0;DATUM,D,8,0;") + kDispatchAddress;
    return {
        // Customers and what hangs on them.
        of("kunden", customerFields().text()),
        of("kunden@branch", branchCustomerFields().text()),
        of("kunden@us", usCustomerFields().text()),
        of("xkd", exportCustomerFields().text()),
        of("kd_memo", "KDNR,C,6,0;TEXT,M,10,0"),
        // The export customers' memo also holds the chain-sales note (FX_TEXT).
        of("xkd_memo", "KDNR,C,6,0;TEXT,M,10,0;FX_TEXT,M,10,0"),
        of("kd_telnr", kContact),
        of("xkdtelnr", kContact),
        of("lf_adr", kDeliveryAddress),
        of("xlf_adr", kDeliveryAddress),
        // The US data set's nations are free text; its addresses have no country name.
        of("lf_adr@us", "KDNR,C,6,0;ADR_NO,C,2,0;NAME1,C,35,0;NAME2,C,35,0;ADR1,C,35,0;ADR2,C,35,0;NAT,C,3,0;"
                        "ZIP,C,10,0;CITY,C,35,0;PHONE,C,20,0;EMAIL,C,50,0"),
        of("w_houses",
           "KDNR,C,6,0;NAME1,C,40,0;NAME2,C,40,0;ADR1,C,40,0;ADR2,C,40,0;NATION,C,3,0;PLZ,C,10,0;ORT,C,35,0;"
           "LAND,C,30,0;AP_NAME,C,35,0;VORWAHL,C,10,0;TELEFON,C,10,0;TELEFAX,C,10,0"),
        of("xq_dom", "DOM_NR,C,3,0;DOM_NAME,C,30,0"),
        of("kd_dom", "KDNR,C,6,0;DOM_NR,C,3,0"),
        of("xkdkond", "KDNR,C,6,0;ARTGRP,C,3,0;R1,N,7,2;R2,N,7,2;PREIS,N,2,0"),
        of("XAUFSCHL", "KDNR,C,6,0;ARTGRP,C,3,0;AUFSCHLAG,N,8,3"),
        of("Country", "C_CODE,C,2,0;COUNTRY_EN,C,40,0;COUNTRY_DE,C,40,0", xbase::MemoKind::Fpt),
        // Dealer types and discounts (compound indexes).
        of("dlr_def", "REC_ID,C,6,0;TYP,C,30,0", xbase::MemoKind::Fpt),
        of("dlr_rab", "DLR_DEF_ID,C,6,0;ARTGRP,C,3,0;DISCOUNT,N,6,2;REC_ID,C,6,0", xbase::MemoKind::Fpt),
        of("kd_dlr", "KDNR,C,6,0;DLR_DEF_ID,C,6,0;START,D,8,0;END,D,8,0;REC_ID,C,6,0", xbase::MemoKind::Fpt),
        of("cuagdis",
           "CUST_ID,C,6,0;ARTGRP,C,3,0;START,D,8,0;END,D,8,0;DISCOUNT1,N,6,2;DISCOUNT2,N,6,2;DISCOUNT3,N,6,2"),
        of("cuatdis",
           "CUST_ID,C,6,0;ARTNR,C,20,0;START,D,8,0;END,D,8,0;DISCOUNT1,N,6,2;DISCOUNT2,N,6,2;DISCOUNT3,N,6,2"),
        // The US customer types.
        of("cutypdef", "LETTER,C,1,0;DESCR,C,30,0"),
        of("cu_types", "CU_TYPE,C,1,0;ARTGRP,C,3,0;DISCOUNT1,N,6,2"),
        of("cutypdis", "CUST_ID,C,6,0;CU_TYPE,C,1,0;END,D,8,0"),
        // Articles, groups, suppliers.
        of("artikel", kArticle),
        of("VKFAKTOR", "ARTCODE,C,20,0;VKFAKTOR,N,7,3"),
        of("atgrpneu",
           "ARTGRP,C,3,0;NAME,C,12,0;SFELD,C,3,0;VK_FAKTOR,N,7,3;EANVON,N,5,0;EANBIS,N,5,0;EANLAST,N,5,0;"
           "HAS_MBOX,L,1,0;IMGDB_NAT,N,1,0;IMGDB_INT,N,1,0;AUTOJUNIOR,L,1,0;REPSHOP_VK,L,1,0;IS4CHINA,L,1,0;"
           "IS4USA,L,1,0;NO_DE_SALE,L,1,0;NO_AU_SALE,L,1,0;NO_CH_SALE,L,1,0;NO_UK_SALE,L,1,0;NO_CZ_SALE,L,1,0;"
           "NO_BN_SALE,L,1,0;NO_PL_SALE,L,1,0;CURR_AUSGL,L,1,0;NO_STAT,L,1,0;BUY_SORT,C,3,0"),
        of("liefer",
           "LFNR,C,3,0;NAME1,C,40,0;NAME2,C,40,0;STRASSE,C,40,0;ZIP,C,10,0;ORT,C,35,0;LAND,C,30,0;PHONE,C,20,0;"
           "FAX,C,20,0;AP,C,35,0;EMAIL1,C,60,0;EMAIL2,C,60,0;EMAIL3,C,60,0;EMAIL4,C,60,0;EMAIL5,C,60,0;"
           "ANREDE1,C,60,0;ANREDE2,C,60,0;ENDETXT1,C,60,0;ENDETXT2,C,60,0;COPY2BUY,L,1,0;COPY2CHN,L,1,0;"
           "COPY2PTN,L,1,0;HIDE_BUY,L,1,0;CP_NOPRICE,C,60,0"),
        of("bestpos",
           "BESTNR,C,6,0;ARTNR,C,20,0;LFNR,C,3,0;LFBESTNR,C,35,0;EK_SINGLE,N,10,4;EK_CURR,C,3,0;BESTAM,D,8,0;"
           "BESTANZ,N,7,0;GET_ANZ,N,7,0;QTY_MISS,N,7,0;LF_TERMIN,D,8,0;CONF_DATE,D,8,0;ENTREEDONE,L,1,0;"
           "ERLEDIGTAM,D,8,0;FOR_EXP,L,1,0;AKTBESTAND,N,7,0;TIMESTAMP,C,12,0;HANDLE_BY,C,3,0",
           xbase::MemoKind::Fpt),
        // Orders and their twins.
        of("auftrag", orderLine),
        of("au_depot", orderLine),
        of("posvorj", orderLine),
        of("auvvj", orderLine),
        of("xauftrag", orderLine + ";RAUS_AM,D,8,0"),
        of("xposvorj", orderLine),
        of("xauvvj", orderLine),
        of("logaudel", orderLine + ";DEL_BY,C,3,0;DELDATE,D,8,0;DELTIME,C,8,0;NAT,C,2,0"),
        of("auftxt", "KDNR,C,6,0;AUF_NR,C,5,0;TEXT,C,62,0"),
        of("xauftxt", "KDNR,C,6,0;AUF_NR,C,5,0;TEXT,C,62,0"),
        of("auf_dv", aufDv),
        of("prodterm",
           "KDNR,C,6,0;AUF_VOM,D,8,0;AUF_NR,C,5,0;AUF_ALIAS,N,5,0;AUFNRKD,C,20,0;VK_MEMBER,C,45,0;ARTNR,C,20,0;"
           "QTY,N,5,0;KD_NAME,C,40,0;KD_ORT,C,35,0;EMAIL,C,60,0",
           xbase::MemoKind::Fpt),
        of("auf_dv@branch", withAddressLines(aufDv)),
        // The export department's endorsers (artists), their bands and their mail addresses.
        of("endorser",
           "ENDOID,C,11,0;KDNR,C,6,0;ANREDE,C,20,0;NAME1,C,40,0;ADRESSE1,C,40,0;ADRESSE2,C,40,0;ADRESSE3,C,40,0;"
           "PLZ,C,10,0;ORT,C,30,0;LAND,C,30,0;BIRTHDAY,D,8,0",
           xbase::MemoKind::Fpt),
        of("endoband", "BANDID,C,11,0;ENDOID,C,11,0;B_NAME,C,40,0", xbase::MemoKind::Fpt),
        of("endorcom", "COMID,C,11,0;ENDOID,C,11,0;EMAIL,C,60,0", xbase::MemoKind::Fpt),
        // Invoicing.
        of("faktsys", kInvoice),
        // The branch and US registers record whether the goods go to the customer's warehouse.
        of("faktsys@branch", std::string(kInvoice) + ";WH_SHIP,L,1,0"),
        // The export register keeps the carbon-neutral instrument rates with their currencies.
        of("xfaktsys", std::string(kInvoice) + ";KLNEU_CUDE,C,3,0;KLNEU_CUPS,C,3,0;KLNEU_CUCN,C,3,0"),
        of("fakt_dv", faktDv),
        of("fakt_dv@branch", withAddressLines(faktDv)),
        of("fakt2gls",
           "FAKT_NR,C,6,0;KDNR,C,6,0;NAME1,C,30,0;NAME2,C,30,0;NAME3,C,30,0;STRASSE,C,30,0;PLZ,C,10,0;ORT,C,30,0;"
           "LKZ,C,3,0;DISTRIB,C,3,0;TIMEST_ANG,C,30,0;TIMEST_GLS,C,30,0;GEWAEHLT,L,1,0;ANFORDERN,L,1,0;"
           "ANZ2GLS,N,3,0;SONDADR,C,8,0;BEM,C,60,0",
           xbase::MemoKind::Fpt),
        of("inv_pool",
           "NATION,C,1,0;CUST_ID,C,6,0;DOCTYPE,C,1,0;DOCNO,C,6,0;DATUM,D,8,0;BEARB,C,3,0;ZEIT,C,8,0;KUNDE,C,80,0;"
           "PRINTED,L,1,0;ZZ1,N,3,0"),
        of("vers_art", "VERS_ART,C,20,0;KURZ_BEZ,C,7,0"),
        of("pr_conf", "CONF_NO,C,8,0;TEXT,C,120,0;NAT,C,2,0"),
        // Production: the plan the planning system writes (read only here), and the complaints
        // recorded with replacement deliveries and defect credit notes (written by position).
        of("bassplan",
           "BO_POINTER,C,2,0;KD_ORD_NO,C,5,0;KDNR,C,6,0;ARTNR,C,20,0;DELIV_DATE,D,8,0;PRODDATE,D,8,0;EINBUCH,D,8,0",
           xbase::MemoKind::Fpt),
        of("reklamat",
           "DATUM,D,8,0;KDNR,C,6,0;NAME1,C,40,0;ORT,C,35,0;DEFEKT,C,2,0;DEF_TEXT,C,18,0;USER,C,3,0;ARTNR,C,20,0;"
           "ANZ_DEFEKT,N,5,0;LANDED_EUR,N,10,2;ARTGRP,C,3,0;LIEFERANT,C,2,0;INFO1,C,48,0;INFO2,C,48,0;INFO3,C,48,0"),
        // Statistics and maintenance.
        of("kdumsgrp",
           "KDNR,C,6,0;ARTGRP,C,3,0;UMS_VVJ,N,10,2;UMS_VORJ,N,10,2;UMS_LFDJ,N,10,2;ZULETZT,D,8,0"),
        // The telephone system's call table, from which the maintenance program takes each
        // customer's last call.
        of("tausw_jj", "ID,C,10,0;KDNR,C,6,0;DATUM,D,8,0;XQ_NAME,C,3,0", xbase::MemoKind::Fpt),
        // The data dictionary of a data set: its tables and their indexes (the maintenance program).
        of("xq_dbf", "FILENAME,C,12,0;PATH,C,20,0;RDDNAME,C,12,0;HAS_MEMO,L,1,0;NOT2PACK,L,1,0;SAVE_DATE,D,8,0;"
                     "SAVE_TIME,C,8,0"),
        of("xq_idx",
           "FILENAME,C,12,0;IDX_NAME,C,12,0;IDX_BLOCK,C,120,0;FOR_BLOCK,C,120,0;IS_UNIQUE,L,1,0;IDX_DATE,D,8,0;"
           "IDX_TIME,C,8,0"),
        of("xq_curr",
           "STAT_SFR,N,10,4;STAT_CZK,N,10,4;STAT_PLN,N,10,4;STAT_USD,N,10,4;STAT_GBP,N,10,4;STAT_RMB,N,10,4;"
           "PLUS_EUR,N,8,2;PLUS_SFR,N,8,2;PLUS_CZK,N,8,2;PLUS_PLN,N,8,2;PLUS_GBP,N,8,2;"
           "MINUS_EUR,N,8,2;MINUS_SFR,N,8,2;MINUS_CZK,N,8,2;MINUS_PLN,N,8,2;MINUS_GBP,N,8,2;"
           "ZZIEL_EUR,N,3,0;ZZIEL_SFR,N,3,0;ZZIEL_CZK,N,3,0;ZZIEL_PLN,N,3,0;ZZIEL_GBP,N,3,0;"
           "AB_AUFDAT,D,8,0;BIS_AUFDAT,D,8,0"),
    };
}

}  // namespace xq::common
