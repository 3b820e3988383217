#pragma once

#include "print/fontmetrics.h"
#include "print/printdevice.h"

#include <QList>

namespace tolva::print {

// One text as it was put on a page, in centimetres from the top-left corner
// of the printable area.
struct RecordedText {
    double x = 0;
    double y = 0;
    QString text;
    PrintFont font;
    bool cut = false; // part of it lay past the right edge
    double room = 0;  // cm from x to where the line is cut
};

// A thin line, in centimetres like a text.
struct RecordedLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct RecordedPage {
    int paperSize = 0;   // code in force when the page began (0: the printer's own)
    int orientation = 0; // 1 portrait, 2 landscape
    QSizeF printable;    // cm
    QList<RecordedText> texts;
    QList<RecordedLine> lines;
};

struct RecordedDocument {
    QList<RecordedPage> pages;
    bool ended = false;   // handed on by EndDoc
    bool aborted = false; // discarded by abortDoc
};

// A device that keeps what it was given: the documents, their pages with
// paper and orientation, each text with its place and font. Metrics are
// those of the real fonts at dotsPerInch. Its printers are a list the test
// gives; the printable area is the sheet less `margin` on every side.
class RecordingDevice : public PrintDevice {
public:
    explicit RecordingDevice(int dotsPerInch = 1200, int startPaper = paper::kLetter,
                             int startOrientation = paper::kPortrait);

    QStringList printers;
    int current = 0;        // index into printers of the current one
    double margin = 0.4233; // cm, 1/6 inch
    QList<RecordedDocument> documents;
    QStringList trace; // every operation, see PrintDevice::setTrace
    // When set, the next begin of a page raises this message (a printer
    // that refuses the job), once.
    QString failNextPage;

    QStringList installedPrinters() const override { return printers; }
    bool makeCurrent(int index) override;
    QString currentPrinterName() const override;

    // Every text of a document's page, for short checks.
    QStringList textsOf(int document, int page) const;

protected:
    TextMetrics metrics(const PrintFont& font) override { return m_metrics.metrics(font); }
    double textWidth(const PrintFont& font, const QString& text) override {
        return m_metrics.textWidth(font, text);
    }
    QSizeF printableSize(int paperCode, int orientation) override;
    void beginDocument() override;
    void beginPage(int paperCode, int orientation) override;
    void drawText(double x, double y, const QString& text, const PrintFont& font, double maxWidth) override;
    void drawRule(double x1, double y1, double x2, double y2) override;
    QPointF printableOffset(int, int) override { return {margin, margin}; }
    void endDocument() override;
    void abortDocument() override;

private:
    ResolutionMetrics m_metrics;
    int m_startPaper;
};

} // namespace tolva::print
