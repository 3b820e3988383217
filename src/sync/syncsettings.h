#pragma once

#include <QString>

namespace tolva::sync {

// The sync's settings, in sync.ini beside tolva.ini (whose six lines stay
// as they are). The password is never kept here: it lives in the system
// keyring, or is asked at each sync.
struct SyncSettings {
    QString server;
    QString user;
    QString book;         // the address book's URL
    QString bookName;     // its display name
    int everyMinutes = 0; // 0: only when the user says "Sync now"
    bool allowUnencrypted = false;
    QString fingerprint; // SHA-256 of a certificate the user trusted
    QString lastResult;  // "12 sent, 3 received, 1 merged, 0 conflicts, at 14:02"

    bool configured() const { return !server.isEmpty() && !book.isEmpty(); }
};

inline const QString kSyncSettingsFile = QStringLiteral("sync.ini");

// Reads folder + "/sync.ini"; defaults when it is missing or unreadable.
// Unknown lines are passed over.
SyncSettings loadSyncSettings(const QString& folder);
// Writes the settings beside the file and renames the copy over it once it
// is complete. Raises Error(Io).
void saveSyncSettings(const QString& folder, const SyncSettings& s);

struct SyncReport;

// One sync with the settings and password given: the trusted fingerprint
// and the last result are put back into settings. Returns the summary of
// the result, or raises tolva::Error (the last result then says why).
QString syncOnce(const QString& dataFolder, SyncSettings& settings, const QString& password);

} // namespace tolva::sync
