#pragma once
// What the order desk hands the print program for DEM, so that every list code can be started by
// hand: the order-number file, the contact text, the line tables, a hit table and a backorder table,
// and a file with one command line per list code.
#include <filesystem>

namespace xq::demo {

// (Re)writes DEM's hand-over files below the root's mapped "c:\temp\" folder, the hit and
// backorder tables in the root and "<root>/printhub-samples.txt". Starting code 11 deletes the
// order-number file; running this again writes it anew.
void writeHandOver(const std::filesystem::path& root);

}  // namespace xq::demo
