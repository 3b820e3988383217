#include "print/avery5160.h"
#include "print/printouts.h"
#include "print/printoutsupport.h"
#include "print/printservices.h"

namespace tolva::print {

using namespace detail;

namespace {
constexpr double kSheetWidth = 8.5 * 2.54;
constexpr double kSheetHeight = 11 * 2.54;
// Tick lengths of the ruler: every millimetre, every 5, every 10 (cm).
constexpr double kTickMm = 0.15;
constexpr double kTickHalf = 0.3;
constexpr double kTickCm = 0.5;

double tickLength(int mm) {
    return mm % 10 == 0 ? kTickCm : mm % 5 == 0 ? kTickHalf : kTickMm;
}
} // namespace

void PrintAlignmentSheet(PrintDevice& device) {
    WaitCursor wait;
    // On the paper of the labels, so it can be held against a sheet of them.
    device.setPaperSize(paper::kLetter);
    device.setOrientation(paper::kPortrait);
    SetPrinterFont(device, 7, QStringLiteral("Arial"), 8, false);
    // Everything is placed by the sheet's own corner, like the labels.
    const QPointF o = device.printableOrigin();
    const auto line = [&](double x1, double y1, double x2, double y2) {
        device.drawLine(x1 - o.x(), y1 - o.y(), x2 - o.x(), y2 - o.y());
    };
    for (int row = 0; row < avery5160::kRows; ++row) {
        for (int column = 0; column < avery5160::kColumns; ++column) {
            const double left = avery5160::labelLeft(column), top = avery5160::labelTop(row);
            const double right = left + avery5160::kLabelWidth, bottom = top + avery5160::kLabelHeight;
            line(left, top, right, top);
            line(right, top, right, bottom);
            line(right, bottom, left, bottom);
            line(left, bottom, left, top);
        }
    }
    // A millimetre ruler along the top edge and one along the left edge,
    // from the sheet's corner, where the printable area lets it be.
    for (int mm = 0; mm / 10.0 <= kSheetWidth; ++mm) {
        const double x = mm / 10.0;
        if (x >= o.x())
            line(x, o.y(), x, o.y() + tickLength(mm));
    }
    for (int mm = 0; mm / 10.0 <= kSheetHeight; ++mm) {
        const double y = mm / 10.0;
        if (y >= o.y())
            line(o.x(), y, o.x() + tickLength(mm), y);
    }
    for (int cm = 1; cm <= int(kSheetWidth); ++cm) {
        if (cm >= o.x() + 0.1) {
            device.setCurrentX(cm + 0.05 - o.x());
            device.setCurrentY(kTickCm - 0.1);
            device.printText(QString::number(cm));
        }
    }
    for (int cm = 1; cm <= int(kSheetHeight); ++cm) {
        if (cm >= o.y()) {
            device.setCurrentX(kTickCm + 0.05);
            device.setCurrentY(cm - o.y() - 0.15);
            device.printText(QString::number(cm));
        }
    }
    // Under the last row of labels, clear of every outline.
    device.setCurrentX(3 - o.x());
    device.setCurrentY(avery5160::labelTop(avery5160::kRows) + 0.2 - o.y());
    device.printText(QStringLiteral("Tolva printer alignment: hold against a sheet of Avery 5160 labels"));
    device.EndDoc();
}

} // namespace tolva::print
