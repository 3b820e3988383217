#pragma once

#include "store/engine/connection.h"
#include "store/engine/cursor.h"
#include "store/engine/sourceplan.h"

#include <QStringList>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tolva::db {

// A keyset record set: the keys (rowids) of its rows are read once, in the
// set's order, when it opens; a row's fields are read when it becomes
// current, so opening a large table costs about eight bytes per row.
class Dynaset final : public Cursor {
public:
    // Which rows the set holds. AddedLast (kAppendOnly) is for code that only
    // adds, many rows at a time: the set opens empty, reading no key, and
    // after each Update holds just the row added last (current, as a new row
    // is in a set that had none), so its memory stays flat however many rows
    // it adds. Every other operation works on the rows it holds.
    enum class Rows { All, AddedLast };
    Dynaset(ConnectionPtr conn, SourcePlan plan, bool updatable, Rows held = Rows::All);

    void findFirst(const QString& criteria) override;
    bool noMatch() const override { return m_noMatch; }

    int fieldCount() const override { return int(m_plan.columns.size()); }
    QString fieldName(int i) const override;
    int fieldIndex(const QString& name) const override { return m_plan.columnIndex(name); }
    QVariant value(int i) const override;
    void setValue(int i, const QVariant& v) override;

    bool isUpdatable() const override { return m_updatable; }
    EditMode editMode() const override { return m_mode; }
    void addNew() override;
    void edit() override;
    void update() override;
    void cancelUpdate() override;
    void deleteRow() override;
    qint64 currentKey() const override;
    void close() override;

    int absolutePosition() const override;

protected:
    int size() const override { return int(m_keys.size()); }
    void leavingRow() override;
    void ensureOpen() const override;

private:
    // Reads the current row into m_row; false when it has vanished.
    bool loadCurrentRow() const;
    const SetColumn& column(int i) const;
    void resolvePrimaryKey();
    void checkBuffer() const;
    void ensureUpdatable() const;
    void dropEditBuffer();
    qint64 reserveKey();
    void useUpPendingKey();
    struct InsertPlan {
        static constexpr int kNewKey = -1; // binds the reserved ID
        QString sql;
        std::vector<int> columns; // set columns bound to ?1, ?2, ...
    };
    const InsertPlan& insertPlan();
    void storeNewRow();
    void storeEditedRow();
    int positionOf(qint64 key) const;
    std::optional<int> earliestTouchedMatch(const QString& condition);

    ConnectionPtr m_conn;
    SourcePlan m_plan;
    bool m_updatable = false;
    Rows m_rows = Rows::All;
    bool m_closed = false;
    std::vector<qint64> m_keys;
    // Keys added or edited through this set: their place in the set's
    // order may differ from where the keyset keeps them.
    std::unordered_set<qint64> m_touched;
    int m_autoIncrementColumn = -1;
    std::vector<bool> m_primaryColumn; // per column: part of the primary key
    QStringList m_keyFieldsNotShown;   // key fields the set has no column for
    // By the columns given, hashed: people of a vCard file give many sets of
    // fields, and an ordered map compared them bit by bit.
    std::unordered_map<std::vector<bool>, InsertPlan> m_insertPlans;
    std::vector<bool> m_given; // the columns the row being stored gives, kept for its capacity
    const std::pair<const std::vector<bool>, InsertPlan>* m_lastInsertPlan = nullptr;

    mutable Statement m_rowStatement;
    mutable qint64 m_loadedKey = 0;
    mutable bool m_loaded = false;
    mutable bool m_vanished = false;
    mutable std::vector<QVariant> m_row;

    EditMode m_mode = EditMode::None;
    std::vector<QVariant> m_buffer;
    std::vector<bool> m_dirty;
    qint64 m_newKey = -1;
    // The row this set added last inside a transaction: while nothing else
    // has changed a row on the connection since, in the same transaction
    // (which holds the write lock), the next free number is the one after it.
    struct LastAdded {
        quint64 transaction = 0;
        qint64 changesAfter = -1;
        qint64 key = 0;
    } m_lastAdded;
    bool m_counterPending = false; // m_newKey is not yet in the table's counter
    Place m_placeBeforeAdd = Place::Bof;
    int m_indexBeforeAdd = -1;

    bool m_noMatch = false;
};

} // namespace tolva::db
