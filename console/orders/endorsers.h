#pragma once
// The export department's endorsers: artists who play the company's instruments. An order line
// can be endorsed to one (its text names the endorser and band, its ENDOID keeps the id).
//
// Three tables in the endorser folder (a setting): `endorser` (alias ED, tags "endoid" and "name"),
// `endoband` (EB, tags "endoid" and "bandid") and `endorcom` (EC, tag "comid"). Every id is the
// highest id of its table plus one, as eleven digits; it is drawn under the table's file lock,
// held from reading the highest id until the new record is written, so that two desks adding at
// the same moment never draw one id.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/fields.h"
#include "common/netlock.h"
#include "console/core/desk.h"
#include "platform/settings/settings.h"
#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::orders {

using desk::Desk;

extern const settings::Setting kEndorserFolder;

// The folder of the endorser tables: the setting through the path map, a relative folder from the
// data root; without a setting the build's data folder.
std::filesystem::path endorserFolder(const Desk& d);

// The three tables opened shared in the desk's session (ED, EB, EC) and closed again at scope end.
class EndorserFiles {
public:
    explicit EndorserFiles(Desk& d);
    ~EndorserFiles();
    EndorserFiles(const EndorserFiles&) = delete;
    EndorserFiles& operator=(const EndorserFiles&) = delete;
    // Empty when all three are open, else the message naming the first table that is not.
    const std::string& failure() const { return failure_; }
    xbase::Table& ed();
    xbase::Table& eb();
    xbase::Table& ec();

private:
    Desk& d_;
    std::string failure_;
};

// The fields of the three tables (one layout each), resolved once when a function takes the table;
// a table lacking one fails with UnknownFieldError naming table and field.
struct EndorserFields {
    int ENDOID, KDNR, ANREDE, NAME1, ADRESSE1, ADRESSE2, ADRESSE3, PLZ, ORT, LAND, BIRTHDAY;
    explicit EndorserFields(const xbase::Table& ed) : EndorserFields(common::FieldResolver(ed)) {}
    explicit EndorserFields(const common::FieldResolver& f);
};

struct EndorserBandFields {
    int BANDID, ENDOID, B_NAME;
    explicit EndorserBandFields(const xbase::Table& eb) : EndorserBandFields(common::FieldResolver(eb)) {}
    explicit EndorserBandFields(const common::FieldResolver& f)
        : BANDID(f("BANDID")), ENDOID(f("ENDOID")), B_NAME(f("B_NAME")) {}
};

struct EndorserMailFields {
    int COMID, ENDOID, EMAIL;
    explicit EndorserMailFields(const xbase::Table& ec) : EndorserMailFields(common::FieldResolver(ec)) {}
    explicit EndorserMailFields(const common::FieldResolver& f) : COMID(f("COMID")), ENDOID(f("ENDOID")), EMAIL(f("EMAIL")) {}
};

// The id after the highest of `t` in its order `tag` (field `field`): eleven digits.
std::string nextEndorserId(xbase::Table& t, std::string_view tag, std::string_view field);

// Appends a record with a new id under the table's file lock: the id is drawn, the record
// appended, `fill` writes the other fields, and the record is written before the lock goes.
// nullopt when the user gave up waiting for the lock (nothing was written).
std::optional<std::string> appendWithNewId(xbase::Table& t, std::string_view tag, std::string_view field,
                                           const std::function<void(xbase::Table&)>& fill,
                                           common::LockUi& ui = common::lockUi());

struct EndorserEntry {
    std::string anrede, name, adresse1, adresse2, adresse3, plz, ort, land;
    Date birthday;
    std::string email, band1, band2;
};

// Why an entry cannot be saved (the first required field that is empty), or empty.
std::string endorserEntryFault(const EndorserEntry& e);

// Appends the endorser of customer `kdnr`, its bands (one or two, the empty ones skipped) and,
// with an address, its mail record. The three tables' fields are resolved first: a table lacking
// one stops the save before anything is written. The endorser's id; nullopt when a lock was given up (what was
// written before stays; the endorser is written first, so no band points at a missing endorser).
std::optional<std::string> saveEndorser(xbase::Table& ed, xbase::Table& eb, xbase::Table& ec, const EndorserEntry& e,
                                        std::string_view kdnr, common::LockUi& ui = common::lockUi());

// The first band of an endorser by band id, or "unknown Band".
std::string CGETBAND(xbase::Table& eb, std::string_view endoId);

// Whether an endorser of this name (without regard to case) exists.
bool endorserNameExists(xbase::Table& ed, std::string_view name);
// The duplicate-name question: true when the name is new or the user says to go on.
bool LCHECK4NAME(Desk& d, xbase::Table& ed, std::string_view name);

// The entry mask of a new endorser for KD's customer; the new id, or nullopt (Esc, or nothing
// saved).
std::optional<std::string> NEWENDORSER(Desk& d, EndorserFiles& files);

// The pick list of endorsers. Returns "ED:" + name + ", " + band padded to 62 and sets `endoId`;
// a text already beginning "ED:" and every failure or Esc return `text` unchanged.
std::string CPICKENDORSER(Desk& d, const std::string& text, std::string& endoId);

}  // namespace xq::orders
