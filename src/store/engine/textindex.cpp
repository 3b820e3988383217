#include "store/engine/textindex.h"

#include "store/engine/catalog.h"
#include "store/engine/connection.h"
#include "store/engine/enginelog.h"
#include "store/engine/jetlike.h"
#include "store/engine/transaction.h"

#include <QMap>
#include <QSet>

namespace tolva::db {

namespace {

const QString kViewName = kTextIndexName + QStringLiteral("_text");
const QString kInsertTrigger = kTextIndexName + QStringLiteral("_insert");
const QString kDeleteTrigger = kTextIndexName + QStringLiteral("_delete");
const QString kUpdateTrigger = kTextIndexName + QStringLiteral("_update");
// The tables FTS5 keeps for an external-content table without column sizes.
const QStringList kShadowTables = {kTextIndexName + QStringLiteral("_data"),
                                   kTextIndexName + QStringLiteral("_idx"),
                                   kTextIndexName + QStringLiteral("_config")};
const QString kViewKey = QStringLiteral("row_key");

// The marker's property and the first field of its value; a new layout of
// the index gets a new version, and files with the old one are rebuilt.
const QString kMarkerProperty = QStringLiteral("text_index");
const QString kMarkerVersion = QStringLiteral("fts5-trigram-1");

constexpr int kTrigram = 3;

QString q(const QString& name) {
    return quoteName(name);
}

// The trigram tokenizer stops at a NUL, where the Jet matcher reads on, and
// SQL has no way to take a NUL out of a text. A field that holds one is
// indexed as this marker instead, and every query also asks for the marker:
// such a person is always a candidate, and the LIKE decides.
const QString kNulMarker = QStringLiteral("\uFFFD\uFFFD\uFFFD");

QString indexedValue(const QString& row, const QString& column) {
    const QString ref = row.isEmpty() ? q(column) : row + QLatin1Char('.') + q(column);
    return QStringLiteral("CASE WHEN instr(") + ref +
           QStringLiteral(", char(0)) > 0 THEN char(65533, 65533, 65533) ELSE ") + ref +
           QStringLiteral(" END");
}

QString indexedValues(const TextIndex& index, const QString& row) {
    QStringList values;
    for (const QString& c : index.columns)
        values << indexedValue(row, c);
    return values.join(QStringLiteral(", "));
}

QString quotedColumns(const TextIndex& index) {
    QStringList names;
    for (const QString& c : index.columns)
        names << q(c);
    return names.join(QStringLiteral(", "));
}

QString insertRow(const TextIndex& index, const QString& row) {
    return QStringLiteral("INSERT INTO ") + q(kTextIndexName) + QStringLiteral("(rowid, ") +
           quotedColumns(index) + QStringLiteral(") VALUES (") + row + QLatin1Char('.') + q(index.key) +
           QStringLiteral(", ") + indexedValues(index, row) + QStringLiteral(");");
}

// An external-content index is told what a row held when it goes.
QString deleteRow(const TextIndex& index, const QString& row) {
    return QStringLiteral("INSERT INTO ") + q(kTextIndexName) + QLatin1Char('(') + q(kTextIndexName) +
           QStringLiteral(", rowid, ") + quotedColumns(index) + QStringLiteral(") VALUES ('delete', ") + row +
           QLatin1Char('.') + q(index.key) + QStringLiteral(", ") + indexedValues(index, row) +
           QStringLiteral(");");
}

// Every part but the tables FTS5 makes itself, by name, with the text
// SQLite keeps for it in the schema.
QMap<QString, QString> partsSql(const TextIndex& index) {
    QMap<QString, QString> parts;
    QStringList viewColumns{q(index.key) + QStringLiteral(" AS ") + q(kViewKey)};
    for (const QString& c : index.columns)
        viewColumns << indexedValue(QString(), c) + QStringLiteral(" AS ") + q(c);
    parts[kViewName] = QStringLiteral("CREATE VIEW ") + q(kViewName) + QStringLiteral(" AS SELECT ") +
                       viewColumns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + q(index.table);
    // No positions (detail=none) and no column sizes: the index only has to
    // say which rows hold a trigram, and is a fraction of the size.
    parts[kTextIndexName] = QStringLiteral("CREATE VIRTUAL TABLE ") + q(kTextIndexName) +
                            QStringLiteral(" USING fts5(") + quotedColumns(index) +
                            QStringLiteral(", content='") + kViewName + QStringLiteral("', content_rowid='") +
                            kViewKey + QStringLiteral("', tokenize='trigram', detail='none', columnsize=0)");
    const QString on = QStringLiteral(" ON ") + q(index.table) + QStringLiteral(" BEGIN ");
    parts[kInsertTrigger] = QStringLiteral("CREATE TRIGGER ") + q(kInsertTrigger) +
                            QStringLiteral(" AFTER INSERT") + on + insertRow(index, QStringLiteral("new")) +
                            QStringLiteral(" END");
    parts[kDeleteTrigger] = QStringLiteral("CREATE TRIGGER ") + q(kDeleteTrigger) +
                            QStringLiteral(" AFTER DELETE") + on + deleteRow(index, QStringLiteral("old")) +
                            QStringLiteral(" END");
    // A change of the key moves the row, so the key counts as indexed too.
    parts[kUpdateTrigger] = QStringLiteral("CREATE TRIGGER ") + q(kUpdateTrigger) +
                            QStringLiteral(" AFTER UPDATE OF ") + q(index.key) + QStringLiteral(", ") +
                            quotedColumns(index) + on + deleteRow(index, QStringLiteral("old")) +
                            QLatin1Char(' ') + insertRow(index, QStringLiteral("new")) +
                            QStringLiteral(" END");
    return parts;
}

QString markerValue(const TextIndex& index) {
    return QStringList{kMarkerVersion, index.table, index.key, index.columns.join(QLatin1Char(';'))}.join(
        QLatin1Char('|'));
}

std::optional<TextIndex> indexOfMarker(const QString& marker) {
    const QStringList fields = marker.split(QLatin1Char('|'));
    if (fields.size() != 4 || fields[0] != kMarkerVersion || fields[1].isEmpty() || fields[2].isEmpty() ||
        fields[3].isEmpty())
        return std::nullopt;
    return TextIndex{fields[1], fields[2], fields[3].split(QLatin1Char(';'))};
}

bool fitsMarker(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('"')) && !name.contains(QLatin1Char('|')) &&
           !name.contains(QLatin1Char(';'));
}

// The parts the schema names, with their text: name -> (type, sql).
QMap<QString, std::pair<QString, QString>> partsInFile(const Connection& conn) {
    QMap<QString, std::pair<QString, QString>> found;
    Statement s = conn.prepare(QStringLiteral("SELECT name, type, sql FROM sqlite_master"));
    while (s.step()) {
        const QString name = s.columnText(0);
        if (isTextIndexPart(name))
            found[name] = {s.columnText(1), s.columnText(2)};
    }
    return found;
}

// Forgets an FTS5 table that can no longer be opened (FTS5 reads its own
// tables to drop it): a virtual table owns no pages, so its schema row can go
// alone, and the schema is read again at once.
void forgetVirtualTable(Connection& conn, const QString& name) {
    const qint64 version = conn.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong();
    conn.exec(QStringLiteral("PRAGMA writable_schema = ON"));
    Statement forget = conn.prepare(
        QStringLiteral("DELETE FROM sqlite_master WHERE type = 'table' AND name = ?1 AND rootpage = 0"));
    forget.bindText(1, name);
    forget.run();
    conn.exec(QStringLiteral("PRAGMA schema_version = ") + QString::number(version + 1));
    conn.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
}

} // namespace

bool isTextIndexPart(const QString& name) {
    return name.compare(kTextIndexName, Qt::CaseInsensitive) == 0 ||
           name.startsWith(kTextIndexName + QLatin1Char('_'), Qt::CaseInsensitive);
}

void dropTextIndex(Connection& conn) {
    Transaction together(conn);
    const auto parts = partsInFile(conn);
    // Triggers first: while they stand, the table cannot be written without
    // the index.
    for (const QString& type : {QStringLiteral("trigger"), QStringLiteral("view")})
        for (auto it = parts.cbegin(); it != parts.cend(); ++it)
            if (it->first == type)
                conn.exec(QStringLiteral("DROP ") + type.toUpper() + QLatin1Char(' ') + q(it.key()));
    if (parts.contains(kTextIndexName)) {
        try {
            Transaction attempt(conn);
            conn.exec(QStringLiteral("DROP TABLE ") + q(kTextIndexName));
            attempt.commit();
        } catch (const Error& e) {
            qCWarning(lcEngine) << "the keyword index cannot be opened to be dropped:" << e.message();
            forgetVirtualTable(conn, kTextIndexName);
        }
    }
    // What FTS5 left, or what outlived its table.
    const auto left = partsInFile(conn);
    for (auto it = left.cbegin(); it != left.cend(); ++it)
        if (it->first == QLatin1String("table") || it->first == QLatin1String("index"))
            conn.exec(QStringLiteral("DROP ") + it->first.toUpper() + QLatin1Char(' ') + q(it.key()));
    Catalog catalog(conn);
    catalog.removeProperty(kMarkerProperty);
    together.commit();
}

void buildTextIndex(Connection& conn, const TextIndex& index) {
    bool namesFit = fitsMarker(index.table) && fitsMarker(index.key) && !index.columns.isEmpty();
    for (const QString& c : index.columns)
        namesFit = namesFit && fitsMarker(c);
    if (!namesFit)
        throw Error(Error::Code::Engine, QStringLiteral("A keyword index cannot be built on these names."));
    // The index answers with rowids, which the queries read as the table's
    // own: the key must be the rowid itself.
    const bool keyIsRowid =
        conn.scalar(QStringLiteral("SELECT count(*) = 1 AND sum(name = ?2 COLLATE NOCASE AND upper(type) = "
                                   "'INTEGER') = 1 FROM pragma_table_info(?1) WHERE pk > 0"),
                    {index.table, index.key})
            .toLongLong() == 1;
    if (!keyIsRowid)
        throw Error(Error::Code::Engine,
                    QStringLiteral("The keyword index needs the table's INTEGER PRIMARY KEY, not '%1'.")
                        .arg(index.key));

    Transaction together(conn, Transaction::Lock::Immediate);
    dropTextIndex(conn);
    const QMap<QString, QString> parts = partsSql(index);
    conn.exec(parts[kViewName]);
    conn.exec(parts[kTextIndexName]);
    conn.exec(QStringLiteral("INSERT INTO %1(%1) VALUES('rebuild')").arg(q(kTextIndexName)));
    for (const QString& trigger : {kInsertTrigger, kDeleteTrigger, kUpdateTrigger})
        conn.exec(parts[trigger]);
    // Last, in the same transaction: a file with the marker has every part.
    Catalog catalog(conn);
    catalog.createBookkeeping();
    catalog.setProperty(kMarkerProperty, markerValue(index));
    together.commit();
}

std::optional<TextIndex> trustedTextIndex(Connection& conn) {
    const std::optional<QString> marker = Catalog(conn).property(kMarkerProperty);
    if (!marker)
        return std::nullopt;
    const std::optional<TextIndex> index = indexOfMarker(*marker);
    if (!index)
        return std::nullopt;
    const auto inFile = partsInFile(conn);
    const QMap<QString, QString> wanted = partsSql(*index);
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (inFile.value(it.key()).second != it.value())
            return std::nullopt;
    for (const QString& shadow : kShadowTables)
        if (inFile.value(shadow).first != QLatin1String("table"))
            return std::nullopt;
    return index;
}

namespace {

// A plain word, perhaps between stars: "*WORD*", "WORD*", "WORD". A
// wildcard or a set inside is left to the scan.
bool plainWord(const QString& pattern) {
    qsizetype first = 0;
    qsizetype last = pattern.size();
    while (first < last && pattern.at(first) == QLatin1Char('*'))
        ++first;
    while (last > first && pattern.at(last - 1) == QLatin1Char('*'))
        --last;
    for (qsizetype i = first; i < last; ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('['))
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> textIndexQuery(const QString& pattern) {
    if (!plainWord(pattern))
        return std::nullopt;
    const QByteArray utf8 = pattern.toUtf8();
    const std::optional<JetPattern> compiled =
        JetPattern::compile(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (!compiled)
        return std::nullopt;
    QStringList trigrams;
    QSet<QString> seen;
    for (const std::string& run : compiled->asciiRuns()) {
        for (std::size_t at = 0; at + kTrigram <= run.size(); ++at) {
            QString trigram = QString::fromLatin1(run.data() + at, kTrigram);
            if (seen.contains(trigram))
                continue;
            seen.insert(trigram);
            // An FTS5 string: in double quotes, a double quote doubled.
            trigrams << QLatin1Char('"') + trigram.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                            QLatin1Char('"');
        }
    }
    if (trigrams.isEmpty())
        return std::nullopt;
    return QLatin1Char('(') + trigrams.join(QStringLiteral(" AND ")) + QStringLiteral(") OR \"") +
           kNulMarker + QLatin1Char('"');
}

QString textIndexCondition(const QString& keyExpr, int parameter) {
    return keyExpr + QStringLiteral(" IN (SELECT rowid FROM ") + q(kTextIndexName) +
           QStringLiteral(" WHERE ") + q(kTextIndexName) + QStringLiteral(" MATCH ?") +
           QString::number(parameter) + QLatin1Char(')');
}

} // namespace tolva::db
