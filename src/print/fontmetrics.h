#pragma once

#include "print/printdevice.h"

#include <QFont>
#include <QImage>
#include <memory>

class QFontMetricsF;

namespace tolva::print {

// The Qt font for a printout's typeface. "Arial" and "MS Sans Serif" are
// found through fontconfig, which falls back to Liberation Sans, a face with
// Arial's widths.
QFont qtFont(const PrintFont& font);

// Font metrics at a fixed resolution, without a printer: what a device of
// that many dots per inch measures. The recording device and the preview use
// it; the Qt device measures on its own paint device.
class ResolutionMetrics {
public:
    explicit ResolutionMetrics(int dotsPerInch);
    ~ResolutionMetrics();
    ResolutionMetrics(const ResolutionMetrics&) = delete;
    ResolutionMetrics& operator=(const ResolutionMetrics&) = delete;

    int dotsPerInch() const { return m_dpi; }
    TextMetrics metrics(const PrintFont& font);
    double textWidth(const PrintFont& font, const QString& text); // cm

private:
    const QFontMetricsF& fontMetrics(const PrintFont& font);
    int m_dpi;
    QImage m_device; // only its resolution is used
    PrintFont m_cachedFor;
    std::unique_ptr<QFontMetricsF> m_cached;
};

// The average character width of a font: the lower-case letters and the
// blank, each by how often it occurs in English text.
double weightedAverageCharWidth(const QFontMetricsF& fm);

// TextMetrics of fm, measured at dotsPerInch, in centimetres.
TextMetrics textMetricsCm(const QFontMetricsF& fm, double dotsPerInch);

} // namespace tolva::print
