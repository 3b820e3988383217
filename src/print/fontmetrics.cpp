#include "print/fontmetrics.h"

#include <QFontMetricsF>
#include <cmath>

namespace tolva::print {

QFont qtFont(const PrintFont& font) {
    QFont f(font.name);
    f.setPointSizeF(font.size);
    f.setBold(font.bold);
    // Outlines at the printer's resolution, not pixels hinted for a screen,
    // so widths measured here are the widths on paper.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    f.setKerning(false);
    return f;
}

TextMetrics textMetricsCm(const QFontMetricsF& fm, double dotsPerInch) {
    const double cm = 2.54 / dotsPerInch;
    return {(fm.ascent() + fm.descent()) * cm, fm.ascent() * cm, fm.averageCharWidth() * cm};
}

ResolutionMetrics::ResolutionMetrics(int dotsPerInch)
    : m_dpi(dotsPerInch), m_device(1, 1, QImage::Format_Mono) {
    const int dotsPerMeter = int(std::lround(dotsPerInch / 0.0254));
    m_device.setDotsPerMeterX(dotsPerMeter);
    m_device.setDotsPerMeterY(dotsPerMeter);
}

ResolutionMetrics::~ResolutionMetrics() = default;

const QFontMetricsF& ResolutionMetrics::fontMetrics(const PrintFont& font) {
    if (!m_cached || !(m_cachedFor == font)) {
        m_cached = std::make_unique<QFontMetricsF>(qtFont(font), &m_device);
        m_cachedFor = font;
    }
    return *m_cached;
}

TextMetrics ResolutionMetrics::metrics(const PrintFont& font) {
    return textMetricsCm(fontMetrics(font), m_dpi);
}

double ResolutionMetrics::textWidth(const PrintFont& font, const QString& text) {
    return fontMetrics(font).horizontalAdvance(text) * 2.54 / m_dpi;
}

} // namespace tolva::print
