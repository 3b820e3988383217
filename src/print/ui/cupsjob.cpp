/*
 * Submits a file to a CUPS printer with the paper size and orientation as job options, and turns a
 * refusal into an exception.
 */
#include "print/ui/cupsjob.h"

#include "base/error.h"

#include <QFile>

#include <cups/cups.h>
#include <memory>

namespace tolva::print {

namespace {
struct OptionsDeleter {
    int count = 0;
    void operator()(cups_option_t* options) const { cupsFreeOptions(count, options); }
};
} // namespace

int submitPdfJob(const QString& printer, const QString& file, const QString& title, const JobPaper& paper) {
    cups_option_t* raw = nullptr;
    int count = 0;
    const QByteArray size = paper.pageSize.toUtf8();
    // media for IPP printers and the scheduler, PageSize for PPD filters; the
    // orientation as IPP's enum (3 portrait, 4 landscape).
    count = cupsAddOption("media", size.constData(), count, &raw);
    count = cupsAddOption("PageSize", size.constData(), count, &raw);
    count = cupsAddOption("orientation-requested", paper.landscape ? "4" : "3", count, &raw);
    // Ownership starts only after the last option: each cupsAddOption may move the array and
    // returns the new count, and cupsFreeOptions needs the final pointer and count. From here on
    // the throw below frees them too.
    const std::unique_ptr<cups_option_t, OptionsDeleter> options(raw, OptionsDeleter{count});
    const int job = cupsPrintFile(printer.toUtf8().constData(), QFile::encodeName(file).constData(),
                                  title.toUtf8().constData(), count, options.get());
    // CUPS returns 0 instead of a job number on failure.
    if (job == 0)
        throw Error(Error::Code::Io, QString::fromUtf8(cupsLastErrorString()));
    return job;
}

} // namespace tolva::print
