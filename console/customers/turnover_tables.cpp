#include "console/customers/turnover_tables.h"

#include "common/fields.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "platform/settings/pathmap.h"
#include "platform/values/text.h"

namespace xq::desk {
namespace fs = std::filesystem;

namespace {

std::string squeeze(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An order on the customer number; for invoiced lines not one that holds only open lines.
int customerOrder(xbase::Table& t, bool invoicedOnly, const std::string& field) {
    for (int o = 1; o <= t.orderCount(); ++o) {
        const auto& info = t.orderAt(o).info();
        std::string k = squeeze(info.keyExpr), c = squeeze(info.forExpr);
        if (k.rfind(field, 0) != 0 && k.rfind("field->" + field, 0) != 0) continue;
        bool openOnly = c.find("empty(fakt_nr)") != std::string::npos && c.find("!empty(fakt_nr)") == std::string::npos;
        if (invoicedOnly && openOnly) continue;
        if (!c.empty() && !openOnly && c.find("fakt_nr") == std::string::npos) continue;
        return o;
    }
    return 0;
}

}  // namespace

void forCustomerRecords(xbase::Table& t, std::string_view kdnrIn, bool invoicedOnly,
                        const std::function<void(xbase::Table&)>& fn, std::string_view field) {
    std::string kdnr(xq::alltrim(kdnrIn));
    common::FieldResolver resolve(t);
    // The invoice number is optional: the customer revenue tables have none, and there every
    // record counts.
    const int fInvoice = resolve.optional("FAKT_NR"), fKey = resolve(field);
    auto take = [&] {
        if (invoicedOnly && fInvoice >= 0 && xq::alltrim(t.str(fInvoice)).empty()) return;
        fn(t);
    };
    int o = customerOrder(t, invoicedOnly, xq::lower(field));
    if (o == 0) {
        t.setOrder(common::orders::NATURAL);
        for (t.goTop(); !t.eof(); t.skip())
            if (xq::alltrim(t.str(fKey)) == kdnr) take();
        return;
    }
    t.setOrder(o);
    int width = std::max(1, int(t.fieldDef(fKey).length));
    for (bool ok = t.seekRaw(xq::padr(kdnr, size_t(width)), true); ok && !t.eof(); t.skip()) {
        if (xq::alltrim(t.str(fKey)) != kdnr) break;
        take();
    }
}

LineSources::LineSources(Desk& d) : d_(d) {}

LineSources::~LineSources() {
    for (const auto& a : opened_) d_.session.close(a);
}

xbase::Table* LineSources::openDef(const char* alias) {
    const common::TableDef* def = d_.profile.catalogue.findAlias(alias);
    if (!def) return nullptr;
    common::Place place{d_.dataDir, &d_.paths};
    fs::path file = common::tableFile(place, *def);
    if (xbase::Table* open = d_.session.find(def->alias); open && open->path() == file) return open;
    if (!fs::exists(file)) return nullptr;
    common::OpenOptions o;
    o.alias = std::string("UMS_") + alias;
    o.readOnly = true;
    o.buildMissing = false;
    for (const auto& ix : def->indexes)
        if (squeeze(ix.key) == "kdnr") o.attach.push_back(ix.name);
    if (o.attach.empty()) return nullptr;
    try {
        xbase::Table& t = common::openTable(d_.session, place, *def, o);
        opened_.push_back(o.alias);
        return &t;
    } catch (const std::exception&) {
        return nullptr;
    }
}

xbase::Table* LineSources::openFile(const std::string& stem, const std::string& index) {
    fs::path file = settings::findNoCase(d_.dataDir, stem + ".dbf");
    if (file.empty() || !fs::exists(file)) return nullptr;
    try {
        xbase::TableOptions o;
        o.alias = "UMS_" + stem;
        o.readOnly = true;
        xbase::Table& t = d_.session.open(file, o);
        opened_.push_back(o.alias);
        fs::path ix = settings::findNoCase(d_.dataDir, index + ".ntx");
        if (!ix.empty() && fs::exists(ix)) t.attachIndex(ix);
        return &t;
    } catch (const std::exception&) {
        return nullptr;
    }
}

xbase::Table* LineSources::year(int back) {
    if (back < 0 || back > 2) return nullptr;
    if (looked_[back]) return tables_[back];
    looked_[back] = true;
    xbase::Table* t = nullptr;
    if (back == 0) t = d_.session.find("AUF");
    // A build may read the previous year from its own copy (the home build's "posvorj2").
    else if (back == 1) {
        const ModuleProfile& m = d_.profile.modules;
        t = m.previousYearTable.empty() ? openDef("POVJ") : openFile(m.previousYearTable, m.previousYearIndex);
    }
    else t = openDef("PVV");
    tables_[back] = t;
    return t;
}

}  // namespace xq::desk
