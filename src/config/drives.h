#pragma once

#include <QString>
#include <QStringList>

namespace tolva {

// The drives of this machine as a drive list shows them: the mounted file
// systems a user can keep files on (real, ready and writable; no kernel,
// memory or read-only image file systems), each by its mount point, the
// root "/" first and the others in the order of their mount points.
QStringList dataDrives();

// The mount point of the file system that holds folder; empty when the
// folder does not exist.
QString driveOf(const QString& folder);

} // namespace tolva
