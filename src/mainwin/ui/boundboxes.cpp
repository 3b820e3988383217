/*
 * Connects line boxes and multi-line boxes to record fields. Each bind call wraps the box in a
 * small adapter and hands its ownership to the RecordBinding; the box itself is only pointed to
 * and must outlive the adapter's use.
 */
#include "mainwin/ui/boundboxes.h"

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

// The reverse of shownText, except that a stored empty string also comes back as Null.
QVariant storedText(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

class LineEditControl final : public BoundControl {
public:
    explicit LineEditControl(QLineEdit* box) : m_box(box) {}
    void showValue(const QVariant& value) override {
        m_box->setText(shownText(value));
        // Read back from the box: with a maximum length of 5, "abcdefg" is held as "abcde", which
        // must not pass for typing.
        m_shown = m_box->text();
        m_box->setModified(false);
        m_box->setCursorPosition(0);
    }
    QVariant typedValue() const override { return storedText(m_box->text()); }
    bool isModified() const override { return m_box->text() != m_shown; }

private:
    QLineEdit* m_box;
    QString m_shown;
};

class PlainTextControl final : public BoundControl {
public:
    explicit PlainTextControl(QPlainTextEdit* box) : m_box(box) {}
    void showValue(const QVariant& value) override {
        m_box->setPlainText(shownText(value));
        // The box gives line breaks back as \n, so comparing with the row's own CR LF would report
        // a change nobody typed.
        m_shown = m_box->toPlainText();
    }
    QVariant typedValue() const override { return storedText(m_box->toPlainText()); }
    bool isModified() const override { return m_box->toPlainText() != m_shown; }

private:
    QPlainTextEdit* m_box;
    QString m_shown;
};

} // namespace

void bind(RecordBinding& binding, QLineEdit* box, const QString& field) {
    binding.bind(std::make_unique<LineEditControl>(box), field);
}

void bind(RecordBinding& binding, QPlainTextEdit* box, const QString& field) {
    binding.bind(std::make_unique<PlainTextControl>(box), field);
}

void bindDisplayOnly(RecordBinding& binding, QLineEdit* box, const QString& field) {
    binding.bind(std::make_unique<LineEditControl>(box), field, true);
}

} // namespace tolva
