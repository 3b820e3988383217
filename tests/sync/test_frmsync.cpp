// The sync window on a real radicale: set up as a new user would, synced,
// and the password kept out of every file.

#include "base/scriptedprompter.h"
#include "store/peopledb.h"
#include "support/peoplefixture.h"
#include "support/radicaleserver.h"
#include "sync/syncsettings.h"
#include "sync/ui/frmsync.h"
#include "sync/ui/keyring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tolva;
using namespace tolva::sync;
using tolva::test::PeopleFixture;
using tolva::test::RadicaleServer;

namespace {

// A keyring that answers, or one that is not there.
class MemoryStore final : public PasswordStore {
public:
    // The flag decides for the whole life of the store: true keeps and returns passwords, false
    // plays a machine without a keyring.
    explicit MemoryStore(bool answers) : m_answers(answers) {}
    std::optional<QString> read(const QString& key) override {
        // A missing keyring and an unknown key look the same to a reader, no value at all. Only
        // the result of write() tells the two apart.
        if (!m_answers || !m_kept.contains(key))
            return std::nullopt;
        return m_kept.value(key);
    }
    bool write(const QString& key, const QString& password) override {
        // A store that does not answer keeps nothing and reports false, so a later read cannot
        // return a password that was refused here.
        if (m_answers)
            m_kept.insert(key, password);
        return m_answers;
    }
    QHash<QString, QString> m_kept;

private:
    bool m_answers;
};

// Joins the bytes of the files directly in the folder, so that one search covers them all.
// Subfolders are not entered, and a file that cannot be opened adds nothing.
QByteArray everyFileOf(const QString& folder) {
    QByteArray all;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(folder + QLatin1Char('/') + name);
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

} // namespace

// Both tests drive the window against one server that lives from initTestCase() to
// cleanupTestCase(). Books made by one test are still there for the next, so each test and each
// data row makes a book under its own name.
class TestFrmSync : public QObject {
    Q_OBJECT

    std::unique_ptr<RadicaleServer> m_server;

private slots:
    void initTestCase() {
        m_server = std::make_unique<RadicaleServer>();
        // A failed check in initTestCase() makes Qt Test skip the test functions, so none of them
        // has to ask whether the server runs.
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
    }
    void cleanupTestCase() { m_server.reset(); }

    void setUpAndSync_data() {
        QTest::addColumn<bool>("keyring");
        QTest::newRow("keyring answers") << true;
        QTest::newRow("no keyring: asked at each sync") << false;
    }
    void setUpAndSync() {
        QFETCH(bool, keyring);
        // The second row meets the server as the first one left it. With a book of its own it
        // still starts empty, which the "0 received" below depends on.
        const QString bookName = keyring ? QStringLiteral("Kept") : QStringLiteral("Asked");
        QVERIFY(m_server->makeBook(QStringLiteral("alice"), bookName).isValid());
        PeopleFixture f;
        // The only person in the file, and so the "1 sent" in the result line.
        f.add(QStringLiteral("Hall"), QStringLiteral("Hana"));
        // A file beside the people file that the sync has no business with. It is written without
        // the Text flag, so the bytes stay as given on every platform and can be compared at the
        // end.
        QFile ini(f.folder() + QStringLiteral("/tolva.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("Test Owner\r\n");
        ini.close();
        MemoryStore store(keyring);
        // The prompter is not passed to the window, yet the messages and questions of the window
        // are read from it below, so it has to exist before the window is used.
        ScriptedPrompter p;
        int before = 0, after = 0;
        // The two hooks count their calls. Finding the books must not run them: after both clicks
        // each count is 1, from the sync alone. The counters are declared before the window and so
        // outlive it.
        FrmSync w(f.folder(), f.folder(),
                  FrmSync::Hooks{[&] {
                                     ++before;
                                     return true;
                                 },
                                 [&] { ++after; }},
                  store);
        w.show();
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lastResult"))->text(),
                 QStringLiteral("Not synced yet."));
        w.findChild<QLineEdit*>(QStringLiteral("serverBox"))->setText(m_server->url().toString());
        w.findChild<QLineEdit*>(QStringLiteral("userBox"))->setText(QStringLiteral("alice"));
        w.findChild<QLineEdit*>(QStringLiteral("passwordBox"))->setText(QStringLiteral("secret"));
        // The click is handled before mouseClick() returns, and the next lines rely on the book
        // list being filled by then, without waiting for a signal.
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("findBooks")), Qt::LeftButton);
        QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.join('|')));
        auto* books = w.findChild<QComboBox*>(QStringLiteral("bookList"));
        const int at = books->findText(bookName);
        // findText() gives -1 for a name that is not listed, and setCurrentIndex(-1) would quietly
        // clear the choice.
        QVERIFY(at >= 0);
        books->setCurrentIndex(at);
        // Without a keyring the password typed into the box is not enough for the sync, which asks
        // again. The answer must be queued before the click, because the question comes up during
        // it.
        if (!keyring)
            p.setNextInput(QStringLiteral("secret"));
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("syncNow")), Qt::LeftButton);
        QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.join('|')));
        QCOMPARE(p.inputPrompts.size(), keyring ? 0 : 1);
        const QString shown = w.findChild<QLabel*>(QStringLiteral("lastResult"))->text();
        // Only the start is compared, since the line ends with the time of the sync.
        QVERIFY2(shown.startsWith(QLatin1String("1 sent, 0 received, 0 merged, 0 conflicts, at ")),
                 qPrintable(shown));
        QCOMPARE(before, 1);
        QCOMPARE(after, 1);
        // Read back from the folder rather than from the window, to show that the choices and the
        // result would survive a restart.
        const SyncSettings saved = loadSyncSettings(f.folder());
        QCOMPARE(saved.bookName, bookName);
        QCOMPARE(saved.user, QStringLiteral("alice"));
        QCOMPARE(saved.lastResult, shown);
        QCOMPARE(saved.everyMinutes, 0); // off unless asked
        QVERIFY2(!everyFileOf(f.folder()).contains("secret"), "the password is in no file of the folder");
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), QByteArray("Test Owner\r\n"));
    }

    // Runs the sync directly on saved settings, without filling in the form. A refused login must
    // give one message, a "Not synced" line and a people file that is as empty as before.
    void wrongPasswordIsToldAndChangesNothing() {
        QVERIFY(m_server->makeBook(QStringLiteral("alice"), QStringLiteral("Wrong")).isValid());
        PeopleFixture f;
        SyncSettings s;
        s.server = m_server->url().toString();
        s.user = QStringLiteral("alice");
        // The path starts with a slash, so resolved() keeps the scheme, host and port of the
        // server and replaces its whole path.
        s.book = m_server->url().resolved(QUrl(QStringLiteral("/alice/Wrong/"))).toString();
        s.bookName = QStringLiteral("Wrong");
        // The settings have to be in the folder before the window is built, as nothing is typed
        // into it afterwards.
        saveSyncSettings(f.folder(), s);
        MemoryStore store(false);
        ScriptedPrompter p;
        p.setNextInput(QStringLiteral("not it"));
        FrmSync w(f.folder(), f.folder(), {}, store);
        QVERIFY(!w.syncNow());
        QCOMPARE(p.messages.size(), 1);
        QVERIFY2(p.messages.first().contains(QLatin1String("refused the user name or password")),
                 qPrintable(p.messages.first()));
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("lastResult"))
                    ->text()
                    .startsWith(QLatin1String("Not synced at ")));
        QCOMPARE(f.storedCount(), 0);
    }
};

QTEST_MAIN(TestFrmSync)
#include "test_frmsync.moc"
