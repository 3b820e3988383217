#pragma once

#include <QString>

namespace tolva {

// How many starts in a row could not refresh the automatic backup, kept in a
// small file of its own beside the data (tolva.ini keeps its six lines).
inline const QString kBackupStreakFile = QStringLiteral("rostback.missed");

// The user is told once, at this many starts in a row without a new backup.
constexpr int kMissedBackupsBeforeTelling = 3;

// Counts one more start without a refreshed backup and returns the count
// now on disk (0 when the file cannot be written).
int recordMissedBackup(const QString& dataFolder, const QString& why);
// A start refreshed the backup: the count goes back to nothing.
void recordRefreshedBackup(const QString& dataFolder);
int missedBackups(const QString& dataFolder);

} // namespace tolva
