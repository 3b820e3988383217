#pragma once

#include <QString>

namespace tolva::print {

// The paper a job is to come out on: the printer's own name for the page
// size (its PPD key, which CUPS also takes as media) and the orientation.
// Sent with every job, so the printer never falls back to its own default
// paper and scales the page onto it.
struct JobPaper {
    QString pageSize; // "Env10", "Letter", "A4", ...
    bool landscape = false;
};

// Hands a finished PDF file to the printing service (CUPS) as one job on
// printer, titled title, asking for paper. Returns the job's number; raises
// tolva::Error with the service's reason when it refuses. The file may be
// removed once this returns: the service has its own copy.
int submitPdfJob(const QString& printer, const QString& file, const QString& title, const JobPaper& paper);

} // namespace tolva::print
