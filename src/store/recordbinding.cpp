/*
 * Keeps a record set and its bound controls in step: values go from the current row into the
 * controls, and typed changes go back before the row is left. refresh or setRecordset installs a
 * set, resolveFields looks up each binding's column in it, and showRow fills the controls. A move
 * runs saveIfNeeded, the step on the set and showRow, in that order. An error from the write
 * therefore ends the move before the set has moved, and it is showRow that makes the controls
 * count as unmodified again.
 */
#include "store/recordbinding.h"

#include "base/error.h"

namespace tolva {
// control is the pointer used throughout; owned is filled only for a control handed over with its
// ownership. index is the column in the present set, or -1 when there is no set or it lacks the
// field; such a binding is shown empty and not written.
struct RecordBinding::Binding {
    QString field;
    int index = -1;
    bool displayOnly = false;
    std::unique_ptr<BoundControl> owned;
    BoundControl* control = nullptr;
};

RecordBinding::RecordBinding(QObject* parent) : QObject(parent) {}

// Defined here because destroying m_bindings needs the complete Binding, which the header only
// declares.
RecordBinding::~RecordBinding() = default;

void RecordBinding::setDatabaseName(const QString& path) {
    if (path == m_databaseName)
        return;
    // Edits not yet written are dropped with the old file; the next refresh opens the new one.
    close();
    m_databaseName = path;
}

void RecordBinding::setRecordSource(const QString& source) {
    m_recordSource = source;
}

void RecordBinding::refresh() {
    if (m_rs)
        saveIfNeeded();
    if (!m_db)
        m_db = db::Database::open(m_databaseName);
    // Opened into a local first: when this raises, the old set stays in place.
    auto rs = m_db->openRecordset(m_recordSource, db::RecordsetType::Dynaset);
    m_rs = std::move(rs);
    resolveFields();
    showRow();
}

void RecordBinding::close() {
    m_rs.reset();
    if (m_db)
        m_db->close();
    m_db.reset();
}

db::Database& RecordBinding::database() {
    if (!m_db)
        throw Error(Error::Code::NoCurrentRecord, tr("The people file is not open."));
    return *m_db;
}

db::Recordset& RecordBinding::recordset() {
    if (!m_rs)
        throw Error(Error::Code::NoCurrentRecord, tr("No records are shown."));
    return *m_rs;
}

void RecordBinding::setRecordset(std::unique_ptr<db::Recordset> rs) {
    if (m_rs)
        saveIfNeeded();
    m_rs = std::move(rs);
    resolveFields();
    showRow();
}

void RecordBinding::bind(BoundControl* control, const QString& field, bool displayOnly) {
    auto b = std::make_unique<Binding>();
    b->field = field;
    b->control = control;
    b->displayOnly = displayOnly;
    m_bindings.push_back(std::move(b));
    resolveFields();
}

void RecordBinding::bind(std::unique_ptr<BoundControl> control, const QString& field, bool displayOnly) {
    bind(control.get(), field, displayOnly);
    m_bindings.back()->owned = std::move(control);
}

QVariant RecordBinding::currentValue(const QString& field) const {
    for (const auto& b : m_bindings)
        if (b->field.compare(field, Qt::CaseInsensitive) == 0)
            return b->control->typedValue();
    // A row being added has values in its buffer even when the set is empty, so bof and eof count
    // only outside AddNew.
    if (!m_rs || (m_rs->editMode() != db::EditMode::AddNew && (m_rs->bof() || m_rs->eof())))
        return {};
    const int index = m_rs->fieldIndex(field);
    if (index < 0)
        return {};
    try {
        return m_rs->value(index);
    } catch (const Error& e) {
        // A row deleted since it was shown has no values left.
        if (e.code() != Error::Code::NoCurrentRecord)
            throw;
        return {};
    }
}

void RecordBinding::resolveFields() {
    for (auto& b : m_bindings)
        b->index = m_rs ? m_rs->fieldIndex(b->field) : -1;
}

bool RecordBinding::isModified() const {
    // Passes over the same bindings as writeRow, so a change that could not be stored does not
    // start a write.
    for (const auto& b : m_bindings)
        if (!b->displayOnly && b->index >= 0 && b->control->isModified())
            return true;
    return false;
}

void RecordBinding::writeRow(bool onlyWhenModified) {
    db::Recordset& rs = recordset();
    const bool adding = rs.editMode() == db::EditMode::AddNew;
    if (onlyWhenModified && !isModified())
        return;
    if (!adding) {
        if (rs.bof() || rs.eof())
            return;
        // An edit already open on the set is carried on and stored together with the typed
        // changes.
        if (rs.editMode() == db::EditMode::None)
            rs.edit();
    }
    for (const auto& b : m_bindings) {
        if (b->displayOnly || b->index < 0)
            continue;
        // A new row takes the value of every writable control, an existing row only the changed
        // ones: with one of three boxes changed, an edit sets one column and a new row three.
        if (adding || b->control->isModified())
            rs.setValue(b->index, b->control->typedValue());
    }
    try {
        rs.update();
    } catch (const Error&) {
        // A refused edit is undone in the set so the next attempt starts
        // clean; the boxes keep what was typed. A refused new row stays a new
        // row with its buffer, as the engine leaves it.
        if (!adding)
            rs.cancelUpdate();
        throw;
    }
}

void RecordBinding::saveIfNeeded() {
    if (!m_rs)
        return;
    // writeRow would return without doing anything here and leave the set in AddNew, so the
    // untouched row is cancelled instead.
    if (m_rs->editMode() == db::EditMode::AddNew && !isModified()) {
        m_rs->cancelUpdate();
        return;
    }
    writeRow(true);
}

void RecordBinding::UpdateRecord() {
    db::Recordset& rs = recordset();
    if (!isModified())
        return;
    // Read before writeRow, because a successful update ends the AddNew state.
    const bool adding = rs.editMode() == db::EditMode::AddNew;
    writeRow(true);
    // A stored new row joins the end of the set; the engine makes the row
    // shown before AddNew current again, but the person just written is the
    // one the user is looking at.
    if (adding)
        rs.moveLast();
    showRow();
}

void RecordBinding::moveFirst() {
    saveIfNeeded();
    recordset().moveFirst();
    showRow();
}

void RecordBinding::moveLast() {
    saveIfNeeded();
    recordset().moveLast();
    showRow();
}

void RecordBinding::moveNext() {
    saveIfNeeded();
    recordset().moveNext();
    showRow();
}

void RecordBinding::movePrevious() {
    saveIfNeeded();
    recordset().movePrevious();
    showRow();
}

void RecordBinding::move(int rows) {
    saveIfNeeded();
    recordset().move(rows);
    showRow();
}

void RecordBinding::setAbsolutePosition(int position) {
    saveIfNeeded();
    recordset().setAbsolutePosition(position);
    showRow();
}

void RecordBinding::findFirst(const QString& criteria) {
    saveIfNeeded();
    recordset().findFirst(criteria);
    showRow();
}

bool RecordBinding::noMatch() const {
    return m_rs && m_rs->noMatch();
}

void RecordBinding::addNew() {
    saveIfNeeded();
    recordset().addNew();
    showRow();
}

void RecordBinding::deleteCurrent() {
    db::Recordset& rs = recordset();
    if (rs.editMode() == db::EditMode::AddNew)
        rs.cancelUpdate();
    else
        rs.deleteRow();
    // Emptied controls count as unmodified, so the next move finds nothing to write back to the
    // row just removed.
    for (auto& b : m_bindings)
        b->control->showValue(QVariant());
    emit currentChanged();
}

void RecordBinding::showCurrent() {
    showRow();
}

void RecordBinding::showRow() {
    bool shown = false;
    if (m_rs && (m_rs->editMode() == db::EditMode::AddNew || (!m_rs->bof() && !m_rs->eof()))) {
        try {
            for (auto& b : m_bindings)
                b->control->showValue(b->index >= 0 ? m_rs->value(b->index) : QVariant());
            // Reached only when the last control is filled. If the second of three raises because
            // the row is gone, the loop below empties all three.
            shown = true;
        } catch (const Error& e) {
            // A row deleted by somebody else shows as no current row.
            if (e.code() != Error::Code::NoCurrentRecord)
                throw;
        }
    }
    if (!shown)
        for (auto& b : m_bindings)
            b->control->showValue(QVariant());
    // Sent last, when the controls already hold their new values, and also when no row is current.
    emit currentChanged();
}

} // namespace tolva
