#pragma once

#include "store/engine/database.h"
#include "store/engine/recordset.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace tolva {

// A control that shows one field of the current row and can hand back what
// the user made of it. The window library wraps its text boxes in one
// (mainwin/ui/boundboxes.h); the referral box implements it directly.
class BoundControl {
public:
    virtual ~BoundControl() = default;
    // Show the row's value; what is shown now counts as unmodified.
    virtual void showValue(const QVariant& value) = 0;
    // The value to store: Null (an invalid QVariant) for an empty box.
    virtual QVariant typedValue() const = 0;
    // True when the user changed what showValue put there.
    virtual bool isModified() const = 0;
};

// Data1 of the main window: the current row of a record set shown in bound
// controls. Every move goes through here so that what was typed is written
// to the row being left first. A write the engine refuses raises tolva::Error
// and nothing moves: the row stays current with what was typed in the boxes.
class RecordBinding : public QObject {
    Q_OBJECT
public:
    explicit RecordBinding(QObject* parent = nullptr);
    ~RecordBinding() override;

    void setDatabaseName(const QString& path);
    QString databaseName() const { return m_databaseName; }
    void setRecordSource(const QString& source);
    QString recordSource() const { return m_recordSource; }

    // Opens the database when it is not open yet (shared, writable), then
    // RecordSource as a dynaset, and shows its first row. Pending edits of
    // the row shown are written first.
    void refresh();
    // Closes the record set and the database; pending edits are dropped.
    void close();

    bool isOpen() const { return m_db != nullptr; }
    db::Database& database();
    bool hasRecordset() const { return m_rs != nullptr; }
    db::Recordset& recordset();
    // Writes pending edits, then makes rs the set and shows its first row.
    // When the write is refused, rs is dropped and the old set stays.
    void setRecordset(std::unique_ptr<db::Recordset> rs);

    // Binding controls to fields (letter case of the name ignored). A
    // display-only binding (the ID box) is shown but never written.
    void bind(BoundControl* control, const QString& field, bool displayOnly = false); // not owned
    void bind(std::unique_ptr<BoundControl> control, const QString& field, bool displayOnly = false);

    // The value of field for the person shown, as the user sees it: what the
    // control bound to it holds (typed and not yet written included), or
    // the current row's value when no control shows the field; Null when no
    // row is current.
    QVariant currentValue(const QString& field) const;

    // True when a bound control differs from what was shown.
    bool isModified() const;
    // Writes the changed controls into the current row, or stores the row
    // being added, which then stays shown. Does nothing when no control was
    // changed (a new row nobody typed into stays a new row).
    void UpdateRecord();

    // Moves; each writes pending edits first.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    void move(int rows);
    void setAbsolutePosition(int position);
    // FindFirst on the set: on a match the found row shows, on a miss the
    // row stays (noMatch() true).
    void findFirst(const QString& criteria);
    bool noMatch() const;
    // Writes pending edits, then starts a new blank row: every bound control
    // empties, the ID box shows the new ID. A new row that nothing was typed
    // into is dropped, not stored, when the binding moves off it.
    void addNew();
    // Deletes the current row without writing what was typed into it. No row
    // is current afterwards until the next move.
    void deleteCurrent();

    // Shows the current row again (after a change made on the set directly).
    void showCurrent();

signals:
    // The controls now show another row (or a new blank one).
    void currentChanged();

private:
    struct Binding;
    void saveIfNeeded();
    void writeRow(bool onlyWhenModified);
    void showRow();
    void resolveFields();

    QString m_databaseName;
    QString m_recordSource;
    std::unique_ptr<db::Database> m_db;
    std::unique_ptr<db::Recordset> m_rs;
    std::vector<std::unique_ptr<Binding>> m_bindings;
};

} // namespace tolva
