/*
 * Serves the rows of a referral view from a tree of nodes that grows as rows are expanded. A valid
 * index carries a pointer to its node, and an invalid index stands for the root, which has no row
 * of its own. hasChildren and canFetchMore tell the view whether a row can open, and fetchMore
 * then reads its people through readChildren. Counts stay in the nodes once read: data reads the
 * direct count at once but queues the total, and countNextTotal works the queue off from the event
 * loop.
 */
#include "referrals/referraltreemodel.h"

#include "base/error.h"

#include <QLoggingCategory>
#include <QTimer>

namespace tolva::referrals {

namespace {

Q_LOGGING_CATEGORY(lcReferrals, "tolva.referrals")

} // namespace

ReferralTreeModel::ReferralTreeModel(ReferralTree& tree, qint64 rootId, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree), m_root(std::make_unique<Node>()) {
    // An ID without a record still gets a root, with empty names, because people may name it as
    // their referrer all the same.
    m_root->person = tree.person(rootId).value_or(Person{rootId, {}, {}, {}});
    m_rootReferrer = tree.referrerOf(rootId);
    // The top rows are read here, not through fetchMore, so a failed read leaves the constructor
    // as an exception.
    readChildren(*m_root);
}

ReferralTreeModel::~ReferralTreeModel() = default;

ReferralTreeModel::Node* ReferralTreeModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

qint64 ReferralTreeModel::idAt(const QModelIndex& index) const {
    return index.isValid() ? nodeOf(index)->person.id : -1;
}

void ReferralTreeModel::readChildren(Node& node) {
    node.fetched = true;
    std::vector<Person> people = m_tree.referredBy(node.person.id);
    node.children.reserve(people.size());
    for (Person& p : people) {
        // The root again closes a loop: its row is marked instead.
        if (p.id == m_root->person.id)
            continue;
        auto child = std::make_unique<Node>();
        child->person = std::move(p);
        child->parent = &node;
        // The row is the number of children kept so far, not the position in people, so leaving
        // the root out makes no gap.
        child->row = int(node.children.size());
        node.children.push_back(std::move(child));
    }
    node.hasReferrals = !node.children.empty();
}

// A count stays in its node once read, so repaints do not query again; if the query throws,
// nothing is stored and the next call tries again.
qint64 ReferralTreeModel::directOf(const Node& node) const {
    if (!node.direct)
        node.direct = m_tree.counts(node.person.id).direct;
    return *node.direct;
}

qint64 ReferralTreeModel::totalOf(const Node& node) const {
    if (!node.total)
        node.total = m_tree.counts(node.person.id).total;
    return *node.total;
}

Counts ReferralTreeModel::countsAt(const QModelIndex& index) const {
    const Node* n = nodeOf(index);
    return Counts{directOf(*n), totalOf(*n)};
}

// Takes the row queued last first, counts one total, and sets the timer again while rows remain,
// so painting and input get their turn between two walks.
void ReferralTreeModel::countNextTotal() {
    while (!m_totalsToCount.empty()) {
        const Node* n = m_totalsToCount.back();
        m_totalsToCount.pop_back();
        if (n->total)
            continue;
        try {
            totalOf(*n);
        } catch (const Error& e) {
            qCWarning(lcReferrals) << "cannot count the referrals of" << n->person.id << ":" << e.message();
            // -1 marks a failed count: data leaves the cell blank for it, and since the field is
            // now set the row is not queued again.
            n->total = -1;
        }
        const QModelIndex cell = createIndex(n->row, InAll, const_cast<Node*>(n));
        emit dataChanged(cell, cell, {Qt::DisplayRole});
        break;
    }
    if (!m_totalsToCount.empty())
        QTimer::singleShot(0, this, &ReferralTreeModel::countNextTotal);
}

QModelIndex ReferralTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* p = nodeOf(parent);
    if (row < 0 || column < 0 || column >= ColumnCount || row >= int(p->children.size()))
        return {};
    return createIndex(row, column, p->children[size_t(row)].get());
}

QModelIndex ReferralTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    const Node* p = nodeOf(child)->parent;
    // The root has no index, so the rows directly below it report an invalid parent.
    if (!p || p == m_root.get())
        return {};
    return createIndex(p->row, 0, const_cast<Node*>(p));
}

int ReferralTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int ReferralTreeModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

bool ReferralTreeModel::hasChildren(const QModelIndex& parent) const {
    const Node* n = nodeOf(parent);
    if (parent.column() > 0)
        return false;
    if (n->fetched)
        return !n->children.empty();
    if (!n->hasReferrals) {
        try {
            // The root's ID is passed as the exception because readChildren leaves the root out: a
            // person who referred only the root must not look expandable.
            n->hasReferrals = m_tree.hasReferrals(n->person.id, m_root->person.id);
        } catch (const Error& e) {
            // Asked while the view paints, where nothing can be reported.
            qCWarning(lcReferrals) << "cannot read the referrals of" << n->person.id << ":" << e.message();
            n->hasReferrals = false;
        }
    }
    return *n->hasReferrals;
}

bool ReferralTreeModel::canFetchMore(const QModelIndex& parent) const {
    return !nodeOf(parent)->fetched && hasChildren(parent);
}

void ReferralTreeModel::fetchMore(const QModelIndex& parent) {
    Node* n = nodeOf(parent);
    if (n->fetched)
        return;
    // The read goes into a scratch node because beginInsertRows needs the number of rows
    // beforehand; if it throws, the real node is still unfetched and unchanged.
    Node scratch;
    scratch.person = n->person;
    scratch.parent = n->parent;
    readChildren(scratch);
    if (!scratch.children.empty()) {
        beginInsertRows(parent, 0, int(scratch.children.size()) - 1);
        n->children = std::move(scratch.children);
        // The children were built pointing at scratch, which dies with this call.
        for (auto& c : n->children)
            c->parent = n;
        n->fetched = true;
        endInsertRows();
    }
    n->fetched = true;
    n->hasReferrals = !n->children.empty();
}

QVariant ReferralTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Node* n = nodeOf(index);
    if (role == IdRole)
        return n->person.id;
    if (role == Qt::TextAlignmentRole && index.column() != Name)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (index.column() == Name) {
        QString text = n->person.label();
        if (m_rootReferrer == n->person.id)
            text += QStringLiteral(" (refers back to %1)").arg(m_root->person.label().trimmed());
        return text;
    }
    try {
        if (index.column() == Direct)
            return directOf(*n);
        if (n->total)
            return *n->total < 0 ? QVariant() : QVariant(*n->total);
        if (!n->totalQueued) {
            n->totalQueued = true;
            // Only the first entry in an empty queue starts the timer; after that countNextTotal
            // keeps itself going. totalQueued keeps repaints from adding the row twice.
            if (m_totalsToCount.empty())
                QTimer::singleShot(0, this, &ReferralTreeModel::countNextTotal);
            m_totalsToCount.push_back(n);
        }
        return QStringLiteral("\u2026");
    } catch (const Error& e) {
        qCWarning(lcReferrals) << "cannot count the referrals of" << n->person.id << ":" << e.message();
        return {};
    }
}

QVariant ReferralTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return QStringLiteral("Person");
    case Direct:
        return QStringLiteral("Referred directly");
    case InAll:
        return QStringLiteral("In all");
    default:
        return {};
    }
}

} // namespace tolva::referrals
