#pragma once
// The sales history the statistics benchmarks run on: a scratch data root that is removed when the
// benchmark ends (also on Ctrl-C or a kill), and writers of the order-line tables (this year's
// lines and last year's), the chain-sale positions and the articles in the catalogue's layouts.
//
//   ScratchRoot root("grandtally");
//   LineMix mix;
//   mix.year = 2026;
//   writeLines(root.place(), *cat.findAlias("AUF"), 1'000'000, mix);
//
// Every line carries all fields any of the statistics reads (customer, salesperson, article and its
// group, pieces, amount and currency, commission flag, order and invoice dates and invoice number),
// so one history serves every program; the distributions are set by the mix.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "platform/xbase/table.h"

namespace xq::bench {

// A data root in the temporary folder, named after the benchmark and the process. It is removed by
// the destructor, at exit, and when the process is interrupted or terminated.
class ScratchRoot {
public:
    explicit ScratchRoot(const std::string& name);
    ~ScratchRoot();
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    common::Place place() const { return {dir_, nullptr}; }

private:
    std::filesystem::path dir_;
};

// A new, empty table of a catalogue entry in the root, opened exclusively.
std::unique_ptr<xbase::Table> createTable(const common::Place& root, const common::TableDef& def);
// The entry's indexes built on a table just written.
void buildIndexes(xbase::Table& t, const common::TableDef& def);

// How the lines of one table are spread; line i gets the values of these functions of i.
struct LineMix {
    int year = 2026;                                    // order dates fall in this year
    std::function<std::string(int64_t)> customer;       // KDNR; default: home customers 011001..071000
    int articles = 20'000;                              // ARTNR spreads over articleCode(0 .. articles-1)
    int seed = 0;                                       // shifts the articles between tables
    int groups = 60;                                    // ARTGRP 000 .. groups-1
    int salespersons = 19;                              // VKNR 00 .. salespersons-1
    bool indexes = true;                                // build the entry's indexes afterwards
};

// The article number of article i ("A000042").
std::string articleCode(int64_t i);

// Writes `lines` order lines into a new table of the entry. Every tenth line is not invoiced yet
// (no invoice number and date); the others are invoiced three days after the order.
void writeLines(const common::Place& root, const common::TableDef& def, int lines, const LineMix& mix);

// Writes `lines` chain-sale positions of 400 export customers (690001..) spread over `days` days
// from 1 January of `firstYear`, 100 euros each in sales area 5, with their customer index.
void writeChainPositions(const common::Place& root, const common::TableDef& def, int lines, int firstYear, int days);

}  // namespace xq::bench
