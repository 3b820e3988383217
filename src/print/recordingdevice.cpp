/*
 * Records a printout in memory instead of printing it. The base class calls the overrides here:
 * beginDocument appends a document, beginPage a page, and the drawing calls add to the last page
 * of the last document, so they rely on both having been begun. The end of a document only sets a
 * flag, which leaves its contents there to be read afterwards.
 */
#include "print/recordingdevice.h"

#include "base/error.h"

namespace tolva::print {

RecordingDevice::RecordingDevice(int dotsPerInch, int startPaper, int startOrientation)
    : m_metrics(dotsPerInch), m_startPaper(startPaper) {
    setStartPaper(startPaper, startOrientation);
    setTrace([this](const QString& what) { trace << what; });
}

bool RecordingDevice::makeCurrent(int index) {
    if (index < 0 || index >= printers.size())
        return false;
    current = index;
    return true;
}

QString RecordingDevice::currentPrinterName() const {
    return printers.value(current);
}

QStringList RecordingDevice::textsOf(int document, int page) const {
    QStringList out;
    for (const RecordedText& t : documents.at(document).pages.at(page).texts)
        out << t.text;
    return out;
}

QSizeF RecordingDevice::printableSize(int paperCode, int orientation) {
    // Paper code 0 means the start paper; if that gives no size either, Letter is used.
    QSizeF sheet = paper::sheetSizeCm(paperCode ? paperCode : m_startPaper);
    if (sheet.isEmpty())
        sheet = paper::sheetSizeCm(paper::kLetter);
    // The sheet is turned before the margins come off: Letter in landscape is 27.94 x 21.59 cm,
    // and a margin of 0.4233 leaves 27.0934 x 20.7434.
    if (orientation == paper::kLandscape)
        sheet.transpose();
    return {sheet.width() - 2 * margin, sheet.height() - 2 * margin};
}

void RecordingDevice::beginDocument() {
    documents.append(RecordedDocument());
}

void RecordingDevice::beginPage(int paperCode, int orientation) {
    if (!failNextPage.isEmpty()) {
        const QString reason = failNextPage;
        // Cleared before the throw, so only one page fails; the failed page is not appended.
        failNextPage.clear();
        throw Error(Error::Code::Io, reason);
    }
    documents.last().pages.append({paperCode, orientation, printableSize(paperCode, orientation), {}, {}});
}

void RecordingDevice::drawText(double x, double y, const QString& text, const PrintFont& font,
                               double maxWidth) {
    // The text is stored whole even when it is marked as cut. The tiny allowance keeps rounding
    // from marking a text that just fits.
    const bool cut = m_metrics.textWidth(font, text) > maxWidth + 1e-9;
    documents.last().pages.last().texts.append({x, y, text, font, cut, maxWidth});
}

void RecordingDevice::drawRule(double x1, double y1, double x2, double y2) {
    documents.last().pages.last().lines.append({x1, y1, x2, y2});
}

void RecordingDevice::endDocument() {
    documents.last().ended = true;
}

void RecordingDevice::abortDocument() {
    // An ended document keeps its state, and with no document at all there is nothing to mark.
    if (!documents.isEmpty() && !documents.last().ended)
        documents.last().aborted = true;
}

} // namespace tolva::print
