#pragma once

#include "base/error.h"
#include "store/engine/recordset.h"

namespace tolva::db {

// The positions and moves that every scrollable record set shares, over a
// set of size() rows. A set that loses its current row through Delete is
// left between two rows (Place::Deleted): MoveNext goes to the row that
// followed, MovePrevious to the one before.
class Cursor : public Recordset {
public:
    bool bof() const override;
    bool eof() const override;
    void moveFirst() override;
    void moveLast() override;
    void moveNext() override;
    void movePrevious() override;
    void move(int rows) override;
    int absolutePosition() const override;
    void setAbsolutePosition(int position) override;
    int recordCount() const override { return size(); }

protected:
    enum class Place { Bof, Row, Eof, Deleted };

    virtual int size() const = 0;
    // Called before every move; a set with an edit buffer drops it here, as
    // leaving a row without Update discards its changes.
    virtual void leavingRow() {}
    // Raises when the set or its connection has been closed.
    virtual void ensureOpen() const = 0;

    bool hasCurrentRow() const { return m_place == Place::Row && m_pos >= 0 && m_pos < size(); }
    int currentIndex() const { return m_pos; }
    Place place() const { return m_place; }
    void setRow(int index);
    void setPlace(Place place, int pos);
    // After the row at index has been removed from the set.
    void rowRemoved(int index);

private:
    void goTo(int target); // -1 and size() mean BOF and EOF
    Place m_place = Place::Bof;
    int m_pos = -1;
};

Error noCurrentRecord();

} // namespace tolva::db
