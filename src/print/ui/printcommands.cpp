/*
 * Runs the print commands against one shared m_device. Each command wraps its printout in a lambda
 * and hands it to runPrintout together with the data folder, so the output goes wherever that
 * device currently points. Printouts that need the people database are given the path
 * people::databasePath derives from the same folder.
 */
#include "print/ui/printcommands.h"

#include "print/printouts.h"
#include "print/referralprintouts.h"
#include "store/peopledb.h"

namespace tolva::print {

PrintCommands::PrintCommands() = default;
PrintCommands::~PrintCommands() = default;

// Built on the first call and reused afterwards. The two extra entries capture this and switch
// m_device to its PDF file or preview destination, so the window must not outlive this object.
FrmPrinter& PrintCommands::printerWindow() {
    if (!m_window)
        m_window = std::make_unique<FrmPrinter>(
            m_device,
            QList<FrmPrinter::Entry>{{QtPrintDevice::kPdfFileEntry, [this] { m_device.choosePdfFile(); }},
                                     {QtPrintDevice::kPreviewEntry, [this] { m_device.choosePreview(); }}});
    return *m_window;
}

void PrintCommands::changePrinter(QWidget* mainWindow) {
    printerWindow().openOver(mainWindow);
}

void PrintCommands::printSummary(const Settings& settings, const QStringList& person) {
    // Said before a PDF file's name is asked for.
    const std::optional<qint32> who = personToPrint(person);
    if (!who)
        return;
    // The lambda borrows settings, who and person by reference, so it can be used only during this
    // call; *who holds a value because of the return above.
    runPrintout(m_device, settings.dataFolder,
                [&] { PrintMe(m_device, people::databasePath(settings.dataFolder), *who, person); });
}

void PrintCommands::printEnvelope(const Settings& settings, const QStringList& person) {
    runPrintout(m_device, settings.dataFolder, [&] { PrnEnvel(m_device, settings, person); });
}

void PrintCommands::printLabels(const Settings& settings, const QString& group) {
    runPrintout(m_device, settings.dataFolder,
                [&] { PrintLabels(m_device, people::databasePath(settings.dataFolder), group); });
}

void PrintCommands::printBestReferrals(const Settings& settings) {
    runPrintout(m_device, settings.dataFolder,
                [&] { PrnBestReferal(m_device, people::databasePath(settings.dataFolder)); });
}

void PrintCommands::printBestReferralsInAll(const Settings& settings) {
    runPrintout(m_device, settings.dataFolder,
                [&] { PrnBestReferalAll(m_device, people::databasePath(settings.dataFolder)); });
}

void PrintCommands::printReferralTree(const Settings& settings, qint64 root) {
    runPrintout(m_device, settings.dataFolder,
                [&] { PrintReferralTree(m_device, people::databasePath(settings.dataFolder), root); });
}

void PrintCommands::printTelephoneList(const Settings& settings, const QString& group) {
    runPrintout(m_device, settings.dataFolder,
                [&] { PrintList(m_device, people::databasePath(settings.dataFolder), group); });
}

} // namespace tolva::print
