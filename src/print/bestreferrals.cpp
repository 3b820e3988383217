/*
 * Lists the people who referred others, most referrals first. The query joins Data to itself, so
 * that each REFERRED value meets the row whose ID it holds, and counts the matches.
 * PrnBestReferal() walks the result once and places each row by coordinates, under a heading
 * repeated on each new page.
 */
#include "print/printouts.h"
#include "print/printoutsupport.h"
#include "print/printservices.h"

namespace tolva::print {

using namespace detail;

// Rows are read by column position (0 count, 1 first name, 2 last name, 3 company), so a new order
// here means changing the rs.value() calls too.
const QString kBestReferralsSql = QStringLiteral(
    "SELECT DISTINCTROW Count(Data.REFERRED) AS CountOfREFERRED, Data_1.FIRST_NAME, Data_1.LAST_NAME, "
    "Data_1.COMPANY FROM Data INNER JOIN Data AS Data_1 ON Data.REFERRED = Data_1.ID GROUP BY "
    "Data_1.FIRST_NAME, Data_1.LAST_NAME, Data_1.COMPANY Having (((Count(Data.REFERRED)) > 0)) ORDER BY "
    "Count(Data.REFERRED) DESC , Data_1.LAST_NAME;");

namespace {

const QString kArial = QStringLiteral("Arial");

// The heading sits by print zones from where "Name" ends, not over the
// columns of the rows.
void printHeading(PrintDevice& device) {
    SetPrinterFont(device, 7, kArial, 12, true);
    device.setCurrentX(1);
    device.setCurrentY(0.5);
    device.printLine(PrintLine()
                         .text(QStringLiteral("Name"))
                         .zones(3)
                         .text(QStringLiteral("Company"))
                         .zones(3)
                         .text(QStringLiteral("#Referrals")));
    // Leaves plain type in force for the rows, which set no font themselves.
    SetPrinterFont(device, 7, kArial, 12, false);
}

void printAt(PrintDevice& device, double x, float y, const QString& line) {
    device.setCurrentX(x);
    device.setCurrentY(double(y));
    device.printText(line);
}

} // namespace

void PrnBestReferal(PrintDevice& device, const QString& databasePath) {
    WaitCursor wait;
    ReadOnlyRows referrers(databasePath, kBestReferralsSql);
    db::Recordset& rs = referrers.rows();
    printHeading(device);
    device.printEmptyLine();
    // The first row stands at 1.0 and the last of a page at 26.5, in steps of 0.5: 52 rows a page.
    float y = 0.5f;
    while (!rs.eof()) {
        y += 0.5f;
        printAt(device, 1, y, text(rs.value(1)) + QLatin1Char(' ') + text(rs.value(2)));
        printAt(device, 8.5, y, text(rs.value(3)));
        printAt(device, 18, y, text(rs.value(0)));
        // After the row, so the row at 26.5 is still on its page.
        if (y > 26) {
            device.NewPage();
            printHeading(device);
            y = 0.5f;
        }
        device.itemDone();
        rs.moveNext();
    }
    rs.close();
    device.EndDoc();
    letWindowEventsRun();
}

} // namespace tolva::print
