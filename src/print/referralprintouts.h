#pragma once

#include "print/printdevice.h"

#include <QString>

namespace tolva::print {

// The referral tree of person root on paper, 12-point Arial: the person with
// both counts, the chain that brought them, then everyone they brought in as
// indented rows joined by lines, each with its direct and total counts; the
// root's line stands again at the top of every page. Reads the file on a
// read-only connection of its own; a loop in the links is printed once, with
// its mark. Failures raise tolva::Error (runPrintout reports them).
void PrintReferralTree(PrintDevice& device, const QString& databasePath, qint64 root);

// Every person who referred somebody with the people they referred directly
// and in all (indirectly included), the highest total first, then by last
// name; laid out as the best referrals report, 52 rows a page.
void PrnBestReferalAll(PrintDevice& device, const QString& databasePath);

} // namespace tolva::print
