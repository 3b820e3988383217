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
// unloaded (deleted) whenever it is left; load() builds it again. While it
// is loaded, AppState::frmFind points at it.
class FrmFind final : public QWidget {
    Q_OBJECT
public:
    // The loaded find window of app, or nullptr.
    static FrmFind* loaded(const AppState& app);
    // Loads the window hidden unless it is loaded already: opens roster.mdb
    // in the data folder read-only, fills the list, PendingFindId = -1. Also
    // points AppState::showFindWindow (the main window's menu command
    // "&Search for people") at open().
    static FrmFind* load(AppState& app);
    // The menu command: wait cursor, show the find window (loading it
    // first), hide the main window AppState::frmEdit.
    static void open(AppState& app);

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

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    explicit FrmFind(AppState& app);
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

    QLabel* m_picture1 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QListView* m_dbList1 = nullptr;
    QLabel* m_picture6 = nullptr;
};

} // namespace tolva
