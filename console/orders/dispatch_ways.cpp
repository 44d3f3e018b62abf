/*
 * Builds the list of dispatch ways the order desk offers and finds a way's short name in it.
 * CGETVBEZ() works on the finished list alone and compares two-character codes, so the language of
 * the texts does not matter to it.
 */
#include "console/orders/dispatch_ways.h"

#include "common/fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "platform/values/text.h"

namespace xq::orders {

std::vector<DispatchWay> dispatchWays(xbase::Table& va, bool pseudo, bool english, bool blank) {
    std::vector<DispatchWay> out;
    {
        // The inner block ends the guard as soon as the records are read.
        common::KeepPosition keep(va);
        va.setOrder(common::orders::NATURAL);
        const common::FieldResolver f(va);
        const int way = f("VERS_ART"), name = f("KURZ_BEZ");
        for (va.goTop(); !va.eof(); va.skip(1)) out.push_back({va.str(way), va.str(name)});
    }
    if (pseudo) {
        if (english) {
            out.push_back({xq::padr("97-Creditnote", kWayWidth), "GUTSCHR"});
            out.push_back({xq::padr("98-No Shipment", kWayWidth), "KEINER "});
            out.push_back({xq::padr("99-With Inv. xxxxxx", kWayWidth), "MIT RG."});
        } else {
            out.push_back({xq::padr("97-Gutschrift", kWayWidth), "GUTSCHR"});
            out.push_back({xq::padr("98-kein Versand", kWayWidth), "KEINER "});
            out.push_back({xq::padr("99-mit Rechn. xxxxxx", kWayWidth), "MIT RG."});
        }
    }
    if (blank) out.push_back({std::string(kWayWidth, ' '), std::string(7, ' ')});
    return out;
}

// A blank code skips the first loop and takes the blank entry's name, or seven blanks where the
// list has none. With the pseudo ways in the list, "99-RE. 12345" is reduced to "99" and gives
// "MIT RG.".
std::string CGETVBEZ(const std::vector<DispatchWay>& ways, std::string_view way) {
    std::string code = xq::left(way, 2);
    for (const auto& w : ways)
        if (xq::left(w.text, 2) == code && !xq::alltrim(code).empty()) return w.shortName;
    for (const auto& w : ways)
        if (xq::alltrim(w.text).empty()) return w.shortName;
    return std::string(7, ' ');
}

std::string shippedWithInvoice(std::string_view invoice) { return "99-RE. " + std::string(invoice); }

}  // namespace xq::orders
