#pragma once

#include <QComboBox>

namespace tolva {

// Drive1: the drives of the machine (see dataDrives), each by its mount
// point. A change of the chosen drive, by the user or by setDrive, emits
// driveChanged. A mount point too long for the box is shortened in the
// middle, where two mount points are most alike; its tooltip is the whole
// path.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);

    QString drive() const { return currentText(); }
    // Chooses the drive with this mount point; one that exists but is not
    // listed (a memory file system, say) is added. False, with the choice
    // unchanged, when no such mount point exists.
    bool setDrive(const QString& mountPoint);

    // The text the box shows for its drive.
    QString shownText() const;

signals:
    void driveChanged(const QString& mountPoint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void addDrive(const QString& mountPoint);
};

} // namespace tolva
