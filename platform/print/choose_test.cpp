#include "platform/print/choose.h"

#include <gtest/gtest.h>

#include <QPrinterInfo>

#include "platform/print/render.h"
#include "platform/settings/settings.h"

using namespace xq;

namespace {

TEST(ChoosePrinter, OffersTheInstalledPrintersAndThePdfPrinterWhenConfigured) {
    const size_t installed = size_t(QPrinterInfo::availablePrinterNames().size());
    settings::Settings none;
    EXPECT_EQ(print::printerChoices(none).size(), installed);
    settings::Settings withPdf(settings::IniFile::parse("[print]\npdf_folder=/tmp/pdf\n"));
    auto choices = print::printerChoices(withPdf);
    ASSERT_EQ(choices.size(), installed + 1);
    EXPECT_EQ(choices.back(), print::kPdfPrinterName);
}

TEST(ChoosePrinter, AScriptedRunTakesTheDefaultWithoutAsking) {
    settings::Settings withPdf(settings::IniFile::parse("[print]\npdf_folder=/tmp/pdf\n"));
    print::setScriptLog("/dev/null");
    std::string chosen = print::choosePrinter(withPdf);
    print::setScriptLog({});
    std::string dflt = print::defaultPrinterName();
    EXPECT_EQ(chosen, dflt.empty() ? std::string(print::kPdfPrinterName) : dflt);
    settings::Settings none;
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        print::setScriptLog("/dev/null");
        EXPECT_EQ(print::choosePrinter(none), "");
        print::setScriptLog({});
    }
}

}  // namespace
