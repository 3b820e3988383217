#pragma once

#include "print/printdevice.h"

#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <array>
#include <memory>

class QPagedPaintDevice;
class QFontMetricsF;

namespace tolva::print {

// Draws the pages of one document on a Qt paged device (a printer, a PDF
// writer, the preview's printer): positions in centimetres from the top-left
// corner of the printable area, text kept as text. One renderer per
// document; the device must outlive it.
class PageRenderer {
public:
    PageRenderer(QPagedPaintDevice& device, int dotsPerInch);
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // The first page begins painting; later ones begin a new sheet. False
    // when the device refuses.
    bool beginPage(const QPageLayout& layout);
    // Text with its top-left corner at (x, y) cm; the characters that do not
    // fit whole within maxWidth cm are left out.
    void drawText(double x, double y, const QString& text, const PrintFont& font, double maxWidth);
    // A thin line (a quarter point) between two points, in cm.
    void drawLine(double x1, double y1, double x2, double y2);
    // Ends painting; false when the device reports a failure.
    bool end();
    bool isActive() const { return m_painter.isActive(); }

private:
    void useFont(const PrintFont& font);
    bool surelyFits(const QString& text, double room);

    QPagedPaintDevice& m_device;
    double m_dotsPerCm;
    QPainter m_painter;
    bool m_begun = false;
    bool m_hasFont = false;
    bool m_hasPen = false;
    PrintFont m_font;
    std::unique_ptr<QFontMetricsF> m_metrics; // of m_font on the device
    double m_ascent = 0;                      // m_metrics's, asked for once a font
    std::array<double, 256> m_latin1Advance;  // of m_font, -1 until measured
};

// The layout of a page for a paper code and an orientation, with `margins`
// (points) on every side; code 0 keeps fallback's page size.
QPageLayout pageLayoutFor(int paperCode, int orientation, const QPageLayout& fallback, double marginPoints);

// The paper code of a Qt page size, 0 for one without a code here.
int paperCodeOf(const QPageSize& size);

} // namespace tolva::print
