/*
 * Loads and saves the sync settings as key=value lines and runs one sync with them. Loader and
 * saver use the same eight keys, so a key added to one must be added to the other. syncOnce()
 * changes the settings in memory alone: its caller has to save them afterwards, also when it
 * raises, or the new fingerprint and result are lost.
 */
#include "sync/syncsettings.h"

#include "base/error.h"
#include "sync/davclient.h"
#include "sync/syncrun.h"

#include <QFile>
#include <QSaveFile>

namespace tolva::sync {

namespace {

// A value must stay on one line, since the loader splits at line feeds: the second line of a long
// error text would otherwise be dropped or read as another key.
QString line(const QString& key, const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return key + QLatin1Char('=') + v + QLatin1Char('\n');
}

} // namespace

SyncSettings loadSyncSettings(const QString& folder) {
    SyncSettings s;
    QFile f(folder + QLatin1Char('/') + kSyncSettingsFile);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString l = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        // Passes over lines without '=' (eq is -1) and lines that begin with it, such as "=x" (eq
        // is 0).
        if (eq <= 0)
            continue;
        const QString key = l.left(eq).trimmed();
        // The split is at the first '=', so "book=a=b" gives the value "a=b". The interval is held
        // to 0 to 1440 below, and text that is no number counts as 0: "5000" gives 1440, "abc"
        // gives 0.
        const QString value = l.mid(eq + 1);
        if (key == QLatin1String("server"))
            s.server = value;
        else if (key == QLatin1String("user"))
            s.user = value;
        else if (key == QLatin1String("book"))
            s.book = value;
        else if (key == QLatin1String("book_name"))
            s.bookName = value;
        else if (key == QLatin1String("every_minutes"))
            s.everyMinutes = qBound(0, value.toInt(), 24 * 60);
        else if (key == QLatin1String("allow_unencrypted"))
            s.allowUnencrypted = value == QLatin1String("1");
        else if (key == QLatin1String("fingerprint"))
            s.fingerprint = value;
        else if (key == QLatin1String("last_result"))
            s.lastResult = value;
    }
    return s;
}

void saveSyncSettings(const QString& folder, const SyncSettings& s) {
    const QString path = folder + QLatin1Char('/') + kSyncSettingsFile;
    const QString text = line(QStringLiteral("server"), s.server) + line(QStringLiteral("user"), s.user) +
                         line(QStringLiteral("book"), s.book) +
                         line(QStringLiteral("book_name"), s.bookName) +
                         line(QStringLiteral("every_minutes"), QString::number(s.everyMinutes)) +
                         line(QStringLiteral("allow_unencrypted"),
                              s.allowUnencrypted ? QStringLiteral("1") : QStringLiteral("0")) +
                         line(QStringLiteral("fingerprint"), s.fingerprint) +
                         line(QStringLiteral("last_result"), s.lastResult);
    QSaveFile f(path);
    const QByteArray bytes = text.toUtf8();
    // The steps stop at the first failure, and without commit() the old file stays in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(
            Error::Code::Io,
            QStringLiteral("The sync settings cannot be written to %1: %2").arg(path, f.errorString()));
}

QString syncOnce(const QString& dataFolder, SyncSettings& settings, const QString& password) {
    DavSettings d;
    d.server = QUrl(settings.server);
    d.user = settings.user;
    d.password = password;
    d.allowUnencrypted = settings.allowUnencrypted;
    d.trustedFingerprint = settings.fingerprint;
    // Declared outside the try block so that the handler can still ask it for the fingerprint.
    DavClient client(d);
    try {
        const SyncReport r = SyncRun(dataFolder, client, QUrl(settings.book)).run();
        settings.fingerprint = client.trustedFingerprint();
        settings.lastResult = r.summary();
        return settings.lastResult;
    } catch (const Error& e) {
        settings.fingerprint = client.trustedFingerprint();
        settings.lastResult =
            QStringLiteral("Not synced at %1: %2")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm")), e.message());
        throw;
    }
}

} // namespace tolva::sync
