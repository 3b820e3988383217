#pragma once

#include "print/ui/frmalign.h"
#include "print/ui/frmprinter.h"
#include "print/ui/qtprintdevice.h"
#include "store/settings.h"

#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace tolva::print {

// The printing of the whole run, behind the main window's print menus: the
// current printer (the system's default at start), the printer window and
// one function per command, each with plain inputs. Every printout runs
// through runPrintout, so a failure is a message and the program goes on.
//
// `person` is the person the main window shows: its 17 box texts by
// people::Field position, the ID from IDtxt. `group` is CurrentGroup after
// the keyword filter ran on the keyword box's text.
class PrintSession {
public:
    PrintSession();
    ~PrintSession();

    // "Change Default printer" (mchdef): the printer window over the main
    // window, which stays disabled until a name is clicked.
    void changePrinter(QWidget* mainWindow);
    // "Print Summary of this person" (prninfo).
    void printSummary(const Settings& settings, const QStringList& person);
    // "Print Envelope" (mprnenv) and Picture1.
    void printEnvelope(const Settings& settings, const QStringList& person);
    // "Print Avery 5160 labels" (mlabs).
    void printLabels(const Settings& settings, const QString& group);
    // "Print list of best referrals" (mprefs).
    void printBestReferrals(const Settings& settings);
    // "Print list of best referrals (indirect too)" (mprefsall).
    void printBestReferralsInAll(const Settings& settings);
    // The referral tree window's Print: the tree of the person with ID root.
    void printReferralTree(const Settings& settings, qint64 root);
    // "Printer alignment..." (malign): the alignment window over the main
    // window; OK hands the new offsets to save (which stores the settings).
    void changeAlignment(const Settings& settings, const std::function<void(double, double)>& save);
    // The alignment test sheet with the offsets given, on the current printer.
    void printAlignmentSheet(const Settings& settings, double alignX, double alignY);
    // "Print telephone list" (mprntele).
    void printTelephoneList(const Settings& settings, const QString& group);

    QtPrintDevice& device() { return m_device; }
    FrmAlign* alignmentWindow() const { return m_align.get(); }
    FrmPrinter& printerWindow();

private:
    // A printout through runPrintout, with the user's alignment and the
    // progress window of a long run.
    void run(const Settings& settings, const std::function<void()>& printout);

    QtPrintDevice m_device;
    std::unique_ptr<FrmPrinter> m_window; // loaded the first time it is asked for
    std::unique_ptr<FrmAlign> m_align;    // while it shows
};

} // namespace tolva::print
