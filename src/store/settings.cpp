#include "store/settings.h"

#include "base/error.h"
#include "base/prompter.h"
#include "base/writeall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include <climits>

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

// The numeric value of the text as Val reads it: blanks are skipped, then
// the longest leading number counts and the rest is ignored ("1abc" and
// "1,5" are 1); text that starts with no number is 0. A fraction or an
// out-of-range number that is not zero still means yes.
int parsePrintReturnAddress(const QString& text) {
    QString number;
    bool digits = false, point = false, exponent = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        const bool sign = c == QLatin1Char('+') || c == QLatin1Char('-');
        if (c.isDigit() && c.unicode() < 128) {
            digits = true;
        } else if (sign && (number.isEmpty() || number.back().toUpper() == QLatin1Char('E'))) {
        } else if (c == QLatin1Char('.') && !point && !exponent) {
            point = true;
        } else if (c.toUpper() == QLatin1Char('E') && digits && !exponent) {
            exponent = true;
        } else {
            break;
        }
        number += c;
    }
    // A trailing "E" or "E-" without digits is not part of the number.
    while (!number.isEmpty() && !number.back().isDigit() && number.back() != QLatin1Char('.'))
        number.chop(1);
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || value == 0.0)
        return 0;
    // The range is tested before the cast: a number beyond a whole number's
    // range cannot be converted at all.
    if (value >= double(INT_MIN) && value <= double(INT_MAX) && value == std::trunc(value))
        return int(value);
    return 1;
}

// Lines end at CRLF, LF or a lone CR, so a file from any system reads the
// same. A last line without a line end is a line too, but the empty rest
// after a final line end is not.
QStringList splitLines(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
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

// An alignment line: a plain decimal number with a point; anything else
// (a line some other program wrote) is no offset at all.
double parseAlignment(const std::optional<QString>& text) {
    if (!text)
        return 0;
    bool ok = false;
    const double mm = text->trimmed().toDouble(&ok);
    return ok && std::isfinite(mm) ? clampAlignment(mm) : 0;
}

} // namespace

double clampAlignment(double mm) {
    // + 0.0 turns a minus zero into a zero, which writes as "0.0".
    return std::round(std::clamp(mm, -10.0, 10.0) * 10) / 10 + 0.0;
}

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
    s.alignX = parseAlignment(line(6));
    s.alignY = parseAlignment(line(7));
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
    // The alignment only when there is one: a file without it reads as 0,
    // so the file of a user who never aligned stays the six lines it was.
    const double alignX = clampAlignment(settings.alignX), alignY = clampAlignment(settings.alignY);
    if (alignX != 0 || alignY != 0) {
        text += asLine(QString::number(alignX, 'f', 1));
        text += asLine(QString::number(alignY, 'f', 1));
    }
    // Unbuffered, so that a failing write shows in write() itself: with a
    // buffer, a failure while flushing can go unnoticed and commit() then
    // puts a cut-short file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeAll(file, text) || !file.commit())
        throw Error(Error::Code::Io, QStringLiteral("Settings file cannot be written") + QLatin1Char('\r') +
                                         path + QLatin1Char('\r') + file.errorString());
}

} // namespace tolva
