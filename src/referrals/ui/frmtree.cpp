/*
 * Builds a window with a person's referrers above and the people they brought in below, and lets
 * the user pick one. The constructor opens the file, builds the model and fills the chain; a zero
 * timer then fills in the root's counts through showRootCounts. Double-clicks and the Enter filter
 * on both lists end in choose, which emits personChosen and closes the window. Closing from there,
 * by Esc or by the window frame passes through closeEvent, which emits closed once the close is
 * accepted.
 */
#include "referrals/ui/frmtree.h"

#include "base/error.h"
#include "base/prompter.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace tolva::referrals {

namespace {

constexpr int kChainIdRole = Qt::UserRole;

// Enter on a list or tree row chooses it, as a double-click does.
class EnterChooses final : public QObject {
public:
    EnterChooses(QObject* parent, std::function<void()> choose)
        : QObject(parent), m_choose(std::move(choose)) {}

protected:
    // Returning true swallows the key, so the view does not act on it as well. Key_Return is the
    // main key and Key_Enter the keypad's.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_choose();
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_choose;
};

} // namespace

FrmTree::FrmTree(const QString& databasePath, qint64 rootId, QWidget* parent)
    : QWidget(parent, Qt::Window), m_rootId(rootId), m_tree(databasePath) {
    setObjectName(QStringLiteral("frmTree"));
    setWindowTitle(QStringLiteral("Referral tree"));
    // Closing hides the window without deleting it, so deletion is left to whoever created it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(560, 520);

    auto* layout = new QVBoxLayout(this);
    auto* chainCaption = new QLabel(QStringLiteral("Referred by (nearest first):"), this);
    m_chain = new QListWidget(this);
    m_chain->setObjectName(QStringLiteral("lstChain"));
    m_chain->setMaximumHeight(110);
    m_chain->setAccessibleName(chainCaption->text());
    m_rootLine = new QLabel(this);
    m_rootLine->setObjectName(QStringLiteral("lblRoot"));
    QFont bold = m_rootLine->font();
    bold.setBold(true);
    m_rootLine->setFont(bold);
    auto* treeCaption = new QLabel(QStringLiteral("People they brought in:"), this);
    // The model keeps a reference to m_tree, which is declared before m_model and is therefore
    // built earlier and destroyed later.
    m_model = std::make_unique<ReferralTreeModel>(m_tree, rootId);
    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("treePeople"));
    m_view->setAccessibleName(treeCaption->text());
    m_view->setUniformRowHeights(true);
    m_view->setModel(m_model.get());
    m_view->header()->setStretchLastSection(false);
    m_view->header()->setSectionResizeMode(ReferralTreeModel::Name, QHeaderView::Stretch);
    // The count columns as wide as their headings: sizing them to their
    // contents would read every row's counts before the first paint.
    for (int column : {int(ReferralTreeModel::Direct), int(ReferralTreeModel::InAll)}) {
        m_view->header()->setSectionResizeMode(column, QHeaderView::Fixed);
        m_view->header()->resizeSection(column, m_view->header()->sectionSizeHint(column) + 12);
    }
    m_print = new QPushButton(QStringLiteral("&Print"), this);
    m_print->setObjectName(QStringLiteral("cmdPrint"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_print);
    layout->addWidget(chainCaption);
    layout->addWidget(m_chain);
    layout->addWidget(m_rootLine);
    layout->addWidget(treeCaption);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    fillChain();
    const Person root = m_tree.person(rootId).value_or(Person{rootId, {}, {}, {}});
    // The count of a large tree walks all of it: it follows the first paint.
    m_rootLine->setText(root.label().trimmed() + QStringLiteral(": counting…"));
    // With this as context, the call is dropped if the window is destroyed before the event loop
    // gets to it.
    QTimer::singleShot(0, this, [this] { showRootCounts(); });

    connect(m_view, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& i) { choose(m_model->idAt(i)); });
    connect(m_chain, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { choose(item->data(kChainIdRole).toLongLong()); });
    // Without a current row idAt gives -1, which choose ignores, so the tree needs no check of its
    // own. The list does, as currentItem can be null.
    m_view->installEventFilter(
        new EnterChooses(this, [this] { choose(m_model->idAt(m_view->currentIndex())); }));
    m_chain->installEventFilter(new EnterChooses(this, [this] {
        if (QListWidgetItem* item = m_chain->currentItem())
            choose(item->data(kChainIdRole).toLongLong());
    }));
    connect(m_print, &QPushButton::clicked, this, [this] { emit printRequested(m_rootId); });
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

FrmTree::~FrmTree() {
    // The view is a child widget and is deleted in ~QWidget, after the members, so it would
    // outlast m_model; it lets go of the model first.
    m_view->setModel(nullptr);
}

void FrmTree::fillChain() {
    const Chain chain = m_tree.chainAbove(m_rootId);
    for (const Person& p : chain.people) {
        auto* item = new QListWidgetItem(p.label(), m_chain);
        item->setData(kChainIdRole, p.id);
    }
    if (chain.loopsBackTo) {
        auto* item = new QListWidgetItem(
            QStringLiteral("(refers back to %1)").arg(chain.loopsBackTo->label().trimmed()), m_chain);
        item->setData(kChainIdRole, chain.loopsBackTo->id);
    }
    // This line gets no ID: its missing data reads as 0, which choose turns away.
    if (m_chain->count() == 0)
        new QListWidgetItem(QStringLiteral("Nobody referred this person."), m_chain);
}

// Runs from the event loop, which exceptions must not pass through, so an error is shown here
// instead of being raised as in the constructor.
void FrmTree::showRootCounts() {
    try {
        const Person root = m_tree.person(m_rootId).value_or(Person{m_rootId, {}, {}, {}});
        m_rootLine->setText(rootLineText(root, m_tree.counts(m_rootId)));
    } catch (const Error& e) {
        prompter().message(e.message());
    }
}

void FrmTree::choose(qint64 id) {
    if (id <= 0)
        return;
    // The signal goes out before close, so listeners hear of the choice before they hear closed.
    emit personChosen(id);
    close();
}

void FrmTree::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    if (e->isAccepted())
        emit closed();
}

} // namespace tolva::referrals
