#pragma once

#include "print/printdevice.h"
#include "store/settings.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tolva::print {

// The five printouts. Each is written once against PrintDevice, shows the
// wait cursor while it runs, reads the database on a read-only connection
// of its own and ends its document. Failures of the device or the database
// raise tolva::Error; runPrintout (printservices.h) turns them into a
// message. `person` is the person shown in the main window, as its boxes
// hold it: 17 texts by people::Field position (ID from IDtxt).

// The summary of person `who`: the boxes on page 1, from page 2 the people
// whose REFERRED is who, 61 to a page, ordered by company.
void PrintMe(PrintDevice& device, const QString& databasePath, qint32 who, const QStringList& person);

// An envelope (No. 10, landscape) for the person; the return address from
// the settings when PrintReturnAddress is not 0. Letter paper in portrait
// is in force afterwards.
void PrnEnvel(PrintDevice& device, const Settings& settings, const QStringList& person);

// Avery 5160 labels (3 x 10 a sheet) for the people of TolvaIT with
// pattern group, after the message "Load Avery 5160 labels in printer".
void PrintLabels(PrintDevice& device, const QString& databasePath, const QString& group);

// The referrers of the whole table, most referrals first, 52 rows a page.
void PrnBestReferal(PrintDevice& device, const QString& databasePath);

// The telephone list of the people of TolvaIT with pattern group, 52 rows
// a page.
void PrintList(PrintDevice& device, const QString& databasePath, const QString& group);

// The alignment test sheet, on Letter paper in portrait: the outlines of
// the 30 labels of an Avery 5160 sheet and a millimetre ruler along the top
// and left edges, all placed from the sheet's corner, so the device's
// alignment moves them like every printout.
void PrintAlignmentSheet(PrintDevice& device);

// The ID of the person to summarise, from person[ID] (IDtxt). With no
// person shown (an empty or unreadable ID) says "There is no person to
// print." and gives nullopt: the summary prints nothing then.
std::optional<qint32> personToPrint(const QStringList& person);

// The query of the summary's list for the person with ID who.
QString summaryListSql(qint32 who);
// The grouped query of the best referrals report, as it runs.
extern const QString kBestReferralsSql;

} // namespace tolva::print
