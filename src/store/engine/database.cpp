/*
 * Opens and creates database files, and turns a table name, a stored query's name or SQL text into
 * a record set. openRecordset tries the three in that order; a SourcePlan describes the rows, and
 * openPlan picks the class of set that reads them. Stored queries go through QueryDef, which
 * collects parameter values first and can fall back to a plan without the keyword index.
 * Everything made here shares one Connection, so closing the Database also ends the use of its
 * record sets and QueryDefs.
 */
#include "store/engine/database.h"

#include "store/engine/catalog.h"
#include "store/engine/connection.h"
#include "store/engine/dbfile.h"
#include "store/engine/dynaset.h"
#include "store/engine/enginelog.h"
#include "store/engine/snapshot.h"
#include "store/engine/sourceplan.h"
#include "store/engine/textindex.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <sqlite3.h>

namespace tolva::db {

namespace {

Error tooFewParameters(qsizetype expected) {
    return Error(Error::Code::Engine, QStringLiteral("Too few parameters. Expected %1.").arg(expected));
}

} // namespace

Database::Database(std::shared_ptr<Connection> c) : m_conn(std::move(c)) {}

Database::~Database() {
    close();
}

std::unique_ptr<Database> Database::open(const QString& path, bool exclusive, bool readOnly) {
    auto conn = openExistingFile(path, readOnly);
    if (exclusive)
        conn->exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
    return std::unique_ptr<Database>(new Database(std::move(conn)));
}

std::unique_ptr<Database> Database::create(const QString& path, const QString& locale, int options) {
    // exists() follows links and is false for one whose target is gone, so links are tested
    // separately.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw Error(Error::Code::FileExists, QStringLiteral("Database '%1' already exists.").arg(path));
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw Error(Error::Code::Io, QStringLiteral("The folder of '%1' does not exist.").arg(path));
    // The checks above stand outside the try on purpose: the handler deletes the file at path,
    // which must never be one that was there before. By the time it runs, unwinding has released
    // the connection.
    try {
        auto conn = std::make_shared<Connection>(path, Connection::Mode::Create);
        Catalog catalog(*conn);
        Transaction bookkeeping(*conn);
        catalog.createBookkeeping();
        catalog.setProperty(QStringLiteral("locale"), locale);
        catalog.setProperty(QStringLiteral("version"), QString::number(options));
        bookkeeping.commit();
        return std::unique_ptr<Database>(new Database(std::move(conn)));
    } catch (const Error&) {
        // Nothing usable was made; do not leave a half-built file behind.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        throw;
    }
}

QString Database::path() const {
    return m_conn->path();
}

bool Database::isReadOnly() const {
    return m_conn->isReadOnly();
}

void Database::close() {
    if (m_conn)
        m_conn->close();
}

bool Database::isOpen() const {
    return m_conn && m_conn->isOpen();
}

void Database::beginTrans() {
    m_conn->begin();
}

void Database::commitTrans() {
    m_conn->commit();
}

void Database::rollback() {
    m_conn->rollback();
}

bool Database::inTransaction() const {
    // Counts levels opened through begin(); unlike Connection::inTransaction(), it does not see a
    // BEGIN sent as plain SQL.
    return m_conn->transactionDepth() > 0;
}

std::unique_ptr<Recordset> Database::openPlan(const std::shared_ptr<Connection>& conn, const SourcePlan& plan,
                                              RecordsetType type, int options) {
    // Forward-only wins over the requested type. A Dynaset needs a keyable plan; without one the
    // caller gets a Snapshot and no error, so code that means to edit must not assume which set it
    // received.
    if ((options & kForwardOnly) != 0)
        return std::make_unique<ForwardOnlySet>(conn, plan);
    if (type == RecordsetType::Dynaset && plan.keyable)
        return std::make_unique<Dynaset>(conn, plan, !conn->isReadOnly(),
                                         (options & kAppendOnly) != 0 ? Dynaset::Rows::AddedLast
                                                                      : Dynaset::Rows::All);
    return std::make_unique<Snapshot>(conn, plan);
}

namespace {

// A keyword index that cannot be read is no reason to fail a search: the
// rows are read without it, and the index is no longer trusted, so queries
// stop using it and the next start builds it again.
std::unique_ptr<Recordset>
openFallingBack(const ConnectionPtr& conn, const QString& jetSql, const QVariantList& values,
                const std::function<std::unique_ptr<Recordset>(const SourcePlan&)>& open) {
    const SourcePlan plan = planForQuery(Catalog(*conn), jetSql, values);
    // Without the index in the plan there is nothing to fall back from, and errors go straight to
    // the caller.
    if (!plan.narrowedByTextIndex)
        return open(plan);
    try {
        // Only failures raised while the set is being opened are caught here; those from later
        // reads reach the caller.
        return open(plan);
    } catch (const Error& e) {
        // Only damage leads to the fallback. A locked file or an interrupted read says nothing
        // about the index.
        if (e.code() != Error::Code::NotADatabase)
            throw;
        qCWarning(lcEngine) << "the keyword index of" << conn->path() << "cannot be read:" << e.message();
    }
    try {
        // conn may be read-only, so the mark is written through a connection of its own. If that
        // fails, it is logged and the search still goes on.
        Connection writer(conn->path(), Connection::Mode::ReadWrite);
        distrustTextIndex(writer);
    } catch (const Error& e) {
        qCWarning(lcEngine) << "cannot mark the keyword index for a rebuild:" << e.message();
    }
    return open(planForQuery(Catalog(*conn), jetSql, values, false));
}

} // namespace

std::unique_ptr<Recordset> Database::openRecordset(const QString& source, RecordsetType type, int options) {
    // Called only for its exception, so that a closed database is reported before any lookup.
    m_conn->db();
    const Catalog catalog(*m_conn);
    QString name = source.trimmed();
    // "[My Table]" has 10 characters, and mid(1, 8) leaves "My Table". The stripped name serves
    // the lookups only; SQL is planned from the source as given.
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    // A table is found before a query of the same name.
    if (auto table = catalog.findTable(name))
        return openPlan(m_conn, planForTable(*table), type, options);
    if (catalog.findQuery(name))
        return queryDef(name).openRecordset(type, options);
    // A lone name that is neither a table nor a query is not SQL either.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A single word such as "people" gets a clear NotFound here; anything with a space or
    // punctuation goes on as SQL.
    if (plainName.match(name).hasMatch())
        throw Error(Error::Code::NotFound,
                    QStringLiteral("The engine cannot find the input table or query '%1'.").arg(name));
    const SourcePlan plan = planForQuery(catalog, source, {});
    // There is no way to pass values on this route, so SQL with parameters needs a QueryDef, for
    // instance from temporaryQueryDef().
    if (!plan.parameters.isEmpty())
        throw tooFewParameters(plan.parameters.size());
    return openPlan(m_conn, plan, type, options);
}

QueryDef Database::queryDef(const QString& name) {
    const Catalog catalog(*m_conn);
    auto q = catalog.findQuery(name.trimmed());
    if (!q)
        throw Error(Error::Code::NotFound,
                    QStringLiteral("Item '%1' not found in this collection.").arg(name));
    return QueryDef(m_conn, q->first, q->second);
}

QueryDef Database::temporaryQueryDef(const QString& jetSql) {
    // The definition lives only in the returned object; nothing is stored in the catalogue.
    return QueryDef(m_conn, QString(), jetSql);
}

QStringList Database::queryDefNames() const {
    return Catalog(*m_conn).queryNames();
}

void Database::createQueryDef(const QString& name, const QString& jetSql) {
    Catalog(*m_conn).createQueryDef(name, jetSql);
}

void Database::setQueryDefSql(const QString& name, const QString& jetSql) {
    Catalog(*m_conn).setQuerySql(name, jetSql);
}

void Database::appendTableDef(const TableDef& def) {
    Catalog(*m_conn).appendTableDef(def);
}

QStringList Database::tableNames() const {
    return Catalog(*m_conn).tableNames();
}

TableDef Database::tableDef(const QString& name) const {
    return Catalog(*m_conn).tableDef(name);
}

// A sound file gives the single line "ok"; otherwise there is one finding to a line. Rows read
// before an error stay in the report.
QString Database::quickCheck() {
    QStringList report;
    try {
        Statement s = m_conn->prepare(QStringLiteral("PRAGMA quick_check"));
        while (s.step())
            report << s.columnText(0);
    } catch (const Error& e) {
        // Damage bad enough to stop the check is a finding too.
        report << e.message();
    }
    return report.join(QLatin1Char('\n'));
}

// Both numbers count pages, not bytes, and the free pages are part of the total: 100 and 25 mean
// that a quarter of the file is unused.
Database::PageUse Database::pageUse() {
    return {m_conn->scalar(QStringLiteral("PRAGMA page_count")).toLongLong(),
            m_conn->scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong()};
}

std::optional<QString> Database::property(const QString& name) {
    return Catalog(*m_conn).property(name);
}

void Database::setProperty(const QString& name, const QString& value) {
    Transaction together(*m_conn); // the table, when it is new, and its row
    Catalog(*m_conn).setProperty(name, value);
    together.commit();
}

quint64 Database::changeStamp() {
    // data_version moves when another connection commits; total_changes
    // when this one writes.
    const quint64 version = quint64(m_conn->scalar(QStringLiteral("PRAGMA data_version")).toLongLong());
    const quint64 own = quint64(sqlite3_total_changes64(m_conn->db()));
    // Version 3 with 5 own changes gives 3 * 2^32 + 5 = 12884901893. Stamps are only good for
    // testing whether they are equal, and only between calls on the same connection, as both
    // counters belong to it.
    return (version << 32) ^ own;
}

QString Database::schemaProblem() const {
    return Catalog(*m_conn).schemaProblem();
}

Connection& Database::connection() {
    return *m_conn;
}

sqlite3* Database::handle() {
    return m_conn->db();
}

// ---- QueryDef ----

QueryDef::QueryDef(std::shared_ptr<Connection> conn, QString name, QString sql)
    : m_conn(std::move(conn)), m_name(std::move(name)), m_sql(std::move(sql)) {
    // The names, values and given marks are parallel lists under one index. Finding the names
    // consults the catalogue, so the connection is needed already at construction.
    m_paramNames = queryParameters(Catalog(*m_conn), m_sql);
    m_values.assign(size_t(m_paramNames.size()), QVariant());
    // Kept apart from the values so that a parameter deliberately set to Null still counts as
    // given.
    m_given.assign(size_t(m_paramNames.size()), false);
}

int QueryDef::parameterCount() const {
    return int(m_paramNames.size());
}

QString QueryDef::parameterName(int i) const {
    if (i < 0 || i >= m_paramNames.size())
        throw Error(Error::Code::NotFound, QStringLiteral("Item %1 not found in this collection.").arg(i));
    return m_paramNames[i];
}

void QueryDef::setParameter(int i, const QVariant& value) {
    // Called for its range check: a bad index raises before the vectors are touched.
    parameterName(i);
    m_values[size_t(i)] = value;
    m_given[size_t(i)] = true;
}

void QueryDef::setParameter(const QString& name, const QVariant& value) {
    // Names match without regard to case, and the first match takes the value.
    for (int i = 0; i < m_paramNames.size(); ++i)
        if (m_paramNames[i].compare(name, Qt::CaseInsensitive) == 0) {
            setParameter(i, value);
            return;
        }
    throw Error(Error::Code::NotFound, QStringLiteral("Item '%1' not found in this collection.").arg(name));
}

std::unique_ptr<Recordset> QueryDef::openRecordset(RecordsetType type, int options) {
    // With three parameters and one set, the error says "Expected 2": it counts those still
    // missing, not the total. Values stay set after an open, so the same QueryDef can be opened
    // again.
    qsizetype missing = 0;
    for (bool given : m_given)
        if (!given)
            ++missing;
    if (missing > 0)
        throw tooFewParameters(missing);
    QVariantList values(m_values.begin(), m_values.end());
    m_conn->db(); // raises once the connection is closed
    // The callback may run twice, first with the keyword index and then without it, so it must not
    // use up anything it captures.
    return openFallingBack(m_conn, m_sql, values, [&](const SourcePlan& plan) {
        return Database::openPlan(m_conn, plan, type, options);
    });
}

} // namespace tolva::db
