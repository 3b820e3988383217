// The system ending Tolva keeps the user's edit: a real program process,
// the main window edited offscreen, then a signal or the end of its event
// loop. The child is this test program started again in a role of its own.

#include "app/app.h"
#include "app/systemend.h"
#include "base/scriptedprompter.h"
#include "mainwin/ui/frmedit.h"
#include "support/peoplefixture.h"
#include "support/windowtesting.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>

#include <csignal>
#include <cstdio>

using namespace tolva;

namespace {

const char* const kRoleVariable = "TOLVA_TEST_SYSTEMEND_ROLE";
const char* const kFolderVariable = "TOLVA_TEST_SYSTEMEND_FOLDER";

// The child: the program's windows on the folder, a first name changed and
// tabbed out of, a notes line typed and left in its box; then "ready" on
// standard output and the event loop until the system ends it.
int childMain(const QByteArray& role) {
    const QString folder = QString::fromLocal8Bit(qgetenv(kFolderVariable));
    ScriptedPrompter prompter;
    AppState state;
    state.programFolder = folder;
    state.settings.ownerName = QStringLiteral("Test Owner");
    state.settings.dataFolder = folder;
    state.endProgramHook = [] { QCoreApplication::exit(0); };
    App app(state);
    SystemEnd systemEnd([&app] { app.storeForSystemEnd(); }, [&app] { app.endBySystem(); });
    if (!app.claimDataFolder(folder))
        return 5;
    app.loadDataWindows();
    FrmEdit& w = *app.frmEdit();
    if (!test::showActive(&w))
        return 6;
    test::focusOn(w.Text(1));
    w.Text(1)->selectAll();
    QTest::keyClicks(w.Text(1), "Annika");
    QTest::keyClick(w.Text(1), Qt::Key_Tab);
    test::focusOn(w.Text15());
    w.Text15()->moveCursor(QTextCursor::End);
    QTest::keyClick(w.Text15(), Qt::Key_Return);
    QTest::keyClicks(w.Text15(), "new line");
    // The quit comes when the parent has seen the folder claimed: it writes
    // a line to standard input, so the check cannot race the quit.
    QSocketNotifier quitLine(0, QSocketNotifier::Read);
    quitLine.setEnabled(role == "quit");
    QObject::connect(&quitLine, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    const int code = QCoreApplication::exec();
    return code == 0 && prompter.messages.isEmpty() && prompter.questions.isEmpty() ? 0 : 7;
}

} // namespace

class TestSystemEnd : public QObject {
    Q_OBJECT
private slots:
    void systemEndStoresTheEditAndReleasesTheFolder_data() {
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << QByteArray("signal") << SIGTERM;
        QTest::newRow("SIGHUP") << QByteArray("signal") << SIGHUP;
        QTest::newRow("SIGINT") << QByteArray("signal") << SIGINT;
        QTest::newRow("the event loop quits") << QByteArray("quit") << 0;
    }
    void systemEndStoresTheEditAndReleasesTheFolder() {
        QFETCH(QByteArray, role);
        QFETCH(int, signal);
        test::PeopleFixture people;
        const qlonglong id =
            people.add({{"LAST_NAME", "Adams"}, {"FIRST_NAME", "Ann"}, {"NOTES", "old line"}});
        people.add("Baker");

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kRoleVariable, QString::fromLatin1(role));
        env.insert(kFolderVariable, people.folder());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList{});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        while (!said.contains("ready\n") && child.waitForReadyRead(20000))
            said += child.readAllStandardOutput();
        QVERIFY2(said.contains("ready\n"), said.constData());
        QVERIFY(QFile::exists(people.folder() + "/roster.ldb"));
        if (signal)
            ::kill(pid_t(child.processId()), signal);
        else
            child.write("quit\n");
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        QCOMPARE(people.stored(id, "FIRST_NAME").toString(), QString("Annika"));
        QCOMPARE(people.stored(id, "NOTES").toString(), QString("old line\nnew line"));
        QVERIFY(!QFile::exists(people.folder() + "/roster.ldb"));
    }
};

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (const QByteArray role = qgetenv(kRoleVariable); !role.isEmpty())
        return childMain(role);
    TestSystemEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_systemend.moc"
