#pragma once
// The production plan and the complaints.
//
// Instruments are built to order: the planning system outside the order desk keeps the plan
// `bassplan` (the catalogue's list "deskexport@prod": compound index with the tags "bo_no": origin
// code + order number, "kdnr" and "artnr"), whose records point at order lines by an origin code
// of the data set and the line's order number. The order desk only reads it: a planned instrument
// line that is not finished yet is neither deleted nor cancelled, its status can be shown, and a
// customer's production orders can be listed. A plan that cannot be read counts every instrument
// line as planned.
//
// Replacement deliveries and defect credit notes record a complaint in `reklamat` (in the data
// root), for quality statistics kept outside the order desk. The defect code stored is the
// position of the defect in the home build's list in every build, so that one code means one
// defect on the shared table.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/netlock.h"
#include "common/production_plan.h"
#include "common/tableopen.h"
#include "console/core/datasets.h"
#include "console/core/desk.h"
#include "platform/settings/settings.h"
#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::orders {

// The folder of the plan (a legacy folder through the path map; a relative one from the data root).
using desk::kPlanFolder;

// The origin codes of a build's order lines and depot lines ("01"/"02" at home); none in the US
// build, which has no production status. The export build has no depot code.
struct OriginCodes {
    std::string order;
    std::string depot;
};
std::optional<OriginCodes> originCodes(std::string_view program);

// The plan of the desk (the catalogue's entry in the folder of kPlanFolder), opened shared and read
// only with its compound index, `order` controlling; nullopt when it cannot be read (`why` then
// says what happened: a missing file, index or tag, or a field of the layout the table lacks,
// named with the table).
std::optional<common::ProductionPlan> openPlan(const desk::Desk& d, std::string* why = nullptr,
                                               std::string_view order = "bo_no");

// The plan's state of a line: planned (a record of the key) and finished (EINBUCH set).
struct PlanState {
    bool planned = false;
    bool finished = false;
};
PlanState planState(common::ProductionPlan& plan, std::string_view origin, std::string_view aufNr);

bool LISINPROD(desk::Desk& d, std::string_view aufNr, bool depot);
void LOOKATPROD(desk::Desk& d, std::string_view aufNr, bool depot);
void KDAUPRODBROW(desk::Desk& d);

// ---- complaints ------------------------------------------------------------------------------------------

// One complaint as it is stored, field by field (15 values; the builds without information lines
// store 12).
struct Complaint {
    Date date;
    std::string kdnr, name1, ort;
    std::string code;     // "01" .. "14": position in the home build's defect list
    std::string text;     // the last 18 characters of the entry chosen
    std::string user, artnr;
    int parts = 0;
    double landedEur = 0;
    std::string artgrp, lieferant;
    std::vector<std::string> info;   // three lines of 48 characters, or none
};

// The defect list a build shows, and the code each entry is stored under.
struct DefectEntry {
    std::string label;    // as shown, e.g. " 5 Gurtbefestigung   "
    std::string code;     // "05"
};
std::vector<DefectEntry> defectList(const desk::Desk& d);
// Whether the build asks the three information lines (home build).
bool asksInformationLines(const desk::Desk& d);

// Asks the complaint data of the current customer (KD) and article (ART) and keeps it for
// PUTREKL2DBF; the number of defective parts (the quantity of the line being entered), nullopt
// when the user left the window.
std::optional<int> AGETREKLAMAT(desk::Desk& d);
// Appends the prepared complaint (when there is one) and clears it.
void PUTREKL2DBF(desk::Desk& d);
// The prepared complaint (tests).
std::optional<Complaint>& preparedComplaint();

// The complaint table of the desk (the catalogue's entry, opened with its index); writes one
// record by position after checking that the table has the fields. Returns the message for the
// user; empty when written. The form with a file takes the catalogue's entry for that file.
std::string appendComplaint(const common::Place& where, const common::TableDef& def, const Complaint& c,
                            common::LockUi& ui);
std::string appendComplaint(const std::filesystem::path& table, const Complaint& c, common::LockUi& ui);
std::filesystem::path complaintTable(const desk::Desk& d);

}  // namespace xq::orders
