#include "store/engine/dynaset.h"

#include "store/engine/enginelog.h"
#include "store/engine/fieldvalue.h"
#include "store/engine/jetsql.h"
#include "store/engine/transaction.h"

#include <sqlite3.h>

#include <QSet>
#include <algorithm>

namespace tolva::db {

namespace {

Error recordDeleted() {
    return Error(Error::Code::NoCurrentRecord, QStringLiteral("Record is deleted."));
}

Error nullKey(const QString& field) {
    return Error(Error::Code::NullKey,
                 QStringLiteral("Field '%1' must have a value: it is part of the primary key.").arg(field));
}

Error notUpdatable(const QString& what) {
    return Error(Error::Code::NotUpdatable, what);
}

void bindParameters(Statement& s, const QVariantList& values) {
    const int count = s.parameterCount();
    for (int i = 0; i < values.size() && i < count; ++i)
        s.bind(i + 1, values[i]);
}

// Resets a statement that is left before its last row, so the read lock it
// holds is dropped as soon as the caller has what it needs.
struct ResetOnExit {
    Statement& s;
    ~ResetOnExit() { s.reset(); }
};

constexpr int kKeysPerProbe = 500;

} // namespace

Dynaset::Dynaset(ConnectionPtr conn, SourcePlan plan, bool updatable, Rows held)
    : m_conn(std::move(conn)), m_plan(std::move(plan)), m_rows(held) {
    bool hasBaseColumn = false;
    for (int i = 0; i < int(m_plan.columns.size()); ++i) {
        const auto& f = m_plan.columns[size_t(i)].field;
        if (!f)
            continue;
        hasBaseColumn = true;
        if (f->attributes & kAutoIncrField)
            m_autoIncrementColumn = i;
    }
    m_updatable = updatable && m_plan.keyable && m_plan.table && hasBaseColumn && !m_conn->isReadOnly();
    if (m_updatable)
        resolvePrimaryKey();

    if (m_rows == Rows::AddedLast) {
        m_rowStatement = m_conn->prepare(m_plan.rowSql());
        bindParameters(m_rowStatement, m_plan.parameters);
        return;
    }
    if (m_plan.whereSql.isEmpty()) {
        // Counting walks the smallest index and is cheap next to reading the
        // keys; knowing the size keeps the key vector from growing by copies.
        const qint64 rows =
            m_conn->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(m_plan.fromSql)).toLongLong();
        m_keys.reserve(size_t(rows));
    }
    Statement keys = m_conn->prepare(m_plan.keySql({}, SourcePlan::Walk::MatchesFirst));
    bindParameters(keys, m_plan.parameters);
    while (keys.step())
        m_keys.push_back(keys.columnInt64(0));
    m_keys.shrink_to_fit();

    m_rowStatement = m_conn->prepare(m_plan.rowSql());
    bindParameters(m_rowStatement, m_plan.parameters);
    if (!m_keys.empty())
        setRow(0);
}

void Dynaset::ensureOpen() const {
    if (m_closed)
        throw Error(Error::Code::Engine, QStringLiteral("The record set is closed."));
    if (!m_conn->isOpen())
        throw Error(Error::Code::Engine, QStringLiteral("The database is closed."));
}

const SetColumn& Dynaset::column(int i) const {
    if (i < 0 || i >= int(m_plan.columns.size()))
        throw noSuchColumn(i);
    return m_plan.columns[size_t(i)];
}

QString Dynaset::fieldName(int i) const {
    return column(i).name;
}

void Dynaset::ensureUpdatable() const {
    ensureOpen();
    if (!m_updatable)
        throw notUpdatable(QStringLiteral("The record set cannot be updated."));
}

// Leaving a row, starting a new edit or finishing one all discard the
// buffer, so no stale typed value reaches the next row.
void Dynaset::dropEditBuffer() {
    if (m_mode == EditMode::AddNew)
        useUpPendingKey();
    m_counterPending = false;
    m_mode = EditMode::None;
    m_buffer.clear();
    m_dirty.clear();
}

void Dynaset::leavingRow() {
    dropEditBuffer();
    m_loaded = false;
}

bool Dynaset::loadCurrentRow() const {
    if (!hasCurrentRow())
        return false;
    const qint64 key = m_keys[size_t(currentIndex())];
    if (m_loaded && m_loadedKey == key)
        return !m_vanished;
    m_rowStatement.bindInt64(m_plan.keyParameter(), key);
    m_loadedKey = key;
    m_loaded = true;
    if (!m_rowStatement.step()) {
        m_vanished = true;
        return false;
    }
    ResetOnExit done{m_rowStatement};
    m_row.resize(m_plan.columns.size());
    for (int i = 0; i < int(m_plan.columns.size()); ++i) {
        const auto& f = m_plan.columns[size_t(i)].field;
        m_row[size_t(i)] = valueFromStorage(m_rowStatement.column(i), f ? &*f : nullptr);
    }
    m_vanished = false;
    return true;
}

QVariant Dynaset::value(int i) const {
    ensureOpen();
    column(i);
    if (m_mode != EditMode::None)
        return m_buffer[size_t(i)];
    if (!hasCurrentRow())
        throw noCurrentRecord();
    if (!loadCurrentRow())
        throw recordDeleted();
    return m_row[size_t(i)];
}

void Dynaset::setValue(int i, const QVariant& v) {
    ensureOpen();
    const SetColumn& c = column(i);
    if (m_mode == EditMode::None)
        throw Error(Error::Code::NotUpdatable,
                    QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (!c.field)
        throw notUpdatable(QStringLiteral("Field '%1' cannot be updated: it is computed.").arg(c.name));
    if (c.field->attributes & kAutoIncrField)
        throw notUpdatable(
            QStringLiteral("Field '%1' cannot be updated: the engine numbers it.").arg(c.name));
    m_buffer[size_t(i)] = valueForField(v, *c.field);
    m_dirty[size_t(i)] = true;
}

qint64 Dynaset::reserveKey() {
    if (m_conn->inTransaction() && m_lastAdded.transaction == m_conn->transactionSerial() &&
        m_lastAdded.changesAfter == sqlite3_total_changes64(m_conn->db())) {
        // Nothing has changed a row on this connection since this set added
        // its last one, and the transaction holds the write lock: the next
        // number is the one after it. The counter is not written now: the
        // row's insert moves it on, and a row given up moves it in
        // useUpPendingKey(). So a large import runs one statement a person.
        m_counterPending = true;
        return m_lastAdded.key + 1;
    }
    // The counter is bumped at once, in a transaction of its own unless the
    // caller has one open, so another connection adding a row at the same
    // time never gets the same number.
    const QString table = m_plan.table->name;
    // Inside the caller's transaction no savepoint of its own: a row added
    // after a row would pay for two more statements each.
    std::optional<Transaction> counter;
    if (!m_conn->inTransaction())
        counter.emplace(*m_conn, Transaction::Lock::Immediate);
    // The statements are kept: a row added after a row would otherwise
    // spend most of its time compiling them again.
    Statement& nextKey = m_conn->cached(
        QStringLiteral("SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?1), 0), "
                       "coalesce((SELECT max(rowid) FROM ") +
        quoteName(table) +
        QStringLiteral("), 0)) + 1, EXISTS(SELECT 1 FROM sqlite_sequence WHERE name = ?1)"));
    nextKey.bindText(1, table);
    if (!nextKey.step())
        throw Error(Error::Code::Engine, QStringLiteral("The table's counter cannot be read."));
    const qint64 next = nextKey.columnInt64(0);
    const bool known = nextKey.columnInt64(1) != 0;
    nextKey.reset();
    Statement& s =
        m_conn->cached(known ? QStringLiteral("UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1")
                             : QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES(?1, ?2)"));
    s.bindText(1, table);
    s.bindInt64(2, next);
    s.run();
    if (counter)
        counter->commit();
    return next;
}

void Dynaset::useUpPendingKey() {
    if (!m_counterPending)
        return;
    m_counterPending = false;
    // Only inside the transaction that gave the number out: once that has
    // ended without the row, the number was never taken either.
    if (!m_conn->inTransaction() || m_conn->transactionSerial() != m_lastAdded.transaction)
        return;
    try {
        Statement& s =
            m_conn->cached(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1"));
        s.bindText(1, m_plan.table->name);
        s.bindInt64(2, m_newKey);
        s.run();
    } catch (const Error& e) {
        // Nothing was stored under the number; a later row may get it again.
        qCWarning(lcEngine) << "the counter of" << m_plan.table->name << "was not moved on:" << e.message();
    }
}

void Dynaset::addNew() {
    ensureUpdatable();
    dropEditBuffer();
    const qint64 key = autoIncrementField(*m_plan.table) ? reserveKey() : -1;
    m_placeBeforeAdd = place();
    m_indexBeforeAdd = currentIndex();
    m_newKey = key;
    m_buffer.assign(m_plan.columns.size(), QVariant());
    m_dirty.assign(m_plan.columns.size(), false);
    if (m_autoIncrementColumn >= 0)
        m_buffer[size_t(m_autoIncrementColumn)] = QVariant(qlonglong(key));
    m_mode = EditMode::AddNew;
}

void Dynaset::edit() {
    ensureUpdatable();
    dropEditBuffer();
    if (!hasCurrentRow())
        throw noCurrentRecord();
    m_loaded = false; // edit what the file holds now
    if (!loadCurrentRow())
        throw recordDeleted();
    m_buffer = m_row;
    m_dirty.assign(m_plan.columns.size(), false);
    m_mode = EditMode::Edit;
}

// Which columns of the set are part of the primary key, and which key
// fields the set does not show at all (an added row could never fill them).
void Dynaset::resolvePrimaryKey() {
    QSet<QString> primary;
    if (const IndexDef* pk = primaryIndex(*m_plan.table))
        for (const QString& f : pk->fields)
            primary.insert(f.toLower());
    QSet<QString> present;
    m_primaryColumn.assign(m_plan.columns.size(), false);
    for (int i = 0; i < int(m_plan.columns.size()); ++i) {
        const auto& f = m_plan.columns[size_t(i)].field;
        if (!f)
            continue;
        present.insert(f->name.toLower());
        m_primaryColumn[size_t(i)] = primary.contains(f->name.toLower()) && !(f->attributes & kAutoIncrField);
    }
    for (const FieldDef& f : m_plan.table->fields)
        if (primary.contains(f.name.toLower()) && !present.contains(f.name.toLower()) &&
            !(f.attributes & kAutoIncrField))
            m_keyFieldsNotShown << f.name;
}

void Dynaset::checkBuffer() const {
    for (int i = 0; i < int(m_plan.columns.size()); ++i) {
        const auto& f = m_plan.columns[size_t(i)].field;
        if (!f)
            continue;
        if (m_mode == EditMode::Edit && !m_dirty[size_t(i)])
            continue;
        const QVariant& v = m_buffer[size_t(i)];
        checkStorable(v, *f);
        if (v.isNull() && m_primaryColumn[size_t(i)])
            throw nullKey(f->name);
    }
    if (m_mode == EditMode::AddNew && !m_keyFieldsNotShown.isEmpty())
        throw nullKey(m_keyFieldsNotShown.first());
}

// The INSERT for one set of given columns, built once for each such set:
// rows added one after another give the same columns again and again.
const Dynaset::InsertPlan& Dynaset::insertPlan() {
    std::vector<bool>& given = m_given;
    given = m_dirty;
    if (m_autoIncrementColumn >= 0)
        given[size_t(m_autoIncrementColumn)] = true;
    // Rows added one after another mostly give the same fields.
    if (m_lastInsertPlan && m_lastInsertPlan->first == given)
        return m_lastInsertPlan->second;
    auto it = m_insertPlans.find(given);
    if (it != m_insertPlans.end()) {
        m_lastInsertPlan = &*it;
        return it->second;
    }

    InsertPlan plan;
    QStringList names;
    bool keyGiven = false;
    for (int i = 0; i < int(m_plan.columns.size()); ++i) {
        const auto& f = m_plan.columns[size_t(i)].field;
        if (!f || !given[size_t(i)] || names.contains(quoteName(f->name)))
            continue;
        names << quoteName(f->name);
        plan.columns.push_back(i);
        keyGiven = keyGiven || i == m_autoIncrementColumn;
    }
    if (const FieldDef* counter = autoIncrementField(*m_plan.table); counter && !keyGiven) {
        names << quoteName(counter->name);
        plan.columns.push_back(InsertPlan::kNewKey);
    }
    const QString table = quoteName(m_plan.table->name);
    if (names.isEmpty()) {
        plan.sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    } else {
        QStringList marks;
        for (int i = 1; i <= names.size(); ++i)
            marks << QStringLiteral("?%1").arg(i);
        plan.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    m_lastInsertPlan = &*m_insertPlans.emplace(given, std::move(plan)).first;
    return m_lastInsertPlan->second;
}

void Dynaset::storeNewRow() {
    const InsertPlan& plan = insertPlan();
    Statement& insert = m_conn->cached(plan.sql);
    for (size_t k = 0; k < plan.columns.size(); ++k) {
        const int i = plan.columns[k];
        if (i == InsertPlan::kNewKey)
            insert.bindInt64(int(k) + 1, m_newKey);
        else
            insert.bind(int(k) + 1, m_buffer[size_t(i)]);
    }
    insert.run();
    m_counterPending = false; // the insert moved the counter on
    const qint64 key = m_newKey >= 0 ? m_newKey : sqlite3_last_insert_rowid(m_conn->db());
    if (m_newKey >= 0 && m_conn->inTransaction())
        m_lastAdded = {m_conn->transactionSerial(), sqlite3_total_changes64(m_conn->db()), key};

    if (m_rows == Rows::AddedLast) {
        // Only the new row is kept: the one before it goes.
        m_keys.assign(1, key);
        m_touched = {key};
        dropEditBuffer();
        m_loaded = false;
        setRow(0);
        return;
    }
    m_keys.push_back(key);
    m_touched.insert(key);
    dropEditBuffer();
    m_loaded = false;
    if (m_placeBeforeAdd == Place::Row && m_indexBeforeAdd >= 0 && m_indexBeforeAdd < size() - 1)
        setRow(m_indexBeforeAdd);
    else
        setRow(size() - 1); // nothing was current: the new row is
}

void Dynaset::storeEditedRow() {
    const qint64 key = m_keys[size_t(currentIndex())];
    QStringList assignments;
    QVariantList values;
    for (int i = 0; i < int(m_plan.columns.size()); ++i) {
        const auto& f = m_plan.columns[size_t(i)].field;
        if (!f || !m_dirty[size_t(i)])
            continue;
        values << m_buffer[size_t(i)];
        // Joined, not filled in with arg(): a field name may hold "%1".
        assignments << quoteName(f->name) + QStringLiteral(" = ?") + QString::number(values.size());
    }
    if (!assignments.isEmpty()) {
        Statement& update =
            m_conn->cached(QStringLiteral("UPDATE ") + quoteName(m_plan.table->name) +
                           QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")) +
                           QStringLiteral(" WHERE rowid = ?") + QString::number(values.size() + 1));
        for (int i = 0; i < values.size(); ++i)
            update.bind(i + 1, values[i]);
        update.bindInt64(int(values.size()) + 1, key);
        update.run();
        if (sqlite3_changes(m_conn->db()) == 0)
            throw recordDeleted();
        m_touched.insert(key);
    }
    dropEditBuffer();
    m_loaded = false;
}

void Dynaset::update() {
    ensureOpen();
    if (m_mode == EditMode::None)
        throw Error(Error::Code::NotUpdatable,
                    QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    checkBuffer();
    if (m_mode == EditMode::AddNew)
        storeNewRow();
    else
        storeEditedRow();
}

void Dynaset::cancelUpdate() {
    ensureOpen();
    dropEditBuffer();
}

void Dynaset::deleteRow() {
    ensureUpdatable();
    if (m_mode != EditMode::None)
        cancelUpdate();
    if (!hasCurrentRow())
        throw noCurrentRecord();
    const int index = currentIndex();
    const qint64 key = m_keys[size_t(index)];
    Statement del =
        m_conn->prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoteName(m_plan.table->name)));
    del.bindInt64(1, key);
    del.run();
    // A row somebody else removed already is just as gone: the set forgets it.
    m_keys.erase(m_keys.begin() + index);
    m_touched.erase(key);
    m_loaded = false;
    rowRemoved(index);
}

qint64 Dynaset::currentKey() const {
    if (m_mode == EditMode::AddNew)
        return m_newKey;
    return hasCurrentRow() ? m_keys[size_t(currentIndex())] : -1;
}

int Dynaset::absolutePosition() const {
    return m_mode == EditMode::AddNew ? -1 : Cursor::absolutePosition();
}

void Dynaset::close() {
    if (m_mode == EditMode::AddNew)
        useUpPendingKey();
    m_closed = true;
    m_rowStatement = Statement();
    m_keys.clear();
    m_keys.shrink_to_fit();
    m_mode = EditMode::None;
}

int Dynaset::positionOf(qint64 key) const {
    const auto it = std::find(m_keys.begin(), m_keys.end(), key);
    return it == m_keys.end() ? -1 : int(it - m_keys.begin());
}

std::optional<int> Dynaset::earliestTouchedMatch(const QString& condition) {
    if (m_touched.empty())
        return std::nullopt;
    std::vector<qint64> touched(m_touched.begin(), m_touched.end());
    std::unordered_set<qint64> matching;
    for (size_t start = 0; start < touched.size(); start += kKeysPerProbe) {
        const size_t end = std::min(touched.size(), start + kKeysPerProbe);
        QStringList marks;
        for (size_t i = start; i < end; ++i)
            marks << QStringLiteral("?%1").arg(i - start + 1);
        Statement probe = m_conn->prepare(
            QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3) AND (%4)")
                .arg(m_plan.keyExpr, m_plan.fromSql, marks.join(QLatin1Char(',')), condition));
        for (size_t i = start; i < end; ++i)
            probe.bindInt64(int(i - start + 1), touched[i]);
        while (probe.step())
            matching.insert(probe.columnInt64(0));
    }
    if (matching.empty())
        return std::nullopt;
    for (int i = 0; i < size(); ++i)
        if (matching.count(m_keys[size_t(i)]))
            return i;
    return std::nullopt;
}

void Dynaset::findFirst(const QString& criteria) {
    ensureOpen();
    QStringList columns;
    QStringList nocaseText; // declared COLLATE NOCASE, so a LIKE prefix can use their indexes
    for (const FieldDef& f : m_plan.table->fields) {
        columns << f.name;
        if (f.type != FieldType::Long)
            nocaseText << f.name;
    }
    const QString condition = translateCondition(criteria, m_plan.table->name, columns, nocaseText);

    std::optional<int> best = earliestTouchedMatch(condition);
    // Rows that have not been edited through this set come back from the
    // file in the keyset's own order, so the first of them that the keyset
    // holds is the earliest of them.
    Statement candidates = m_conn->prepare(m_plan.keySql(condition));
    bindParameters(candidates, m_plan.parameters);
    {
        ResetOnExit done{candidates};
        while (candidates.step()) {
            const qint64 key = candidates.columnInt64(0);
            if (m_touched.count(key))
                continue;
            const int p = positionOf(key);
            if (p < 0)
                continue; // added by another connection after this set opened
            if (!best || p < *best)
                best = p;
            break;
        }
    }
    m_noMatch = !best.has_value();
    if (best) {
        leavingRow();
        setRow(*best);
    }
}

} // namespace tolva::db
