#pragma once

#include "referrals/referraltree.h"

#include <QAbstractItemModel>
#include <memory>
#include <optional>
#include <vector>

namespace tolva::referrals {

// Everyone a person brought in, as a tree for a QTreeView: the top rows are
// the people the root referred, each row's children the people that one
// referred, in name order. Three columns: "Last, First  Company", the
// people referred directly, and in all. Nothing is read before it is asked
// for: a row's children when the row is expanded, its counts when they are
// shown, so a person with a hundred thousand people below opens at once.
// The count in all walks everyone below a row, so it is read after the
// paint that asked for it: the cell shows "…" until then (dataChanged
// follows, one row per turn of the event loop).
// A row whose referrals lead back to the root (a loop in the links) shows
// the mark " (refers back to <root>)" and no row for the root again.
class ReferralTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { Name, Direct, InAll, ColumnCount };
    static constexpr int IdRole = Qt::UserRole;

    // tree is not owned and must outlive the model.
    ReferralTreeModel(ReferralTree& tree, qint64 rootId, QObject* parent = nullptr);
    ~ReferralTreeModel() override;

    qint64 rootId() const { return m_root->person.id; }
    qint64 idAt(const QModelIndex& index) const;
    // Both counts of a row, read now when they are not known yet.
    Counts countsAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Node {
        Person person;
        Node* parent = nullptr;
        int row = 0;
        bool fetched = false;
        std::vector<std::unique_ptr<Node>> children;
        mutable std::optional<bool> hasReferrals;
        mutable std::optional<qint64> direct;
        mutable std::optional<qint64> total;
        mutable bool totalQueued = false;
    };
    Node* nodeOf(const QModelIndex& index) const;
    void readChildren(Node& node);
    qint64 directOf(const Node& node) const;
    qint64 totalOf(const Node& node) const;
    void countNextTotal();

    ReferralTree& m_tree;
    std::unique_ptr<Node> m_root;
    // Who referred the root. Every other person in the tree was reached
    // from the root by the links, so the only way the links can lead back
    // is to the root: through the person it names as referrer.
    std::optional<qint64> m_rootReferrer;
    mutable std::vector<const Node*> m_totalsToCount;
};

} // namespace tolva::referrals
