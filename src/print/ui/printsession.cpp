/*
 * Sends every printout through run, which puts the user's alignment on the shared device, keeps a
 * progress object alive and calls runPrintout. The print commands differ only in the lambda they
 * pass. The alignment window uses the same path: it can print a test sheet with offsets not yet
 * saved, and accepting it passes the offsets to the caller's save function.
 */
#include "print/ui/printsession.h"

#include "print/printouts.h"
#include "print/referralprintouts.h"
#include "print/ui/frmprintprogress.h"
#include "store/peopledb.h"

namespace tolva::print {

PrintSession::PrintSession() = default;
PrintSession::~PrintSession() = default;

FrmPrinter& PrintSession::printerWindow() {
    if (!m_window)
        m_window = std::make_unique<FrmPrinter>(
            m_device,
            QList<FrmPrinter::Entry>{{QtPrintDevice::kPdfFileEntry, [this] { m_device.choosePdfFile(); }},
                                     {QtPrintDevice::kPreviewEntry, [this] { m_device.choosePreview(); }}});
    return *m_window;
}

// The alignment is set anew for each printout, so trial offsets from a test sheet last only until
// the next run. progress is a local, so it lives exactly as long as the printout, even when an
// exception leaves this function.
void PrintSession::run(const Settings& settings, const std::function<void()>& printout) {
    m_device.setAlignment(settings.alignX, settings.alignY);
    const PrintProgress progress(m_device);
    runPrintout(m_device, settings.dataFolder, printout);
}

void PrintSession::changePrinter(QWidget* mainWindow) {
    printerWindow().openOver(mainWindow);
}

void PrintSession::changeAlignment(const Settings& settings,
                                   const std::function<void(double, double)>& save) {
    // settings is copied into the callback because the window stays open after this function has
    // returned. Assigning to m_align destroys a window left from an earlier call.
    m_align =
        std::make_unique<FrmAlign>(settings.alignX, settings.alignY, [this, settings](double x, double y) {
            printAlignmentSheet(settings, x, y);
        });
    // The window is both sender and context, so the connection ends with it.
    QObject::connect(m_align.get(), &FrmAlign::accepted, m_align.get(), save);
    m_align->show();
}

void PrintSession::printAlignmentSheet(const Settings& settings, double alignX, double alignY) {
    // Only this copy gets the offsets being tried; the caller's settings stay unchanged until save
    // is called.
    Settings trial = settings;
    trial.alignX = alignX;
    trial.alignY = alignY;
    run(trial, [this] { PrintAlignmentSheet(m_device); });
}

void PrintSession::printSummary(const Settings& settings, const QStringList& person) {
    // Said before a PDF file's name is asked for.
    const std::optional<qint32> who = personToPrint(person);
    if (!who)
        return;
    run(settings, [&] { PrintMe(m_device, people::databasePath(settings.dataFolder), *who, person); });
}

void PrintSession::printEnvelope(const Settings& settings, const QStringList& person) {
    run(settings, [&] { PrnEnvel(m_device, settings, person); });
}

void PrintSession::printLabels(const Settings& settings, const QString& group) {
    run(settings, [&] { PrintLabels(m_device, people::databasePath(settings.dataFolder), group); });
}

void PrintSession::printBestReferrals(const Settings& settings) {
    run(settings, [&] { PrnBestReferal(m_device, people::databasePath(settings.dataFolder)); });
}

void PrintSession::printBestReferralsInAll(const Settings& settings) {
    run(settings, [&] { PrnBestReferalAll(m_device, people::databasePath(settings.dataFolder)); });
}

void PrintSession::printReferralTree(const Settings& settings, qint64 root) {
    run(settings, [&] { PrintReferralTree(m_device, people::databasePath(settings.dataFolder), root); });
}

void PrintSession::printTelephoneList(const Settings& settings, const QString& group) {
    run(settings, [&] { PrintList(m_device, people::databasePath(settings.dataFolder), group); });
}

} // namespace tolva::print
