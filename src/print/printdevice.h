#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "base/error.h"
#include <functional>
#include <vector>

namespace tolva::print {

// A typeface as the printouts ask for it.
struct PrintFont {
    QString name = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool operator==(const PrintFont&) const = default;
};

// What a device knows of a font, in centimetres at its own resolution.
struct TextMetrics {
    double lineHeight = 0;       // one line of text: ascent + descent
    double ascent = 0;           // top of the line to the baseline
    double averageCharWidth = 0; // one column of a print zone
};

// Paper sizes and orientations by the codes the printouts use.
namespace paper {
constexpr int kLetter = 1;      // 8 1/2 x 11 in
constexpr int kLegal = 5;       // 8 1/2 x 14 in
constexpr int kA4 = 9;          // 210 x 297 mm
constexpr int kEnvelope10 = 20; // No. 10 envelope, 4 1/8 x 9 1/2 in
constexpr int kPortrait = 1;
constexpr int kLandscape = 2;
// Width x height of the sheet in centimetres, portrait; empty for a code
// that is not one of the above.
QSizeF sheetSizeCm(int code);
} // namespace paper

// One line for PrintDevice::printLine: texts joined by tight separators
// (the next text begins where the last one ends) and zone separators (the
// next text begins at the next print zone, 14 columns wide, counted from
// x = 0; several in a row move one zone each).
class PrintLine {
public:
    PrintLine() = default;
    PrintLine& text(const QString& t) {
        m_pieces.push_back({t, false});
        return *this;
    }
    PrintLine& zones(int count = 1) {
        for (int i = 0; i < count; ++i)
            m_pieces.push_back({QString(), true});
        return *this;
    }
    struct Piece {
        QString text;
        bool zone = false;
    };
    const std::vector<Piece>& pieces() const { return m_pieces; }

private:
    std::vector<Piece> m_pieces;
};

// The printer every printout draws on. The operations of the printouts are
// written here once, so every device lays a page out the same way; a device
// supplies the printers it offers, the font metrics at its resolution and
// the drawing of pages.
//
// Coordinates are centimetres inside the device and in the unit of
// scaleMode() outside (7 = centimetres, 1 = twips, the device's start),
// from the top-left corner of the printable area. Every setting (unit,
// font, paper, orientation) lasts from one printout to the next until it is
// set again. The first output after the start or after EndDoc begins a
// document and its page; the first after NewPage the next page. Paper size
// and orientation take effect for the pages begun after they are set.
//
// Text past the right edge of the printable area (or a line end set with
// setLineEnd) is cut there, between characters. A line that
// follows the one before it (no CurrentY set since) and would pass the
// bottom edge moves on to a new page; lines placed with CurrentY print where
// they are put.
//
// The drawing may fail (a printer gone, a file that cannot be written):
// the device raises tolva::Error, and whoever runs the printout calls
// abortDoc(), which discards the document unsent.
// Raised from a progress handler when the user cancels a printout: it ends
// the printout like a failure, but is no failure to report.
class PrintCancelled : public Error {
public:
    PrintCancelled() : Error(Error::Code::Io, QStringLiteral("cancelled")) {}
};

class PrintDevice {
public:
    PrintDevice();
    virtual ~PrintDevice();
    PrintDevice(const PrintDevice&) = delete;
    PrintDevice& operator=(const PrintDevice&) = delete;

    // The installed printers, by device name, in the service's order, and
    // the one that is current.
    virtual QStringList installedPrinters() const = 0;
    // Makes installedPrinters()[index] current; false when it is not there.
    virtual bool makeCurrent(int index) = 0;
    // The name of where the output goes, for messages.
    virtual QString currentPrinterName() const = 0;

    // Before a printout: false ends it before anything is printed (the
    // user declined to name a file, say). dataFolder is where a relative
    // file name is taken.
    virtual bool prepareJob(const QString& dataFolder);
    // After a printout that ended its document without failing, and after
    // the wait cursor is gone (the preview opens here).
    virtual void finishJob();

    void setScaleMode(int mode); // 1 twips, 2 points, 5 inches, 6 mm, 7 cm
    int scaleMode() const { return m_scaleMode; }
    void setFontName(const QString& name);
    void setFontSize(double points);
    void setFontBold(bool bold);
    const PrintFont& font() const { return m_font; }
    void setPaperSize(int code);
    int paperSize() const { return m_paper; }
    void setOrientation(int code);
    int orientation() const { return m_orientation; }
    void setCurrentX(double x);
    void setCurrentY(double y);
    double currentX() const;
    double currentY() const;

    void printLine(const PrintLine& line);
    void printText(const QString& text) { printLine(PrintLine().text(text)); }
    void printEmptyLine() { printLine(PrintLine()); }
    void NewPage();
    void EndDoc();
    // Discards an open document (and a prepared job) without handing it
    // on. Never raises.
    void abortDoc();
    bool documentOpen() const { return m_documentOpen; }

    // The current font's line height and column, in the unit of scaleMode.
    double textHeight();

    // Where the printable area's top-left corner lies on the sheet, in the
    // unit of scaleMode, for the paper and orientation in force: what a
    // printout on pre-cut stock (a sheet of labels) places itself by.
    QPointF printableOrigin();
    // Lines printed from now on are cut at x (unit of scaleMode) instead of
    // at the printable area's right edge, where x lies left of that edge;
    // 0 or less cuts at the edge again, as does the end of the document. A
    // line is cut between characters: those that do not fit whole are not
    // printed.
    void setLineEnd(double x);
    // Every position drawn from now on is moved right by dxMm and down by
    // dyMm millimetres on the sheet: the user's correction for a printer
    // that feeds its paper off. Cutting and page breaks are worked out
    // before the move, so the move changes no layout.
    void setAlignment(double dxMm, double dyMm);
    // A thin straight line between two points (unit of scaleMode), for
    // test sheets; it begins a document and page like a line of text.
    void drawLine(double x1, double y1, double x2, double y2);

    // Called by the printouts once for each person (or row) done; the
    // handler sees the count so far and may raise PrintCancelled to end
    // the printout. The document is then discarded like a failed one.
    void setProgress(std::function<void(int done)> handler) { m_progress = std::move(handler); }
    // Set while a progress window shows the printout: it keeps the program's
    // windows repainted, so a printout need not let events run itself.
    void setProgressShown(bool shown) { m_progressShown = shown; }
    bool progressShown() const { return m_progressShown; }
    void itemDone() {
        ++m_done;
        if (m_progress)
            m_progress(m_done);
    }
    // A trace of every setting and line, for tests of the order of steps:
    // "ScaleMode 7", "FontName Arial", "FontSize 8", "FontBold 1",
    // "PaperSize 20", "Orientation 2", "Line", "NewPage", "EndDoc".
    void setTrace(std::function<void(const QString&)> trace) { m_trace = std::move(trace); }

protected:
    virtual TextMetrics metrics(const PrintFont& font) = 0;
    virtual double textWidth(const PrintFont& font, const QString& text) = 0;
    // Width x height of the printable area, in cm, for a paper code and an
    // orientation.
    virtual QSizeF printableSize(int paperCode, int orientation) = 0;
    virtual void beginDocument() = 0;
    virtual void beginPage(int paperCode, int orientation) = 0;
    // Draws text with its top-left corner at (x, y); maxWidth is what is
    // left of the printable area's width, where the text is cut.
    virtual void drawText(double x, double y, const QString& text, const PrintFont& font,
                          double maxWidth) = 0;
    // A thin line between two points of the printable area, in cm.
    virtual void drawRule(double x1, double y1, double x2, double y2) = 0;
    // Where the printable area's top-left corner lies on the sheet, in cm.
    virtual QPointF printableOffset(int paperCode, int orientation) = 0;
    virtual void endDocument() = 0;
    // Also called when no document is open; must not raise.
    virtual void abortDocument() = 0;

    // For a device's constructor: the paper it starts with (0 for the
    // printer's own).
    void setStartPaper(int code, int orientation);

private:
    void note(const QString& what);
    void ensurePage();
    // No document or page open; the position back at the top left.
    void closeDocumentState();
    const TextMetrics& currentMetrics();
    double toCm(double v) const;
    double fromCm(double v) const;

    int m_scaleMode = 1;
    PrintFont m_font;
    int m_paper = 0;
    int m_orientation = paper::kPortrait;
    double m_lineEnd = 0; // cm; 0 for the printable area's edge
    double m_shiftX = 0;  // cm, the alignment
    double m_shiftY = 0;  // cm
    int m_done = 0;       // items of the document being printed
    std::function<void(int)> m_progress;
    bool m_progressShown = false;
    double m_x = 0; // cm
    double m_y = 0; // cm
    bool m_yPlaced = false;
    bool m_documentOpen = false;
    bool m_pageOpen = false;
    QSizeF m_pageArea;
    bool m_metricsValid = false;
    TextMetrics m_metrics;
    std::function<void(const QString&)> m_trace;
};

} // namespace tolva::print
