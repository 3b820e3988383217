#include "print/printouts.h"
#include "print/printoutsupport.h"
#include "print/printservices.h"
#include "store/peopledb.h"

#include <optional>

namespace tolva::print {

using namespace detail;
using people::Field;

namespace {

const QString kArial = QStringLiteral("Arial");
constexpr double kColumns[] = {0.5, 4, 10, 13};

void printRow(PrintDevice& device, float y, const QString (&cells)[4]) {
    for (int i = 0; i < 4; ++i) {
        device.setCurrentX(kColumns[i]);
        device.setCurrentY(double(y));
        device.printText(cells[i]);
    }
}

// Leaves y at the heading's line, so the first row lands at 1.0.
void printHeading(PrintDevice& device, float& y) {
    SetPrinterFont(device, 7, kArial, 8, true);
    y = 0.5f;
    printRow(device, y,
             {QStringLiteral("Name:"), QStringLiteral("Organization"), QStringLiteral("Work #"),
              QStringLiteral("Home #")});
    SetPrinterFont(device, 7, kArial, 8, false);
}

} // namespace

void PrintList(PrintDevice& device, const QString& databasePath, const QString& group) {
    WaitCursor wait;
    ReadOnlyRows people(databasePath, ReadOnlyRows::TolvaItGroup{group});
    db::Recordset& rs = people.rows();
    float y = 0;
    printHeading(device, y);
    while (!rs.eof()) {
        y += 0.5f;
        printRow(device, y,
                 {trimRight(text(rs.value(Field::FIRST_NAME))) + QLatin1Char(' ') +
                      trimLeft(text(rs.value(Field::LAST_NAME))),
                  text(rs.value(Field::COMPANY)), text(rs.value(Field::PHONE)),
                  text(rs.value(Field::HOME_PHONE))});
        device.itemDone();
        rs.moveNext();
        // After the move and whether or not a row follows.
        if (y > 26) {
            // The normal pointer and the pending events for a moment between
            // pages; a progress window on screen does both for the run.
            const bool pause = !device.progressShown();
            std::optional<NormalCursor> between;
            if (pause)
                between.emplace();
            device.NewPage();
            printHeading(device, y);
            if (pause)
                letWindowEventsRun();
        }
    }
    rs.close();
    device.EndDoc();
}

} // namespace tolva::print
