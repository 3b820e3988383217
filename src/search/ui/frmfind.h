#pragma once

#include "search/findlistmodel.h"

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;

namespace tolva {

struct AppState;

namespace db {
class Database;
}

// frmFind: looks people up by the beginning of a first name, last name,
// company or business phone. Choosing a row hands the person to the main
// window through AppState::PendingFindId and PendingFindText. The window is
// unloaded whenever it is left: it then says so through unloaded(), and its
// owner deletes it and builds a new one for the next visit.
class FrmFind final : public QWidget {
    Q_OBJECT
public:
    // Loads the window hidden: opens roster.mdb in the data folder
    // read-only, PendingFindId = -1. The list is read when it first shows.
    explicit FrmFind(AppState& app);
    ~FrmFind() override;

    // The search handler (Text1 left, Enter in Text1, Picture1): formats a
    // phone typed as digits and refills the list, only when the text
    // changed since the last search.
    void search();
    // Refills the list from the text box.
    void finder();
    // Click on a row of DBList1.
    void choose();
    // Return without choosing.
    void Picture6_Click();

    bool FindTextChanged() const { return m_findTextChanged; }
    QLineEdit* Text1() const { return m_text1; }
    QListView* DBList1() const { return m_dbList1; }
    QLabel* Picture1() const { return m_picture1; }
    QLabel* Picture6() const { return m_picture6; }
    search::FindListModel& model() { return m_model; }

signals:
    // The window was closed (a person chosen, Picture6 or the close box).
    void unloaded();
    // Emitted just before unloaded() unless the data files are being moved:
    // the main window is to be shown again.
    void returnToMainWindow();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    void activated();
    void onFocusChanged(QWidget* old, QWidget* now);
    template <class F> void guarded(F&& f);

    AppState& m_app;
    std::unique_ptr<db::Database> m_data1;
    search::FindListModel m_model;
    bool m_findTextChanged = false;
    bool m_unloading = false;
    bool m_listPending = false; // the list is read when the window first shows
    QString m_listedText;       // the text the list's rows were found for
    bool m_dropClick = false;   // the press under way refilled the list

    QLabel* m_picture1 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QListView* m_dbList1 = nullptr;
    QLabel* m_picture6 = nullptr;
};

} // namespace tolva
