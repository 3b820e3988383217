// The sync's tables in a real people file, and the server's XML answers.

#include "base/error.h"
#include "store/engine/connection.h"
#include "support/peoplefixture.h"
#include "sync/davclient.h"
#include "sync/davxml.h"
#include "sync/syncstate.h"

#include <QtTest>

using namespace tolva;
using namespace tolva::sync;
using tolva::test::PeopleFixture;

// The tests put a SyncState on a real people file and look at the result through plain SQL or the
// fixture, not only through SyncState itself. The others need no file: they feed XML to
// parseMultistatus() and check that the client refuses plain HTTP before anything is sent.
class TestSyncState : public QObject {
    Q_OBJECT

private slots:
    // The triggers live in the file: a change made by any program that
    // writes it with plain SQL is marked, and what the sync clears stays
    // cleared.
    void plainSqlChangesAreMarked() {
        PeopleFixture f;
        const qlonglong a = f.add(QStringLiteral("Ames"));
        const qlonglong b = f.add(QStringLiteral("Bond"));
        {
            // The block matters: this connection is gone before the changes below are made. What
            // marks them must therefore be stored in the file and not depend on an open SyncState.
            db::Connection c(f.databasePath(), db::Connection::Mode::ReadWrite);
            SyncState st(c);
            QVERIFY(st.changed().isEmpty()); // before the triggers, nothing was marked
            // Ames is not marked yet. Clearing an id that is not in the set does no harm and does
            // not keep later changes from being marked.
            st.clearChanged(a);
        }
        // Stands for another program: an ordinary connection that makes one update, one delete and
        // one insert before any SyncState is set on it.
        db::Connection shell(f.databasePath(), db::Connection::Mode::ReadWrite);
        shell.exec(QStringLiteral("UPDATE Data SET CITY = 'X' WHERE LAST_NAME = 'Ames'"));
        shell.exec(QStringLiteral("DELETE FROM Data WHERE LAST_NAME = 'Bond'"));
        shell.exec(QStringLiteral("INSERT INTO Data(LAST_NAME) VALUES ('Cole')"));
        const qlonglong c =
            shell.scalar(QStringLiteral("SELECT ID FROM Data WHERE LAST_NAME = 'Cole'")).toLongLong();
        SyncState st(shell);
        // Bond's id is in the set although the row is gone. A removal can only be passed on if its
        // mark outlives the person.
        QCOMPARE(st.changed(), (QSet<qint64>{a, b, c}));
        st.clearChanged(a);
        QCOMPARE(st.changed(), (QSet<qint64>{b, c}));
        // The file is still one the program accepts.
        DatabaseCheck check;
        // Closed first, so that the check opens a file this test no longer holds.
        shell.close();
        QVERIFY2(check.FileOK(f.databasePath()), qPrintable(check.problem()));
    }

    void rowsRoundTripAndRemovalDetaches() {
        PeopleFixture f;
        const qlonglong a = f.add(QStringLiteral("Ames"));
        tolva::test::Person p = tolva::test::person(QStringLiteral("Bond"));
        // Bond names Ames as referrer, which gives removePerson() a reference to undo.
        p[people::REFERRED] = a;
        const qlonglong b = f.add(p);
        db::Connection c(f.databasePath(), db::Connection::Mode::ReadWrite);
        SyncState st(c);
        // The etag includes its double quotes, which are part of the value in HTTP and must come
        // back unchanged.
        st.save(SyncRow{a, QStringLiteral("u-a"), QStringLiteral("/b/u-a.vcf"), QStringLiteral("\"e1\""),
                        "BEGIN:VCARD"});
        // A row may have neither etag nor card yet. Both are passed empty, and the etag must read
        // back as empty.
        st.save(SyncRow{b, QStringLiteral("u-b"), QStringLiteral("/b/u-b.vcf"), {}, {}});
        const auto rows = st.rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[a].etag, QStringLiteral("\"e1\""));
        QCOMPARE(rows[a].card, QByteArray("BEGIN:VCARD"));
        QVERIFY(rows[b].etag.isEmpty());
        // Removing Ames must also detach Bond, whose referrer then reads as 0 instead of pointing
        // to a person who is gone.
        st.removePerson(a);
        QVERIFY(!f.exists(a));
        QCOMPARE(f.field(b, people::REFERRED).toInt(), 0);
        // The apostrophe would end a string literal if the value were pasted into the SQL as it
        // is.
        st.setValue(QStringLiteral("token"), QStringLiteral("t'1"));
        QCOMPARE(st.value(QStringLiteral("token")), std::optional<QString>(QStringLiteral("t'1")));
        // Forgets both the rows and the named values. A token that outlived its rows would
        // describe a state the file no longer has.
        st.reset();
        QVERIFY(st.rows().isEmpty());
        QVERIFY(!st.value(QStringLiteral("token")));
    }

    void writesFitTheFields() {
        PeopleFixture f;
        db::Connection c(f.databasePath(), db::Connection::Mode::ReadWrite);
        SyncState st(c);
        OwnedFields o;
        o[people::LAST_NAME] = QString(40, QLatin1Char('L'));
        o[people::STATE] = QStringLiteral("Texas");
        // Id 0 adds a new person, and the new id is returned. Values are cut to the width of their
        // field: 40 letters become 25, and Texas becomes Te.
        const qint64 id = st.writePerson(0, o, 0);
        QCOMPARE(f.field(id, people::LAST_NAME).toString().size(), 25);
        QCOMPARE(f.field(id, people::STATE).toString(), QStringLiteral("Te"));
        // A field left empty is stored as NULL, not as an empty string.
        QVERIFY(f.field(id, people::CITY).isNull());
    }

    void readsMultistatus_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("href");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("etag");
        QTest::addColumn<QString>("token");
        // The status here belongs to the propstat, not to the response, so the entry keeps status
        // 0 and takes the etag. The elements have no prefix and are known by their namespace.
        QTest::newRow("default namespace")
            << QByteArray(
                   "<?xml version='1.0'?><multistatus "
                   "xmlns=\"DAV:\"><response><href>/a/b/c.vcf</href><propstat><prop>"
                   "<getetag>\"1\"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat></response>"
                   "<sync-token>tok</sync-token></multistatus>")
            << "/a/b/c.vcf" << 0 << "\"1\""
            << "tok";
        // A status directly in the response marks a removed card. The href stays percent-encoded,
        // as the server sent it, and a missing sync-token gives an empty string.
        QTest::newRow("prefixes, a removal")
            << QByteArray("<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/x%20y.vcf</D:href>"
                          "<D:status>HTTP/1.1 404 Not Found</D:status></D:response></D:multistatus>")
            << "/x%20y.vcf" << 404 << ""
            << "";
        // The etag stands in a propstat with status 404, so it must be ignored even though it has
        // text. The entry itself is no removal and keeps status 0.
        QTest::newRow("a property not found is not taken")
            << QByteArray(
                   "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/c.vcf</d:href><d:propstat><d:prop>"
                   "<d:getetag>\"2\"</d:getetag></d:prop><d:status>HTTP/1.1 404 Not "
                   "Found</d:status></d:propstat>"
                   "</d:response></d:multistatus>")
            << "/c.vcf" << 0 << ""
            << "";
    }
    void readsMultistatus() {
        QFETCH(QByteArray, body);
        QFETCH(QString, href);
        QFETCH(int, status);
        QFETCH(QString, etag);
        QFETCH(QString, token);
        const Multistatus ms = parseMultistatus(body);
        QCOMPARE(ms.entries.size(), 1);
        QCOMPARE(ms.entries[0].href, href);
        QCOMPARE(ms.entries[0].status, status);
        QCOMPARE(ms.entries[0].etag, etag);
        QCOMPARE(ms.syncToken, token);
    }

    // Three ways to fail: well-formed XML with the wrong root, such as a login page, a multistatus
    // that breaks off, and no body at all. Each must throw, since an empty result could pass for
    // an empty book.
    void refusesWhatIsNotMultistatus_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("HTML") << QByteArray("<html><body>Login</body></html>");
        QTest::newRow("broken") << QByteArray("<d:multistatus xmlns:d=\"DAV:\"><d:response>");
        QTest::newRow("empty") << QByteArray();
    }
    void refusesWhatIsNotMultistatus() {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(Error, parseMultistatus(body));
    }

    void plainHttpOnlyToThisMachine() {
        DavSettings s;
        // Names under .invalid are reserved and never resolve, so the test cannot reach a real
        // host.
        s.server = QUrl(QStringLiteral("http://carddav.example.invalid/"));
        DavClient c(s);
        try {
            c.listEtags(s.server);
            // Reached only if no error was thrown. QFAIL records the failure and returns, so the
            // catch below does not see it.
            QFAIL("plain HTTP to another host is refused");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QLatin1String("Allow an unencrypted connection")),
                     qPrintable(e.message()));
        }
        // The refusal comes before the request, so nothing, a password included, has gone out
        // unencrypted.
        QCOMPARE(c.requestCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSyncState)
#include "test_syncstate.moc"
