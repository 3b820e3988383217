// An edit cut short the hard way: a child process edits people through the
// main window offscreen, each stored by the delayed store after its box is
// left, and is killed with SIGKILL at random moments. Every stored person is
// then either as it was or as it was edited, never a mix or a torn row,
// the file is sound, and every store the child saw finish is on the disk.

#include "app/app.h"
#include "base/scriptedprompter.h"
#include "mainwin/ui/frmedit.h"
#include "support/killedchild.h"
#include "support/peoplefixture.h"
#include "support/windowtesting.h"

#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <cstdio>

using namespace tolva;

namespace {

const char* const kFolderVariable = "TOLVA_TEST_KILLEDEDIT_FOLDER";
constexpr int kPeople = 6;

QStringList oldVersion(int i) {
    return {QStringLiteral("First%1").arg(i), QStringLiteral("Company %1").arg(i),
            QStringLiteral("City%1").arg(i)};
}
QStringList newVersion(int i) {
    return {QStringLiteral("Edited%1").arg(i), QStringLiteral("Edited company %1").arg(i),
            QStringLiteral("Town%1").arg(i)};
}
const char* const kFields[] = {"FIRST_NAME", "COMPANY", "CITY"};
constexpr int kBoxes[] = {1, 5, 9}; // Text1 first name, Text5 company, Text9 city

// The child: each person in turn gets the new version typed into three
// boxes, the focus leaves for the next box, and the window stores it on
// its own; "stored <ID>" is said once the row is on the disk. No move and
// no close store anything: the child ends without either.
int childMain() {
    const QString folder = QString::fromLocal8Bit(qgetenv(kFolderVariable));
    ScriptedPrompter prompter;
    AppState state;
    state.programFolder = folder;
    state.settings.ownerName = QStringLiteral("Test Owner");
    state.settings.dataFolder = folder;
    App app(state);
    app.loadDataWindows();
    FrmEdit& w = *app.frmEdit();
    w.setStoreDelay(0);
    if (!test::showActive(&w))
        return 6;
    std::fputs("go\n", stdout);
    std::fflush(stdout);
    for (int n = 0; n < kPeople; ++n) {
        const int i = w.Text(2)->text().mid(4).toInt(); // "Last3"
        const QStringList edited = newVersion(i);
        test::focusOn(w.Text(kBoxes[0]));
        for (int b = 0; b < 3; ++b)
            w.Text(kBoxes[b])->setText(edited[b]);
        QTest::keyClick(w.Text(kBoxes[0]), Qt::Key_Tab);
        while (w.Data1().isModified())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::printf("stored %d\n", i);
        std::fflush(stdout);
        if (n + 1 < kPeople)
            w.roster().GoNext();
    }
    std::fputs("done\n", stdout);
    std::fflush(stdout);
    _exit(prompter.messages.isEmpty() ? 0 : 7);
}

struct Round {
    bool killed = false;
    bool finished = false;
    int exitCode = -1;
    QList<int> stored;
};

// One child on folder, killed `after` it said go (negative: left alone).
Round runRound(const QString& folder, std::chrono::microseconds after) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kFolderVariable, folder);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{});
    Round r;
    if (!child.waitForStarted())
        return r;
    QByteArray said;
    while (!said.contains("go\n") && child.waitForReadyRead(20000))
        said += child.readAllStandardOutput();
    if (after.count() >= 0) {
        const timespec wait{time_t(after.count() / 1000000), long(after.count() % 1000000) * 1000};
        nanosleep(&wait, nullptr);
        ::kill(pid_t(child.processId()), SIGKILL);
    }
    child.waitForFinished(20000);
    said += child.readAllStandardOutput();
    r.killed = child.exitStatus() == QProcess::CrashExit;
    r.exitCode = child.exitCode();
    r.finished = said.contains("done\n");
    for (const QByteArray& line : said.split('\n'))
        if (line.startsWith("stored "))
            r.stored << line.mid(7).toInt();
    return r;
}

} // namespace

class TestKilledEdit : public QObject {
    Q_OBJECT

    static QList<qlonglong> fill(test::PeopleFixture& people) {
        QList<test::PeopleFixture::Fields> list;
        for (int i = 0; i < kPeople; ++i) {
            const QStringList v = oldVersion(i);
            list << test::PeopleFixture::Fields{{"LAST_NAME", QStringLiteral("Last%1").arg(i)},
                                                {kFields[0], v[0]},
                                                {kFields[1], v[1]},
                                                {kFields[2], v[2]}};
        }
        return people.addAll(list);
    }

    static QStringList storedVersion(test::PeopleFixture& people, qlonglong id) {
        QStringList v;
        for (const char* f : kFields)
            v << people.stored(id, f).toString();
        return v;
    }

private slots:
    void killedDuringEditsLeavesOldOrNewPeople() {
        std::chrono::microseconds full{0};
        {
            test::PeopleFixture people;
            const QList<qlonglong> ids = fill(people);
            const auto start = std::chrono::steady_clock::now();
            const Round r = runRound(people.folder(), std::chrono::microseconds(-1));
            full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                         start);
            QVERIFY(r.finished);
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(r.stored.size(), kPeople);
            for (int i = 0; i < kPeople; ++i)
                QCOMPARE(storedVersion(people, ids[i]), newVersion(i));
        }

        test::KillSchedule schedule(full, 10);
        int someNewSomeOld = 0;
        while (schedule.more()) {
            test::PeopleFixture people;
            const QList<qlonglong> ids = fill(people);
            const std::chrono::microseconds at = schedule.next();
            const Round r = runRound(people.folder(), at);
            test::ChildEnd end;
            end.killed = r.killed;
            schedule.record(at, end);
            const QString moment = QStringLiteral("killed after %1 us").arg(at.count());
            QVERIFY2(r.killed || r.exitCode == 0, qPrintable(moment));
            QCOMPARE(test::integrityCheck(people.path()), QString("ok"));
            QCOMPARE(test::peopleIn(people.path()), qint64(kPeople));
            int edited = 0;
            for (int i = 0; i < kPeople; ++i) {
                const QStringList v = storedVersion(people, ids[i]);
                QVERIFY2(v == oldVersion(i) || v == newVersion(i), qPrintable(moment + ": " + v.join('|')));
                if (r.stored.contains(i))
                    QVERIFY2(v == newVersion(i), qPrintable(moment));
                edited += v == newVersion(i);
            }
            if (edited > 0 && edited < kPeople)
                ++someNewSomeOld;
        }
        QVERIFY(schedule.killedInside() > 0);
        // Kills landed between the stores, not only before the first.
        QVERIFY(someNewSomeOld > 0);
    }
};

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (!qgetenv(kFolderVariable).isEmpty())
        return childMain();
    TestKilledEdit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_killededit.moc"
