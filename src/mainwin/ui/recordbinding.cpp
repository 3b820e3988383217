/*
 * Ties entry boxes to the fields of one recordset and keeps the two in step. Each Binding pairs a
 * BoundControl with a field; showRow() fills the controls from the current row, and writeRow()
 * stores what was typed. Moves, searches, addNew() and a change of recordset first call
 * saveIfNeeded(), then act on the set, then call showRow(), which emits currentChanged(). A
 * refused save throws before the move, so the user stays on the row with the typed text. The
 * database name and record source have to be set before refresh(), which opens both.
 */
#include "mainwin/ui/recordbinding.h"

#include "base/error.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace tolva {
namespace {

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

QString shownText(const QVariant& v) {
    return isNull(v) ? QString() : v.toString();
}

// An emptied box is stored as Null, not as an empty string; shownText() turns Null back into a
// blank box.
QVariant storedText(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

class LineEditControl final : public BoundControl {
public:
    explicit LineEditControl(QLineEdit* box) : m_box(box) {}
    void showValue(const QVariant& value) override {
        m_box->setText(shownText(value));
        // A box with a maximum length may hold less than the row did; what it
        // holds after setText is what counts as unmodified.
        m_shown = m_box->text();
        m_box->setModified(false);
        m_box->setCursorPosition(0);
    }
    QVariant typedValue() const override { return storedText(m_box->text()); }
    // Compares texts instead of asking the box's own flag, so text set by code counts as a change
    // and text typed back to what was shown does not.
    bool isModified() const override { return m_box->text() != m_shown; }

private:
    QLineEdit* m_box;
    QString m_shown;
};

class PlainTextControl final : public BoundControl {
public:
    explicit PlainTextControl(QPlainTextEdit* box) : m_box(box) {}
    void showValue(const QVariant& value) override {
        m_shown = shownText(value);
        m_box->setPlainText(m_shown);
        // Read back because the box may normalise the text, its line ends for instance; otherwise
        // a row merely shown could pass for an edited one.
        m_shown = m_box->toPlainText();
    }
    QVariant typedValue() const override { return storedText(m_box->toPlainText()); }
    bool isModified() const override { return m_box->toPlainText() != m_shown; }

private:
    QPlainTextEdit* m_box;
    QString m_shown;
};

} // namespace

// The code works through control; owned is filled just for the wrappers made in bind() and stays
// empty for a control the caller passed in.
struct RecordBinding::Binding {
    QString field;
    int index = -1;
    bool displayOnly = false;
    std::unique_ptr<BoundControl> owned;
    BoundControl* control = nullptr;
};

RecordBinding::RecordBinding(QObject* parent) : QObject(parent) {}

// Defined here, where Binding is a complete type, as destroying a unique_ptr to it requires.
RecordBinding::~RecordBinding() = default;

void RecordBinding::setDatabaseName(const QString& path) {
    if (path == m_databaseName)
        return;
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
    // Opened into a local first: if this throws, the former set stays in place.
    auto rs = m_db->openRecordset(m_recordSource, db::RecordsetType::Dynaset);
    m_rs = std::move(rs);
    resolveFields();
    showRow();
}

void RecordBinding::close() {
    // The set is released before the database it was opened from. Edits are not saved here.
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

void RecordBinding::bind(QLineEdit* box, const QString& field) {
    auto b = std::make_unique<Binding>();
    b->field = field;
    b->owned = std::make_unique<LineEditControl>(box);
    b->control = b->owned.get();
    m_bindings.push_back(std::move(b));
    resolveFields();
}

void RecordBinding::bindDisplayOnly(QLineEdit* box, const QString& field) {
    bind(box, field);
    m_bindings.back()->displayOnly = true;
}

void RecordBinding::bind(QPlainTextEdit* box, const QString& field) {
    auto b = std::make_unique<Binding>();
    b->field = field;
    b->owned = std::make_unique<PlainTextControl>(box);
    b->control = b->owned.get();
    m_bindings.push_back(std::move(b));
    resolveFields();
}

// The control is borrowed, so it has to stay alive as long as this object uses it.
void RecordBinding::bind(BoundControl* control, const QString& field) {
    auto b = std::make_unique<Binding>();
    b->field = field;
    b->control = control;
    m_bindings.push_back(std::move(b));
    resolveFields();
}

// Column numbers belong to one set, so they are looked up again after each change of set or
// bindings. At -1 a field shows blank and is not written.
void RecordBinding::resolveFields() {
    for (auto& b : m_bindings)
        b->index = m_rs ? m_rs->fieldIndex(b->field) : -1;
}

bool RecordBinding::isModified() const {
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
        if (rs.editMode() == db::EditMode::None)
            rs.edit();
    }
    for (const auto& b : m_bindings) {
        if (b->displayOnly || b->index < 0)
            continue;
        // A new row takes its value from every writable box, an edit just from the changed ones,
        // so a text the box had cut to its maximum length is not written back over the longer
        // original.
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
    // A new row in which nothing was typed is dropped, so that leaving it stores no blank person.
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
    // Blanked boxes count as unmodified, so a move made after the delete finds nothing to save.
    for (auto& b : m_bindings)
        b->control->showValue(QVariant());
    emit currentChanged();
}

void RecordBinding::showCurrent() {
    showRow();
}

void RecordBinding::showRow() {
    bool shown = false;
    // AddNew is tested first, since a new row in an empty set has a buffer to show although it has
    // no current row.
    if (m_rs && (m_rs->editMode() == db::EditMode::AddNew || (!m_rs->bof() && !m_rs->eof()))) {
        try {
            for (auto& b : m_bindings)
                b->control->showValue(b->index >= 0 ? m_rs->value(b->index) : QVariant());
            shown = true;
        } catch (const Error& e) {
            // A row deleted by somebody else shows as no current row.
            if (e.code() != Error::Code::NoCurrentRecord)
                throw;
        }
    }
    // Clears every box, also those already filled when value() threw halfway.
    if (!shown)
        for (auto& b : m_bindings)
            b->control->showValue(QVariant());
    emit currentChanged();
}

} // namespace tolva
