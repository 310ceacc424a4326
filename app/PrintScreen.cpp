// TPrintScreen: see PrintScreen.h.
#include "app/PrintScreen.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <filesystem>

#include "app/TerminalArea.h"
#include "platform/Canvas.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtPrintService.h"
#include "screen/CustomScreen.h"

namespace fs = std::filesystem;

namespace {

// A canvas that draws in black on white paper what the painter asks in
// colours: every background is the paper, all text and lines are black,
// but text in its background's own colour stays unseen, as on the screen.
class BlackOnWhiteCanvas final : public Canvas {
public:
    explicit BlackOnWhiteCanvas(Canvas& paper) : paper_(paper) {}

    void setFont(const CanvasFont& font) override { paper_.setFont(font); }
    const CanvasFont& font() const override { return paper_.font(); }
    // Colours are only recorded here; apply() turns them into black or white when something is
    // drawn.
    void setBrushColor(uint32_t bgr) override { brush_ = bgr; }
    void setPenColor(uint32_t bgr) override { pen_ = bgr; }
    void setFontColor(uint32_t bgr) override { fontColor_ = bgr; }
    int textWidth(const std::string& text) override { return paper_.textWidth(text); }
    int textHeight(const std::string& text) override { return paper_.textHeight(text); }
    // Every drawing call first sets the paper's brush, pen and font colours from the recorded
    // ones.
    void textOut(int x, int y, const std::string& text) override {
        apply();
        paper_.textOut(x, y, text);
    }
    void fillRect(int left, int top, int right, int bottom) override {
        apply();
        paper_.fillRect(left, top, right, bottom);
    }
    void rectangle(int left, int top, int right, int bottom) override {
        apply();
        paper_.rectangle(left, top, right, bottom);
    }
    void line(int x1, int y1, int x2, int y2) override {
        apply();
        paper_.line(x1, y1, x2, y2);
    }
    // The pixel's own colour goes through the same mapping as text and lines.
    void setPixel(int x, int y, uint32_t bgr) override {
        apply();
        paper_.setPixel(x, y, inkOf(bgr));
    }

private:
    static constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
    // Ink matching the current background turns white, so it stays unseen; any other colour prints
    // black. Text 0x000080 on brush 0x000080 gives white, and text 0xFFFFFF on brush 0 gives
    // black.
    uint32_t inkOf(uint32_t colour) const { return colour == brush_ ? kWhite : kBlack; }
    void apply() {
        // The background is always white paper, whatever colour the painter asked for.
        paper_.setBrushColor(kWhite);
        paper_.setFontColor(inkOf(fontColor_));
        paper_.setPenColor(inkOf(pen_));
    }

    Canvas& paper_;
    // Until the painter sets colours, pen and font ink differ from the brush and so print black.
    uint32_t brush_ = 0, pen_ = kWhite, fontColor_ = kWhite;
};

}  // namespace

TPrintScreen::TPrintScreen(TTerminalArea& area, std::string baseFolder)
    : area_(area), baseFolder_(std::move(baseFolder)) {}

std::string TPrintScreen::shown(const std::string& file) const {
    std::error_code ec;
    const fs::path path = fs::absolute(file, ec).lexically_normal();
    const fs::path relative = path.lexically_relative(fs::absolute(baseFolder_, ec).lexically_normal());
    // The relative path is used only when the file lies inside the base folder. With base /k,
    // /k/reports/screen.pdf shows as reports/screen.pdf, while /tmp/x.pdf or the base folder
    // itself shows as the full path.
    if (!relative.empty() && *relative.begin() != ".." && *relative.begin() != ".")
        return relative.generic_string();
    return path.string();
}

std::string TPrintScreen::freePdfFile() const {
    const fs::path folder = fs::path(baseFolder_) / "reports";
    std::error_code ec;
    fs::path file = folder / "screen.pdf";
    // Counts up from 1 until a name is free: screen.pdf, then screen1.pdf, then screen2.pdf. The
    // existence check uses the error-code overload, so a check that fails counts as a free name.
    for (int k = 1; fs::exists(file, ec); ++k) file = folder / ("screen" + std::to_string(k) + ".pdf");
    return file.lexically_normal().string();
}

TPrintScreen::Result TPrintScreen::run(QWidget* parent, bool blackOnWhite) {
    Result result;
    // Screen resolution: the painter's pixels and the screen font's points
    // then measure alike on paper; the page is scaled to fit as a whole.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setDocName(QStringLiteral("Korvid screen"));
    printer.setPageOrientation(QPageLayout::Landscape);
    // The dialog offers this file for Print to File (PDF); its folder must
    // be there for the dialog to take it.
    const std::string offered = freePdfFile();
    std::error_code ec;
    // A failure here is not reported; the dialog then deals with the folder being absent.
    fs::create_directories(fs::path(offered).parent_path(), ec);
    printer.setOutputFileName(QString::fromStdString(offered));
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    // Cancelling returns printed false with an empty error, which is how callers tell a cancel
    // from a failure.
    if (dialog.exec() != QDialog::Accepted) return result;
    // PDF output format is how Print to File shows up once the dialog is accepted.
    result.toFile = printer.outputFormat() == QPrinter::PdfFormat;
    result.target = result.toFile ? shown(printer.outputFileName().toStdString())
                                  : printer.printerName().toStdString();
    result.printed = paint(printer, blackOnWhite, result.error);
    return result;
}

bool TPrintScreen::paint(QPrinter& printer, bool blackOnWhite, QString& error) {
    const TTerminalScreen& screen = area_.screen();
    const TTerminalPage page = screen.page ? screen.page() : TTerminalPage{};
    const QSize pixels(page.columns * page.cellWidth, page.rows * page.cellHeight);
    // Covers a screen without a painter as well as a page with zero columns, rows or cell size.
    if (!screen.paint || pixels.isEmpty()) {
        error = QStringLiteral("There is no screen to print.");
        return false;
    }
    QtPrintService::keepMinimumMargins(printer);
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = QStringLiteral("The printer %1 cannot start the page.").arg(printer.printerName());
        return false;
    }
    // The painter's origin is the corner of the page's margins.
    const QRectF room = printer.pageLayout().paintRectPixels(printer.resolution());
    // One uniform scale that fits both ways: a room of 1000x700 and a page of 800x600 pixels give
    // min(1.25, 1.1667), about 1.167, so the height limits it.
    const double scale = std::min(room.width() / pixels.width(), room.height() / pixels.height());
    painter.scale(scale, scale);
    // The clip is set in page pixels after scaling, so nothing the painter draws past the page
    // reaches the paper.
    painter.setClipRect(QRect(QPoint(0, 0), pixels));
    QtCanvas canvas(&painter, area_.codePage());
    canvas.setFont(area_.screenFont(), area_.qfont());
    BlackOnWhiteCanvas blackOnWhiteCanvas(canvas);
    TPaintMessage message;
    // The screen's own painter draws onto whichever canvas is chosen, so black-on-white needs no
    // change to the painter.
    message.canvas = blackOnWhite ? static_cast<Canvas*>(&blackOnWhiteCanvas) : &canvas;
    message.right = pixels.width();
    message.bottom = pixels.height();
    screen.paint(message);
    // Ending the painter finishes the page; a failure here means the output may be incomplete.
    if (!painter.end()) {
        error = QStringLiteral("The printer %1 cannot finish the page.").arg(printer.printerName());
        return false;
    }
    return true;
}
