// An import of 3,000 people and an export over an existing file, each
// killed with SIGKILL at 50 random moments: the people file stays sound
// with every person the import had committed, whole people in the file's
// order; the export file is the old one or the complete new one.

#include "base/scriptedprompter.h"
#include "exchange/csvexport.h"
#include "exchange/importfile.h"
#include "store/enginefixture.h"
#include "support/killedchild.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QtTest>

#include <fcntl.h>

using namespace tolva;
using namespace tolva::test;

namespace {

constexpr int kKills = 50;
// Enough for some sixty commits a run at two milliseconds a batch; each kill
// costs a child the time up to its moment, so the file is no larger.
constexpr int kImported = 3000;

QString lastNameOf(int i) {
    return QStringLiteral("Killed%1").arg(i, 5, 10, QLatin1Char('0'));
}

QByteArray importBytes() {
    QByteArray bytes = "\"PRE\",\"FNAME\",\"LNAME\"" + QByteArray(",\"\"").repeated(12) + "\r\n";
    for (int i = 0; i < kImported; ++i)
        bytes += "\"\",\"F" + QByteArray::number(i) + "\",\"" + lastNameOf(i).toLatin1() + "\"" +
                 QByteArray(",\"x\"").repeated(11) + ",\"notes, with a comma\"\r\n";
    return bytes;
}

// The last count the child reported, kept in a file: what reached the page
// cache before the kill is there for the parent to read.
void report(const QString& path, int committed) {
    const QByteArray text = QByteArray::number(committed).leftJustified(16, ' ');
    const int fd = ::open(path.toUtf8().constData(), O_WRONLY | O_CREAT, 0600);
    if (fd >= 0) {
        (void)::pwrite(fd, text.constData(), size_t(text.size()), 0);
        ::close(fd);
    }
}

int reported(const QString& path) {
    return readAll(path).trimmed().toInt();
}

void copyOver(const QString& from, const QString& to) {
    QFile::remove(to);
    QFile::remove(to + "-journal");
    QVERIFY(QFile::copy(from, to));
}

} // namespace

class TestKilledExchange : public QObject {
    Q_OBJECT

    TempFolder m_folder;

private slots:
    void initTestCase() {
        makePeopleDatabase(m_folder.file("empty.mdb"), samplePeople());
        writeFile(m_folder.file("people.csv"), importBytes());
        makePeopleDatabase(m_folder.file("many.mdb"), manyPeople(3000));
    }

    void importKilledAnywhereKeepsEveryCommittedPerson() {
        const QString roster = m_folder.file("roster.mdb");
        const QString committedFile = m_folder.file("committed");
        const int already = int(samplePeople().size());
        const auto prepare = [&] {
            copyOver(m_folder.file("empty.mdb"), roster);
            QFile::remove(committedFile);
        };
        const auto import = [&] {
            ScriptedPrompter prompts;
            exchange::ImportHooks hooks;
            hooks.committed = [&](int stored) { report(committedFile, stored); };
            hooks.batchMs = 2; // many commits even where the import is fast
            exchange::importFile(roster, m_folder.file("people.csv"), hooks);
        };

        KillSchedule kills(timeUnkilled(prepare, import), kKills);
        int partway = 0; // kills that left some of the people stored, not all
        const auto round = [&] {
            const ChildEnd end = kills.runNext(prepare, import);
            QVERIFY2(end.killed || end.exitCode == 0, qPrintable(QString::number(end.exitCode)));

            const QString at = kills.lastMoment();
            QCOMPARE(integrityCheck(roster), QStringLiteral("ok"));
            const qint64 stored = peopleIn(roster) - already;
            const int committed = reported(committedFile);
            QVERIFY2(stored >= committed && stored <= kImported,
                     qPrintable(at + QStringLiteral(": %1 stored, %2 committed").arg(stored).arg(committed)));
            if (!end.killed)
                QCOMPARE(stored, qint64(kImported));
            partway += stored > 0 && stored < kImported ? 1 : 0;
            const QList<QStringList> rows = allRows(roster);
            QStringList imported;
            for (const QStringList& row : rows)
                if (row.value(people::LAST_NAME).startsWith("Killed"))
                    imported << row.value(people::LAST_NAME);
            QCOMPARE(imported.size(), qsizetype(stored));
            for (int i = 0; i < imported.size(); ++i) // the key order is the file's order here
                QCOMPARE(imported[i], lastNameOf(i));
        };
        while (kills.more() && !QTest::currentTestFailed())
            round();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(kills.killedInside(), kKills);
        // Only a few moments fall between the first commit and the end, and a
        // loaded machine may miss them all: more rounds until one does.
        for (int extra = 0; partway == 0 && extra < 200 && !QTest::currentTestFailed(); ++extra)
            round();
        qInfo("%d of %d kills left part of the people stored", partway, kills.tries());
        QVERIFY(partway > 0);
    }

    void exportKilledAnywhereLeavesOldOrNewFile() {
        const QString target = m_folder.file("export.csv");
        const QByteArray old = "\"an old export\"\r\n";
        const QString complete = m_folder.file("complete.csv");
        exchange::exportToFile(m_folder.file("many.mdb"), "*", complete);
        const QByteArray fresh = readAll(complete);
        QVERIFY(fresh.size() > 100000);

        const auto prepare = [&] { writeFile(target, old); };
        const auto exportAll = [&] { exchange::exportToFile(m_folder.file("many.mdb"), "*", target); };
        KillSchedule kills(timeUnkilled(prepare, exportAll), kKills);
        while (kills.more()) {
            const ChildEnd end = kills.runNext(prepare, exportAll);
            const QByteArray now = readAll(target);
            QVERIFY2(now == old || now == fresh,
                     qPrintable(kills.lastMoment() + QStringLiteral(": %1 bytes").arg(now.size())));
            if (!end.killed)
                QCOMPARE(now, fresh);
        }
        QCOMPARE(kills.killedInside(), kKills);
    }
};

QTEST_GUILESS_MAIN(TestKilledExchange)
#include "test_killedexchange.moc"
