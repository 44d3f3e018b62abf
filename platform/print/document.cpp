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
