#pragma once
// Field handles of the shared customer, article and supplier-order tables (layouts in
// layouts_desk.cpp), resolved once when a function takes the table (fields.h):
//
//   const common::CustomerFields c(kd);
//   std::string name = kd.str(c.NAME1);
//
// A field every layout of the table has (kunden, kunden@branch, kunden@us and xkd for the
// customers; artikel for the articles) is required: a table without it fails with
// UnknownFieldError naming table and field. A field only some data sets' tables have is -1 where
// absent (see the comment at each); the code that uses it says what it does then.
//
// Keep the structs to the fields some code reads through them; add a field when code needs it.
#include <array>
#include <string_view>

#include "common/fields.h"
#include "platform/xbase/table.h"

namespace xq::common {

struct CustomerFields {
    int KDNR, NAME1, NAME2, NATION, PLZ, ORT, VERTR, PREISLISTE, ZAHLART, SALDO, LIMIT, EUROID, VERSICH, VERPACK,
        VERSANDPER, UMSATZLFDJ, LETZTVK, LETZTARTNR;
    // The search word the customer lists are ordered by (every table).
    int SUCHWORT;
    // The street: STRASSE in the home and export tables, ADR1 and ADR2 in the branch and US
    // tables (the export table has STRASSE and ADR2).
    int STRASSE, ADR1, ADR2;
    // Home and branch tables only (not the US and export tables).
    int PRINT_INV, KURS_KORR;
    // Not in the export table.
    int QK_DRUCK;
    // The blocked flag, the consignment-stock kind and the customer class (every table).
    int KDSPERRE, DEPO_TYPE, KD_CLASS;
    // The seller of the sales area: not in the US table.
    int VKBNR;
    // The repair-shop kind (every table).
    int WERKSTATT;
    // Export table only: the customer in the USA or Canada who orders by US article code as well.
    int IS4USCA;
    // The country, telephone, fax, mail address, owner and the mailing block (every table).
    int LAND, VORWAHL, TELEFON, TELEFAX, EMAIL, INHABER, MAILSPERRE;
    // The tax number of the US table only (documents of other customers print none).
    int DIC_NO;
    // The desk holding the customer for order work and the day the customer was entered.
    int AUFAKTVON, ERFASSTAM;
    // The head office's customer number: not in the export table, whose customers have no
    // head-office links (no branch is found there, a link cannot be written).
    int PARENT_NO;
    // The customer's payment terms (days of the three terms, cash-discount percent; every table).
    int ZZ1;
    int ZZ2;
    int ZZ3;
    int SKONTO;
    // The fourth payment term, the web address, the former payment kind and the revenue of the two
    // years before (every table).
    int ZZ4, URL, SICZAHLART, UMSLAST_Y, UMSLLAST_Y;
    // Not in the US and export tables: the NOS password and the last call.
    int PW4NOS, LAST_CALL;
    // Not in the US table: the IBAN.
    int IBAN;
    // Export table only: the display colour 1 to 6 of the customer screen.
    int DISP_COLOR;
    // Home table only: the French-speaking Swiss customer.
    int FRENCH_GUY;

    explicit CustomerFields(const xbase::Table& kd) : CustomerFields(FieldResolver(kd)) {}
    explicit CustomerFields(const FieldResolver& f);

    // The first address line: STRASSE, else ADR1.
    int street() const { return STRASSE >= 0 ? STRASSE : ADR1; }
};

// The contacts of a customer (kd_telnr and its export twin xkdtelnr: one layout).
struct ContactFields {
    int KDNR, AP_FUER, AP_NAME, AP_ANREDE, VORWAHL, TELEFON, TELEFAX, MOBIL, EMAIL, GEBDAT, IS_EK, GEB_DONE;

    explicit ContactFields(const xbase::Table& tel) : ContactFields(FieldResolver(tel)) {}
    explicit ContactFields(const FieldResolver& f);
};

// The article groups (atgrpneu) by number and name.
struct ArticleGroupFields {
    int ARTGRP, NAME;

    explicit ArticleGroupFields(const xbase::Table& ag) : ArticleGroupFields(FieldResolver(ag)) {}
    // The group mask and its cascades: sales factor, EAN range, image-database and cascade flags,
    // the market locks (every group table has them).
    int VK_FAKTOR, EANVON, EANBIS, EANLAST, IMGDB_NAT, IMGDB_INT, AUTOJUNIOR, REPSHOP_VK, IS4CHINA;
    int NO_DE_SALE, NO_AU_SALE, NO_CH_SALE, NO_UK_SALE, NO_CZ_SALE, NO_BN_SALE, NO_PL_SALE;
    // The display order of the group in the sales-target program.
    int BUY_SORT;

    explicit ArticleGroupFields(const FieldResolver& f)
        : ARTGRP(f("ARTGRP")), NAME(f("NAME")),
          VK_FAKTOR(f("VK_FAKTOR")), EANVON(f("EANVON")), EANBIS(f("EANBIS")), EANLAST(f("EANLAST")),
          IMGDB_NAT(f("IMGDB_NAT")), IMGDB_INT(f("IMGDB_INT")), AUTOJUNIOR(f("AUTOJUNIOR")),
          REPSHOP_VK(f("REPSHOP_VK")), IS4CHINA(f("IS4CHINA")),
          NO_DE_SALE(f("NO_DE_SALE")), NO_AU_SALE(f("NO_AU_SALE")), NO_CH_SALE(f("NO_CH_SALE")),
          NO_UK_SALE(f("NO_UK_SALE")), NO_CZ_SALE(f("NO_CZ_SALE")), NO_BN_SALE(f("NO_BN_SALE")),
          NO_PL_SALE(f("NO_PL_SALE")), BUY_SORT(f("BUY_SORT")) {}
};

struct ArticleFields {
    int ARTCODE, ART_ID, ARTGRP, AKTBESTAND, EURO_BASIC, RABATT, AUSLAUF, LETZT_VK, MWST_SATZ, IMPCURR, IMPPREISLW,
        FRACHTANTL, ZOLLANTEIL;
    // Texts, stocks, units and prices the order screens show, the reservation's stock.
    int ARTCODE_US, BEZ, ZUSTEXT, LIEFERANT, EXPSTOCK, TMP_STOCK, LF_UNIT, VPE, MINVKANZ, PACKSIZE, QTY_RABATT,
        VKLOCKEXP, LANDED_EUR, EURO_GER, CH_SFR;
    // Order entry and its quantity check: no parcel service, limited edition, open supplier orders.
    int NOSPEDGOOD;
    int LTD;
    int SUPPBO;
    // The customer backorder counters of the sales organisations (every build's article table has
    // all six; a build counts in its own).
    int ANZ_BO_GER;
    int ANZ_BO_EXP;
    int ANZ_BO_UK;
    int ANZ_BO_CZ;
    int ANZ_BO_PL;
    int ANZ_BO_BE;
    // The article screens: the other sales prices with their dates, the junior prices, the four
    // stores, the flags of the title line.
    int EURO_EXP, USD_MNK, USD_CHN, USA_DLR, USA_ENDKD, GBP_ENGL, KRO_TSCH, SKK_SK, PLN_PL, JNR_EURO, JNR_USD,
        JNR_FOB, D_EURO_GER, D_EURO_EXP, D_USD_CHN, D_USA_DLR;
    int STOCK2, STOCK3, REPSHOP_VK, IS4PROD, VKLOCKGER;
    // The stock-alarm level and the customs box.
    int MELD_BEST, ZOLLTARIF, DEKLARAT_1, DEKLARAT_2;
    // What the buyers order by: the supplier's reference, the master box's volume, the minimum
    // stock and the order quantity limits.
    int LFBESTNR, SINGLEVOL, MIN_BEST, MIN_ORD, MAX_ORD;
    // The fixed cost amounts of the landed price (stock values).
    int CALCBETR1, CALCBETR2;
    // The statistics the maintenance run recomputes: sales per sales organisation this year, the
    // chain-sales backorder counter, the year's revenue, the next supplier delivery and its quantity.
    int ANZ_VK_GER, ANZ_VK_EXP, ANZ_VK_UK, ANZ_VK_CZ, ANZ_VK_PL, ANZ_VK_BE, ANZ_VK_FX, ANZ_BO_FX, UMS_LFDJ, NXT_DELIV,
        NXT_LF_QTY;

    explicit ArticleFields(const xbase::Table& art) : ArticleFields(FieldResolver(art)) {}
    explicit ArticleFields(const FieldResolver& f);
};

// The customer order lines (auftrag, au_depot, posvorj, auvvj, their export twins, the branch
// folders' tables and the desk's work table of the same structure: one layout), for the desk and
// the windowed programs alike. Every field of the layout is required.
struct OrderLineFields {
    int KDNR, AUF_NR, AUF_VOM, AUF_ART, VKNR, BEARB, ARTNR, ARTGRP, ANZ, RABATT, M_RABATT, GESAMT, CURR,
        ZZ1, ZZ2, ZZ3, SKONTO, GSART, LFTERMIN, VERTR, PROVISION, EKNAME, AUFNRKD, PAKETBEARB, LF_ADR, MARKIERT,
        FAKT_NR, FAKT_DATUM, TIMESTAMP, ANPROD, AN_MGR, FAX, REMIND, RAB_ALARM;
    // Fields beyond the order line's layout that some data sets carry; -1 where the table lacks
    // them. Nothing needs them: they are read as empty and copied with a line where present. The
    // unit prices (gross, net) of the tables this project creates; the endorser of an export line
    // (only the export entry writes it, and refuses an endorser such a table cannot hold).
    int PREIS, NETTO, ENDOID;

    explicit OrderLineFields(const xbase::Table& t) : OrderLineFields(FieldResolver(t)) {}
    explicit OrderLineFields(const FieldResolver& f);

    // The date a statistics run counts a line by: the invoice date or the order date.
    int date(bool invoiceDate) const { return invoiceDate ? FAKT_DATUM : AUF_VOM; }
};

// The suppliers (liefer; one layout in every data set): all required.
struct SupplierFields {
    int LFNR, NAME1, NAME2, STRASSE, ZIP, ORT, LAND, PHONE, FAX, AP;
    int EMAIL[5];   // EMAIL1 .. EMAIL5
    int ANREDE1, ANREDE2, ENDETXT1, ENDETXT2, COPY2BUY, COPY2CHN, COPY2PTN, HIDE_BUY;
    // The address that receives chain-order workbooks without prices.
    int CP_NOPRICE;

    explicit SupplierFields(const xbase::Table& lf) : SupplierFields(FieldResolver(lf)) {}
    explicit SupplierFields(const FieldResolver& f);
};

// The supplier-order headers (bestsys; one layout in every data set): all required.
struct SupplierOrderFields {
    int BESTNR, LFNR, BESTAM, ERLEDIGTAM, COMPLETE, PARTIAL, DELIVERY;

    explicit SupplierOrderFields(const xbase::Table& bs) : SupplierOrderFields(FieldResolver(bs)) {}
    explicit SupplierOrderFields(const FieldResolver& f);
};

// The supplier-order lines (bestpos; one layout in every data set, and the buyers' order work
// table copies its structure): all required.
struct SupplierLineFields {
    int ARTNR, BESTANZ, BESTAM, CONF_DATE, ERLEDIGTAM, FOR_EXP;
    int BESTNR, LFNR, LFBESTNR, EK_SINGLE, EK_CURR, GET_ANZ, QTY_MISS, LF_TERMIN, ENTREEDONE, AKTBESTAND, TIMESTAMP,
        HANDLE_BY;

    explicit SupplierLineFields(const xbase::Table& bs) : SupplierLineFields(FieldResolver(bs)) {}
    explicit SupplierLineFields(const FieldResolver& f);
};

// A customer's delivery address (lf_adr, its export twin xlf_adr and the US lf_adr@us).
struct AddressFields {
    int KDNR, ADR_NO, NAME1, NAME2, ADR1, ADR2, NAT, ZIP, CITY, PHONE, EMAIL;
    // The country name: not in the US table, whose nations are free text.
    int COUNTRY;

    explicit AddressFields(const xbase::Table& adr) : AddressFields(FieldResolver(adr)) {}
    explicit AddressFields(const FieldResolver& f)
        : KDNR(f("KDNR")), ADR_NO(f("ADR_NO")), NAME1(f("NAME1")), NAME2(f("NAME2")), ADR1(f("ADR1")), ADR2(f("ADR2")),
          NAT(f("NAT")), ZIP(f("ZIP")), CITY(f("CITY")), PHONE(f("PHONE")), EMAIL(f("EMAIL")),
          COUNTRY(f.optional("COUNTRY")) {}
};

// The warehouse address of a branch or US customer (w_houses, one record per customer).
struct WarehouseFields {
    int KDNR, NAME1, NAME2, ADR1, ADR2, NATION, PLZ, ORT;

    explicit WarehouseFields(const xbase::Table& wh) : WarehouseFields(FieldResolver(wh)) {}
    explicit WarehouseFields(const FieldResolver& f)
        : KDNR(f("KDNR")), NAME1(f("NAME1")), NAME2(f("NAME2")), ADR1(f("ADR1")), ADR2(f("ADR2")),
          NATION(f("NATION")), PLZ(f("PLZ")), ORT(f("ORT")) {}
};

// The direct-dispatch address of order lines (auf_dv, alias AV: `number` is AUFNR) or of documents
// (fakt_dv, alias DV: `number` is BELEGNUM), for the desk that writes them and the print program
// that reads them. The home and export tables keep the street in STRASSE, the branch and US tables
// in ADR1 and ADR2 (-1 where absent); every table has one of STRASSE and ADR1.
struct DispatchFields {
    int NUMBER, KDNR, DATUM, ANREDE, NAME, PLZ, ORT, LAND;
    int STRASSE, ADR1, ADR2;

    DispatchFields(const xbase::Table& t, std::string_view number) : DispatchFields(FieldResolver(t), number) {}
    DispatchFields(const FieldResolver& f, std::string_view number);
    int street() const { return STRASSE >= 0 ? STRASSE : ADR1; }
};

// A customer's discounts per article (cuatdis, alias CAD: `item` is ARTNR) or per article group
// (cuagdis, alias CGD: `item` is ARTGRP), valid from START to END.
struct CustomerDiscountFields {
    int CUST_ID, item, START, END, DISCOUNT1, DISCOUNT2, DISCOUNT3;

    CustomerDiscountFields(const xbase::Table& t, std::string_view itemField)
        : CustomerDiscountFields(FieldResolver(t), itemField) {}
    CustomerDiscountFields(const FieldResolver& f, std::string_view itemField);
};

// A customer's dealer types (kd_dlr), each valid from START to END.
struct DealerLinkFields {
    int KDNR, DLR_DEF_ID, START, END;

    explicit DealerLinkFields(const xbase::Table& t) : DealerLinkFields(FieldResolver(t)) {}
    explicit DealerLinkFields(const FieldResolver& f);
};

// The discounts of a dealer type per article group (dlr_rab).
struct DealerDiscountFields {
    int DLR_DEF_ID, ARTGRP, DISCOUNT;

    explicit DealerDiscountFields(const xbase::Table& t) : DealerDiscountFields(FieldResolver(t)) {}
    explicit DealerDiscountFields(const FieldResolver& f);
};

// The export customers' conditions per article group (xkdkond, alias KOND): two discounts and the
// price list.
struct ExportConditionFields {
    int KDNR, ARTGRP, R1, R2, PREIS;

    explicit ExportConditionFields(const xbase::Table& t) : ExportConditionFields(FieldResolver(t)) {}
    explicit ExportConditionFields(const FieldResolver& f);
};

// The export customers' surcharges on the landed price per article group (XAUFSCHL, alias ASG).
struct SurchargeFields {
    int KDNR, ARTGRP, AUFSCHLAG;

    explicit SurchargeFields(const xbase::Table& t) : SurchargeFields(FieldResolver(t)) {}
    explicit SurchargeFields(const FieldResolver& f);
};

// The order-line deletion log (logaudel): the order-line layout and who deleted the line when, for
// which country.
struct DeletionLogFields {
    int KDNR, AUF_NR, AUF_VOM, AUF_ART, VKNR, BEARB, ARTNR, ARTGRP, ANZ, RABATT, GESAMT, CURR, FAKT_NR, FAKT_DATUM,
        ANPROD, AN_MGR, DEL_BY, DELDATE, DELTIME, NAT;

    explicit DeletionLogFields(const xbase::Table& t) : DeletionLogFields(FieldResolver(t)) {}
    explicit DeletionLogFields(const FieldResolver& f);
};

// The customer revenue per article group (kdumsgrp, alias KDU; not in the export data set): booked by the desk, recomputed by the
// nightly run.
struct GroupRevenueFields {
    int KDNR, ARTGRP, UMS_VVJ, UMS_VORJ, UMS_LFDJ, ZULETZT;
    explicit GroupRevenueFields(const xbase::Table& t) : GroupRevenueFields(common::FieldResolver(t)) {}
    explicit GroupRevenueFields(const common::FieldResolver& f)
        : KDNR(f("KDNR")), ARTGRP(f("ARTGRP")), UMS_VVJ(f("UMS_VVJ")), UMS_VORJ(f("UMS_VORJ")),
          UMS_LFDJ(f("UMS_LFDJ")), ZULETZT(f("ZULETZT")) {}
};

// The fields of the order texts (auftxt and its export twin xauftxt, alias AUTXT): one text line
// per order line; the desk writes them, the print program prints them.
struct OrderTextFields {
    int KDNR, AUF_NR, TEXT;
    explicit OrderTextFields(const xbase::Table& t) : OrderTextFields(common::FieldResolver(t)) {}
    explicit OrderTextFields(const common::FieldResolver& f) : KDNR(f("KDNR")), AUF_NR(f("AUF_NR")), TEXT(f("TEXT")) {}
};

}  // namespace xq::common
