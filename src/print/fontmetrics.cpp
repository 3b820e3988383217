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

double weightedAverageCharWidth(const QFontMetricsF& fm) {
    // The weights of the classic average character width: how often each
    // lower-case letter and the blank occur in English text, per thousand.
    // Measured on the glyphs themselves rather than read from the font's
    // table, since a face with many wide non-Latin glyphs (Liberation Sans)
    // records a far larger average there than Arial does, though its Latin
    // letters have Arial's widths.
    static constexpr int kWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6, 35, 20,
                                         56, 56, 17, 4,  49,  56, 71, 31, 10, 18, 3, 18, 2};
    constexpr int kBlankWeight = 166;
    double sum = kBlankWeight * fm.horizontalAdvance(QLatin1Char(' '));
    for (int i = 0; i < 26; ++i)
        sum += kWeights[i] * fm.horizontalAdvance(QLatin1Char(char('a' + i)));
    return sum / 1000;
}

TextMetrics textMetricsCm(const QFontMetricsF& fm, double dotsPerInch) {
    const double cm = 2.54 / dotsPerInch;
    return {(fm.ascent() + fm.descent()) * cm, fm.ascent() * cm, weightedAverageCharWidth(fm) * cm};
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
