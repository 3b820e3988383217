#include "editing/ui/referralbox.h"

#include "base/ui/typeaheadlistview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace tolva {
namespace {

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

bool sameReferral(const QVariant& a, const QVariant& b) {
    if (isNull(a) || isNull(b))
        return isNull(a) == isNull(b);
    return a.toLongLong() == b.toLongLong();
}

} // namespace

ReferralBox::ReferralBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The text is always the name of the person linked or "<none>": typing
    // cannot produce a link to somebody who is not in the list.
    lineEdit()->setReadOnly(true);
    lineEdit()->installEventFilter(this);
    lineEdit()->setMouseTracking(true);
    setMouseTracking(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // The combo box looks up the text of its line edit among the rows when
    // the box is left or Enter is pressed in it, and picks the first row of
    // that name: a scan of a million rows, and a link moved to the first of
    // two people of the same name. The text here is always the link's own.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    disconnect(lineEdit(), &QLineEdit::returnPressed, this, nullptr);
    // Sizing to the contents would read every row of the list.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setModel(&m_list);
    // Typing in the drop-down goes to the first name that begins with what
    // was typed; the list view's own search would read every row on its way.
    setView(new TypeAheadListView([this](const QString& typed) { return m_list.rowStartingWith(typed); },
                                  QAbstractItemView::PositionAtTop, this));
    connect(this, qOverload<int>(&QComboBox::activated), this, &ReferralBox::pickRow);
}

void ReferralBox::setDatabase(db::Database* database) {
    m_db = database;
    const QString text = currentText();
    m_list.setDatabase(database);
    m_nameStamp.reset();
    showName(text);
}

void ReferralBox::showName(const QString& name) {
    setCurrentIndex(-1);
    setEditText(name);
    lineEdit()->setCursorPosition(0);
}

void ReferralBox::showValue(const QVariant& value) {
    m_shownValue = value;
    m_value = value;
    m_nameStamp = m_db ? std::optional<quint64>(m_db->changeStamp()) : std::nullopt;
    showName(m_list.nameOfId(value));
}

bool ReferralBox::isModified() const {
    return !sameReferral(m_value, m_shownValue);
}

void ReferralBox::refreshShownName() {
    if (!m_db || (m_nameStamp && *m_nameStamp == m_db->changeStamp()))
        return;
    m_nameStamp = m_db->changeStamp();
    if (currentText() != kNoReferral || !isNull(m_value))
        showName(m_list.nameOfId(m_value));
}

void ReferralBox::clearReferral() {
    m_value = QVariant();
    showName(kNoReferral);
}

void ReferralBox::pickRow(int row) {
    if (row < 0 || row >= m_list.rowCount())
        return;
    m_value = QVariant(m_list.idAt(row));
    showName(m_list.nameAt(row));
}

void ReferralBox::showPopup() {
    const QString text = currentText();
    m_list.reloadIfChanged();
    // Reloading resets the combo's own idea of its text; the box keeps
    // showing the link it had.
    showName(text);
    QComboBox::showPopup();
    // The drop-down opens on the person linked now.
    if (!isNull(m_value)) {
        const int row = m_list.rowOfId(m_value.toLongLong());
        if (row >= 0) {
            view()->setCurrentIndex(m_list.index(row));
            view()->scrollTo(view()->currentIndex(), QAbstractItemView::PositionAtCenter);
        }
    }
}

void ReferralBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        clearReferral();
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Stepping through the list happens in the drop-down, which reads
        // the list first.
        showPopup();
        event->accept();
        return;
    default:
        QComboBox::keyPressEvent(event);
    }
}

void ReferralBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

bool ReferralBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            clearReferral();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace tolva
