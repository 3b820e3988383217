/*
 * Fills the printer window's table of names, makes the printer chosen there current, and frames a
 * printout from start to finish. runPrintout puts the printout's callback between prepareJob and
 * finishJob and turns a tolva::Error into a discarded document and a false return, so a printout
 * can let the device's errors pass through. SetPrinterFont is the set-up step called from within a
 * printout. No state is kept here: it lives in the table and the device passed in.
 */
#include "print/printservices.h"

#include "base/error.h"
#include "base/failuremessage.h"
#include "base/prompter.h"
#include "store/peopledb.h"

#include <QLoggingCategory>

namespace tolva::print {

namespace {
Q_LOGGING_CATEGORY(lcPrint, "tolva.print")
}

void ListPrinters(PrinterTable& table, const PrintDevice& device) {
    table.PrinterCount = 0;
    for (const QString& name : device.installedPrinters()) {
        if (table.PrinterCount == PrinterTable::kCells - 1)
            break;
        // Counting before storing puts the first name in cell 1. Cells past the count may still
        // hold names from an earlier fill, so readers must stop at PrinterCount.
        ++table.PrinterCount;
        table.PrinterNames[size_t(table.PrinterCount)] = name;
    }
}

bool listCLICK(PrinterTable& table, PrintDevice& device, int Y) {
    if (Y >= 1 && Y <= table.PrinterCount) {
        // The index for makeCurrent comes from the list as it is now, not from Y, because the
        // table is only a copy taken earlier. If makeCurrent refuses a match, the search goes on
        // to a later printer of the same name.
        const QStringList installed = device.installedPrinters();
        for (int i = 0; i < installed.size(); ++i) {
            if (installed[i] == table.PrinterNames[size_t(Y)] && device.makeCurrent(i)) {
                prompter().beep();
                return true;
            }
        }
    }
    prompter().message(QStringLiteral("PRINTER SELECTION ERROR:") + QString::number(Y));
    return false;
}

void SetPrinterFont(PrintDevice& device, int scaleMode, const QString& fontName, double fontSize,
                    bool fontBold) {
    // This line is output like any other, so it begins a page when none is open. Callers set x and
    // y after this function, not before it.
    device.printEmptyLine();
    device.setScaleMode(scaleMode);
    if (fontSize <= 8)
        device.setFontSize(fontSize);
    device.setFontName(fontName);
    device.setFontSize(fontSize);
    device.setFontBold(fontBold);
}

bool runPrintout(PrintDevice& device, const QString& dataFolder, const std::function<void()>& printout) {
    try {
        if (!device.prepareJob(dataFolder))
            return false;
        printout();
        // A printout always ends its document; one that did not (an error
        // of its own) must not leave it open for the next.
        if (device.documentOpen())
            device.abortDoc();
        device.finishJob();
        return true;
    } catch (const PrintCancelled&) {
        // The user's own choice: the document goes unsent, without a word.
        device.abortDoc();
        qCInfo(lcPrint) << "printout cancelled";
        return false;
    } catch (const Error& e) {
        // PrintCancelled is an Error too, so its handler has to stay ahead of this one. The
        // document is discarded before the message is shown.
        device.abortDoc();
        qCWarning(lcPrint) << "printout abandoned:" << e.message();
        prompter().message(isDataFileFailure(e)
                               ? failureMessage(e, UserAction::Print, people::databasePath(dataFolder))
                               : QStringLiteral("The printout could not be printed") + QLatin1Char('\r') +
                                     device.currentPrinterName() + QStringLiteral(": ") + e.message());
        return false;
    }
}

} // namespace tolva::print
