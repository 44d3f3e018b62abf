/*
 * Hands a print call to the shared launcher and turns a failed start into an alert and false.
 */
#include "console/core/printhub_start.h"

#include "console/core/kit_box.h"

namespace xq::desk {

const char* const kPrintHubMissing = "Das Programm 'printhub.exe' konnte nicht gefunden/gestartet werden.;";

bool startPrintHub(Desk& d, const common::handover::Call& c) {
    // The whole XQ_NAME goes along; the checked user code stands in when it is empty.
    launch::Result r = common::handover::runPrintHub(d.settings, c, d.dataDir, d.xqName.empty() ? d.userCode : d.xqName);
    d.screen().clearKeys();
    if (!r.started()) {
        NMYALERT(d.kit, kPrintHubMissing, {"OK"});
        return false;
    }
    return true;
}

}  // namespace xq::desk
