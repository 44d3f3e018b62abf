#include "platform/print/document.h"

#include <cstdio>

namespace xq::print {

void Document::setFont(std::string family, double points, bool bold, bool italic) {
    font_ = Font{std::move(family), points, bold, italic};
}

void Document::touch() {
    if (!pageOpen_) {
        ++page_;
        pageOpen_ = true;
        if (page_ > pages_) pages_ = page_;
    }
}

void Document::text(double y, double x, std::string_view t, HAlign align) { text(y, x, t, align, font_); }

void Document::text(double y, double x, std::string_view t, HAlign align, const Font& font) {
    touch();
    texts_.push_back(TextRun{page_, x, y, align, font, std::string(t)});
}

void Document::rule(double y, double x, int count, char ch) {
    text(y, x, std::string(static_cast<size_t>(count > 0 ? count : 0), ch));
}

void Document::line(double x1, double y1, double x2, double y2, double w) {
    touch();
    lines_.push_back(LineRun{page_, x1, y1, x2, y2, w});
}

void Document::image(double y, double x, double w, double h, std::string file) {
    touch();
    images_.push_back(ImageRun{page_, x, y, w, h, std::move(file)});
}

const bool* code39Pattern(char c) {
    // Each character: nine elements, bar and space alternating, three of them wide.
    struct Entry {
        char c;
        const char* wide;
    };
    static const Entry table[] = {
        {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"}, {'4', "000110001"},
        {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"}, {'8', "100100100"}, {'9', "001100100"},
        {'A', "100001001"}, {'B', "001001001"}, {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"},
        {'F', "001011000"}, {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
        {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"}, {'O', "100010010"},
        {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"}, {'S', "001000110"}, {'T', "000010110"},
        {'U', "110000001"}, {'V', "011000001"}, {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"},
        {'Z', "011010000"}, {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'*', "010010100"},
        {'$', "010101000"}, {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"},
    };
    static bool patterns[sizeof table / sizeof table[0]][9];
    static bool ready = [] {
        for (size_t i = 0; i < sizeof table / sizeof table[0]; ++i)
            for (int e = 0; e < 9; ++e) patterns[i][e] = table[i].wide[e] == '1';
        return true;
    }();
    (void)ready;
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (size_t i = 0; i < sizeof table / sizeof table[0]; ++i)
        if (table[i].c == c) return patterns[i];
    return nullptr;
}

double Document::code39(double y, double x, std::string_view text, double height, double module) {
    std::string all = "*";
    for (char c : text)
        if (c != '*' && code39Pattern(c)) all += c;
    all += "*";
    double at = x;
    for (size_t i = 0; i < all.size(); ++i) {
        const bool* p = code39Pattern(all[i]);
        for (int e = 0; e < 9; ++e) {
            double w = p[e] ? 3 * module : module;
            if (e % 2 == 0) line(at + w / 2, y, at + w / 2, y + height, w);   // a bar: a line as wide as it
            at += w;
        }
        if (i + 1 < all.size()) at += module;   // the gap between characters
    }
    return at - x;
}

void Document::newPage() {
    // A page break on an empty page still gives a page, as a printer would feed one.
    if (!pageOpen_) touch();
    pageOpen_ = false;
}

void Document::render(Sink& sink) const {
    const std::string count = std::to_string(pages_);
    size_t ti = 0, li = 0;
    // Runs are stored in page order because pages only grow.
    for (int p = 1; p <= pages_; ++p) {
        sink.beginPage(p);
        for (; ti < texts_.size() && texts_[ti].page == p; ++ti) {
            const TextRun& r = texts_[ti];
            if (r.text.find(kPageCount) == std::string::npos) {
                sink.text(r);
                continue;
            }
            TextRun c = r;
            for (size_t at; (at = c.text.find(kPageCount)) != std::string::npos;)
                c.text.replace(at, kPageCount.size(), count);
            sink.text(c);
        }
        for (; li < lines_.size() && lines_[li].page == p; ++li) sink.line(lines_[li]);
        for (const ImageRun& im : images_)
            if (im.page == p) sink.image(im);
        sink.endPage(p);
    }
}

std::vector<TextRun> RecordingSink::onPage(int page) const {
    std::vector<TextRun> out;
    for (const auto& t : texts)
        if (t.page == page) out.push_back(t);
    return out;
}

const TextRun* RecordingSink::find(std::string_view text) const {
    for (const auto& t : texts)
        if (t.text == text) return &t;
    return nullptr;
}

namespace {

std::string mm(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string points(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

class DumpSink : public Sink {
public:
    void beginPage(int page) override { out += "page " + std::to_string(page) + "\n"; }
    void text(const TextRun& r) override {
        const char* align = r.align == HAlign::Left ? "left" : r.align == HAlign::Right ? "right" : "center";
        out += "text " + mm(r.y) + " " + mm(r.x) + " " + align + " " + r.font.family + " " + points(r.font.points) +
               (r.font.bold ? " bold" : "") + (r.font.italic ? " italic" : "") + " \"" + r.text + "\"\n";
    }
    void line(const LineRun& r) override {
        out += "line " + mm(r.x1) + " " + mm(r.y1) + " " + mm(r.x2) + " " + mm(r.y2) + " " + mm(r.width) + "\n";
    }
    void image(const ImageRun& r) override {
        out += "image " + mm(r.y) + " " + mm(r.x) + " " + mm(r.width) + " " + mm(r.height) + " \"" + r.file + "\"\n";
    }
    void endPage(int) override {}
    std::string out;
};

}  // namespace

std::string dumpDocument(const Document& doc) {
    DumpSink sink;
    sink.out = "document \"" + doc.name() + "\" " + (doc.paper() == Paper::Letter ? "Letter" : "A4") +
               (doc.landscape() ? " landscape" : "") + " pages " +
               std::to_string(doc.pageCount()) + "\n";
    doc.render(sink);
    return sink.out;
}

}  // namespace xq::print
