// Choosing a printer.
#include "platform/print/choose.h"

#include <QInputDialog>
#include <QPrinterInfo>
#include <QStringList>
#include <algorithm>

#include "platform/print/render.h"
#include "platform/settings/settings.h"

namespace xq::print {

std::vector<std::string> printerChoices(const settings::Settings& s) {
    std::vector<std::string> out;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) out.push_back(n.toStdString());
    if (printerInstalled(kPdfPrinterName, s)) out.emplace_back(kPdfPrinterName);
    return out;
}

std::string choosePrinter(const settings::Settings& s, QWidget* parent) {
    std::vector<std::string> choices = printerChoices(s);
    if (choices.empty()) return {};
    std::string dflt = defaultPrinterName();
    auto it = std::find(choices.begin(), choices.end(), dflt);
    int current = it == choices.end() ? 0 : int(it - choices.begin());
    if (!scriptLog().empty()) return choices[size_t(current)];
    QStringList items;
    for (const auto& c : choices) items << QString::fromStdString(c);
    bool ok = false;
    QString chosen = QInputDialog::getItem(parent, QStringLiteral("Drucker"), QStringLiteral("Drucken auf:"), items,
                                           current, false, &ok);
    return ok ? chosen.toStdString() : std::string();
}

}  // namespace xq::print
