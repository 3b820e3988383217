/*
 * Turns errors on the data file into text for the user: what is wrong, the path concerned, then
 * what to do, joined by carriage returns. The functions keep no state. Two of them choose by the
 * error's code, and the one for a file that cannot be built looks at the disk first.
 */
#include "store/usermessages.h"

#include <QDir>
#include <QFileInfo>

namespace tolva {
namespace {

QString lines(std::initializer_list<QString> parts) {
    QStringList all(parts);
    return all.join(QLatin1Char('\r'));
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

QString fileInUseMessage(const QString& databasePath) {
    return lines({QStringLiteral("The data file is in use by another program"), shown(databasePath),
                  QStringLiteral("Close that program and start Tolva again")});
}

QString cannotCreateMessage(const Error& e, const QString& databasePath) {
    // The order matters: what stands on the disk is tested before the error's code, so a folder or
    // link under the file's name is told as such even when the engine reported Busy. For
    // C:/Data/roster.mdb the later tests look at the parent folder, C:/Data.
    const QFileInfo info(databasePath);
    if (info.isDir())
        return lines({QStringLiteral("A folder has the name of the data file"), shown(databasePath),
                      QStringLiteral("Rename or move that folder, then start Tolva again")});
    if (info.isSymLink())
        return lines({QStringLiteral("A link to a missing file has the name of the data file"),
                      shown(databasePath), QStringLiteral("Remove the link, then start Tolva again")});
    if (!QFileInfo(info.absolutePath()).isDir())
        return lines({QStringLiteral("The data folder does not exist"), shown(info.absolutePath()),
                      QStringLiteral("Create it, then start Tolva again")});
    if (e.code() == Error::Code::Busy)
        return fileInUseMessage(databasePath);
    return lines({QStringLiteral("A new data file cannot be made in the data folder"),
                  shown(info.absolutePath()),
                  QStringLiteral("Make the folder writable, then start Tolva again")});
}

QString messageForUser(const Error& e, const QString& databasePath) {
    // Added only to the two messages composed here; the default branch returns the engine's text
    // alone, without a path or this promise.
    const QString kept = QStringLiteral("What you typed is still on the screen.");
    switch (e.code()) {
    case Error::Code::ReadOnly:
        return lines({QStringLiteral("The data file cannot be written: it or its folder is read-only"),
                      shown(databasePath), QStringLiteral("Make them writable, then save again. ") + kept});
    case Error::Code::Busy:
        return lines({QStringLiteral("The data file is in use by another program"), shown(databasePath),
                      QStringLiteral("Close that program, then save again. ") + kept});
    default:
        return e.message();
    }
}

} // namespace tolva
