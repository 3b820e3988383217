/*
 * Keeps the cursor, font, paper and page state of a printout and turns it into calls on a concrete
 * device. Positions arrive in units of the scale mode and are held in centimetres, so a change of
 * mode does not move the cursor. The first output opens document and page through ensurePage(),
 * with the paper and orientation then in force; later changes wait for the next page. EndDoc() or
 * abortDoc() closes the job and resets the cursor.
 */
#include "print/printdevice.h"

#include <algorithm>
#include <cmath>

namespace tolva::print {

namespace paper {
// Sizes are for the upright sheet, width before height, whatever the orientation. An unlisted code
// gives an invalid QSizeF.
QSizeF sheetSizeCm(int code) {
    switch (code) {
    case kLetter:
        return {21.59, 27.94};
    case kLegal:
        return {21.59, 35.56};
    case kA4:
        return {21.0, 29.7};
    case kEnvelope10:
        return {10.4775, 24.13};
    default:
        return {};
    }
}
} // namespace paper

namespace {

// Centimetres per unit of a scale mode; 0 for a mode the printouts never use.
double cmPerUnit(int mode) {
    switch (mode) {
    case 1:
        return 2.54 / 1440; // twips
    case 2:
        return 2.54 / 72; // points
    case 5:
        return 2.54; // inches
    case 6:
        return 0.1; // millimetres
    case 7:
        return 1; // centimetres
    default:
        return 0;
    }
}

QString number(double v) {
    return QString::number(v, 'g', 6);
}

} // namespace

PrintDevice::PrintDevice() = default;
PrintDevice::~PrintDevice() = default;

bool PrintDevice::prepareJob(const QString&) {
    return true;
}
void PrintDevice::finishJob() {}

void PrintDevice::setStartPaper(int code, int orientation) {
    m_paper = code;
    m_orientation = orientation;
}

void PrintDevice::note(const QString& what) {
    if (m_trace)
        m_trace(what);
}

double PrintDevice::toCm(double v) const {
    return v * cmPerUnit(m_scaleMode);
}
double PrintDevice::fromCm(double v) const {
    return v / cmPerUnit(m_scaleMode);
}

void PrintDevice::setScaleMode(int mode) {
    note(QStringLiteral("ScaleMode ") + QString::number(mode));
    // An unknown mode is noted but not taken, since its factor of 0 would make fromCm() divide by
    // zero.
    if (cmPerUnit(mode) > 0)
        m_scaleMode = mode;
}

void PrintDevice::setFontName(const QString& name) {
    note(QStringLiteral("FontName ") + name);
    m_font.name = name;
    m_metricsValid = false;
}

void PrintDevice::setFontSize(double points) {
    note(QStringLiteral("FontSize ") + number(points));
    if (points > 0)
        m_font.size = points;
    m_metricsValid = false;
}

void PrintDevice::setFontBold(bool bold) {
    note(QStringLiteral("FontBold ") + QString::number(int(bold)));
    m_font.bold = bold;
    m_metricsValid = false;
}

void PrintDevice::setPaperSize(int code) {
    note(QStringLiteral("PaperSize ") + QString::number(code));
    m_paper = code;
}

void PrintDevice::setOrientation(int code) {
    note(QStringLiteral("Orientation ") + QString::number(code));
    if (code == paper::kPortrait || code == paper::kLandscape)
        m_orientation = code;
}

void PrintDevice::setCurrentX(double x) {
    m_x = toCm(x);
}

void PrintDevice::setCurrentY(double y) {
    m_y = toCm(y);
    // Marks the next line as placed by the caller, which exempts it from the page break in
    // printLine().
    m_yPlaced = true;
}

double PrintDevice::currentX() const {
    return fromCm(m_x);
}
double PrintDevice::currentY() const {
    return fromCm(m_y);
}

double PrintDevice::textHeight() {
    return fromCm(currentMetrics().lineHeight);
}

const TextMetrics& PrintDevice::currentMetrics() {
    if (!m_metricsValid) {
        m_metrics = metrics(m_font);
        m_metricsValid = true;
    }
    return m_metrics;
}

void PrintDevice::ensurePage() {
    if (!m_documentOpen) {
        m_documentOpen = true; // before the device's part, so a failure there is aborted too
        beginDocument();
    }
    if (!m_pageOpen) {
        m_pageOpen = true;
        // Fixed for the whole page, so a paper change in mid-page does not alter where its lines
        // break.
        m_pageArea = printableSize(m_paper, m_orientation);
        beginPage(m_paper, m_orientation);
    }
}

QPointF PrintDevice::printableOrigin() {
    const QPointF cm = printableOffset(m_paper, m_orientation);
    return {fromCm(cm.x()), fromCm(cm.y())};
}

void PrintDevice::setLineEnd(double x) {
    // Zero or less lifts the limit. A limit set here lasts over lines and pages until the document
    // closes.
    m_lineEnd = x > 0 ? toCm(x) : 0;
}

void PrintDevice::setAlignment(double dxMm, double dyMm) {
    // Millimetres to centimetres: 2 mm becomes 0.2. The shift is added only when drawing, so
    // cursor positions and page breaks do not see it.
    m_shiftX = dxMm / 10;
    m_shiftY = dyMm / 10;
}

void PrintDevice::drawLine(double x1, double y1, double x2, double y2) {
    note(QStringLiteral("DrawLine"));
    ensurePage();
    drawRule(toCm(x1) + m_shiftX, toCm(y1) + m_shiftY, toCm(x2) + m_shiftX, toCm(y2) + m_shiftY);
}

void PrintDevice::printLine(const PrintLine& line) {
    note(QStringLiteral("Line"));
    ensurePage();
    const TextMetrics& m = currentMetrics();
    // A flowing line that would pass the bottom edge goes to the next page;
    // the top line of a page always prints, however small the page.
    if (!m_yPlaced && m_y > 0 && m_y + m.lineHeight > m_pageArea.height() + 1e-9) {
        m_pageOpen = false;
        // m_x is left alone, so a line given a column still starts there on the new page.
        m_y = 0;
        ensurePage();
    }
    const double zoneWidth = 14 * m.averageCharWidth;
    const auto& pieces = line.pieces();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const auto& piece = pieces[i];
        if (piece.zone) {
            // Goes to the start of the next zone, even from exactly on a zone's start. With an
            // average width of 0.2 a zone is 2.8 wide: 3.0 goes to 5.6, and 5.6 to 8.4. The 1e-9
            // keeps a rounding error just below 5.6 from stopping at 5.6 again.
            if (zoneWidth > 0)
                m_x = (std::floor(m_x / zoneWidth + 1e-9) + 1) * zoneWidth;
            continue;
        }
        const double right = m_lineEnd > 0 ? std::min(m_lineEnd, m_pageArea.width()) : m_pageArea.width();
        const double room = right - m_x;
        if (!piece.text.isEmpty() && room > 0)
            drawText(m_x + m_shiftX, m_y + m_shiftY, piece.text, m_font, room);
        // The width of the last text of a line is never needed.
        const bool followed = i + 1 < pieces.size();
        // Advances even when there was no room to draw, so the pieces after it keep their places.
        if (followed && !piece.text.isEmpty())
            m_x += textWidth(m_font, piece.text);
    }
    // Back to the left edge after each line, so a caller printing in a column sets the X position
    // every time.
    m_x = 0;
    m_y += m.lineHeight;
    m_yPlaced = false;
}

void PrintDevice::NewPage() {
    note(QStringLiteral("NewPage"));
    ensurePage(); // a NewPage before any output still ends a (blank) page
    // The next page opens only with the next output, so a NewPage right before EndDoc adds no
    // blank sheet.
    m_pageOpen = false;
    m_x = 0;
    m_y = 0;
    m_yPlaced = false;
}

void PrintDevice::EndDoc() {
    note(QStringLiteral("EndDoc"));
    if (!m_documentOpen)
        return;
    // The state is reset first, so the document no longer counts as open if endDocument() throws.
    closeDocumentState();
    endDocument();
}

void PrintDevice::abortDoc() {
    // Also with no document open: a job prepared and never begun (a file
    // opened for it) is given up too.
    closeDocumentState();
    abortDocument();
}

// Font, scale mode, paper, orientation and alignment are kept, so they carry over into the next
// document unless set again.
void PrintDevice::closeDocumentState() {
    m_done = 0;
    m_lineEnd = 0;
    m_documentOpen = false;
    m_pageOpen = false;
    m_x = 0;
    m_y = 0;
    m_yPlaced = false;
}

} // namespace tolva::print
