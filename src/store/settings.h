#pragma once

#include <QString>
#include <optional>

namespace tolva {

// The program-wide settings kept in tolva.ini beside the program.
struct Settings {
    QString ownerName;
    int printReturnAddress = 0; // any value but 0 means yes
    QString dataFolder;         // never ends with '/'
    QString returnAddressLine1;
    QString returnAddressLine2;
    QString returnAddressLine3;
    // The printer's alignment in millimetres (-10.0 to +10.0), added to
    // every printed position: right and down. Kept on lines 7 and 8, after
    // the six (and only when one is not 0), so an older program still reads
    // its six lines; a file without them means 0.
    double alignX = 0;
    double alignY = 0;
};

// An alignment offset as it is kept: within -10.0 to +10.0 mm, to 0.1 mm.
double clampAlignment(double mm);

inline const QString kSettingsFileName = QStringLiteral("tolva.ini");

// True for an existing file; false for a folder, a missing path or any error.
bool FileExists(const QString& path);

// The folder of the running program (where tolva.ini lives).
QString programFolder();

// Reads tolva.ini in programFolder, or runs the first-run dialogue through
// the prompter and writes it. nullopt means the program must end: the file
// was empty, so it was deleted and the user told "ini file is corrupted.".
// defaultDataFolder is the first run's DataFolder and that of a file without
// the line; empty, it is programFolder (see settingslocation.h).
std::optional<Settings> LoadSettings(const QString& programFolder,
                                     const QString& defaultDataFolder = QString());

// Writes all the lines (CRLF) to tolva.ini in programFolder. The new text
// goes to a file beside the old one that is then renamed over it, so a crash
// never leaves a half-written or empty settings file. Raises Error(Io).
void SaveSettings(const Settings& settings, const QString& programFolder);

} // namespace tolva
