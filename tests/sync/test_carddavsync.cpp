// Two data folders synced through one real CardDAV server (radicale on
// 127.0.0.1), the way two devices of one user meet.

#include "base/error.h"
#include "base/scriptedprompter.h"
#include "store/engine/connection.h"
#include "support/peoplefixture.h"
#include "support/radicaleserver.h"
#include "sync/davclient.h"
#include "sync/syncrun.h"

#include <QDir>
#include <QtTest>
#include <memory>

using namespace tolva;
using namespace tolva::sync;
using tolva::test::PeopleFixture;
using tolva::test::RadicaleServer;

namespace {

// Plain SQL on the file, as the sqlite3 shell would run it.
void sql(const PeopleFixture& f, const QString& text, const QVariantList& params = {}) {
    // The connection lives for this one call, so the change is in the file, and the lock gone,
    // before a sync opens the database.
    db::Connection c(f.databasePath(), db::Connection::Mode::ReadWrite);
    db::Statement s = c.prepare(text);
    // SQL parameters count from 1 (?1, ?2), the list from 0.
    for (int i = 0; i < params.size(); ++i)
        s.bind(i + 1, params[i]);
    s.run();
}

QVariant value(const PeopleFixture& f, const QString& text, const QVariantList& params = {}) {
    db::Connection c(f.databasePath(), db::Connection::Mode::ReadOnly);
    return c.scalar(text, params);
}

// A column name cannot be bound as a parameter, so it is put into the text; pass only names fixed
// in the tests. The last name has to be unique in the database. Null comes back as an empty
// string, so an isEmpty() check does not tell Null from "".
QString fieldOf(const PeopleFixture& f, const QString& last, const QString& column) {
    return value(f, QStringLiteral("SELECT %1 FROM Data WHERE LAST_NAME = ?1").arg(column), {last})
        .toString();
}

// The user is alice throughout, the owner of the books the tests make. With an empty fingerprint
// no certificate is trusted beforehand.
DavSettings login(const QUrl& server, const QString& password = QStringLiteral("secret"),
                  const QString& fingerprint = {}) {
    DavSettings s;
    s.server = server;
    s.user = QStringLiteral("alice");
    s.password = password;
    s.trustedFingerprint = fingerprint;
    return s;
}

} // namespace

// All tests share one server but take a book of their own, so the cards of one test never show up
// in the counts of another. Each PeopleFixture stands for one device with its own database and
// folder. The tests check both ends: the SyncReport and the database here, the listing or the card
// text there.
class TestCardDavSync : public QObject {
    Q_OBJECT

    std::unique_ptr<RadicaleServer> m_server;
    // Counted up before use, so the names run book1, book2 and so on. A name must not come twice,
    // because MKCOL fails on a path that exists and makeBook() then returns an empty URL.
    int m_books = 0;

    DavSettings settings(const QString& password = QStringLiteral("secret")) const {
        return login(m_server->url(), password);
    }
    QUrl newBook() {
        return m_server->makeBook(QStringLiteral("alice"), QStringLiteral("book%1").arg(++m_books));
    }
    // One whole sync of f with book. Without a client given, it uses a new one, so nothing a
    // client remembers carries over from one sync to the next. Pass a client to look at it
    // afterwards, for example to count its requests.
    SyncReport syncOf(const PeopleFixture& f, const QUrl& book, DavClient* with = nullptr) {
        DavClient own(settings());
        return SyncRun(f.folder(), with ? *with : own, book).run();
    }

private slots:
    void initTestCase() {
        m_server = std::make_unique<RadicaleServer>();
        // A failure in initTestCase makes Qt Test skip the test functions, so a machine without
        // radicale reports this one reason.
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
    }
    void cleanupTestCase() { m_server.reset(); }

    void findsTheAddressBooks() {
        const QUrl book = m_server->makeBook(QStringLiteral("alice"), QStringLiteral("Clients"));
        QVERIFY(book.isValid());
        DavClient c(settings());
        const QList<AddressBook> books = c.findAddressBooks();
        // Searches the list instead of comparing it whole, since the shared server may hold other
        // books of alice.
        bool found = false;
        for (const AddressBook& b : books)
            found = found || (b.url == book && b.displayName == QLatin1String("Clients"));
        QVERIFY2(found, "the book made is among those found, with its display name");
    }

    // A adds people (one through plain SQL), B receives them with the
    // referral; a sync with nothing changed sends nothing and asks little.
    void addedOnOneSideReachesTheOther() {
        const QUrl book = newBook();
        PeopleFixture a, b;
        const qlonglong ann = a.add(QStringLiteral("Archer"), QStringLiteral("Ann"), QStringLiteral("Acme"));
        tolva::test::Person bo = tolva::test::person(QStringLiteral("Baker"), QStringLiteral("Bo"));
        // The referral holds Archer's ID in A's database, a number that means nothing in B.
        bo[people::REFERRED] = ann;
        bo[people::NOTES] = QStringLiteral("line one\r\nline two");
        a.add(bo);
        sql(a, QStringLiteral("INSERT INTO Data(LAST_NAME, CITY) VALUES (?1, ?2)"),
            {QStringLiteral("Carter"), QStringLiteral("Springfield")});

        const SyncReport first = syncOf(a, book);
        // All three count, the row put in by plain SQL included.
        QCOMPARE(first.sent, 3);
        const SyncReport got = syncOf(b, book);
        QCOMPARE(got.received, 3);
        QCOMPARE(b.storedCount(), 3);
        QCOMPARE(fieldOf(b, QStringLiteral("Archer"), QStringLiteral("COMPANY")), QStringLiteral("Acme"));
        QCOMPARE(fieldOf(b, QStringLiteral("Carter"), QStringLiteral("CITY")), QStringLiteral("Springfield"));
        QCOMPARE(fieldOf(b, QStringLiteral("Baker"), QStringLiteral("NOTES")),
                 QStringLiteral("line one\r\nline two"));
        // IDs belong to one database, so B's referral is compared with the ID that Archer has in
        // B, not with ann.
        QCOMPARE(fieldOf(b, QStringLiteral("Baker"), QStringLiteral("REFERRED")),
                 fieldOf(b, QStringLiteral("Archer"), QStringLiteral("ID")));

        DavClient idle(settings());
        const SyncReport again = syncOf(a, book, &idle);
        QCOMPARE(again.sent + again.received, 0);
        // A sync with nothing to do may make two requests at most, however many people there are;
        // fetching the cards one by one would go over that.
        QVERIFY2(idle.requestCount() <= 2, qPrintable(QString::number(idle.requestCount())));

        // An edit made with plain SQL is seen by the next sync.
        sql(b, QStringLiteral("UPDATE Data SET TITLE = ?1 WHERE LAST_NAME = ?2"),
            {QStringLiteral("Chief"), QStringLiteral("Carter")});
        // B has to sync first: A can only receive the title once it is on the server.
        QCOMPARE(syncOf(b, book).sent, 1);
        QCOMPARE(syncOf(a, book).received, 1);
        QCOMPARE(fieldOf(a, QStringLiteral("Carter"), QStringLiteral("TITLE")), QStringLiteral("Chief"));
    }

    // noteLine also sets the expected number of conflicts: an empty one means 0, any other text 1.
    void bothSidesChangeOnePerson_data() {
        QTest::addColumn<QString>("columnA");
        QTest::addColumn<QString>("valueA");
        QTest::addColumn<QString>("columnB");
        QTest::addColumn<QString>("valueB");
        QTest::addColumn<QString>("noteLine"); // expected in the notes, empty for none
        QTest::newRow("different fields") << "CITY"
                                          << "Paris"
                                          << "PHONE"
                                          << "555-0101"
                                          << "";
        // B's Rome reaches the server first. A then syncs with Paris: CITY stays Paris, Rome goes
        // into the notes as the line given here, and one conflict is counted.
        QTest::newRow("same field, different values") << "CITY"
                                                      << "Paris"
                                                      << "CITY"
                                                      << "Rome"
                                                      << "On the server: City: Rome";
        // Both sides changed the field, but to the same text, so there is nothing to settle and no
        // note.
        QTest::newRow("same field, same value") << "TITLE"
                                                << "Boss"
                                                << "TITLE"
                                                << "Boss"
                                                << "";
    }
    // B syncs its change first; then A meets it: A's value stays, B's goes
    // to the notes; both end alike.
    void bothSidesChangeOnePerson() {
        QFETCH(QString, columnA);
        QFETCH(QString, valueA);
        QFETCH(QString, columnB);
        QFETCH(QString, valueB);
        QFETCH(QString, noteLine);
        const QUrl book = newBook();
        PeopleFixture a, b;
        a.add(QStringLiteral("Dunn"), QStringLiteral("Dana"));
        // Both sides need Dunn from the same card before the edits; otherwise this would test two
        // new people and not two changes to one.
        syncOf(a, book);
        syncOf(b, book);
        // No WHERE is needed, as each database holds only Dunn.
        sql(a, QStringLiteral("UPDATE Data SET %1 = ?1").arg(columnA), {valueA});
        sql(b, QStringLiteral("UPDATE Data SET %1 = ?1").arg(columnB), {valueB});
        // Puts B's value on the server, so that A's sync is the one that finds a change on both
        // sides.
        QCOMPARE(syncOf(b, book).sent, 1);
        const SyncReport met = syncOf(a, book);
        QCOMPARE(met.conflicts, noteLine.isEmpty() ? 0 : 1);
        // Brings the merged card back to B, so the checks below can ask the same of both
        // databases.
        syncOf(b, book);
        for (const PeopleFixture* f : {&a, &b}) {
            QCOMPARE(fieldOf(*f, QStringLiteral("Dunn"), columnA), valueA);
            // With one column for both, A's value has won and the check above has covered it;
            // valueB is then looked for in the notes.
            if (columnB != columnA)
                QCOMPARE(fieldOf(*f, QStringLiteral("Dunn"), columnB), valueB);
            const QString notes = fieldOf(*f, QStringLiteral("Dunn"), QStringLiteral("NOTES"));
            if (noteLine.isEmpty())
                QVERIFY2(notes.isEmpty(), qPrintable(notes));
            else
                QCOMPARE(notes, noteLine);
        }
        // Settled: nothing more to send either way.
        QCOMPARE(syncOf(a, book).sent, 0);
        // Neither side may take the merge it has just received for a new edit, or the two would go
        // on sending the card back and forth.
        QCOMPARE(syncOf(b, book).sent, 0);
    }

    // A card made on a phone: a photo, a birthday, three e-mails and a
    // mobile number. Edited in Tolva, it keeps them all on the server.
    void propertiesWithoutBoxStayOnTheCard() {
        const QUrl book = newBook();
        // At more than 300 characters this line is far over the usual 75, so it also covers the
        // folding of long lines.
        const QByteArray photo = "PHOTO;ENCODING=b;TYPE=JPEG:" + QByteArray(300, 'A') + "\r\n";
        const QByteArray card =
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nN:Evans;Eve;;;\r\nFN:Eve Evans\r\n"
            "EMAIL;TYPE=INTERNET,WORK:eve@work.example\r\n"
            "EMAIL;TYPE=INTERNET,HOME:eve@home.example\r\n"
            "EMAIL;TYPE=INTERNET:eve@other.example\r\n"
            "TEL;TYPE=CELL:+1 555 0199\r\nBDAY:1980-04-01\r\n" +
            photo + "END:VCARD\r\n";
        DavClient c(settings());
        const QString href = book.path() + QStringLiteral("phone-made.vcf");
        // There is no earlier card and so no ETag to give; the last argument stays empty.
        QVERIFY(c.put(href, card, QString()).ok());

        PeopleFixture a;
        QCOMPARE(syncOf(a, book).received, 1);
        // Of the three addresses, the first one lands in E_MAIL. It is therefore the one that the
        // edit below replaces, while the other two have no field here and must survive on the
        // card.
        QCOMPARE(fieldOf(a, QStringLiteral("Evans"), QStringLiteral("E_MAIL")),
                 QStringLiteral("eve@work.example"));
        sql(a, QStringLiteral("UPDATE Data SET TITLE = ?1, E_MAIL = ?2"),
            {QStringLiteral("Engineer"), QStringLiteral("eve@new.example")});
        QCOMPARE(syncOf(a, book).sent, 1);

        const std::optional<FetchedCard> now = c.get(href);
        QVERIFY(now);
        const QByteArray& t = now->text;
        // Looks for the text anywhere in the card, so the server or the writer may put the
        // properties in another order.
        for (const QByteArray& kept :
             {QByteArray("eve@home.example"), QByteArray("eve@other.example"),
              QByteArray("TEL;TYPE=CELL:+1 555 0199"), QByteArray("BDAY:1980-04-01"),
              QByteArray("TITLE:Engineer"), QByteArray("eve@new.example"), QByteArray("UID:phone-1")})
            QVERIFY2(t.contains(kept), kept.constData());
        QVERIFY2(!t.contains("eve@work.example"), "the first e-mail is the one Tolva changed");
        QByteArray unfolded = t;
        // A folded vCard line goes on after a line break and one space. Taking these out joins the
        // photo again; otherwise the run of 300 letters would be cut into pieces and not be found.
        unfolded.replace("\r\n ", "");
        QVERIFY2(unfolded.contains(QByteArray(300, 'A')), "the photo is back as it was sent");
    }

    void serverRemovesTwenty_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No sends them back") << false;
        QTest::newRow("Yes removes them") << true;
    }
    void serverRemovesTwenty() {
        QFETCH(bool, answer);
        const QUrl book = newBook();
        PeopleFixture a;
        QList<tolva::test::Person> list;
        // Two digits with a leading zero, "Person 07", because the loop below reads exactly two
        // characters after the name.
        for (int i = 0; i < 25; ++i)
            list << tolva::test::person(QStringLiteral("Person %1").arg(i, 2, 10, QLatin1Char('0')));
        // The IDs come in the order of the list, so ids[0] is Person 00, who goes, and ids[24] is
        // Person 24, who stays.
        const QList<qlonglong> ids = a.addAll(list);
        // One who stays was referred by one who goes.
        sql(a, QStringLiteral("UPDATE Data SET REFERRED = ?1 WHERE ID = ?2"), {ids[0], ids[24]});
        syncOf(a, book);
        DavClient c(settings());
        // The path /alice/book7/ splits at the slashes into "", "alice", "book7" and "", so
        // section 2 is the name of the book.
        const QStringList files =
            m_server->storedCards(QStringLiteral("alice"), book.path().section('/', 2, 2));
        QCOMPARE(files.size(), 25);
        // The server loses the cards of persons 00 to 19.
        const Listing all = c.listEtags(book);
        int removed = 0;
        for (auto it = all.etags.constBegin(); it != all.etags.constEnd(); ++it) {
            // A listing gives only addresses and ETags, so each card has to be fetched to learn
            // whose it is.
            const std::optional<FetchedCard> card = c.get(it.key());
            QVERIFY(card);
            // "N:Person " has 9 characters, so the two digits start 9 after the match: "N:Person
            // 07" gives 7. A match inside "FN:Person 07" gives the same number.
            const int n = card->text.mid(card->text.indexOf("N:Person ") + 9, 2).toInt();
            if (n < 20) {
                QVERIFY(c.remove(it.key(), it.value()).ok());
                ++removed;
            }
        }
        // Makes sure that the setup took away exactly the 20 cards the question below speaks of.
        QCOMPARE(removed, 20);

        // Nobody hands p to the sync, yet the questions arrive in it, so it has to exist, with its
        // answer set, before the sync starts.
        ScriptedPrompter p;
        p.setNextAnswer(answer);
        const SyncReport r = syncOf(a, book);
        // Comparing the whole list checks the wording and also that there is one question for all
        // 20, not one for each person.
        QCOMPARE(p.questions, QStringList{QStringLiteral("The server no longer has 20 of your people. "
                                                         "Remove them here too?")});
        const QStringList kept = QDir(a.folder()).entryList({QStringLiteral("removed-by-sync-*.vcf")});
        if (answer) {
            QCOMPARE(r.removedHere, 20);
            QCOMPARE(a.storedCount(), 5);
            QCOMPARE(kept.size(), 1);
            QFile f(a.folder() + QLatin1Char('/') + kept.first());
            QVERIFY(f.open(QIODevice::ReadOnly));
            // All 20 people go into a single file, so a wrong Yes can still be undone by hand.
            QCOMPARE(f.readAll().count("BEGIN:VCARD"), 20);
            // Person 24 stays but loses the referral to Person 00, who is gone; toInt() gives 0
            // for Null as well.
            QCOMPARE(value(a, QStringLiteral("SELECT REFERRED FROM Data WHERE ID = ?1"), {ids[24]}).toInt(),
                     0);
            // The 20 must not come back on the server in the same sync.
            QCOMPARE(c.listEtags(book).etags.size(), 5);
        } else {
            QCOMPARE(r.removedHere, 0);
            // These people get new cards on the server: 5 left there and 20 sent back make 25
            // again.
            QCOMPARE(r.sentBack, 20);
            QCOMPARE(a.storedCount(), 25);
            QVERIFY(kept.isEmpty());
            QCOMPARE(c.listEtags(book).etags.size(), 25);
            // The cards sent back are known by now, so the next sync neither asks nor sends.
            QCOMPARE(syncOf(a, book).sent, 0);
        }
    }

    // The server dies after it took the fifth card and before this side
    // noted it; the next sync sends the rest and nothing twice.
    void serverKilledMidSync() {
        const QUrl book = newBook();
        PeopleFixture a;
        QList<tolva::test::Person> list;
        for (int i = 0; i < 30; ++i)
            list << tolva::test::person(QStringLiteral("Kill %1").arg(i));
        a.addAll(list);
        // Counts on through both syncs, so the total at the end shows whether a card was sent
        // twice.
        int puts = 0;
        {
            DavClient c(settings());
            // The hook runs once the answer to a request is in. At the fifth PUT the server has
            // therefore stored the card, and the kill comes before the sync can go on.
            c.afterRequest = [&](const QByteArray& verb, int) {
                if (verb == "PUT" && ++puts == 5)
                    m_server->kill();
            };
            // A server that is gone ends the sync with an Error; it does not return a report that
            // looks complete.
            QVERIFY_THROWS_EXCEPTION(Error, SyncRun(a.folder(), c, book).run());
        }
        QCOMPARE(puts, 5);
        // Same port and same storage, so the URL in book still holds and the cards written before
        // the kill are there.
        QVERIFY(m_server->start());
        DavClient c(settings());
        c.afterRequest = [&](const QByteArray& verb, int) {
            if (verb == "PUT")
                ++puts;
        };
        const SyncReport r = SyncRun(a.folder(), c, book).run();
        // 5 before the kill and 25 after it. A 31st PUT would mean that the fifth card, stored but
        // not yet noted here, went out again.
        QCOMPARE(puts, 30);
        QCOMPARE(r.sent, 25);
        QCOMPARE(a.storedCount(), 30);
        QCOMPARE(c.listEtags(book).etags.size(), 30);
        PeopleFixture b;
        // A device that has never synced sees just what is on the server: 30 cards, with no person
        // twice.
        QCOMPARE(syncOf(b, book).received, 30);
        QCOMPARE(b.storedCount(), 30);
    }

    // A removed here is removed on the server with If-Match, and from there
    // in B, which asks first (one of two is more than a tenth) and keeps a
    // card file of the person; the person B's removed one referred is
    // detached.
    void removedHereIsRemovedThere() {
        const QUrl book = newBook();
        PeopleFixture a, b;
        const qlonglong ivy = a.add(QStringLiteral("Ives"), QStringLiteral("Ivy"));
        tolva::test::Person jo = tolva::test::person(QStringLiteral("Jones"), QStringLiteral("Jo"));
        jo[people::REFERRED] = ivy;
        a.add(jo);
        syncOf(a, book);
        syncOf(b, book);
        // Deleted past the program, so the sync has to find the removal by itself.
        sql(a, QStringLiteral("DELETE FROM Data WHERE ID = ?1"), {ivy});
        const SyncReport r = syncOf(a, book);
        QCOMPARE(r.removedThere, 1);
        DavClient c(settings());
        // Only the card of Jones is left.
        QCOMPARE(c.listEtags(book).etags.size(), 1);
        // Made after A's sync, because the question is expected from B alone: A's user has already
        // chosen to delete.
        ScriptedPrompter p;
        p.setNextAnswer(true);
        QCOMPARE(syncOf(b, book).removedHere, 1);
        QCOMPARE(p.questions.size(), 1);
        QCOMPARE(b.storedCount(), 1);
        // In B, Jones still pointed to Ives; the referral is cleared together with the removal.
        // Null and 0 both read as 0 here.
        QCOMPARE(fieldOf(b, QStringLiteral("Jones"), QStringLiteral("REFERRED")).toInt(), 0);
        const QStringList kept = QDir(b.folder()).entryList({QStringLiteral("removed-by-sync-*.vcf")});
        QCOMPARE(kept.size(), 1);
        QFile f(b.folder() + QLatin1Char('/') + kept.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file keeps the name in its parts, last name first, so the person can be read back
        // from it.
        QVERIFY(f.readAll().contains("N:Ives;Ivy;;;"));
    }

    // The card changes on the server between the listing and Tolva's write:
    // the write is refused (412), the card fetched again and merged, and
    // the merged card written.
    void changedMeanwhileIsFetchedAndMerged() {
        const QUrl book = newBook();
        PeopleFixture a;
        a.add(QStringLiteral("King"), QStringLiteral("Kit"));
        syncOf(a, book);
        sql(a, QStringLiteral("UPDATE Data SET CITY = ?1"), {QStringLiteral("Oslo")});
        // Plays the second device. It is a client of its own so that its requests do not set off
        // the hook on c.
        DavClient other(settings());
        const Listing before = other.listEtags(book);
        QCOMPARE(before.etags.size(), 1);
        const QString href = before.etags.constBegin().key();
        // Lets the hook change the card once only. Without it, each later REPORT would add another
        // title and could make the next write fail too.
        bool changed = false;
        int refused = 0;
        DavClient c(settings());
        c.afterRequest = [&](const QByteArray& verb, int status) {
            // The answer to the REPORT is already in, so whatever c has learned of the card is out
            // of date from here on.
            if (verb == "REPORT" && !changed) {
                changed = true;
                std::optional<FetchedCard> card = other.get(href);
                QByteArray text = card->text;
                // Puts the title in as the last property, just before the end of the card.
                text.replace("END:VCARD", "TITLE:Captain\r\nEND:VCARD");
                // Written with the current ETag, so this write goes through and gives the card a
                // new one; the ETag known to c then no longer matches.
                other.put(href, text, card->etag);
            }
            if (verb == "PUT" && status == 412)
                ++refused;
        };
        const SyncReport r = SyncRun(a.folder(), c, book).run();
        QCOMPARE(refused, 1);
        // The refused write is not counted: two PUTs, one card sent.
        QCOMPARE(r.sent, 1);
        // The title changed on the server and the city here. These are different fields, so the
        // merge takes both and there is no conflict.
        QCOMPARE(r.conflicts, 0);
        QCOMPARE(fieldOf(a, QStringLiteral("King"), QStringLiteral("TITLE")), QStringLiteral("Captain"));
        QCOMPARE(fieldOf(a, QStringLiteral("King"), QStringLiteral("CITY")), QStringLiteral("Oslo"));
        const QByteArray now = other.get(href)->text;
        QVERIFY2(now.contains("TITLE:Captain") && now.contains("Oslo"), now.constData());
    }

    void wrongPassword() {
        const QUrl book = newBook();
        PeopleFixture a;
        a.add(QStringLiteral("Fox"));
        DavClient c(settings(QStringLiteral("wrong")));
        // Caught by hand and not with QVERIFY_THROWS_EXCEPTION, because the message matters as
        // well: the user has to learn that the login is at fault.
        try {
            SyncRun(a.folder(), c, book).run();
            QFAIL("a refused password ends the sync");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QLatin1String("refused the user name or password")),
                     qPrintable(e.message()));
        }
        // A refused login must not look like an empty server, which would put the people here up
        // for removal.
        QCOMPARE(a.storedCount(), 1);
        // Looked up with the right password: Fox did not get to the server either.
        QCOMPARE(DavClient(settings()).listEtags(book).etags.size(), 0);
    }

    void selfSignedCertificate_data() {
        QTest::addColumn<bool>("trust");
        QTest::newRow("trusted") << true;
        QTest::newRow("refused") << false;
    }
    void selfSignedCertificate() {
        QFETCH(bool, trust);
        // A second server beside the shared one, which speaks plain HTTP. It stops at the end of
        // each row, and the next row gets a new certificate.
        RadicaleServer tls(RadicaleServer::Transport::SelfSignedHttps);
        QVERIFY2(tls.isRunning(), qPrintable(tls.error()));
        // makeBook() ignores certificate errors on its own connection, so it uses up neither the
        // question nor the answer set below.
        const QUrl book = tls.makeBook(QStringLiteral("alice"), QStringLiteral("tls"));
        QVERIFY(book.isValid());
        PeopleFixture a;
        a.add(QStringLiteral("Gray"));
        ScriptedPrompter p;
        p.setNextAnswer(trust);
        // No fingerprint is given, so this client meets the certificate for the first time.
        DavClient c(login(tls.url()));
        if (!trust) {
            QVERIFY_THROWS_EXCEPTION(Error, SyncRun(a.folder(), c, book).run());
            QCOMPARE(p.questions.size(), 1);
            // After a No nothing is remembered, so a later sync would have to ask again.
            QVERIFY(c.trustedFingerprint().isEmpty());
            return;
        }
        QCOMPARE(SyncRun(a.folder(), c, book).run().sent, 1);
        QCOMPARE(p.questions.size(), 1); // asked once for the whole sync
        QVERIFY(p.questions.first().contains(QLatin1String("SHA-256 fingerprint: ")));
        // The user is shown the same fingerprint that is kept afterwards.
        QVERIFY(p.questions.first().contains(c.trustedFingerprint()));
        // SHA-256 has 32 bytes. Two hex digits each and a separator between them make 64 + 31 = 95
        // characters, which is 32 * 3 - 1.
        QCOMPARE(c.trustedFingerprint().size(), 32 * 3 - 1);
        // Remembered: the next client is not asked.
        DavClient later(login(tls.url(), QStringLiteral("secret"), c.trustedFingerprint()));
        // Gray's card is found through the remembered fingerprint alone; the count of questions
        // below stays at 1.
        QCOMPARE(later.listEtags(book).etags.size(), 1);
        QCOMPARE(p.questions.size(), 1);
    }
};

// Needs no display, but still sets up the QCoreApplication whose event loop the network classes
// depend on.
QTEST_GUILESS_MAIN(TestCardDavSync)
#include "test_carddavsync.moc"
