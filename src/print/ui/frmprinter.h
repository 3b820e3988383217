#pragma once

#include "print/printservices.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <utility>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace tolva::print {

// The printer window "Select Tolva Printer": the installed printers of a
// print device, rebuilt each time the window becomes active, then entries
// of the caller's own (the program adds "PDF file" and "Preview on
// screen"). It has no close button and cannot be closed: the user leaves it
// by clicking a name, which makes that printer current (listCLICK), hides
// the window and gives the owner window back.
class FrmPrinter : public QWidget {
    Q_OBJECT
public:
    using Entry = std::pair<QString, std::function<void()>>;
    // Loads the window hidden and centred on the screen.
    FrmPrinter(PrintDevice& device, QList<Entry> extraEntries = {}, QWidget* parent = nullptr);

    // The menu command: disables owner (nullptr: none) and shows the window
    // until a name is clicked.
    void openOver(QWidget* owner);

    // loadLIST: ListPrinters, then the names into List1, then the extras.
    void loadLIST();
    // A click on List1's entry at row (0-based).
    void List1_Click(int row);

    PrinterTable& table() { return m_table; }
    QListWidget* List1() const { return m_list; }
    QLabel* Label1() const { return m_label; }

signals:
    // A name was clicked and the window hidden.
    void chosen();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    PrintDevice& m_device;
    QList<Entry> m_extras;
    PrinterTable m_table;
    QWidget* m_owner = nullptr;
    QLabel* m_label = nullptr;
    QListWidget* m_list = nullptr;
};

} // namespace tolva::print
