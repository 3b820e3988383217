#include "print/ui/cupsjob.h"

#include "base/error.h"

#include <QFile>

#include <cups/cups.h>

namespace tolva::print {

int submitPdfJob(const QString& printer, const QString& file, const QString& title) {
    const int job = cupsPrintFile(printer.toUtf8().constData(), QFile::encodeName(file).constData(),
                                  title.toUtf8().constData(), 0, nullptr);
    if (job == 0)
        throw Error(Error::Code::Io, QString::fromUtf8(cupsLastErrorString()));
    return job;
}

} // namespace tolva::print
