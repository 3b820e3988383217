#pragma once

#include "referrals/referraltree.h"
#include "referrals/referraltreemodel.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeView;

namespace tolva::referrals {

// frmTree: who brought a person in and everyone they brought in turn. At
// the top the chain upward (lstChain, nearest referrer first), then the
// person with both counts (lblRoot), then the tree downward (treePeople).
// Double-click or Enter on any person chooses them; Esc closes the window;
// cmdPrint prints the tree. The window reads the file on a read-only
// connection of its own, opened when it is built and closed with it.
class FrmTree final : public QWidget {
    Q_OBJECT
public:
    // Raises tolva::Error when the file cannot be read.
    FrmTree(const QString& databasePath, qint64 rootId, QWidget* parent = nullptr);
    ~FrmTree() override;

    qint64 rootId() const { return m_rootId; }
    ReferralTreeModel& model() { return *m_model; }
    QListWidget* chainList() const { return m_chain; }
    QTreeView* treeView() const { return m_view; }
    QLabel* rootLine() const { return m_rootLine; }

signals:
    // A person was chosen (double-click or Enter); the window closes after.
    void personChosen(qint64 id);
    // The print button was pressed.
    void printRequested(qint64 rootId);
    // The window closed, chosen or not.
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void fillChain();
    void showRootCounts();
    void choose(qint64 id);

    qint64 m_rootId;
    ReferralTree m_tree;
    std::unique_ptr<ReferralTreeModel> m_model;
    QListWidget* m_chain = nullptr;
    QLabel* m_rootLine = nullptr;
    QTreeView* m_view = nullptr;
    QPushButton* m_print = nullptr;
};

} // namespace tolva::referrals
