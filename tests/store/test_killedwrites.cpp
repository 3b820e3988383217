// The start-up's rotation and the saving of tolva.ini killed at random
// moments: whatever moment the process dies at, the next start has every
// person and a sound file, and tolva.ini holds the old six lines or the new.

#include "base/scriptedprompter.h"
#include "enginefixture.h"
#include "store/copymethod.h"
#include "store/engine/database.h"
#include "store/peopledb.h"
#include "store/settings.h"
#include "store/startup.h"
#include "support/killedchild.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace tolva;
using namespace tolva::test;

namespace {

constexpr int kKills = 50;
constexpr int kPeople = 400; // enough that compacting takes a few milliseconds

void copyFolder(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + '/' + name, to + '/' + name);
}

Settings settingsNamed(const QString& owner, const QString& folder) {
    return Settings{owner,           int(owner.size() % 2), folder, owner + " street",
                    owner + " town", owner + " county"};
}

QString describe(const Settings& s) {
    return QStringList{s.ownerName,          QString::number(s.printReturnAddress),
                       s.dataFolder,         s.returnAddressLine1,
                       s.returnAddressLine2, s.returnAddressLine3}
        .join(" | ");
}

// The start-up's file steps as they are, but the making of rosttemp.mdb is
// killed `at` after it began.
class KilledWhileCopying : public StartupFileOps {
public:
    explicit KilledWhileCopying(std::chrono::microseconds at) : m_at(at) {}
    void compact(const QString& from, const QString& to) override {
        KillTimer kill(m_at);
        StartupFileOps::compact(from, to);
    }
    void copyPages(const QString& from, const QString& to) override {
        KillTimer kill(m_at);
        StartupFileOps::copyPages(from, to);
    }

private:
    std::chrono::microseconds m_at;
};

} // namespace

class TestKilledWrites : public QObject {
    Q_OBJECT

    TempFolder m_templates;

    QString templateFolder(const QString& scenario) const { return m_templates.file(scenario); }

    // After a kill, the next start has every person in a sound roster.mdb
    // and a sound backup, and no copy is left over.
    void nextStartHasEveryone(const QString& program, const QString& data, const QString& at) {
        startedAgainLater(data);
        ScriptedPrompter prompts;
        QVERIFY2(StartupSequence(program, {}).run().has_value(), qPrintable(at));
        QVERIFY2(prompts.questions.isEmpty(), qPrintable(at + ": " + prompts.questions.join(", ")));
        QCOMPARE(integrityCheck(data + "/roster.mdb"), QStringLiteral("ok"));
        QCOMPARE(peopleIn(data + "/roster.mdb"), qint64(kPeople));
        QCOMPARE(integrityCheck(data + "/rostback.mdb"), QStringLiteral("ok"));
        QCOMPARE(peopleIn(data + "/rostback.mdb"), qint64(kPeople));
        QVERIFY2(!QFile::exists(data + "/rosttemp.mdb"), qPrintable(at));
    }

private slots:
    void initTestCase() {
        const QString normal = templateFolder("normal");
        QDir().mkpath(normal);
        makePeopleDatabase(normal + "/roster.mdb", manyPeople(kPeople));
        makePeopleDatabase(normal + "/rostback.mdb", {person("Old backup")});

        const QString missing = templateFolder("missing");
        QDir().mkpath(missing);
        QFile::copy(normal + "/roster.mdb", missing + "/rostback.mdb");

        const QString stale = templateFolder("stale");
        copyFolder(normal, stale);
        writeFile(stale + "/rosttemp.mdb", QByteArray(4096, 'x'));

        // A file the start before compacted: this start copies it page by page.
        const QString pageCopy = templateFolder("page copy");
        copyFolder(normal, pageCopy);
        notePageCopiesSinceCompaction(pageCopy + "/roster.mdb", 0);
    }

    void startupKilledAnywhereLosesNobody_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("normal start") << "normal";
        QTest::newRow("normal start, page copy") << "page copy";
        QTest::newRow("restore of a missing file") << "missing";
        QTest::newRow("stale copy from an interrupted start") << "stale";
    }
    void startupKilledAnywhereLosesNobody() {
        QFETCH(QString, scenario);
        TempFolder program;
        const QString data = program.file("data");
        SaveSettings(settingsNamed("Ann Owner", data), program.path());
        const auto prepare = [&] { copyFolder(templateFolder(scenario), data); };
        const auto start = [&] {
            ScriptedPrompter prompts; // the restore message is answered; a question gets No
            StartupSequence(program.path(), {}).run();
        };

        KillSchedule kills(timeUnkilled(prepare, start), kKills);
        while (kills.more()) {
            const ChildEnd end = kills.runNext(prepare, start);
            QVERIFY2(end.killed || end.exitCode == 0, qPrintable(QString::number(end.exitCode)));
            nextStartHasEveryone(program.path(), data, kills.lastMoment());
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(kills.killedInside(), kKills);
    }

    // The kills above are spread over the whole start; these all land inside
    // the making of rosttemp.mdb, by either way of making it.
    void startupKilledWhileCopyingLosesNobody_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("pageCopy");
        QTest::newRow("page copy") << "page copy" << true;
        QTest::newRow("compaction") << "normal" << false;
    }
    void startupKilledWhileCopyingLosesNobody() {
        QFETCH(QString, scenario);
        QFETCH(bool, pageCopy);
        TempFolder program;
        const QString data = program.file("data");
        SaveSettings(settingsNamed("Ann Owner", data), program.path());
        const auto prepare = [&] { copyFolder(templateFolder(scenario), data); };
        const auto copyAlone = [&] {
            if (pageCopy)
                db::Database::copyPages(data + "/roster.mdb", data + "/rosttemp.mdb");
            else
                db::Database::compact(data + "/roster.mdb", data + "/rosttemp.mdb");
        };

        KillSchedule kills(timeUnkilled(prepare, copyAlone), kKills);
        while (kills.more()) {
            const std::chrono::microseconds at = kills.next();
            prepare();
            const ChildEnd end = runChild(
                [&] {
                    ScriptedPrompter prompts;
                    KilledWhileCopying ops(at);
                    StartupSequence(program.path(), {}, &ops).run();
                },
                std::chrono::microseconds(-1));
            kills.record(at, end);
            QVERIFY2(end.killed || end.exitCode == 0, qPrintable(QString::number(end.exitCode)));
            nextStartHasEveryone(program.path(), data,
                                 QStringLiteral("killed %1 us into the copy").arg(at.count()));
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(kills.killedInside(), kKills);
    }

    void settingsSaveKilledAnywhereKeepsOldOrNew() {
        TempFolder program;
        const Settings before = settingsNamed("Ann Owner", "/data/old");
        const Settings after = settingsNamed("Bartholomew Owner-Smythe", "/data/a/much/longer/new/folder");
        const auto prepare = [&] { SaveSettings(before, program.path()); };
        // One save takes well under a millisecond; many in a row give the
        // kill something to land in, and each must leave old or new.
        const auto save = [&] {
            for (int i = 0; i < 200; ++i)
                SaveSettings(i % 2 ? before : after, program.path());
        };

        KillSchedule kills(timeUnkilled(prepare, save), kKills);
        while (kills.more()) {
            kills.runNext(prepare, save);
            ScriptedPrompter prompts;
            const std::optional<Settings> read = LoadSettings(program.path());
            QVERIFY2(read.has_value(), qPrintable(kills.lastMoment()));
            QVERIFY2(describe(*read) == describe(before) || describe(*read) == describe(after),
                     qPrintable(describe(*read)));
            QCOMPARE(readAll(program.file("tolva.ini")).count("\r\n"), qsizetype(6));
            QVERIFY(prompts.messages.isEmpty());
        }
        QCOMPARE(kills.killedInside(), kKills);
    }
};

QTEST_GUILESS_MAIN(TestKilledWrites)
#include "test_killedwrites.moc"
