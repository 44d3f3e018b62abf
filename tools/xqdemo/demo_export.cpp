/*
 * Fills the export data set through one session: endorsers with their bands, then surcharges and a
 * condition for the first customer, then flags and US article codes. The first customer's number
 * is read before anything is written and links the endorsers, surcharges and condition. One opener
 * serves all the tables, also in the helper template, and they stay in use until the session
 * closes them. Where this code itself locks or appends, a refusal skips the record instead of
 * throwing.
 */
#include "tools/xqdemo/demo_export.h"

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/orders/endorsers.h"
#include "platform/values/text.h"

namespace xq::demo {
namespace fs = std::filesystem;

namespace {

// Order entry by US article code: the second export customer is flagged for the USA and Canada
// and packs its goods (the invoice's flat fee); six articles get US codes, the third of them
// locked for export sale (the search refuses it).
template <class Open>
void addIsnDemo(Open& open) {
    xbase::Table& kd = open("xkd");
    // Order 0 walks the records as they lie in the table, so the second customer is the second
    // record, whatever index the table was opened with. With fewer than two customers nothing is
    // flagged.
    kd.setOrder(0);
    kd.goTop();
    if (!kd.eof()) kd.skip();
    if (!kd.eof() && kd.lockRecord()) {
        kd.putLogical(kd.field("IS4USCA"), true);
        kd.putLogical(kd.field("VERPACK"), true);
        kd.commit();
        kd.unlock();
    }
    xbase::Table& art = open("artikel");
    // Record order also keeps the walk steady while ARTCODE_US is written: under an index on that
    // field, a new key could move the current record.
    art.setOrder(0);
    int n = 0;
    for (art.goTop(); !art.eof() && n < 6; art.skip()) {
        // Articles that already have a US code keep it and do not count towards the six. A record
        // that cannot be locked does not count either, so the codes given out stay consecutive.
        if (!xq::alltrim(art.str(art.field("ARTCODE_US"))).empty()) continue;
        if (!art.lockRecord()) continue;
        art.putStr(art.field("ARTCODE_US"), "ISN" + std::to_string(1001 + n));
        // n is 0 to 5 here, giving ISN1001 to ISN1006. Only ISN1003 (n = 2) is locked; the others
        // have the flag written as false, whatever it was before.
        art.putLogical(art.field("VKLOCKEXP"), n == 2);
        art.commit();
        art.unlock();
        ++n;
    }
}

}  // namespace

void addDemoExportFeatures(const fs::path& root, Date today) {
    (void)today;
    const desk::BuildProfile& p = *desk::buildProfile("deskexport");
    fs::path dir = (root / p.dataFolder).lexically_normal();
    xbase::Session s;
    common::Place place{dir, nullptr};
    auto open = [&](const char* table) -> xbase::Table& { return common::openTable(s, place, p.catalogue.table(table)); };
    xbase::Table& ed = open("endorser");
    xbase::Table& eb = open("endoband");
    xbase::Table& ec = open("endorcom");
    xbase::Table& kd = open("xkd");
    kd.setOrder(0);
    kd.goTop();
    // Without customers the number stays empty: the endorsers are still saved, but the surcharges
    // and the condition below are left out.
    std::string kdnr = kd.eof() ? "" : kd.str(kd.field("KDNR"));
    struct Demo {
        const char* name;
        const char* ort;
        const char* land;
        const char* band1;
        const char* band2;
        const char* mail;
    } demos[] = {{"Jim Harlow", "Nashville", "USA", "The Harlow Trio", "", "jim@harlow.example"},
                 {"Mia Svensson", "Göteborg", "Schweden", "Nordlicht", "Mia & the Fjords", ""},
                 {"Kenji Mori", "Osaka", "Japan", "Blue Lantern", "", "kenji@lantern.example"}};
    for (const auto& d : demos) {
        // A fresh entry for each person, so that an empty second band or mail address is not
        // filled from the one before.
        orders::EndorserEntry e;
        e.name = d.name;
        e.adresse1 = "Stage Door 1";
        e.plz = "12345";
        e.ort = d.ort;
        e.land = d.land;
        e.band1 = d.band1;
        e.band2 = d.band2;
        e.email = d.mail;
        orders::saveEndorser(ed, eb, ec, e, kdnr);
    }
    if (!kdnr.empty()) {
        xbase::Table& asg = open("XAUFSCHL");
        if (asg.append()) {
            asg.putStr(asg.field("KDNR"), kdnr);
            asg.putStr(asg.field("ARTGRP"), "005");
            asg.putNum(asg.field("AUFSCHLAG"), 1.8);
            asg.commit();
            asg.unlock();
        }
        // A surcharge on group 012 that takes the place of the customer's condition for it in the
        // conditions list.
        if (asg.append()) {
            asg.putStr(asg.field("KDNR"), kdnr);
            asg.putStr(asg.field("ARTGRP"), "012");
            asg.putNum(asg.field("AUFSCHLAG"), 2.4);
            asg.commit();
            asg.unlock();
        }
        xbase::Table& kond = open("xkdkond");
        if (kond.append()) {
            kond.putStr(kond.field("KDNR"), kdnr);
            // Customer and group have to equal those of the surcharge above, or the two records
            // would no longer meet in the list.
            kond.putStr(kond.field("ARTGRP"), "012");
            kond.putNum(kond.field("R1"), 6);
            kond.putNum(kond.field("PREIS"), 2);
            kond.commit();
            kond.unlock();
        }
    }
    addIsnDemo(open);
    // Comes last because the table references used above, also those inside the helper, belong to
    // this session.
    s.closeAll();
}

}  // namespace xq::demo
