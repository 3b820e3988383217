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
const QString kUnindexTrigger = kTextIndexName + QStringLiteral("_unindex");
const QString kReindexTrigger = kTextIndexName + QStringLiteral("_reindex");
// The tables FTS5 keeps for an external-content table without column sizes.
const QStringList kShadowTables = {kTextIndexName + QStringLiteral("_data"),
                                   kTextIndexName + QStringLiteral("_idx"),
                                   kTextIndexName + QStringLiteral("_config")};
const QString kViewKey = QStringLiteral("row_key");
const QString kViewText = QStringLiteral("t");

// The marker's property and the first field of its value; a new layout of
// the index gets a new version, and files with the old one are rebuilt.
const QString kMarkerProperty = QStringLiteral("text_index");
const QString kMarkerVersion = QStringLiteral("fts5-trigram-1");

constexpr int kTrigram = 3;

QString q(const QString& name) {
    return quoteName(name);
}

// The trigram tokenizer stops at a NUL, where the Jet matcher reads on, and
// SQL has no way to take a NUL out of a text. A person with a NUL in a
// searched field is indexed as this marker instead (three symbols for NUL,
// U+2400), and every query also asks for the marker: such a person is
// always a candidate, and the LIKE decides. It differs from the separator
// below, which empty fields repeat.
const QString kNulMarker = QStringLiteral("\u2400\u2400\u2400");

// What the index reads of a row: the key, and the searched fields as one
// text, each after a U+FFFD, which no ASCII run of a pattern holds, so no
// trigram spans two fields. The schema of the file holds this text once;
// the triggers read the view.
QString viewSql(const TextIndex& index) {
    QStringList fields;
    for (const QString& c : index.columns)
        fields << QStringLiteral("ifnull(") + q(c) + QStringLiteral(", '')");
    const QString joined = QStringLiteral("'\uFFFD' || ") + fields.join(QStringLiteral(" || '\uFFFD' || "));
    return QStringLiteral("CREATE VIEW ") + q(kViewName) + QStringLiteral(" AS SELECT ") + q(kViewKey) +
           QStringLiteral(", iif(instr(t, char(0)), '") + kNulMarker + QStringLiteral("', t) AS ") +
           q(kViewText) + QStringLiteral(" FROM (SELECT ") + q(index.key) + QStringLiteral(" AS ") +
           q(kViewKey) + QStringLiteral(", ") + joined + QStringLiteral(" AS t FROM ") + q(index.table) +
           QLatin1Char(')');
}

// The row enters the index from the view once it is in the table, and
// leaves it while it still is: FTS5 reads what to remove from the view.
QString indexRow(const QString& key) {
    return QStringLiteral("INSERT INTO ") + q(kTextIndexName) + QStringLiteral("(rowid, ") + q(kViewText) +
           QStringLiteral(") SELECT ") + q(kViewKey) + QStringLiteral(", ") + q(kViewText) +
           QStringLiteral(" FROM ") + q(kViewName) + QStringLiteral(" WHERE ") + q(kViewKey) +
           QStringLiteral(" = ") + key + QStringLiteral(";");
}
QString unindexRow(const QString& key) {
    return QStringLiteral("DELETE FROM ") + q(kTextIndexName) + QStringLiteral(" WHERE rowid = ") + key +
           QStringLiteral(";");
}

// Every part but the tables FTS5 makes itself, by name, with the text
// SQLite keeps for it in the schema.
QMap<QString, QString> partsSql(const TextIndex& index) {
    QMap<QString, QString> parts;
    parts[kViewName] = viewSql(index);
    // No positions (detail=none) and no column sizes: the index only has to
    // say which rows hold a trigram, and is a fraction of the size.
    parts[kTextIndexName] = QStringLiteral("CREATE VIRTUAL TABLE ") + q(kTextIndexName) +
                            QStringLiteral(" USING fts5(") + q(kViewText) + QStringLiteral(", content='") +
                            kViewName + QStringLiteral("', content_rowid='") + kViewKey +
                            QStringLiteral("', tokenize='trigram', detail='none', columnsize=0)");
    const QString newKey = QStringLiteral("new.") + q(index.key);
    const QString oldKey = QStringLiteral("old.") + q(index.key);
    const auto trigger = [&](const QString& name, const QString& when, const QString& body) {
        return QStringLiteral("CREATE TRIGGER ") + q(name) + QLatin1Char(' ') + when +
               QStringLiteral(" ON ") + q(index.table) + QStringLiteral(" BEGIN ") + body +
               QStringLiteral(" END");
    };
    // A change of the key moves the row, so the key counts as searched too.
    QStringList watched{q(index.key)};
    for (const QString& c : index.columns)
        watched << q(c);
    const QString ofWatched = QStringLiteral("UPDATE OF ") + watched.join(QStringLiteral(", "));
    parts[kInsertTrigger] = trigger(kInsertTrigger, QStringLiteral("AFTER INSERT"), indexRow(newKey));
    parts[kDeleteTrigger] = trigger(kDeleteTrigger, QStringLiteral("BEFORE DELETE"), unindexRow(oldKey));
    parts[kUnindexTrigger] =
        trigger(kUnindexTrigger, QStringLiteral("BEFORE ") + ofWatched, unindexRow(oldKey));
    parts[kReindexTrigger] = trigger(kReindexTrigger, QStringLiteral("AFTER ") + ofWatched, indexRow(newKey));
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

// The schema of a people file fills most of a first page of 4 KiB, and the
// index's parts do not fit beside it. A schema that spills off the first
// page ends up at the end of the file after a compaction, where a file cut
// short loses it and with it every person; with pages of 8 KiB it stays
// whole on the first page. The file is rewritten once, before the build,
// in one step of its own (a VACUUM is atomic).
constexpr int kIndexedPageSize = 8192;

void makeRoomOnTheFirstPage(Connection& conn) {
    if (conn.scalar(QStringLiteral("PRAGMA page_size")).toLongLong() >= kIndexedPageSize)
        return;
    if (conn.transactionDepth() > 0)
        throw Error(Error::Code::Engine,
                    QStringLiteral("The keyword index cannot be built inside a transaction of a file with "
                                   "small pages."));
    conn.exec(QStringLiteral("PRAGMA page_size = ") + QString::number(kIndexedPageSize));
    conn.exec(QStringLiteral("VACUUM"));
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

    makeRoomOnTheFirstPage(conn);

    Transaction together(conn, Transaction::Lock::Immediate);
    dropTextIndex(conn);
    const QMap<QString, QString> parts = partsSql(index);
    conn.exec(parts[kViewName]);
    conn.exec(parts[kTextIndexName]);
    conn.exec(QStringLiteral("INSERT INTO %1(%1) VALUES('rebuild')").arg(q(kTextIndexName)));
    for (const QString& trigger : {kInsertTrigger, kDeleteTrigger, kUnindexTrigger, kReindexTrigger})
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

// A varint as SQLite and FTS5 write it: seven bits a byte, high bit set on
// every byte but the last, the ninth byte whole.
std::optional<quint64> readVarint(const QByteArray& bytes) {
    quint64 v = 0;
    for (int i = 0; i < bytes.size() && i < 9; ++i) {
        const quint8 b = quint8(bytes[i]);
        if (i == 8)
            return v << 8 | b;
        v = v << 7 | (b & 0x7f);
        if ((b & 0x80) == 0)
            return v;
    }
    return std::nullopt;
}

// The number of rows FTS5 counts in the index: the first varint of its
// "averages" record, row 1 of its data table.
std::optional<quint64> rowsInIndex(Connection& conn) {
    const QVariant block =
        conn.scalar(QStringLiteral("SELECT block FROM %1 WHERE id = 1").arg(q(kShadowTables[0])));
    return readVarint(block.toByteArray());
}

} // namespace

std::optional<QString> textIndexProblem(Connection& conn) {
    const std::optional<TextIndex> index = trustedTextIndex(conn);
    if (!index)
        return std::nullopt;
    try {
        const std::optional<quint64> indexed = rowsInIndex(conn);
        const qint64 rows =
            conn.scalar(QStringLiteral("SELECT count(*) FROM ") + q(index->table)).toLongLong();
        if (!indexed || *indexed != quint64(rows))
            return QStringLiteral("the keyword index counts %1 rows, the table holds %2")
                .arg(indexed ? QString::number(*indexed) : QStringLiteral("no"))
                .arg(rows);
    } catch (const Error& e) {
        return QStringLiteral("the keyword index cannot be read: ") + e.message();
    }
    return std::nullopt;
}

void distrustTextIndex(Connection& conn) {
    Catalog(conn).removeProperty(kMarkerProperty);
}

std::optional<QString> textIndexQuery(const QString& pattern) {
    const QByteArray utf8 = pattern.toUtf8();
    const std::optional<JetPattern> compiled =
        JetPattern::compile(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    // A wildcard or a set inside the word is left to the scan.
    if (!compiled || !compiled->isPlainWord())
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
