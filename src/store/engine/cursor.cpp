/*
 * Keeps a position over size() rows and turns relative and absolute moves into a row, BOF or EOF.
 * Moves check that the set is open and call leavingRow() before the position changes; derived sets
 * supply both, and report deletions through rowRemoved().
 */
#include "store/engine/cursor.h"

#include "base/error.h"

namespace tolva::db {

Error noCurrentRecord() {
    return Error(Error::Code::NoCurrentRecord, QStringLiteral("No current record."));
}

bool Cursor::bof() const {
    return size() == 0 || m_place == Place::Bof;
}

bool Cursor::eof() const {
    return size() == 0 || m_place == Place::Eof;
}

void Cursor::setRow(int index) {
    m_place = Place::Row;
    m_pos = index;
}

void Cursor::setPlace(Place place, int pos) {
    m_place = place;
    m_pos = pos;
}

// With 3 rows, 7 ends at EOF with position 3, and -5 at BOF with position -1.
void Cursor::goTo(int target) {
    if (target < 0)
        setPlace(Place::Bof, -1);
    else if (target >= size())
        setPlace(Place::Eof, size());
    else
        setRow(target);
}

void Cursor::moveFirst() {
    ensureOpen();
    leavingRow();
    if (size() == 0)
        throw noCurrentRecord();
    setRow(0);
}

void Cursor::moveLast() {
    ensureOpen();
    leavingRow();
    if (size() == 0)
        throw noCurrentRecord();
    setRow(size() - 1);
}

void Cursor::moveNext() {
    move(1);
}

void Cursor::movePrevious() {
    move(-1);
}

void Cursor::move(int rows) {
    ensureOpen();
    if (size() == 0)
        throw noCurrentRecord();
    int base = 0;
    switch (m_place) {
    case Place::Row:
        base = m_pos;
        break;
    case Place::Bof:
        if (rows <= 0)
            throw noCurrentRecord();
        base = -1;
        break;
    case Place::Eof:
        if (rows >= 0)
            throw noCurrentRecord();
        base = size();
        break;
    case Place::Deleted:
        // The deleted row stood between m_pos - 1 and m_pos.
        if (rows == 0)
            throw noCurrentRecord();
        // If row 2 was deleted, m_pos is 2: move(1) gives 1 + 1 = 2, the row that followed, and
        // move(-1) gives 2 - 1 = 1.
        base = rows > 0 ? m_pos - 1 : m_pos;
        break;
    }
    // Called only after the refusals above, so a refused move does not reach leavingRow().
    leavingRow();
    goTo(base + rows);
}

int Cursor::absolutePosition() const {
    return hasCurrentRow() ? m_pos : -1;
}

void Cursor::setAbsolutePosition(int position) {
    ensureOpen();
    if (position < 0 || position >= size())
        throw Error(Error::Code::NoCurrentRecord,
                    QStringLiteral("Position %1 is outside the record set (%2 rows).")
                        .arg(QString::number(position), QString::number(size())));
    leavingRow();
    setRow(position);
}

void Cursor::rowRemoved(int index) {
    if (m_place == Place::Row && m_pos == index) {
        setPlace(Place::Deleted, index);
    } else if (m_pos > index) {
        // Also keeps EOF at the new size: with 5 rows it stood at 5, and after a removal at 4.
        --m_pos;
    }
}

} // namespace tolva::db
