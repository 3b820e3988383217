#pragma once

#include <QListWidget>

namespace tolva {

// Dir1: a folder list. It shows the path from the drive (the mount point
// that holds the folder) down to the current folder, one line a level,
// then the current folder's sub-folders one level further in. A double
// click (or Enter) opens the folder of a line. A change of the current
// folder, by the user or by setPath, emits pathChanged.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);

    QString path() const { return m_path; }
    // Shows folder, its sub-folders read afresh. False, with nothing
    // changed, when folder is no existing folder.
    bool setPath(const QString& folder);
    // The folder a line stands for.
    static QString folderOf(const QListWidgetItem* item);

signals:
    void pathChanged(const QString& folder);

private:
    void fill();
    QString m_path;
};

} // namespace tolva
