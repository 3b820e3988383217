/*
 * Prints one person's sheet and then, from a new page on, the people whose REFERRED holds that
 * person's number. personToPrint turns the ID text into the number, or reports that there is none;
 * PrintMe takes the number, queries with the text from summaryListSql and reads the rows while it
 * prints. The person's own fields come from the string list passed in, not from the database.
 */
#include "print/printouts.h"
#include "print/printoutsupport.h"
#include "print/printservices.h"
#include "store/peopledb.h"

#include <QRegularExpression>

namespace tolva::print {

using namespace detail;
using people::Field;

namespace {

constexpr int kRowsPerPage = 61;
const QString kArial = QStringLiteral("Arial");

// The notes box prints one line per line it holds.
void printNotes(PrintDevice& device, const QString& notes) {
    // The two-character line end stands first so that it counts as one break: "a\r\nb" gives two
    // lines, not three. Blank lines within the notes are kept.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : notes.split(lineEnd))
        device.printText(line);
}

void printFirstPage(PrintDevice& device, const QStringList& p) {
    SetPrinterFont(device, 7, kArial, 12, true);
    device.printLine(PrintLine()
                         .text(box(p, Field::PREFIX) + QLatin1Char(' '))
                         .text(box(p, Field::FIRST_NAME) + QLatin1Char(' '))
                         .text(box(p, Field::LAST_NAME) + QLatin1Char(' ') + box(p, Field::SUFFIX)));
    SetPrinterFont(device, 7, kArial, 12, false);
    device.printText(box(p, Field::COMPANY));
    device.printText(box(p, Field::TITLE));
    device.printEmptyLine();
    device.printText(box(p, Field::ADDR));
    device.printText(box(p, Field::CITY) + QStringLiteral(", ") + box(p, Field::STATE) + QLatin1Char(' ') +
                     box(p, Field::ZIP));
    device.printEmptyLine();
    device.printText(QStringLiteral("Phone:  ") + box(p, Field::PHONE));
    device.printText(QStringLiteral("Fax:    ") + box(p, Field::FAX_PHONE));
    device.printText(QStringLiteral("Home:   ") + box(p, Field::HOME_PHONE));
    device.printText(QStringLiteral("E-mail: ") + box(p, Field::E_MAIL));
    device.printEmptyLine();
    printNotes(device, box(p, Field::NOTES));
    device.printEmptyLine();
    device.printEmptyLine();
}

} // namespace

// PrintMe reads the columns by position, so the name must stay first and the company second. who
// is a number, so only digits and perhaps a minus sign enter the SQL.
QString summaryListSql(qint32 who) {
    return QStringLiteral(
               "SELECT DISTINCTROW [FIRST_NAME] & ' ' & [LAST_NAME] AS Expr1, Data.COMPANY From Data "
               "Where ((Data.REFERRED = ") +
           QString::number(who) + QStringLiteral("))  ORDER BY Data.COMPANY;");
}

void PrintMe(PrintDevice& device, const QString& databasePath, qint32 who, const QStringList& person) {
    WaitCursor wait;
    ReadOnlyRows referred(databasePath, summaryListSql(who));
    db::Recordset& rs = referred.rows();
    const QString first = box(person, Field::FIRST_NAME);

    printFirstPage(device, person);
    device.NewPage();
    SetPrinterFont(device, 7, kArial, 12, true);
    device.printText(
        (rs.eof() ? QStringLiteral("No clients referred by ") : QStringLiteral("Clients referred by ")) +
        first);
    // Each pass prints one page's rows under a heading that is already on the page. The end is
    // tested before every row, so an empty result leaves just the first heading, and 62 rows put
    // 61 under it and one under the next.
    for (;;) {
        SetPrinterFont(device, 7, kArial, 12, false);
        for (int row = 0; row < kRowsPerPage; ++row) {
            if (rs.eof()) {
                rs.close();
                device.EndDoc();
                letWindowEventsRun();
                return;
            }
            // A missing first or last name leaves the joining space at one end.
            QString line = trimRight(trimLeft(text(rs.value(0))));
            const QString company = text(rs.value(1));
            if (company.size() > 0)
                line += QStringLiteral(" of ") + company;
            device.printText(line);
            device.itemDone();
            rs.moveNext();
        }
        device.NewPage();
        SetPrinterFont(device, 7, kArial, 12, true);
        device.printText(QStringLiteral("Clients referred by ") + first + QLatin1Char(' ') +
                         box(person, Field::LAST_NAME));
    }
}

std::optional<qint32> personToPrint(const QStringList& person) {
    bool ok = false;
    // Empty text, anything but a whole number, or a number beyond 32 bits leaves ok false.
    const qint32 who = box(person, Field::ID).trimmed().toInt(&ok);
    if (!ok) {
        prompter().message(QStringLiteral("There is no person to print."));
        return std::nullopt;
    }
    return who;
}

} // namespace tolva::print
