#pragma once

#include "print/printdevice.h"

#include <QElapsedTimer>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;

namespace tolva::print {

// The progress window of a printout, "frmPrintProgress": the count of
// people (or rows) done and a Cancel button. Modal to the whole program
// while it shows, so the main window repaints but takes no input.
class FrmPrintProgress : public QWidget {
    Q_OBJECT
public:
    explicit FrmPrintProgress(QWidget* parent = nullptr);
    void showCount(int done);
    bool cancelled() const { return m_cancelled; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* countLabel() const { return m_count; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QLabel* m_count = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_cancelled = false;
};

// Watches one printout on device for as long as it lives: once the
// printout has run longer than about half a second it shows the progress
// window, refreshes it at most 30 times a second (letting the program's
// windows repaint meanwhile) and ends the printout with PrintCancelled when
// Cancel is clicked. Short printouts never show it and cost a clock reading
// a row.
class PrintProgress {
public:
    // How long a printout runs before the window shows, and how often it is
    // refreshed after that (tests set both to 0).
    static inline int showAfterMs = 500;
    static inline int refreshMs = 33;

    explicit PrintProgress(PrintDevice& device);
    ~PrintProgress();
    PrintProgress(const PrintProgress&) = delete;
    PrintProgress& operator=(const PrintProgress&) = delete;

    // The window, once shown (tests click Cancel on it).
    FrmPrintProgress* window() const { return m_window.get(); }
    // Called with the window right after it first shows (tests).
    static inline std::function<void(FrmPrintProgress&)> onShown;

private:
    void step(int done);

    PrintDevice& m_device;
    QElapsedTimer m_clock;
    qint64 m_lastRefresh = 0;
    std::unique_ptr<FrmPrintProgress> m_window;
};

} // namespace tolva::print
