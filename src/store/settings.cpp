#include "store/settings.h"

#include "base/error.h"
#include "base/prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace tolva {
namespace {

// A user who cancels the name box this many times in a row wants out; a
// real user can always leave, and a test whose script ran dry stops.
constexpr int kCancelsBeforeGivingUp = 5;

const QString kCorruptedMessage =
    QStringLiteral("ini file is corrupted.") + QLatin1Char('\r') + QStringLiteral("Please restart");

QString settingsPath(const QString& folder) {
    return folder + QLatin1Char('/') + kSettingsFileName;
}

// A folder as the settings keep it: without a trailing '/', and never empty
// (an empty data folder would put roster.mdb at the root of the disk).
QString cleanFolder(QString folder, const QString& fallback) {
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder.isEmpty() ? fallback : folder;
}

// The numeric value of the text, blanks around it ignored; text that is no
// number counts as 0. A fraction or an out-of-range number that is not zero
// still means yes.
int parsePrintReturnAddress(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const int asInt = t.toInt(&ok);
    if (ok)
        return asInt;
    const double asDouble = t.toDouble(&ok);
    return ok && asDouble != 0.0 ? 1 : 0;
}

// Lines end at LF; a CR before it belongs to the line end. A last line
// without a line end is a line too, but the empty rest after a final line
// end is not.
QStringList splitLines(const QByteArray& bytes) {
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

// One setting per line: a line break inside a value would shift every later
// setting onto the wrong line when the file is read back.
QByteArray asLine(const QString& value) {
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v.toUtf8() + "\r\n";
}

std::optional<QString> askOwnerName() {
    int cancelsInARow = 0;
    for (;;) {
        const std::optional<QString> answer = prompter().inputBox(
            QStringLiteral("Enter the owner's name (at least 3 characters)"), QStringLiteral("Owner's name"));
        if (!answer) {
            if (++cancelsInARow >= kCancelsBeforeGivingUp)
                return std::nullopt;
            continue;
        }
        cancelsInARow = 0;
        if (answer->size() > 2)
            return answer;
    }
}

std::optional<Settings> runFirstRunDialogue(const QString& folder, const QString& dataFolder) {
    const std::optional<QString> name = askOwnerName();
    if (!name) {
        prompter().message(QStringLiteral("No owner's name given.") + QLatin1Char('\r') +
                           QStringLiteral("Please restart"));
        return std::nullopt;
    }
    Settings s;
    s.ownerName = *name;
    s.returnAddressLine1 =
        prompter()
            .inputBox(QStringLiteral("Enter first line of address"), QStringLiteral("First line of address"))
            .value_or(QString());
    s.returnAddressLine2 = prompter()
                               .inputBox(QStringLiteral("Enter second line of address"),
                                         QStringLiteral("Second line of address"))
                               .value_or(QString());
    s.returnAddressLine3 =
        prompter()
            .inputBox(QStringLiteral("Enter third line of address"), QStringLiteral("Third line of address"))
            .value_or(QString());
    s.printReturnAddress = 0;
    s.dataFolder = dataFolder;
    try {
        SaveSettings(s, folder);
    } catch (const Error& e) {
        // The answers still hold for this run; the next start asks again.
        prompter().message(e.message());
    }
    return s;
}

} // namespace

bool FileExists(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QString programFolder() {
    if (QCoreApplication::instance())
        return cleanFolder(QCoreApplication::applicationDirPath(), QStringLiteral("."));
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return cleanFolder(QFileInfo(exe.symLinkTarget()).absolutePath(), QStringLiteral("."));
}

std::optional<Settings> LoadSettings(const QString& folder, const QString& defaultDataFolder) {
    const QString dataDefault = defaultDataFolder.isEmpty() ? folder : defaultDataFolder;
    const QString path = settingsPath(folder);
    if (!FileExists(path))
        return runFirstRunDialogue(folder, dataDefault);

    QFile file(path);
    // A pipe or a device would make the read wait for ever.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw Error(Error::Code::Io,
                    QStringLiteral("Settings file cannot be read") + QLatin1Char('\r') + path);
    const QByteArray bytes = file.readAll();
    file.close();

    if (bytes.isEmpty()) {
        QFile::remove(path);
        prompter().message(kCorruptedMessage);
        return std::nullopt;
    }

    const QStringList lines = splitLines(bytes);
    const auto line = [&lines](int i) { return i < lines.size() ? std::optional(lines[i]) : std::nullopt; };
    Settings s;
    s.ownerName = line(0).value_or(QString());
    s.printReturnAddress = parsePrintReturnAddress(line(1).value_or(QString()));
    s.dataFolder = cleanFolder(line(2).value_or(QString()), dataDefault);
    s.returnAddressLine1 = line(3).value_or(QString());
    s.returnAddressLine2 = line(4).value_or(QString());
    s.returnAddressLine3 = line(5).value_or(QString());
    return s;
}

void SaveSettings(const Settings& settings, const QString& folder) {
    const QString path = settingsPath(folder);
    QSaveFile file(path);
    QByteArray text;
    text += asLine(settings.ownerName);
    text += asLine(QString::number(settings.printReturnAddress));
    text += asLine(settings.dataFolder);
    text += asLine(settings.returnAddressLine1);
    text += asLine(settings.returnAddressLine2);
    text += asLine(settings.returnAddressLine3);
    // Unbuffered, so that a failing write shows in write() itself: with a
    // buffer, a failure while flushing can go unnoticed and commit() then
    // puts a cut-short file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(text) != text.size() ||
        !file.commit())
        throw Error(Error::Code::Io, QStringLiteral("Settings file cannot be written") + QLatin1Char('\r') +
                                         path + QLatin1Char('\r') + file.errorString());
}

} // namespace tolva
