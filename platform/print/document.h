#pragma once
// A printed document as a list of placed runs on numbered pages, in millimetres from the top-left
// corner of the printable area.
//
// Lists are laid out the way the old print library drew them: a text at a row position (the top of
// its line) and a column position; a right-aligned text has its right edge at the column position,
// a centred one its middle. Rules are drawn either as runs of "_" or "-" characters (as most lists
// do) or as lines. The document knows its page count once it is laid out, so a head may say
// "Seite 1 von 3": put Document::kPageCount in a text and it is replaced when the page is drawn.
//
// This header is free of Qt so that layout code and its tests need no window system; the Qt back
// ends (printer, preview, PDF) are in render.h.
#include <string>
#include <string_view>
#include <vector>

namespace xq::print {

enum class HAlign { Left, Right, Center };

// The paper a document is laid out for.
enum class Paper { A4, Letter };

struct Font {
    std::string family = "Arial";
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool operator==(const Font&) const = default;
};

struct TextRun {
    int page = 1;
    double x = 0;   // mm; the left edge, right edge or middle by `align`
    double y = 0;   // mm; the top of the text line
    HAlign align = HAlign::Left;
    Font font;
    std::string text;   // UTF-8
};

struct LineRun {
    int page = 1;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // mm
    double width = 0.2;                      // mm
};

// A picture file placed in a box (the file is read when the page is drawn; a missing or unreadable
// file draws nothing).
struct ImageRun {
    int page = 1;
    double x = 0, y = 0;            // mm; top-left corner
    double width = 0, height = 0;   // mm
    std::string file;
};

// Receives a document page by page (a printer, a PDF file, a recording for tests).
class Sink {
public:
    virtual ~Sink() = default;
    virtual void beginPage(int page) = 0;
    virtual void text(const TextRun& run) = 0;
    virtual void line(const LineRun& run) = 0;
    virtual void image(const ImageRun&) {}
    virtual void endPage(int page) = 0;
};

class Document {
public:
    static constexpr std::string_view kPageCount = "\x01pages\x01";

    explicit Document(std::string name = {}) : name_(std::move(name)) {}

    // The spool name of the print job.
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    Paper paper() const { return paper_; }
    void setPaper(Paper p) { paper_ = p; }
    // Wide lists are laid out on the paper turned sideways.
    bool landscape() const { return landscape_; }
    void setLandscape(bool on) { landscape_ = on; }

    void setFont(const Font& f) { font_ = f; }
    void setFont(std::string family, double points, bool bold = false, bool italic = false);
    void setBold(bool b) { font_.bold = b; }
    const Font& font() const { return font_; }

    // A text on the current page in the current font. The first text opens page 1.
    void text(double yMm, double xMm, std::string_view text, HAlign align = HAlign::Left);
    void text(double yMm, double xMm, std::string_view text, HAlign align, const Font& font);
    // A rule of `count` copies of `ch` ("_" or "-") as a text run.
    void rule(double yMm, double xMm, int count, char ch = '_');
    void line(double x1, double y1, double x2, double y2, double widthMm = 0.2);
    // A picture file in the box at top `yMm`, left `xMm`.
    void image(double yMm, double xMm, double widthMm, double heightMm, std::string file);
    // A Code 39 bar code of `text` (the start and stop "*" are added) drawn as bars from top `yMm`,
    // left `xMm`, `heightMm` high, with narrow elements `moduleMm` wide and wide ones three times
    // that. Characters Code 39 cannot encode are left out. Returns the width drawn.
    double code39(double yMm, double xMm, std::string_view text, double heightMm, double moduleMm = 0.3);

    // Ends the current page; the next text goes to a new page.
    void newPage();
    int currentPage() const { return page_ == 0 ? 1 : page_; }
    // Pages that hold something, or were opened by newPage(); 0 for an empty document.
    int pageCount() const { return pages_; }
    bool empty() const { return texts_.empty() && lines_.empty(); }

    const std::vector<TextRun>& texts() const { return texts_; }
    const std::vector<LineRun>& lines() const { return lines_; }
    const std::vector<ImageRun>& images() const { return images_; }

    // Draws every page in order; kPageCount in a text becomes the page count.
    void render(Sink& sink) const;

private:
    void touch();

    std::string name_;
    Paper paper_ = Paper::A4;
    bool landscape_ = false;
    Font font_;
    int page_ = 0;        // 0 until something is placed
    int pages_ = 0;
    bool pageOpen_ = false;
    std::vector<TextRun> texts_;
    std::vector<LineRun> lines_;
    std::vector<ImageRun> images_;
};

// The nine elements (bar, space, ... bar) of a Code 39 character, true for a wide one; nullptr for
// a character Code 39 has not.
const bool* code39Pattern(char c);

// Records what a document draws: the placed runs with their page, in drawing order.
class RecordingSink : public Sink {
public:
    void beginPage(int page) override { pages.push_back(page); }
    void text(const TextRun& r) override { texts.push_back(r); }
    void line(const LineRun& r) override { lines.push_back(r); }
    void image(const ImageRun& r) override { images.push_back(r); }
    void endPage(int) override {}

    std::vector<int> pages;
    std::vector<ImageRun> images;
    std::vector<TextRun> texts;
    std::vector<LineRun> lines;

    // The texts of one page, for assertions.
    std::vector<TextRun> onPage(int page) const;
    // The first text equal to `text` on any page, or nullptr.
    const TextRun* find(std::string_view text) const;
};

// The document as text, one run per line in drawing order, for golden files and logs:
//   document "LagerList" A4 pages 2        (a landscape document: "A4 landscape pages 2")
//   page 1
//   text 10.00 14.00 left Arial 12 bold "XQ - Lagerliste"
//   line 15.00 30.00 185.00 30.00 0.20
//   image 7.00 7.00 80.00 27.48 "XQ_LOGO.BMP"
std::string dumpDocument(const Document& doc);

}  // namespace xq::print
