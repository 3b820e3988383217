/*
 * Shows a folder's ancestors and sub-folders as one flat list that looks like a tree. setPath
 * stores the cleaned path, fill rebuilds the lines from it, and each line carries its folder and
 * depth as item data. The delegate turns the depth into an indent, and activating a line feeds its
 * folder back into setPath.
 */
#include "config/ui/folderlist.h"

#include "config/drives.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace tolva {
namespace {

constexpr int kFolderRole = Qt::UserRole;
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndentPixels = 8;

// Each level of the path sits a step further in, as in a tree.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented(option);
        // Only the left edge moves: a line at depth 3 starts 24 pixels further in.
        indented.rect.adjust(index.data(kDepthRole).toInt() * kIndentPixels, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) +
               QSize(index.data(kDepthRole).toInt() * kIndentPixels, 0);
    }
};

// The folders from the drive's mount point down to folder.
QStringList pathFromDrive(const QString& folder) {
    const QString drive = driveOf(folder);
    QStringList levels{folder};
    QDir dir(folder);
    // Climbs until the drive is reached, or until cdUp fails, as it does at the root. With drive
    // /mnt/usb, the folder /mnt/usb/a/b gives /mnt/usb, /mnt/usb/a, /mnt/usb/a/b.
    while (dir.absolutePath() != drive && dir.cdUp())
        levels.prepend(dir.absolutePath());
    return levels;
}

} // namespace

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    // folderOf returns its own string, which matters because fill deletes the activated item
    // during setPath.
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { setPath(folderOf(item)); });
}

QString FolderList::folderOf(const QListWidgetItem* item) {
    return item ? item->data(kFolderRole).toString() : QString();
}

bool FolderList::setPath(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return false;
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    const bool changed = path != m_path;
    // Set before fill, which reads it, and before the signal, so receivers find path() and the
    // lines already up to date.
    m_path = path;
    // Filled again even when unchanged: folders come and go meanwhile.
    fill();
    if (changed)
        emit pathChanged(m_path);
    return true;
}

void FolderList::fill() {
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const auto add = [this](const QString& folder, const QString& text, const QIcon& icon, int depth) {
        auto* item = new QListWidgetItem(icon, text, this);
        item->setData(kFolderRole, folder);
        item->setData(kDepthRole, depth);
        return item;
    };
    const QStringList levels = pathFromDrive(m_path);
    for (int depth = 0; depth < levels.size(); ++depth) {
        // The top line shows its whole path, since a root has no file name; deeper lines show just
        // their last part.
        const QString name = depth == 0 ? levels[depth] : QFileInfo(levels[depth]).fileName();
        // Each level becomes current in turn, so the selection ends on the current folder.
        setCurrentItem(add(levels[depth], name, open, depth));
    }
    const QFileInfoList children =
        QDir(m_path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // Depths of the path run from 0 to size - 1, so size puts the children one step below the
    // current folder.
    for (const QFileInfo& child : children)
        add(child.absoluteFilePath(), child.fileName(), closed, int(levels.size()));
}

} // namespace tolva
