#pragma once

#include "base/error.h"

#include <QString>
#include <QVariant>

namespace tolva::db {

enum class EditMode { None, Edit, AddNew };

// A DAO record set. Values are QVariant: an invalid (default-constructed)
// QVariant is Null; a zero-length text is QString("") and stays apart from
// Null everywhere. Long fields come back as qlonglong, text and memo fields
// as QString. Every failure raises tolva::Error.
//
// Kinds:
// - Dynaset: the keys of the rows are read when the set opens, in the
//   query's order (a table: primary-key order); the fields of a row are read
//   only when it becomes current. Editable when its rows come from one table.
//   A row added through the set joins its end; a row deleted by anybody shows
//   as deleted (no current record) when reached.
// - Dynaset with kAppendOnly: for adding many rows. It opens empty, reading
//   no key, and after each Update holds only the row added last, which is
//   current; so its memory does not grow with the rows it adds.
// - Snapshot: a read-only copy of the rows. Opening runs the query and reads
//   its first row; the copy is taken when the set is first used, so a set
//   opened only to prove a table readable costs no more than that.
// - Snapshot with kForwardOnly: streams rows; only MoveNext moves. It reads
//   the file until it has passed its last row or is closed, and a writer on
//   another connection waits for that: read it through, then write.
// - A query whose rows do not come one by one from a single table (GROUP BY,
//   DISTINCT, a join, Count) opens as a snapshot even when a dynaset is asked
//   for; isUpdatable() tells.
//
// Positions: AbsolutePosition is the 0-based place of the current row and -1
// when there is none (empty set, BOF, EOF, a new row being added). BOF and
// EOF are both true only for an empty set. Moving past either end sets BOF or
// EOF; moving further raises NoCurrentRecord. A move drops a pending Edit or
// AddNew without storing it, as DAO does; saving first is the caller's part.
class Recordset {
public:
    virtual ~Recordset() = default;

    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
    virtual void moveFirst() = 0;
    virtual void moveLast() = 0;
    virtual void moveNext() = 0;
    virtual void movePrevious() = 0;
    // Move by rows from the current row (a negative count moves back).
    virtual void move(int rows) = 0;
    virtual int absolutePosition() const = 0;
    virtual void setAbsolutePosition(int position) = 0;
    virtual int recordCount() const = 0;

    // FindFirst: the first row, in the set's own order, that meets criteria
    // (a Jet SQL condition such as "[ID] = 12" or "[LAST_NAME] LIKE 'M*'").
    // On a match it becomes current and noMatch() is false; on a miss the
    // current row stays where it was and noMatch() is true.
    virtual void findFirst(const QString& criteria) = 0;
    virtual bool noMatch() const = 0;

    virtual int fieldCount() const = 0;
    virtual QString fieldName(int i) const = 0;
    // -1 when there is no such field (letter case ignored).
    virtual int fieldIndex(const QString& name) const = 0;
    // The current row's value, or the edit buffer's during Edit and AddNew.
    virtual QVariant value(int i) const = 0;
    QVariant value(const QString& name) const;
    // The current row's value as UTF-8 text, for code that reads many rows
    // into bytes (an export): a set that streams its rows hands out the
    // bytes the file holds for a text field without making a QString, valid
    // until the set moves. Null and the empty text both give empty bytes.
    virtual QByteArray utf8Value(int i) const { return value(i).toString().toUtf8(); }
    // Only during Edit or AddNew. The value is converted to the field's type
    // at once: a text for a Long field must be a whole number ("12" gives 12,
    // an empty text gives Null), else TypeMismatch naming the field and the
    // buffer keeps its old value. A computed column or the auto-increment
    // field raises NotUpdatable.
    virtual void setValue(int i, const QVariant& v) = 0;
    void setValue(const QString& name, const QVariant& v);

    virtual bool isUpdatable() const = 0;
    virtual EditMode editMode() const = 0;
    // AddNew: starts a blank row; the new ID is readable at once (it is
    // reserved from the table's counter, and used up even when the row is
    // never stored). Other fields start as Null.
    virtual void addNew() = 0;
    virtual void edit() = 0;
    // Stores the edit buffer. A text longer than its field (FieldTooLong) or
    // a Null primary-key field (NullKey) is refused with an error that names
    // the field; the buffer and the edit mode then stay as they were. After
    // an added row is stored, the row that was current before AddNew is
    // current again (the new row is at the end of the set); when no row was
    // current (an empty set, BOF, EOF, a deleted row) the new row is.
    // Outside a transaction every AddNew and every Update is a commit of its
    // own (the ID is reserved at once): adding many rows belongs in one.
    virtual void update() = 0;
    virtual void cancelUpdate() = 0;
    // Deletes the current row; afterwards there is no current row until the
    // next move, and MoveNext goes to the row that followed it.
    virtual void deleteRow() = 0;

    // The key (rowid) of the current row, or of the row being added.
    virtual qint64 currentKey() const = 0;

    virtual void close() = 0;
};

// What a set raises for a column position it does not have.
Error noSuchColumn(int i);

} // namespace tolva::db
