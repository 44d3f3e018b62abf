/*
 * Holds the one shared set of document hooks, empty until a module fills it.
 */
#include "console/lists/document_hooks.h"

namespace xq::lists {

DocumentHooks& documentHooks() {
    static DocumentHooks hooks;
    return hooks;
}

}  // namespace xq::lists
