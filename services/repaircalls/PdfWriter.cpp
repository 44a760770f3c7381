// The report file: A4 landscape PDF drawn with cairo in a CJK font. Every page carries the title,
// company, print date and page number and the column heads; the first page also the conditions.
// Line details are indented under their order. The last page ends with the totals, the sign-off
// block and the footer; a footer or sign-off marked "every page" is printed at the foot of each
// page instead. Pages are written out as they fill, so memory does not grow with the report.
#include <cairo-pdf.h>
#include <cairo.h>

#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "ReportText.h"
#include "ReportWriters.h"

namespace znp::repaircalls {

namespace {

constexpr double kWidth = 842, kHeight = 595, kMargin = 28, kRow = 11.5, kFont = 7.5;

// The columns: where they start and how many bytes of a cell they show. The heads are the
// report language's.
struct Column {
    double X;
    std::size_t MaxBytes;
};
const Column kColumns[] = {{kMargin, 20}, {118, 12}, {168, 12}, {218, 30}, {350, 14}, {412, 8},
                           {450, 12},     {510, 8},  {552, 26}, {665, 12}, {722, 24}};

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<OutFile*>(closure)->Write(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

class PdfWriter : public ReportSink {
public:
    explicit PdfWriter(const std::string& path) : out_(path) {
        surface_ = cairo_pdf_surface_create_for_stream(WriteToFile, &out_, kWidth, kHeight);
        cr_ = cairo_create(surface_);
    }
    ~PdfWriter() override {
        if (cr_) cairo_destroy(cr_);
        if (surface_) cairo_surface_destroy(surface_);
    }

    void Begin(const ReportHeader& h) override {
        header_ = h;
        labels_ = &h.Labels();
        cairo_select_font_face(cr_, labels_->PdfFace, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, DbToUtf8(h.Title).c_str());
        footLines_ = 0;
        if (h.Footer.EveryPage) footLines_ += Lines(h.Footer);
        if (h.SignOff.EveryPage) footLines_ += Lines(h.SignOff);
        StartPage();
    }

    void Order(const OrderRow& o) override {
        NeedRows(1);
        const std::string cells[] = {o.Type + "-" + o.Number,
                                     FormatDate(o.DocDate, header_.DateType),
                                     FormatDate(o.ApprovalDate, header_.DateType),
                                     o.CustomerId + " " + o.CustomerName,
                                     o.StaffId + " " + o.StaffName,
                                     Name(labels_->Approvals, 4, o.Approval),
                                     Name(labels_->Statuses, 6, o.Status),
                                     Name(labels_->Dispatches, 3, o.Dispatch),
                                     o.Product,
                                     o.SerialNo,
                                     o.Fault};
        for (std::size_t i = 0; i < std::size(kColumns); ++i) Text(kColumns[i].X, y_, CutDbText(cells[i], kColumns[i].MaxBytes));
        FlushText();
        y_ += kRow;
    }

    void Line(const OrderRow&, const LineRow& l) override {
        NeedRows(1);
        cairo_set_source_rgb(cr_, 0.25, 0.25, 0.25);
        Text(kMargin + 18, y_, labels_->LineNo + (" " + std::to_string(l.LineNo)));
        Text(118, y_, l.PartNo);
        Text(168, y_, CutDbText(l.PartName, 24));
        Text(300, y_, labels_->Qty + (" " + std::to_string(l.Qty)));
        Text(350, y_, labels_->Price + (" " + FormatAmount(l.Price)));
        Text(430, y_, labels_->Amount + (" " + FormatAmount(l.Price * static_cast<double>(l.Qty))));
        FlushText();
        cairo_set_source_rgb(cr_, 0, 0, 0);
        y_ += kRow;
    }

    void End(const ReportTotals& t) override {
        const int closing = 2 + (header_.SignOff.EveryPage ? 0 : Lines(header_.SignOff)) +
                            (header_.Footer.EveryPage ? 0 : Lines(header_.Footer)) + (t.Orders == 0 ? 1 : 0);
        NeedRows(closing);
        y_ += kRow / 2;
        if (t.Orders == 0) {
            Text(kMargin, y_, labels_->NoOrders);
            y_ += kRow;
        }
        Text(kMargin, y_, TotalsText(*labels_, t, header_.Details));
        y_ += kRow;
        if (!header_.SignOff.EveryPage) BlockAt(header_.SignOff);
        if (!header_.Footer.EveryPage) BlockAt(header_.Footer);
        FlushText();
        FinishPage();
        cairo_destroy(cr_);
        cr_ = nullptr;
        cairo_surface_finish(surface_);
        const cairo_status_t status = cairo_surface_status(surface_);
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(std::string("PDF: ") + cairo_status_to_string(status));
        out_.Close();
    }

private:
    using GlyphCache = std::unordered_map<std::string, std::vector<std::pair<unsigned long, double>>>;

    OutFile out_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    ReportHeader header_;
    const ReportLabels* labels_ = &LabelsFor(ReportLanguage::Simplified);
    int page_ = 0;
    int footLines_ = 0;
    double y_ = 0;
    double size_ = 0;
    GlyphCache small_, large_;
    std::vector<cairo_glyph_t> glyphs_;
    std::vector<cairo_text_cluster_t> clusters_;
    std::string text_;

    static int Lines(const TextBlock& b) { return b.Empty() ? 0 : 1; }

    // Text as glyphs of the current font: each character is looked up in the font once per size
    // and then placed from the cache, which spares cairo's text-to-glyph step on every cell. The
    // glyphs of a row are shown together (FlushText), one text object instead of one per cell.
    void Text(double x, double y, const std::string& dbText) {
        if (dbText.empty()) return;
        const std::string utf8 = DbToUtf8(dbText);
        cairo_scaled_font_t* font = cairo_get_scaled_font(cr_);
        GlyphCache& cache = size_ == kFont ? small_ : large_;
        for (std::size_t at = 0; at < utf8.size();) {
            const std::size_t width = Utf8Width(static_cast<unsigned char>(utf8[at]));
            const std::string character = utf8.substr(at, width);
            at += width;
            auto it = cache.find(character);
            if (it == cache.end()) it = cache.emplace(character, Lookup(font, character)).first;
            for (const auto& [index, advance] : it->second) {
                glyphs_.push_back(cairo_glyph_t{index, x, y});
                x += advance;
            }
            // The text goes with its glyphs: a CJK font draws several characters with one glyph,
            // so the glyph alone would not tell a reader of the file which character it was.
            text_ += character;
            clusters_.push_back(cairo_text_cluster_t{static_cast<int>(character.size()), static_cast<int>(it->second.size())});
        }
    }

    void FlushText() {
        if (!clusters_.empty())
            cairo_show_text_glyphs(cr_, text_.data(), static_cast<int>(text_.size()), glyphs_.data(), static_cast<int>(glyphs_.size()),
                                   clusters_.data(), static_cast<int>(clusters_.size()), cairo_text_cluster_flags_t(0));
        text_.clear();
        glyphs_.clear();
        clusters_.clear();
    }

    static std::size_t Utf8Width(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

    static std::vector<std::pair<unsigned long, double>> Lookup(cairo_scaled_font_t* font, const std::string& character) {
        std::vector<std::pair<unsigned long, double>> found;
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(font, 0, 0, character.data(), static_cast<int>(character.size()), &glyphs, &count,
                                             nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
            return found;
        for (int i = 0; i < count; ++i) {
            cairo_text_extents_t extents;
            cairo_scaled_font_glyph_extents(font, &glyphs[i], 1, &extents);
            found.emplace_back(glyphs[i].index, extents.x_advance);
        }
        cairo_glyph_free(glyphs);
        return found;
    }

    void SetSize(double size) {
        FlushText();
        size_ = size;
        cairo_set_font_size(cr_, size);
    }

    // One block on one line: its three lines side by side.
    void BlockAt(const TextBlock& b) {
        if (b.Empty()) return;
        double x = kMargin;
        for (const auto& line : b.Lines) {
            Text(x, y_, line);
            x += 220;
        }
        y_ += kRow;
    }

    double Bottom() const { return kHeight - kMargin - kRow * (footLines_ + 1); }

    void NeedRows(int rows) {
        if (y_ + kRow * (rows - 1) > Bottom()) {
            FinishPage();
            StartPage();
        }
    }

    void StartPage() {
        ++page_;
        y_ = kMargin + 14;
        SetSize(15);
        Text(kMargin, y_, header_.Title);
        SetSize(kFont);
        Text(kWidth - kMargin - 60, y_, labels_->PageBefore + std::to_string(page_) + labels_->PageAfter);
        y_ += kRow * 1.4;
        const std::string sep = labels_->Separator;
        Text(kMargin, y_, labels_->Company + sep + header_.Company + "    " + labels_->User + sep + header_.User + "    " +
                              labels_->PrintDate + sep + header_.PrintDate);
        y_ += kRow;
        if (page_ == 1) {
            for (const auto& c : header_.Conditions) {
                Text(kMargin, y_, CutDbText(c, 230));
                y_ += kRow;
            }
        }
        y_ += kRow / 3;
        FlushText();
        cairo_set_line_width(cr_, 0.6);
        cairo_move_to(cr_, kMargin, y_ - kRow + 2);
        cairo_line_to(cr_, kWidth - kMargin, y_ - kRow + 2);
        cairo_stroke(cr_);
        for (std::size_t i = 0; i < std::size(kColumns); ++i) Text(kColumns[i].X, y_, labels_->Columns[i]);
        FlushText();
        cairo_move_to(cr_, kMargin, y_ + 3);
        cairo_line_to(cr_, kWidth - kMargin, y_ + 3);
        cairo_stroke(cr_);
        y_ += kRow * 1.2;
    }

    void FinishPage() {
        if (footLines_ > 0) {
            const double keep = y_;
            y_ = kHeight - kMargin - kRow * (footLines_ - 1);
            if (header_.SignOff.EveryPage) BlockAt(header_.SignOff);
            if (header_.Footer.EveryPage) BlockAt(header_.Footer);
            y_ = keep;
        }
        FlushText();
        cairo_show_page(cr_);
    }
};

}  // namespace

std::unique_ptr<ReportSink> MakePdfWriter(const std::string& path) { return std::make_unique<PdfWriter>(path); }

}  // namespace znp::repaircalls
