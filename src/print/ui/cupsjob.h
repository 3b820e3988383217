#pragma once

#include <QString>

namespace tolva::print {

// Hands a finished PDF file to the printing service (CUPS) as one job on
// printer, titled title. Returns the job's number; raises tolva::Error with
// the service's reason when it refuses. The file may be removed once this
// returns: the service has its own copy.
int submitPdfJob(const QString& printer, const QString& file, const QString& title);

} // namespace tolva::print
