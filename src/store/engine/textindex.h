#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tolva::db {

class Connection;

// A trigram index over some text columns of one table, which a LIKE over
// those columns uses to find its candidates instead of reading every row. It
// only narrows: the LIKE still decides each row, so a query gives the same
// rows, in the same order, with the index or without it.
//
// It is plain SQLite, so the stock sqlite3 shell opens the file and keeps the
// index in step: an FTS5 table (trigram tokenizer, no positions) whose
// content is a view of the table, and four triggers that follow every
// insert, delete and change of the columns. A file holds at most one, and it
// is trusted only while every one of its parts is as it was built and the
// marker the build wrote last, in the same transaction, is there.
struct TextIndex {
    QString table;       // the table's real name
    QString key;         // its INTEGER PRIMARY KEY column, the rows' rowid
    QStringList columns; // the indexed text columns, real names

    bool operator==(const TextIndex&) const = default;
};

// The name of the FTS5 table; its other parts are named after it.
inline const QString kTextIndexName = QStringLiteral("tolva_keyword");

// Builds the index in one transaction (a savepoint inside an open one),
// replacing whatever parts of an index the file has: a build cut short
// leaves the file as it was. A file with pages under 8 KiB is first
// rewritten with pages of 8 KiB (outside any transaction only), so that the
// whole schema stays on the first page. Raises Error when it cannot be
// built; names holding '"', '|' or ';' are refused.
void buildTextIndex(Connection& conn, const TextIndex& index);

// Removes every part of an index, trusted or not; harmless when there is none.
void dropTextIndex(Connection& conn);

// The file's index when it can be trusted, nullopt otherwise (none, or a
// part missing or changed, or no marker).
std::optional<TextIndex> trustedTextIndex(Connection& conn);

// Whether a trusted index holds as a whole: the count of rows FTS5 keeps for
// it against the table's, which a person added or removed while a trigger
// was gone (another tool) makes differ. It costs a count, so every start can
// afford it on its copy; FTS5's own integrity check reads every row and is
// left to the searches, which fall back to a scan and distrust an index that
// cannot be read. nullopt when it holds, or when no index is trusted (there
// is nothing to hold then); otherwise what is wrong.
std::optional<QString> textIndexProblem(Connection& conn);

// Makes the file's index untrusted, so queries no longer use it and the next
// start builds it again: for an index a search found damaged. Raises Error
// when the file cannot be written.
void distrustTextIndex(Connection& conn);

// True for the names of the index's parts (the FTS5 table, the tables FTS5
// keeps for it, the view, the triggers, letter case ignored): a repair leaves
// them out and the index is built again from the rows it kept.
bool isTextIndexPart(const QString& name);

// The FTS5 query that finds every row in which an indexed column matches the
// Jet LIKE pattern (and some more): every trigram of the pattern's runs of
// plain ASCII text three or more long. The trigram tokenizer folds ASCII
// letters exactly as the Jet matcher does, and a character beyond ASCII never
// matches an ASCII one in Jet, so no matching row is missed whatever FTS5
// does with other letters. A field holding a NUL, where the tokenizer would
// stop reading, is indexed as a marker that every query also asks for. Only
// for a plain word, perhaps between stars
// ("*WORD*"); nullopt for a pattern with a wildcard or a set inside, one
// without such a run (a word of two letters) or a malformed one: the query
// then reads every row, as it always did.
std::optional<QString> textIndexQuery(const QString& pattern);

// "<keyExpr> IN (SELECT rowid FROM <index> WHERE <index> MATCH ?<parameter>)":
// the condition that narrows a query on the index's table to the candidates.
QString textIndexCondition(const QString& keyExpr, int parameter);

} // namespace tolva::db
