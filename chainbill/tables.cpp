/*
 * Turns field names into handles with a lookup that throws on a missing name, so building
 * ChainTables doubles as a check of the data set. The tables must already be open in the session
 * under their aliases.
 */
#include "chainbill/tables.h"

namespace xq::chainbill {

ChainCustomerFields::ChainCustomerFields(const common::FieldResolver& f)
    : common::CustomerFields(f), ID(f("ID")), EU_MEMBER(f("EU_MEMBER")), DISP_COLOR(f("DISP_COLOR")),
      IMPORTER{f("IMPORTER1"), f("IMPORTER2"), f("IMPORTER3"), f("IMPORTER4"), f("IMPORTER5"), f("IMPORTER6")},
      ZZ3E{f("ZZ3E1"), f("ZZ3E2"), f("ZZ3E3"), f("ZZ3E4")} {
    // The export customers have STRASSE and ADR2 (the shared struct takes either street form).
    f("STRASSE");
    f("ADR2");
    // Called for its exception alone; the handle itself is in the base struct.
    f("IS4USCA");
}

ChainConfigFields::ChainConfigFields(const xbase::Table& cf) : common::ConfigFields(cf) {
    const common::FieldResolver f(cf);
    // The handles are dropped here too: the loop makes fields mandatory that the base struct
    // tolerates as missing.
    for (const char* name : {"USD_KURS", "RMB_KURS", "GBP_KURS", "FAX_PFAD", "ATTACHMENT", "LASTWBGRG", "LASTWBGGS"})
        f(name);
}

ChainTables::ChainTables(xbase::Session& s)
    : ag(s.area("AG")), kd(s.area("KD")), km(s.area("KM")), ap(s.area("AP")), au(s.area("AU")), po(s.area("PO")),
      tx(s.area("TX")), adr(common::ChainAddressFields::shipTo(s.area("ADR"))), cf(s.area("CF")), xf(s.area("XF")),
      at(s.area("AT")), bro(common::ChainAddressFields::broker(s.area("BRO"))), lf(s.area("LF")),
      audel(s.area("AUDEL")) {}

}  // namespace xq::chainbill
