#include "print/ui/pagerenderer.h"

#include "print/fontmetrics.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPen>

namespace tolva::print {

namespace {
QPageSize::PageSizeId pageSizeIdOf(int code) {
    switch (code) {
    case paper::kLetter:
        return QPageSize::Letter;
    case paper::kLegal:
        return QPageSize::Legal;
    case paper::kA4:
        return QPageSize::A4;
    case paper::kEnvelope10:
        return QPageSize::Comm10E;
    default:
        return QPageSize::Custom;
    }
}
} // namespace

QPageLayout pageLayoutFor(int paperCode, int orientation, const QPageLayout& fallback, double marginPoints) {
    const QPageSize::PageSizeId id = pageSizeIdOf(paperCode);
    const QPageSize size = id == QPageSize::Custom ? fallback.pageSize() : QPageSize(id);
    const QMarginsF margins(marginPoints, marginPoints, marginPoints, marginPoints);
    return QPageLayout(size,
                       orientation == paper::kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       margins, QPageLayout::Point);
}

int paperCodeOf(const QPageSize& size) {
    for (int code : {paper::kLetter, paper::kLegal, paper::kA4, paper::kEnvelope10})
        if (size.id() == pageSizeIdOf(code))
            return code;
    return 0;
}

PageRenderer::PageRenderer(QPagedPaintDevice& device, int dotsPerInch)
    : m_device(device), m_dotsPerCm(dotsPerInch / 2.54) {}

PageRenderer::~PageRenderer() {
    if (m_painter.isActive())
        m_painter.end();
}

bool PageRenderer::beginPage(const QPageLayout& layout) {
    if (!m_begun) {
        m_begun = true;
        m_device.setPageLayout(layout);
        return m_painter.begin(&m_device);
    }
    // A printer (the preview's) takes no new layout while it prints; its
    // pages keep the first one's, which is all a printout asks for.
    if (!(m_device.pageLayout() == layout) && m_painter.device()->devType() != QInternal::Printer)
        m_device.setPageLayout(layout);
    return m_device.newPage();
}

void PageRenderer::useFont(const PrintFont& font) {
    if (m_hasFont && m_font == font)
        return;
    const QFont f = qtFont(font);
    m_painter.setFont(f);
    m_metrics = std::make_unique<QFontMetricsF>(f, &m_device);
    m_ascent = m_metrics->ascent();
    m_latin1Advance.fill(-1);
    m_font = font;
    m_hasFont = true;
}

void PageRenderer::drawText(double x, double y, const QString& text, const PrintFont& font, double maxWidth) {
    useFont(font);
    const QPointF at(x * m_dotsPerCm, y * m_dotsPerCm + m_ascent);
    const double room = maxWidth * m_dotsPerCm;
    if (surelyFits(text, room) || m_metrics->horizontalAdvance(text) <= room) {
        m_painter.drawText(at, text);
        return;
    }
    // Cut between characters: the longest beginning that fits whole, so no
    // half letter is drawn under a clip and none lands past the edge.
    qsizetype low = 0, high = text.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (m_metrics->horizontalAdvance(text.left(mid)) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    // A surrogate pair is never split.
    if (low > 0 && low < text.size() && text[low - 1].isHighSurrogate())
        --low;
    if (low > 0)
        m_painter.drawText(at, text.left(low));
}

void PageRenderer::drawLine(double x1, double y1, double x2, double y2) {
    if (!m_hasPen) {
        // A quarter point at the device's resolution.
        m_painter.setPen(QPen(Qt::black, m_dotsPerCm * 2.54 / 72 / 4));
        m_hasPen = true;
    }
    m_painter.drawLine(QPointF(x1 * m_dotsPerCm, y1 * m_dotsPerCm),
                       QPointF(x2 * m_dotsPerCm, y2 * m_dotsPerCm));
}

// Measuring a text shapes it a second time, which costs as much as drawing
// it. Printouts are mostly Latin-1, whose letters are measured once each: a
// text whose letters add up well inside the room fits.
bool PageRenderer::surelyFits(const QString& text, double room) {
    double width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u > 0xff)
            return false;
        double& advance = m_latin1Advance[u];
        if (advance < 0)
            advance = m_metrics->horizontalAdvance(c);
        width += advance;
    }
    return width * 1.05 < room;
}

bool PageRenderer::end() {
    if (!m_painter.isActive())
        return !m_begun;
    return m_painter.end();
}

} // namespace tolva::print
