#pragma once

#include "editing/referrallist.h"
#include "store/recordbinding.h"

#include <QComboBox>

namespace tolva {

// DBCombo1: shows who referred the current person and lets the user pick
// another person from the drop-down list or clear the link with Esc. It is
// bound to REFERRED; the list comes from REFER (Data2), read again only when
// the drop-down opens and the file changed since it was last read. The name
// shown after a move is looked up by key, so a move costs one small query
// however many people there are.
class ReferralBox : public QComboBox, public BoundControl {
    Q_OBJECT
public:
    explicit ReferralBox(QWidget* parent = nullptr);

    // Data2: the file the list and the look-ups read (not owned).
    void setDatabase(db::Database* database);
    ReferralList& list() { return m_list; }

    // BoundControl.
    void showValue(const QVariant& value) override;
    QVariant typedValue() const override { return m_value; }
    bool isModified() const override;

    // Shows the referrer's name again when the file changed since it was
    // looked up (a renamed or removed referrer).
    void refreshShownName();

    // What Esc does: "<none>" and no referrer.
    void clearReferral();
    // What picking a row of the list does.
    void pickRow(int row);

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showName(const QString& name);

    ReferralList m_list;
    db::Database* m_db = nullptr;
    QVariant m_shownValue;
    QVariant m_value;
    std::optional<quint64> m_nameStamp;
};

inline const QString kNoReferral = QStringLiteral("<none>");

} // namespace tolva
