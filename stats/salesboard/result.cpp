/*
 * Turns the sums of a statistics run into a grid of rows per article group, and lays that grid out
 * as a printable document. Both grid builders add the column blocks first, then one row per group
 * with its cells in the same column order, and end with finish(), which sorts the rows and
 * computes the footer. PRINTSTAT only reads the finished grid. The layout of a triple (previous
 * year, current year, change) is shared by the builders, the footer and the printout, so it has to
 * change in all of them together.
 */
#include "stats/salesboard/result.h"

#include <algorithm>
#include <cmath>

#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::salesboard {

namespace {

// Strips blanks only, no tabs or line ends; a text of nothing but blanks becomes empty.
std::string trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

// Characters of a UTF-8 text.
size_t chars(std::string_view s) {
    size_t n = 0;
    // Continuation bytes look like 10xxxxxx and are skipped, so "ü" with its two bytes counts
    // once.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Pads by characters, not bytes, so umlauts don't shift a column. A text that is already long
// enough comes back uncut.
std::string padLeft(std::string s, size_t n) {
    size_t len = chars(s);
    if (len < n) s.insert(0, n - len, ' ');
    return s;
}

std::string dateText(Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day(), d.month(), d.year());
    // An empty date keeps the ten-character shape, with blanks for the digits.
    return d.empty() ? std::string("  .  .    ") : std::string(buf);
}

std::string format(double v, const char* picture) { return xq::transform(xq::Value(v, 12, 2), picture); }

}  // namespace

double NMAKEDIFF(double n, double o) {
    // Equality is tested first, so 0 against 0 gives 0 and not 100.
    if (n == o) return 0;
    if (o == 0) return 100;
    double d = (n - o) / o * 100;
    // The sign is turned before the limits apply: from -100 to -50 the quotient is -50, which
    // becomes +50. Turned afterwards, a huge rise from a negative value would end as 100 instead
    // of 999.99.
    if (o < 0) d = -d;
    if (d < -999.99) d = -100;
    // Between -999.99 and 999.99 the number fits the seven characters of kDiffPicture.
    return std::min(d, 999.99);
}

std::string ResultGrid::cellText(int row, int col) const {
    // at() throws std::out_of_range for a bad row or column.
    const GridCol& c = cols.at(size_t(col));
    return format(rows.at(size_t(row)).at(size_t(col)), c.diff ? kDiffPicture : kValuePicture);
}

std::string ResultGrid::footerText(int col) const {
    const GridCol& c = cols.at(size_t(col));
    return format(footer.at(size_t(col)), c.diff ? kDiffPicture : kValuePicture);
}

std::string rowLabel(const common::GroupLookups& groups, const std::string& group) {
    // finish() cuts the first three characters off this label to find the group's sort key, so the
    // group code has to stay in front.
    return group + " - " + groups.CGETAGNAME(group);
}

namespace {

std::string yearText(Date d) { return d.empty() ? std::string("    ") : std::to_string(d.year()); }

// The triple's three columns, or one column.
void addBlock(ResultGrid& g, bool triple, const std::string& single, int singleWidth, int tripleWidth,
              const Criteria& c, const std::string& super) {
    if (triple) {
        // The order of these three columns is a rule: finish() computes a change from the two
        // columns before it, and the printout counts triples in steps of three.
        int first = int(g.cols.size());
        g.cols.push_back({yearText(previousFrom(c)), tripleWidth, false, true});
        g.cols.push_back({yearText(c.from), tripleWidth, false, false});
        g.cols.push_back({" Diff.", tripleWidth, true, false});
        // The export passes an empty heading and so gets no super heading at all.
        if (!super.empty()) g.supers.push_back({first, first + 2, super});
    } else {
        g.cols.push_back({single, singleWidth, false, false});
    }
}

// Rows in the order of the groups' sort keys; the footer summed over the rows.
void finish(ResultGrid& g, const common::GroupLookups& groups) {
    std::vector<size_t> idx(g.rows.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    // Sorting indexes instead of rows lets labels and rows be rearranged by the same order, so
    // they stay in step. Groups with equal sort keys keep the order in which they were added.
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
        return groups.CGETAGSFELD(g.labels[a].substr(0, 3)) < groups.CGETAGSFELD(g.labels[b].substr(0, 3));
    });
    std::vector<std::string> labels;
    std::vector<std::vector<double>> rows;
    for (size_t i : idx) {
        labels.push_back(g.labels[i]);
        rows.push_back(g.rows[i]);
    }
    g.labels = std::move(labels);
    g.rows = std::move(rows);
    g.footer.assign(g.cols.size(), 0.0);
    for (const auto& r : g.rows)
        for (size_t c = 0; c < g.cols.size(); ++c)
            if (!g.cols[c].diff) g.footer[c] += r[c];
    // A change column of the footer is the change between the footer's sums before it.
    for (size_t c = 0; c < g.cols.size(); ++c)
        if (g.cols[c].diff && c >= 2) g.footer[c] = NMAKEDIFF(g.footer[c - 1], g.footer[c - 2]);
    // The placeholder row comes last, so its text is never taken for a group code by the sort. It
    // also makes PRINTSTAT print a page, since a grid without rows prints nothing.
    if (g.rows.empty()) {
        g.empty = true;
        g.labels.push_back("no sales found  ");
        g.rows.push_back(std::vector<double>(g.cols.size(), 0.0));
    }
}

}  // namespace

std::string marketTitle(std::string_view market, const Criteria& c) {
    std::string t;
    if (c.summary) t += "Zusammenfassung ";
    t += c.kind == DateKind::Invoice ? "Faktura " : "Auftragseingang ";
    // titleWord brings its own trailing blank; an unknown market simply leaves the word out.
    if (const MarketInfo* m = marketByCode(market)) t += m->titleWord;
    t += "Zeitraum " + dateText(c.from) + " - " + dateText(c.to);
    return t;
}

std::string exportTitle(std::string_view label, ChainMode chain, const Criteria& c) {
    // With all customers chosen the label is ignored.
    std::string t = c.allCustomers ? std::string("Export : Alle Kunden") : std::string(label);
    t += c.kind == DateKind::Invoice ? " Faktura " : " Auftragseingang ";
    t += "Zeitraum " + dateText(c.from) + " - " + dateText(c.to);
    t += chain == ChainMode::With ? " incl." : chain == ChainMode::Without ? " ohne" : " nur";
    t += " Dreiecks-Verkäufe";
    return t;
}

ResultGrid BROWSTATEU(const MarketRun& run, const common::GroupLookups& groups, std::string_view market,
                      const Criteria& c) {
    ResultGrid g;
    g.comparison = c.comparison;
    g.title = marketTitle(market, c);
    const bool triple = c.comparison;
    // The blocks: the summary's one, or one per salesperson of the run and the totals.
    std::vector<std::string> keys;
    if (c.summary) {
        // A summary run reads its sums under the key "ZZ" instead of a salesperson number.
        keys.push_back("ZZ");
        addBlock(g, triple, "Alle VKs", 130, 58, c, "Zusammenfassung");
    } else if (run.sellers.size() == 1) {
        const RunSeller& s = run.sellers.front();
        keys.push_back(s.vknr);
        addBlock(g, triple, "VkNr." + s.vknr, 130, 58, c, trimmed(s.vknr) + "-" + s.name);
    } else {
        for (const auto& s : run.sellers) {
            keys.push_back(s.vknr);
            addBlock(g, triple, "VkNr." + s.vknr, 62, 58, c, trimmed(s.vknr) + "-" + s.name);
        }
        addBlock(g, triple, "Summen ", 60, 60, c, "Summen");
    }
    // For a summary or a single salesperson the totals would only repeat the one block.
    const bool totals = !c.summary && run.sellers.size() > 1;
    for (const std::string& group : run.sums.groups()) {
        std::vector<double> row;
        double sumPy = 0, sumRy = 0;
        for (const auto& k : keys) {
            const Sums* s = run.sums.find(group, k);
            // A salesperson without sales in this group has no entry and counts as zero.
            double py = s ? s->salesPy : 0, ry = s ? s->salesRy : 0;
            if (triple) {
                // Rounding comes before the change and the totals, so the printed figures agree
                // with each other: 100.4 and 120.6 become 100 and 121, a change of 21 %. Without a
                // comparison the cell keeps its decimals and only the picture hides them.
                py = xq::round(py, 0);
                ry = xq::round(ry, 0);
                row.insert(row.end(), {py, ry, NMAKEDIFF(ry, py)});
            } else {
                row.push_back(ry);
            }
            sumPy += py;
            sumRy += ry;
        }
        if (totals) {
            if (triple)
                row.insert(row.end(), {sumPy, sumRy, NMAKEDIFF(sumRy, sumPy)});
            else
                row.push_back(sumRy);
        }
        g.labels.push_back(rowLabel(groups, group));
        g.rows.push_back(std::move(row));
    }
    finish(g, groups);
    return g;
}

ResultGrid BROWSTATXP(const Aggregation& sums, const common::GroupLookups& groups, std::string_view label,
                      ChainMode chain, const Criteria& c) {
    ResultGrid g;
    g.comparison = c.comparison;
    g.title = exportTitle(label, chain, c);
    g.boldTitle = false;
    addBlock(g, c.comparison, yearText(c.from), 130, 58, c, "");
    for (const std::string& group : sums.groups()) {
        // Adds up every entry of the group whatever its key, and rounds once after the sum, where
        // the market grid rounds each salesperson's value.
        double py = 0, ry = 0;
        for (const auto& [k, s] : sums.all())
            if (s.group == group) {
                py += s.salesPy;
                ry += s.salesRy;
            }
        py = xq::round(py, 0);
        ry = xq::round(ry, 0);
        g.labels.push_back(rowLabel(groups, group));
        if (c.comparison)
            g.rows.push_back({py, ry, NMAKEDIFF(ry, py)});
        else
            g.rows.push_back({ry});
    }
    finish(g, groups);
    return g;
}

// ---- the printout -------------------------------------------------------------------------------------

print::Document PRINTSTAT(const ResultGrid& g, std::string_view market, const std::string& stamp,
                          const PrintMetrics& m) {
    print::Document doc("Druck VK-Statistik");
    doc.setLandscape(true);
    // 6.5 pt rather than 8: at 72 rows a page the row pitch is 2.4 mm, and the ink of an 8 pt line
    // (ascenders to descenders) is deeper than that, so no rule could pass between two lines.
    doc.setFont("Courier New", 6.5);
    const int ncols = int(g.cols.size());
    const int nrows = int(g.rows.size());
    if (ncols == 0 || nrows == 0) return doc;
    constexpr int kColsPerPage = 9, kRowsPerPage = 72;
    // Both divisions round up: 12 columns make 2 blocks, 80 rows make 2 pages. Nine columns are
    // three whole triples, so a page break doesn't split one.
    const int colBlocks = (ncols + kColsPerPage - 1) / kColsPerPage;
    const int rowPages = (nrows + kRowsPerPage - 1) / kRowsPerPage;
    const int pages = colBlocks * rowPages;
    const bool supers = g.comparison && market != "XP";
    const double w = m.w, h = m.h;
    int page = 0;
    for (int rp = 0; rp < rowPages; ++rp) {
        const int r0 = rp * kRowsPerPage, r1 = std::min(nrows, r0 + kRowsPerPage);
        // All column blocks of a row range are printed before the next rows begin.
        for (int cb = 0; cb < colBlocks; ++cb) {
            const int c0 = cb * kColsPerPage, c1 = std::min(ncols, c0 + kColsPerPage);
            const int n = c1 - c0;
            // The document starts with a page of its own, so only later ones are added. The
            // increment also makes `page` count from 1 for the "Seite" line.
            if (page++ > 0) doc.newPage();
            // The head.
            doc.text(3 * h, 5 * w, g.title);
            doc.text(3 * h, 135 * w, "Seite " + std::to_string(page) + " von " + std::to_string(pages));
            doc.text(4.2 * h, 5 * w, "Alle Werte in EURO");
            if (!stamp.empty()) doc.text(4.2 * h, 135 * w, stamp);
            // A super heading is 42 characters wide, three columns of 14. On the second block a
            // triple starting at column 9 has c0 = 9 and lands at 35 again.
            if (supers)
                for (const auto& s : g.supers)
                    if (s.first >= c0 && s.first < c1) doc.text(6 * h, (35 + 42 * ((s.first - c0) / 3)) * w, s.title);
            for (int c = c0; c < c1; ++c)
                doc.text(7.3 * h, (35 + 14 * (c - c0)) * w, padLeft(trimmed(g.cols[size_t(c)].title) + "    ", 11));
            // With nine columns this is 156.5 characters of 1.6933 mm, about 265 mm of the 297 mm
            // of a landscape A4 page.
            const double right = (35 + 13.5 * n) * w;
            // The rules run in the gaps between lines of text (a text run's y is the top of its
            // line): a 6.5 pt line's descenders end about 1.2 h below its top and the next row's
            // letters begin about 1.32 h below it, so a row's rule lies 1.26 h below its top, and
            // it is a thin one.
            const double under = 1.26 * h;
            auto rule = [&doc](double x1, double y1, double x2, double y2) { doc.line(x1, y1, x2, y2, 0.12); };
            rule(5 * w, 7.3 * h + under, right, 7.3 * h + under);
            // The rows; the totals under the last row of the grid.
            double y = 8.5 * h;
            // For the footer `row` is null and not touched. Footer texts are all padded to 11
            // characters, so a change there needs no extra shift.
            auto values = [&](const std::vector<double>* row, bool footer) {
                double x = (footer ? 29.5 : 31) * w;
                for (int c = c0; c < c1; ++c) {
                    const GridCol& col = g.cols[size_t(c)];
                    std::string text = footer ? padLeft(trimmed(g.footerText(c)), 11)
                                              : format((*row)[size_t(c)], col.diff ? kDiffPicture : kValuePicture);
                    // A change column stands 4 characters further right; the next follows after 10.
                    doc.text(y, !footer && g.comparison && col.diff ? x + 4 * w : x, text);
                    x += 14 * w;
                }
            };
            for (int r = r0; r < r1; ++r) {
                doc.text(y, 5 * w, g.labels[size_t(r)]);
                values(&g.rows[size_t(r)], false);
                rule(5 * w, y + under, right, y + under);
                y += 1.2 * h;
            }
            // Each column block of the last row range gets the totals of its own columns.
            if (rp == rowPages - 1) {
                doc.text(y, 5 * w, "Totals ->");
                values(nullptr, true);
                rule(5 * w, y + under, right, y + under);
                y += 1.2 * h;
            }
            // y already stands one line past the last one printed; stepping back puts the end on
            // the last horizontal rule.
            const double bottom = y - 1.2 * h + under;
            for (int k = 0; k <= n; ++k) {
                const int c = c0 + k;
                // n columns need n + 1 vertical rules. Testing k == n first keeps the last one
                // from reading a column past the end of the grid.
                const bool tripleStart = supers && (k == n || g.cols[size_t(c)].tripleStart);
                // The rules inside a triple begin under the descenders of its super heading.
                rule((32 + 14 * k) * w, (tripleStart ? 6 : 7.4) * h, (32 + 14 * k) * w, bottom);
            }
        }
    }
    return doc;
}

}  // namespace xq::salesboard
