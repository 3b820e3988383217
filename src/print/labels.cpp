#include "print/avery5160.h"
#include "print/printouts.h"
#include "print/printoutsupport.h"
#include "print/printservices.h"
#include "store/peopledb.h"

#include <algorithm>

namespace tolva::print {

using namespace detail;
using people::Field;

namespace {
constexpr int kColumns = 3;
constexpr int kRows = 10;
constexpr double kColumnPitch = 7; // cm
constexpr double kRowPitch = 2.6;  // cm
constexpr double kFirstLine = 0.7; // cm from the top of a row
constexpr double kLinePitch = 0.4; // cm
const QString kArial = QStringLiteral("Arial");
} // namespace

void PrintLabels(PrintDevice& device, const QString& databasePath, const QString& group) {
    prompter().message(QStringLiteral("Load Avery 5160 labels in printer"));
    WaitCursor wait;
    ReadOnlyRows people(databasePath, ReadOnlyRows::TolvaItGroup{group});
    db::Recordset& rs = people.rows();
    SetPrinterFont(device, 7, kArial, 8, false);
    // The grid sits on the sheet, wherever the printer's printable area
    // begins, so the text lands inside the labels of a real sheet.
    const QPointF origin = device.printableOrigin();
    const double gridX = std::max(0.0, avery5160::kGridLeft - origin.x());
    const double gridY = std::max(0.0, avery5160::kGridTop - origin.y());
    int column = 0;
    int row = 0;
    while (!rs.eof()) {
        const QString lines[] = {
            text(rs.value(Field::COMPANY)),
            text(rs.value(Field::FIRST_NAME)) + QLatin1Char(' ') + text(rs.value(Field::LAST_NAME)),
            text(rs.value(Field::ADDR)),
            text(rs.value(Field::CITY)) + QStringLiteral(", ") + text(rs.value(Field::STATE)) +
                QLatin1Char(' ') + text(rs.value(Field::ZIP)),
        };
        const double x = gridX + kColumnPitch * column;
        double y = gridY + kFirstLine + kRowPitch * row;
        // Each line ends inside its own label, not at the page's edge.
        device.setLineEnd(avery5160::labelLeft(column) + avery5160::kLabelWidth - avery5160::kInset -
                          origin.x());
        for (const QString& line : lines) {
            device.setCurrentX(x);
            device.setCurrentY(y);
            device.printText(line);
            y += kLinePitch;
        }
        device.itemDone();
        if (++column >= kColumns) {
            column = 0;
            if (++row >= kRows) {
                // Right after the 30th label of a sheet, whether or not
                // another person follows.
                row = 0;
                device.NewPage();
                SetPrinterFont(device, 7, kArial, 8, false);
            }
        }
        rs.moveNext();
    }
    rs.close();
    device.EndDoc();
}

} // namespace tolva::print
