/*
 * Fills a combo box with mount points and shortens long ones in the middle, both in the popup and
 * in the closed box, which is painted here by hand. Index changes, whatever their cause, go
 * through one connected handler that sets the tooltip and emits driveChanged.
 */
#include "config/ui/drivelist.h"

#include "config/drives.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace tolva {

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    for (const QString& drive : dataDrives())
        addDrive(drive);
    view()->setTextElideMode(Qt::ElideMiddle);
    // Connected after the filling loop, so the first drive becoming current does not emit
    // driveChanged.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        setToolTip(index >= 0 ? itemText(index) : QString());
        if (index >= 0)
            emit driveChanged(itemText(index));
    });
}

void DriveList::addDrive(const QString& mountPoint) {
    addItem(mountPoint);
    setItemData(count() - 1, mountPoint, Qt::ToolTipRole);
}

bool DriveList::setDrive(const QString& mountPoint) {
    if (mountPoint.isEmpty() || !QFileInfo(mountPoint).isDir())
        return false;
    int index = findText(mountPoint);
    if (index < 0) {
        addDrive(mountPoint);
        index = count() - 1;
    }
    // Choosing the index that is already current emits nothing.
    setCurrentIndex(index);
    return true;
}

QString DriveList::shownText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, field.width());
}

void DriveList::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only the painted text is replaced; currentText() keeps the whole path, which drive()
    // returns.
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace tolva
