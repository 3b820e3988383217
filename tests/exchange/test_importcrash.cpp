#include "base/scriptedprompter.h"
#include "exchange/importfile.h"
#include "store/engine/connection.h"
#include "support/peoplefixture.h"

#include <QProcess>
#include <QTest>
#include <cstdio>
#include <cstring>

using namespace tolva;
using namespace tolva::exchange;

namespace {

constexpr int kPeople = 60000;
constexpr int kKillAfter = 3000; // committed people the child must have reported

QString lastNameOf(int i) {
    return QStringLiteral("Crash%1").arg(i, 6, 10, QLatin1Char('0'));
}

QByteArray importFileBytes() {
    QByteArray bytes = "\"PRE\",\"FNAME\",\"LNAME\"" + QByteArray(",\"\"").repeated(12) + "\r\n";
    for (int i = 0; i < kPeople; ++i)
        bytes += "\"\",\"F" + QByteArray::number(i) + "\",\"" + lastNameOf(i).toLatin1() + "\"" +
                 QByteArray(",\"x\"").repeated(11) + ",\"a notes field\"\r\n";
    return bytes;
}

// In the child: imports the file and says after each commit how many
// people are stored, until it is killed.
int runChild(const QString& database, const QString& file) {
    ScriptedPrompter prompter;
    ImportHooks hooks;
    hooks.committed = [](int stored) {
        std::printf("committed %d\n", stored);
        std::fflush(stdout);
    };
    importFile(database, file, hooks);
    return 0;
}

} // namespace

// An import killed part way leaves a sound file with every person it had
// committed, and nothing but whole people in the file's order.
class TestImportCrash : public QObject {
    Q_OBJECT

private slots:
    void aKilledImportKeepsEveryCommittedPerson() {
        test::PeopleFixture f;
        const QString file = f.folder() + "/big.csv";
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(importFileBytes());
        }
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--import-child", f.path(), file});
        QVERIFY(child.waitForStarted());
        int committed = 0;
        while (committed < kKillAfter) {
            if (!child.canReadLine() && !child.waitForReadyRead(30000))
                QFAIL("the child stopped reporting before it was killed");
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line.startsWith("committed "))
                    committed = line.mid(10).toInt();
            }
        }
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        while (child.canReadLine()) { // what it reported before the signal landed
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("committed "))
                committed = line.mid(10).toInt();
        }
        QVERIFY2(committed < kPeople, "the import finished before it could be killed");

        // The next start's check finds a sound file.
        DatabaseCheck check;
        QVERIFY(check.FileOK(f.path()));
        QVERIFY2(check.problem().isEmpty(), qPrintable(check.problem()));
        {
            auto db = db::Database::open(f.path(), false, true);
            QCOMPARE(db->connection().scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                     QStringLiteral("ok"));
        }
        // Every committed person is there, and only whole people, in order.
        const int stored = f.count();
        qInfo("killed with %d committed, %d stored", committed, stored);
        QVERIFY2(stored >= committed,
                 qPrintable(QStringLiteral("%1 stored, %2 committed").arg(stored).arg(committed)));
        auto db = db::Database::open(f.path(), false, true);
        auto rs =
            db->openRecordset(QStringLiteral("SELECT * FROM Data ORDER BY ID"), db::RecordsetType::Snapshot);
        for (int i = 0; i < stored; ++i, rs->moveNext()) {
            QCOMPARE(rs->value(people::LAST_NAME).toString(), lastNameOf(i));
            QCOMPARE(rs->value(people::NOTES).toString(), QStringLiteral("a notes field"));
        }
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--import-child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestImportCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_importcrash.moc"
