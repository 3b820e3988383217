#include "store/engine/catalog.h"

#include "store/engine/transaction.h"

#include <QRegularExpression>
#include <QSet>

namespace tolva::db {

namespace {

// These names go into SQL unquoted, so they must stay plain identifiers. Their "tolva_" prefix is
// what makes isInternalTable() keep them out of tableNames() and findTable().
const QString kFieldsTable = QStringLiteral("tolva_fields");
const QString kIndexesTable = QStringLiteral("tolva_indexes");
const QString kQueriesTable = QStringLiteral("tolva_queries");
const QString kPropertiesTable = QStringLiteral("tolva_properties");

// Jet's limits: a text field holds at most 255 characters, 50 when no size
// is given.
constexpr int kMaxTextSize = 255;
// normalised() puts this in place of a size of 0, so the size reaches both the column's
// declaration and its CHECK.
constexpr int kDefaultTextSize = 50;

Error notFound(const QString& what) {
    return Error(Error::Code::NotFound, QStringLiteral("Item '%1' not found in this collection.").arg(what));
}

// Gives one column of a CREATE TABLE statement. A Text field "Name" of size 50 in the primary
// index, with empty text refused, becomes: "Name" VARCHAR(50) COLLATE NOCASE NOT NULL
// CHECK(length("Name") <= 50) CHECK("Name" <> ''). SQLite does not enforce the declared length
// itself, hence the CHECK on it.
QString columnDdl(const FieldDef& f, bool inPrimaryIndex) {
    const QString q = quoteName(f.name);
    QString ddl = q;
    switch (f.type) {
    case FieldType::Long:
        // SQLite accepts AUTOINCREMENT only on a column declared exactly as INTEGER PRIMARY KEY.
        // Such a column is the rowid and cannot hold Null, so the clauses added further down are
        // not needed and the function returns here.
        if (f.attributes & kAutoIncrField)
            return ddl + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        ddl += QStringLiteral(" INTEGER");
        break;
    case FieldType::Text:
        ddl += QStringLiteral(" VARCHAR(") + QString::number(f.size) + QStringLiteral(") COLLATE NOCASE");
        break;
    case FieldType::Memo:
        ddl += QStringLiteral(" TEXT COLLATE NOCASE");
        break;
    }
    // The primary index is created as a separate unique index, and SQLite lets a unique index hold
    // many Nulls. NOT NULL on its columns is what keeps Null out of the key.
    if (inPrimaryIndex)
        ddl += QStringLiteral(" NOT NULL");
    // Built by joining, never by arg(): a field name holding "%1" stays itself.
    if (f.type == FieldType::Text)
        ddl += QStringLiteral(" CHECK(length(") + q + QStringLiteral(") <= ") + QString::number(f.size) +
               QLatin1Char(')');
    // Null still passes: Null <> '' gives Null, and SQLite counts a CHECK as broken only when its
    // result is zero.
    if (f.type != FieldType::Long && !f.allowZeroLength)
        ddl += QStringLiteral(" CHECK(") + q + QStringLiteral(" <> '')");
    return ddl;
}

// Makes a definition complete and consistent before it is written, so what
// tableDef() gives back is what the table really enforces.
TableDef normalised(const TableDef& def) {
    if (def.name.trimmed().isEmpty())
        throw Error(Error::Code::Engine, QStringLiteral("A table needs a name."));
    if (def.fields.empty())
        throw Error(Error::Code::Engine, QStringLiteral("Table '%1' has no fields.").arg(def.name));
    // The checks fill in defaults on this copy, so the caller's definition stays as it was given.
    TableDef out = def;
    // Names are compared in lower case because SQLite column names ignore letter case: "Name" and
    // "NAME" would clash in CREATE TABLE.
    QSet<QString> names;
    int autoIncrements = 0;
    for (FieldDef& f : out.fields) {
        if (f.name.trimmed().isEmpty())
            throw Error(Error::Code::Engine,
                        QStringLiteral("A field of table '%1' has no name.").arg(def.name));
        if (names.contains(f.name.toLower()))
            throw Error(Error::Code::Engine, QStringLiteral("Field '%1' is defined twice.").arg(f.name));
        names.insert(f.name.toLower());
        if (f.type == FieldType::Text) {
            // The default goes in before the range test, so 0 becomes 50 and passes, 255 passes,
            // and 256 or -1 throws.
            if (f.size == 0)
                f.size = kDefaultTextSize;
            if (f.size < 0 || f.size > kMaxTextSize)
                throw Error(Error::Code::Engine, QStringLiteral("Field '%1' has an invalid size %2.")
                                                     .arg(f.name, QString::number(f.size)));
        } else {
            // A size means something only for Text; whatever the caller gave for another type is
            // dropped, so it is never recorded.
            f.size = 0;
        }
        if (f.attributes & kAutoIncrField) {
            if (f.type != FieldType::Long)
                throw Error(Error::Code::Engine,
                            QStringLiteral("Only a Long field can number rows itself ('%1').").arg(f.name));
            ++autoIncrements;
        }
        if (f.type == FieldType::Long)
            f.allowZeroLength = false;
    }
    // An auto-increment field becomes the table's PRIMARY KEY in columnDdl(), and SQLite allows
    // one such clause per table.
    if (autoIncrements > 1)
        throw Error(Error::Code::Engine,
                    QStringLiteral("Table '%1' has more than one auto-increment field.").arg(def.name));
    int primaries = 0;
    QSet<QString> indexNames;
    // Runs after the fields are complete, since each indexed name must be found among them.
    // appendTableDef() relies on this when it uses findField()'s result without a null test.
    for (const IndexDef& ix : out.indexes) {
        if (ix.name.trimmed().isEmpty() || ix.fields.isEmpty())
            throw Error(Error::Code::Engine,
                        QStringLiteral("An index of table '%1' has no name or no fields.").arg(def.name));
        if (indexNames.contains(ix.name.toLower()))
            throw Error(Error::Code::Engine, QStringLiteral("Index '%1' is defined twice.").arg(ix.name));
        indexNames.insert(ix.name.toLower());
        for (const QString& fname : ix.fields)
            if (!findField(out, fname))
                throw notFound(fname);
        if (ix.primary)
            ++primaries;
    }
    if (primaries > 1)
        throw Error(Error::Code::Engine,
                    QStringLiteral("Table '%1' has more than one primary index.").arg(def.name));
    return out;
}

// Maps a declared SQLite type to the nearest field type for tables without bookkeeping. "INTEGER"
// and "BIGINT" give Long, "VARCHAR(30)" gives Text with size 30, and the rest, such as "TEXT",
// "REAL" or a VARCHAR without a length, gives Memo with size 0.
FieldType fieldTypeFromDeclared(const QString& declared, int* size) {
    const QString d = declared.toUpper();
    *size = 0;
    // Tested first, as in SQLite's own affinity rules, where "INT" anywhere in the declared type
    // makes an integer column.
    if (d.contains(QLatin1String("INT")))
        return FieldType::Long;
    static const QRegularExpression sized(QStringLiteral("CHAR\\s*\\(\\s*(\\d+)"));
    const auto m = sized.match(d);
    if (m.hasMatch()) {
        *size = m.captured(1).toInt();
        return FieldType::Text;
    }
    return FieldType::Memo;
}

} // namespace

// Doubles each quote inside the name and wraps the whole in quotes: a"b becomes "a""b". Spaces,
// keywords and punctuation in a name then stay part of it.
QString quoteName(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// The pointer leads into def.fields: it holds only while def lives and its fields are not added to
// or removed. The same goes for the two lookups below.
const FieldDef* findField(const TableDef& def, const QString& name) {
    for (const FieldDef& f : def.fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Gives the first index marked primary; normalised() has made sure that a table created here has
// no second one.
const IndexDef* primaryIndex(const TableDef& def) {
    for (const IndexDef& ix : def.indexes)
        if (ix.primary)
            return &ix;
    return nullptr;
}

const FieldDef* autoIncrementField(const TableDef& def) {
    for (const FieldDef& f : def.fields)
        if (f.attributes & kAutoIncrField)
            return &f;
    return nullptr;
}

// Goes by prefix alone, so it covers more than isBookkeepingTable(), which matches the four exact
// names. Tables for which this is true are passed over by tableNames() and reported as missing by
// findTable().
bool Catalog::isInternalTable(const QString& name) {
    return name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("tolva_"), Qt::CaseInsensitive);
}

namespace {

struct BookkeepingTable {
    // A reference, so it must be bound to a string that outlives the list, as the constants at the
    // top do.
    const QString& name;
    // Must name the same columns in the same order as body; nothing here derives one from the
    // other.
    QStringList columns;
    QString body; // the column definitions between the parentheses
};

// The one place where the bookkeeping is defined. schemaProblem() compares these texts character
// by character with what a file holds, so even a changed space makes it report files created with
// the earlier text. The column order also matters to appendTableDef(), whose INSERT statements
// fill the columns by position.
const std::vector<BookkeepingTable>& bookkeepingTables() {
    static const std::vector<BookkeepingTable> tables = {
        {kFieldsTable,
         {QStringLiteral("table_name"), QStringLiteral("position"), QStringLiteral("name"),
          QStringLiteral("type"), QStringLiteral("size"), QStringLiteral("attributes"),
          QStringLiteral("allow_zero_length")},
         QStringLiteral("table_name TEXT NOT NULL COLLATE NOCASE, "
                        "position INTEGER NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL, "
                        "size INTEGER NOT NULL, attributes INTEGER NOT NULL, "
                        "allow_zero_length INTEGER NOT NULL, PRIMARY KEY (table_name, position)")},
        {kIndexesTable,
         {QStringLiteral("table_name"), QStringLiteral("position"), QStringLiteral("name"),
          QStringLiteral("fields"), QStringLiteral("is_primary"), QStringLiteral("is_unique")},
         QStringLiteral("table_name TEXT NOT NULL COLLATE NOCASE, "
                        "position INTEGER NOT NULL, name TEXT NOT NULL, fields TEXT NOT NULL, "
                        "is_primary INTEGER NOT NULL, is_unique INTEGER NOT NULL, "
                        "PRIMARY KEY (table_name, position)")},
        {kQueriesTable,
         {QStringLiteral("name"), QStringLiteral("sql")},
         QStringLiteral("name TEXT PRIMARY KEY COLLATE NOCASE, sql TEXT NOT NULL")},
        {kPropertiesTable,
         {QStringLiteral("name"), QStringLiteral("value")},
         QStringLiteral("name TEXT PRIMARY KEY, value TEXT")},
    };
    return tables;
}

// The result points into the static list and stays valid while the program runs; nullptr means the
// name is none of the four.
const BookkeepingTable* findBookkeeping(const QString& name) {
    for (const BookkeepingTable& t : bookkeepingTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// IF NOT EXISTS leaves a table that is already there untouched, rows included, even when its
// definition differs from t.body.
void createIfMissing(Connection& conn, const BookkeepingTable& t) {
    conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(t.name, t.body));
}

} // namespace

bool Catalog::isBookkeepingTable(const QString& name) {
    return findBookkeeping(name) != nullptr;
}

QString Catalog::bookkeepingDdl(const QString& name) {
    const BookkeepingTable* t = findBookkeeping(name);
    // SQLite keeps the text from the table's name on, after "CREATE TABLE ",
    // which is exactly what this gives.
    return t ? QStringLiteral("CREATE TABLE %1 (%2)").arg(t->name, t->body) : QString();
}

QStringList Catalog::bookkeepingColumns(const QString& name) {
    const BookkeepingTable* t = findBookkeeping(name);
    return t ? t->columns : QStringList();
}

void Catalog::createBookkeeping() {
    for (const BookkeepingTable& t : bookkeepingTables())
        createIfMissing(m_conn, t);
}

// Creates this table alone, so setting a property in another tool's file does not add the other
// three. findBookkeeping() cannot give nullptr here, as kPropertiesTable is in the list.
void Catalog::createPropertiesTable() {
    createIfMissing(m_conn, *findBookkeeping(kPropertiesTable));
}

// Checks in two passes, first the bookkeeping texts and then a trial build of the whole schema,
// and returns at the first problem it meets. The file itself is only read.
QString Catalog::schemaProblem() const {
    // Every file of ours was made with exactly these definitions, so any other
    // text is damage: a renamed column or a changed collation name that SQLite
    // only reports once a statement uses it.
    for (const BookkeepingTable& t : bookkeepingTables()) {
        // An invalid result means the file lacks this table, which is no problem: a file of
        // another tool has none of them. The name is matched without regard to letter case, but
        // the text must then be equal to the letter.
        const QVariant sql = m_conn.scalar(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"),
            {t.name});
        if (sql.isValid() && sql.toString() != bookkeepingDdl(t.name))
            return QStringLiteral("the table %1 is defined as \"%2\"").arg(t.name, sql.toString());
    }
    // A read-only connection passes over a CHECK it cannot resolve; writing
    // would then fail on every row. Building the whole schema again in an
    // empty database resolves each definition as a write would.
    struct Entry {
        QString name;
        QString sql;
    };
    std::vector<Entry> entries;
    // The order follows what depends on what: virtual tables (rootpage 0), ordinary tables,
    // indexes, then views and triggers. Names starting with "sqlite_" are left out because SQLite
    // reserves them and refuses to create them on request; automatic indexes have no sql text.
    Statement read = m_conn.prepare(
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL AND lower(substr(name, 1, "
                       "7)) <> 'sqlite_' "
                       "ORDER BY CASE WHEN type = 'table' AND rootpage = 0 THEN 0 WHEN type = 'table' THEN 1 "
                       "WHEN type = 'index' THEN 2 ELSE 3 END, rowid"));
    while (read.step())
        entries.push_back({read.columnText(0), read.columnText(1)});
    // A database in memory of its own, so the trial build cannot touch the file.
    Connection scratch(QStringLiteral(":memory:"), Connection::Mode::Create);
    for (const Entry& e : entries) {
        // A virtual table makes its own tables, which the file lists too,
        // before it after a compaction: virtual tables are built first.
        if (scratch
                .scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1 COLLATE NOCASE"),
                        {e.name})
                .isValid())
            continue;
        // The failing entry's name goes into the message because SQLite's own error may speak only
        // of a column or function.
        try {
            scratch.exec(e.sql);
        } catch (const Error& error) {
            return QStringLiteral("the definition of %1 cannot be built: %2").arg(e.name, error.message());
        }
    }
    return QString();
}

// The table is tested first because preparing a SELECT on a missing table is an error, not an
// empty result. Property names are matched with their letter case, since this table's name column
// has no NOCASE, unlike the names of tables and queries.
std::optional<QString> Catalog::property(const QString& name) const {
    if (!hasTable(kPropertiesTable))
        return std::nullopt;
    Statement s =
        m_conn.prepare(QStringLiteral("SELECT value FROM %1 WHERE name = ?1").arg(kPropertiesTable));
    s.bindText(1, name);
    if (!s.step())
        return std::nullopt;
    const QString value = s.columnText(0);
    // The value is read out before this, since the statement has no current row after a reset.
    s.reset();
    return value;
}

// The name is the table's primary key, so INSERT OR REPLACE overwrites an earlier value and there
// is one row per property.
void Catalog::setProperty(const QString& name, const QString& value) {
    createPropertiesTable();
    Statement s = m_conn.prepare(
        QStringLiteral("INSERT OR REPLACE INTO %1(name, value) VALUES(?1, ?2)").arg(kPropertiesTable));
    s.bindText(1, name);
    s.bindText(2, value);
    s.run();
}

// Without the table there is nothing to remove, and it is not created for the purpose. A name that
// is not there deletes no row and is no error.
void Catalog::removeProperty(const QString& name) {
    if (!hasTable(kPropertiesTable))
        return;
    Statement s = m_conn.prepare(QStringLiteral("DELETE FROM %1 WHERE name = ?1").arg(kPropertiesTable));
    s.bindText(1, name);
    s.run();
}

std::optional<TextIndex> Catalog::textIndex() const {
    return trustedTextIndex(m_conn);
}

// Counts tables only, not views or indexes. The name is bound as a value, so it needs no quoting;
// NOCASE treats only the letters A to Z as equal in either case.
bool Catalog::hasTable(const QString& name) const {
    return m_conn
        .scalar(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"),
            {name})
        .isValid();
}

// The checks come before the first write, so a refused definition has changed nothing. From here
// on def, the completed copy, is used and not input, so that the SQL and the recorded rows agree.
void Catalog::appendTableDef(const TableDef& input) {
    const TableDef def = normalised(input);
    if (hasTable(def.name))
        throw Error(Error::Code::Engine, QStringLiteral("Table '%1' already exists.").arg(def.name));
    // SQLite keeps index names in one space for the whole database, shared with its tables, so
    // each is looked for among all entries and not only among this table's indexes.
    for (const IndexDef& ix : def.indexes)
        if (m_conn
                .scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1 COLLATE NOCASE"),
                        {ix.name})
                .isValid())
            throw Error(Error::Code::Engine, QStringLiteral("Index '%1' already exists.").arg(ix.name));

    // Kept in lower case because an index may spell a field differently from its definition: "id"
    // in the index must still mark the field "ID" as NOT NULL.
    QSet<QString> primaryFields;
    if (const IndexDef* pk = primaryIndex(def))
        for (const QString& f : pk->fields)
            primaryFields.insert(f.toLower());

    QStringList columns;
    for (const FieldDef& f : def.fields)
        columns << columnDdl(f, primaryFields.contains(f.name.toLower()));

    // The table, its indexes and their bookkeeping land together, inside the
    // caller's transaction when there is one.
    Transaction together(m_conn);
    // Done inside the transaction, so a failure further on does not leave newly made bookkeeping
    // behind on its own.
    createBookkeeping();
    // Both texts are put in by a single arg() call, which does not look for markers in what it
    // inserts; two chained calls would replace a "%2" inside the table's name.
    m_conn.exec(
        QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(def.name), columns.join(QLatin1String(", "))));
    for (const IndexDef& ix : def.indexes) {
        QStringList cols;
        // Takes the spelling of the field's definition rather than that of the index.
        for (const QString& f : ix.fields)
            cols << quoteName(findField(def, f)->name);
        // The primary index is an ordinary unique index under its own name, for example CREATE
        // UNIQUE INDEX "PrimaryKey" ON "People" ("Id"). SQLite does not know it as the primary
        // one; only the is_primary column written below does.
        m_conn.exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                        .arg(ix.unique || ix.primary ? QStringLiteral("UNIQUE ") : QString(),
                             quoteName(ix.name), quoteName(def.name), cols.join(QLatin1String(", "))));
    }
    // The values have no column list, so the numbers ?1 to ?7 must follow the order of the columns
    // in bookkeepingTables().
    Statement fieldRow =
        m_conn.prepare(QStringLiteral("INSERT INTO %1 VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)").arg(kFieldsTable));
    for (int i = 0; i < int(def.fields.size()); ++i) {
        const FieldDef& f = def.fields[size_t(i)];
        fieldRow.bindText(1, def.name);
        // The position counts from 0 and is what findTable() sorts by to give the fields back in
        // their defined order.
        fieldRow.bindInt64(2, i);
        fieldRow.bindText(3, f.name);
        fieldRow.bindInt64(4, int(f.type));
        fieldRow.bindInt64(5, f.size);
        fieldRow.bindInt64(6, f.attributes);
        fieldRow.bindInt64(7, f.allowZeroLength ? 1 : 0);
        fieldRow.run();
    }
    Statement indexRow =
        m_conn.prepare(QStringLiteral("INSERT INTO %1 VALUES(?1, ?2, ?3, ?4, ?5, ?6)").arg(kIndexesTable));
    for (int i = 0; i < int(def.indexes.size()); ++i) {
        const IndexDef& ix = def.indexes[size_t(i)];
        indexRow.bindText(1, def.name);
        indexRow.bindInt64(2, i);
        indexRow.bindText(3, ix.name);
        // The field names share one column, joined as in "Last;First"; findTable() splits them at
        // the same character.
        indexRow.bindText(4, ix.fields.join(QLatin1Char(';')));
        indexRow.bindInt64(5, ix.primary ? 1 : 0);
        // A primary index is recorded as unique even if the caller did not mark it so, which
        // matches the index created above. It therefore reads back with unique set.
        indexRow.bindInt64(6, ix.unique || ix.primary ? 1 : 0);
        indexRow.run();
    }
    // An exception on the way here leaves the function without reaching this commit.
    together.commit();
}

// Follows the rowid order of sqlite_master; views are not listed.
QStringList Catalog::tableNames() const {
    QStringList names;
    Statement s =
        m_conn.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
    while (s.step()) {
        const QString n = s.columnText(0);
        if (!isInternalTable(n))
            names << n;
    }
    return names;
}

// Prefers the recorded definition and falls back to tableDefFromSqlite() when the bookkeeping is
// absent or has no fields for this table. An internal table gives nullopt, just like a missing
// one.
std::optional<TableDef> Catalog::findTable(const QString& name) const {
    if (isInternalTable(name))
        return std::nullopt;
    // Fetches the name as the file spells it. The caller's spelling would not do further on,
    // because tableDefFromSqlite() compares it with sqlite_master letter for letter.
    const QVariant real = m_conn.scalar(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"),
        {name});
    if (!real.isValid())
        return std::nullopt;
    const QString realName = real.toString();
    if (!hasTable(kFieldsTable))
        return tableDefFromSqlite(realName);

    TableDef def;
    def.name = realName;
    Statement fields = m_conn.prepare(
        QStringLiteral("SELECT name, type, size, attributes, allow_zero_length FROM %1 WHERE table_name = ?1 "
                       "ORDER BY position")
            .arg(kFieldsTable));
    fields.bindText(1, realName);
    while (fields.step()) {
        FieldDef f;
        f.name = fields.columnText(0);
        // The number is the enumerator's value as appendTableDef() stored it, so changing the
        // values of FieldType would change the meaning of existing files.
        f.type = FieldType(fields.columnInt64(1));
        f.size = int(fields.columnInt64(2));
        f.attributes = int(fields.columnInt64(3));
        f.allowZeroLength = fields.columnInt64(4) != 0;
        def.fields.push_back(f);
    }
    if (def.fields.empty()) // a table made by some other tool
        return tableDefFromSqlite(realName);
    Statement indexes = m_conn.prepare(
        QStringLiteral(
            "SELECT name, fields, is_primary, is_unique FROM %1 WHERE table_name = ?1 ORDER BY position")
            .arg(kIndexesTable));
    indexes.bindText(1, realName);
    while (indexes.step()) {
        IndexDef ix;
        ix.name = indexes.columnText(0);
        ix.fields = indexes.columnText(1).split(QLatin1Char(';'));
        ix.primary = indexes.columnInt64(2) != 0;
        ix.unique = indexes.columnInt64(3) != 0;
        def.indexes.push_back(ix);
    }
    return def;
}

// Derives a definition from what SQLite reports, for a table without recorded fields. realName
// must be spelled exactly as in sqlite_master.
TableDef Catalog::tableDefFromSqlite(const QString& realName) const {
    TableDef def;
    def.name = realName;
    const QString createSql =
        m_conn
            .scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1"),
                    {realName})
            .toString();
    const bool autoIncrement = createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    Statement info =
        m_conn.prepare(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)"));
    info.bindText(1, realName);
    while (info.step()) {
        FieldDef f;
        f.name = info.columnText(0);
        f.type = fieldTypeFromDeclared(info.columnText(1), &f.size);
        // No zero-length rule is recorded for such a table, so Text and Memo fields are taken to
        // allow empty text.
        f.allowZeroLength = f.type != FieldType::Long;
        // pk is a column's place in the primary key, counted from 1, and 0 outside it.
        // AUTOINCREMENT needs a key of a single column, so pk 1 finds that column.
        if (autoIncrement && info.columnInt64(3) == 1 && f.type == FieldType::Long)
            f.attributes = kAutoIncrField;
        def.fields.push_back(f);
    }
    // Sorting by seq downwards reverses the order in which SQLite lists the indexes.
    Statement list = m_conn.prepare(
        QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?1) ORDER BY seq DESC"));
    list.bindText(1, realName);
    while (list.step()) {
        IndexDef ix;
        ix.name = list.columnText(0);
        ix.unique = list.columnInt64(1) != 0;
        // The origin is "pk" for an index SQLite made for a PRIMARY KEY clause, "u" for a UNIQUE
        // clause and "c" for CREATE INDEX. A key that is the rowid itself, as with INTEGER PRIMARY
        // KEY, has no index, so primaryIndex() finds none for it.
        ix.primary = list.columnText(2) == QLatin1String("pk");
        Statement cols =
            m_conn.prepare(QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"));
        cols.bindText(1, ix.name);
        while (cols.step())
            ix.fields << cols.columnText(0);
        def.indexes.push_back(ix);
    }
    return def;
}

TableDef Catalog::tableDef(const QString& name) const {
    auto def = findTable(name);
    if (!def)
        throw notFound(name);
    return *def;
}

// A query may not take the name of a table or of another query, whatever the letter case. The Jet
// text is stored as given and is not parsed here.
void Catalog::createQueryDef(const QString& name, const QString& jetSql) {
    if (name.trimmed().isEmpty())
        throw Error(Error::Code::Engine, QStringLiteral("A stored query needs a name."));
    if (findQuery(name) || findTable(name))
        throw Error(Error::Code::Engine, QStringLiteral("Object '%1' already exists.").arg(name));
    createBookkeeping();
    Statement s =
        m_conn.prepare(QStringLiteral("INSERT INTO %1(name, sql) VALUES(?1, ?2)").arg(kQueriesTable));
    s.bindText(1, name);
    s.bindText(2, jetSql);
    s.run();
}

// Creating goes through createQueryDef() and its checks, so this throws when the name is empty or
// belongs to a table.
void Catalog::setQuerySql(const QString& name, const QString& jetSql) {
    if (!findQuery(name)) {
        createQueryDef(name, jetSql);
        return;
    }
    // The name column is NOCASE, so the row is found under any letter case; only sql is set, and
    // the stored name keeps its spelling.
    Statement s = m_conn.prepare(QStringLiteral("UPDATE %1 SET sql = ?2 WHERE name = ?1").arg(kQueriesTable));
    s.bindText(1, name);
    s.bindText(2, jetSql);
    s.run();
}

// Gives the name as stored, which may differ in letter case from the one asked for. The comparison
// needs no COLLATE of its own because the column is declared NOCASE.
std::optional<std::pair<QString, QString>> Catalog::findQuery(const QString& name) const {
    if (!hasTable(kQueriesTable))
        return std::nullopt;
    Statement s =
        m_conn.prepare(QStringLiteral("SELECT name, sql FROM %1 WHERE name = ?1").arg(kQueriesTable));
    s.bindText(1, name);
    if (!s.step())
        return std::nullopt;
    auto result = std::make_pair(s.columnText(0), s.columnText(1));
    s.reset();
    return result;
}

// Rowid order is the order in which the queries were added; an UPDATE by setQuerySql() keeps a
// query's place.
QStringList Catalog::queryNames() const {
    QStringList names;
    if (!hasTable(kQueriesTable))
        return names;
    Statement s = m_conn.prepare(QStringLiteral("SELECT name FROM %1 ORDER BY rowid").arg(kQueriesTable));
    while (s.step())
        names << s.columnText(0);
    return names;
}

} // namespace tolva::db
