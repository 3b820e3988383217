/*
 * Asks for file names and finds out whether a file can be written under them. askFileName loops
 * between the input box and the caller's accept function; inFolder turns a name into a path, and
 * CanCreateFile tries that path by really opening or creating files.
 */
#include "exchange/filenames.h"

#include "base/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tolva::exchange {

std::optional<QString>
askFileName(const QString& request, const QString& retryRequest,
            const std::function<std::optional<QString>(const QString& typed)>& accept) {
    QString prompt = request;
    for (;;) {
        const std::optional<QString> answer = prompter().inputBox(prompt, kProgramName);
        if (!answer || answer->isEmpty())
            return std::nullopt;
        if (std::optional<QString> taken = accept(withDefaultExtension(*answer)))
            return taken;
        prompt = QStringLiteral("Bad file name\r") + retryRequest;
    }
}

QString withDefaultExtension(const QString& typed) {
    return typed.contains(QLatin1Char('.')) ? typed : typed + QStringLiteral(".CSV");
}

QString inFolder(const QString& name, const QString& folder) {
    return QDir::isAbsolutePath(name) ? QDir::cleanPath(name)
                                      : QDir::cleanPath(folder + QLatin1Char('/') + name);
}

bool CanCreateFile(const QString& path) {
    const QFileInfo info(path);
    // exists() is false for a symbolic link whose target is gone; isSymLink brings such a link in
    // here, where isFile refuses it.
    if (info.exists() || info.isSymLink()) {
        if (!info.isFile())
            return false;
        // Opening to append changes nothing, and asks the file system itself
        // rather than judging the permission bits.
        QFile existing(path);
        if (!existing.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        existing.close();
        // The export is written beside the file and renamed over it.
        QTemporaryFile beside(info.absolutePath() + QStringLiteral("/.tolva-export-XXXXXX"));
        return beside.open();
    }
    QFile test(path);
    // NewOnly fails if a file of that name has appeared since the check above, so the removal
    // below only meets the file made here.
    if (!test.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray line = "\"" + path.toUtf8() + "\"\r\n";
    const bool written = test.write(line) == line.size() && test.flush();
    test.close();
    // The removal comes first in the expression, so the test file goes even when writing it
    // failed.
    return QFile::remove(path) && written;
}

} // namespace tolva::exchange
