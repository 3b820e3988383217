#pragma once

#include <QString>

namespace tolva {

// A repair can drop people that only the backup still holds. Before a
// repaired file takes roster.mdb's place, a marker is written beside it;
// while the marker exists, every start keeps rostback.mdb (under a name of
// its own) instead of letting the rotation remove it, so a crash between the
// repair and the rotation cannot lose the backup.
inline const QString kKeepBackupMarkerFile = QStringLiteral("rostback.keep");

// Writes the marker (beside the old file, then renamed over it); false when
// it cannot be written.
bool markBackupToKeep(const QString& dataFolder, const QString& why);
bool backupMarkedToKeep(const QString& dataFolder);
// Removes the marker; true when it is gone.
bool clearBackupToKeep(const QString& dataFolder);

} // namespace tolva
