// One policy from error to message: with another program holding roster.mdb
// (a connection in BEGIN EXCLUSIVE), each action the user can start says
// what went wrong first, then what to do, in the words of that action.

#include "base/failuremessage.h"
#include "support/busytimeout.h"
#include "support/mainwindowrig.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

using namespace tolva;
using tolva::test::MainWindowRig;

namespace {

// Another program with the file locked for as long as the object lives.
class ExclusiveHolder {
public:
    // Opened without the create flag, so a wrong path makes no new file but leaves ok false. The
    // lock is taken at once by BEGIN EXCLUSIVE, not at a first write.
    explicit ExclusiveHolder(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        ok = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The rollback gives up the lock before the connection is closed; if the lock was never taken
    // it merely returns an error, which is ignored.
    ~ExclusiveHolder() {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    // A copy would roll back and close the same connection a second time.
    ExclusiveHolder(const ExclusiveHolder&) = delete;
    ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;
    // To be checked before the action starts: without the lock the action would meet no refusal,
    // and the missing message would look like a fault of the program.
    bool ok = false;

private:
    sqlite3* m_db = nullptr;
};

// Builds the three lines of the message, parted by \r: what is wrong, which file, what to do.
// `again` finishes the last sentence, as in "Close that program, then export again."
QString inUse(const QString& path, const QString& again) {
    return "The data file is in use by another program\r" + QDir::toNativeSeparators(path) +
           "\rClose that program, then " + again;
}

} // namespace

class TestFailureWords : public QObject {
    Q_OBJECT
private slots:
    // The first four action names are keys for the branches of the test; the others are names of
    // menu items and are passed to the menu as they stand. A new row for a menu item therefore
    // needs no new branch.
    void lockedFileIsToldForTheAction_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("again");
        QTest::newRow("save: a move") << "save"
                                      << "save again. What you typed is still on the screen.";
        QTest::newRow("search: the keyword box") << "keyword"
                                                 << "search again.";
        QTest::newRow("search: the find window") << "find"
                                                 << "search again.";
        QTest::newRow("search: a letter") << "letter"
                                          << "search again.";
        QTest::newRow("export") << "mexport"
                                << "export again.";
        QTest::newRow("import") << "mimport"
                                << "import again.";
        QTest::newRow("print: telephone list") << "mprntele"
                                               << "print again.";
        QTest::newRow("print: best referrals") << "mprefs"
                                               << "print again.";
    }
    void lockedFileIsToldForTheAction() {
        QFETCH(QString, action);
        QFETCH(QString, again);
        // Set before the windows open their connections: the refusal comes
        // without waiting out the program's three seconds.
        const test::ShortBusyTimeout noWaiting;
        MainWindowRig s;
        s.people.add("Adams", "Ann");
        s.people.add("Baker", "Bob");
        s.people.add("Smith", "Sue");
        const QString csv = s.people.folder() + "/in.csv";
        {
            // The block ends the file's life here, which flushes and closes it before the import
            // reads it.
            QFile f(csv);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\"\",\"Ann\",\"Young\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
        }
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        w.Picture5_Click();
        s.loadFind();
        // Taken only after both windows are open, since loading them reads the same file. Declared
        // after the rig, it is also destroyed first, so the lock is gone before the rig closes.
        ExclusiveHolder holder(s.people.path());
        QVERIFY(holder.ok);
        if (action == "save") {
            // The changed text gives the following move something to store, and that store is what
            // meets the lock.
            w.Text(1)->setText("Annika");
            QTest::mouseClick(w.Picture(3), Qt::LeftButton);
        } else if (action == "keyword") {
            test::focusOn(w.TolvaBox());
            QTest::keyClicks(w.TolvaBox(), "smith");
            QTest::keyClick(w.TolvaBox(), Qt::Key_Return);
        } else if (action == "find") {
            w.menuItem("mfindme")->trigger();
            // The keys go to the find window, so it has to be active before they are sent.
            QVERIFY(QTest::qWaitForWindowActive(s.find()));
            QTest::keyClicks(s.find()->Text1(), "smi");
            QTest::keyClick(s.find()->Text1(), Qt::Key_Return);
        } else if (action == "letter") {
            QTest::mouseClick(w.Jmp(18), Qt::LeftButton);
        } else {
            // The import gets a file that exists, the export one still to be made. Both are full
            // paths, and the answer is queued before the trigger because the command asks during
            // it.
            s.prompter.setNextInput(action == "mimport" ? csv : s.people.folder() + "/out.csv");
            s.prompter.setNextAnswer(false); // an import's question: abandon
            w.menuItem(action)->trigger();
        }
        // When no message came, the failure prints the questions that were asked instead.
        QVERIFY2(!s.prompter.messages.isEmpty(), qPrintable(s.prompter.questions.join('|')));
        // Only the first message is compared, so an action may say more after it, but nothing
        // before it.
        QCOMPARE(s.prompter.messages.first(), inUse(s.people.path(), again));
    }
};

QTEST_MAIN(TestFailureWords)
#include "test_failurewords.moc"
