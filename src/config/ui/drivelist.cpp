#include "config/ui/drivelist.h"

#include "config/drives.h"

#include <QFileInfo>

namespace tolva {

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    addItems(dataDrives());
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            emit driveChanged(itemText(index));
    });
}

bool DriveList::setDrive(const QString& mountPoint) {
    if (mountPoint.isEmpty() || !QFileInfo(mountPoint).isDir())
        return false;
    int index = findText(mountPoint);
    if (index < 0) {
        addItem(mountPoint);
        index = count() - 1;
    }
    setCurrentIndex(index);
    return true;
}

} // namespace tolva
