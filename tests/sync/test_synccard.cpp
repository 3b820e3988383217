// The card patcher and the merge, on tables of cards: no server.

#include "base/error.h"
#include "sync/synccard.h"
#include "sync/syncmerge.h"

#include <QtTest>

using namespace tolva;
using namespace tolva::sync;
using namespace tolva::people;

// Lets Field travel through QVariant, which addColumn<Field>() and QFETCH need. The macro
// specialises a Qt template and must stand outside any namespace.
Q_DECLARE_METATYPE(tolva::people::Field)

namespace {

// Nearly every owned property has a neighbour that must not be mistaken for it or lost: a mobile
// beside the work phone, a home address beside the work one, a second e-mail, a department after
// the company, a middle name, a group label and a folded photo.
const QByteArray kPhoneCard =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//Phone//EN\r\n"
    "UID:urn:uuid:1234\r\n"
    "N:Evans;Eve;Marie;Dr.;\r\n"
    "FN:Dr. Eve Marie Evans\r\n"
    "ORG:Acme;Research\r\n"
    "item1.EMAIL;TYPE=INTERNET:eve@work.example\r\n"
    "item1.X-ABLabel:Office\r\n"
    "EMAIL;TYPE=INTERNET,HOME:eve@home.example\r\n"
    "TEL;TYPE=CELL:+1 555 0199\r\n"
    "TEL;TYPE=WORK,VOICE:555-0100\r\n"
    "ADR;TYPE=HOME:;;1 Home St;Hometown;HS;11111;Homeland\r\n"
    "ADR;TYPE=WORK:PO 9;Floor 2;2 Work Ave;Worktown;WS;22222;Workland\r\n"
    "BDAY:1980-04-01\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n"
    " AAAAAAAA\r\n"
    "NOTE:first\\nsecond\r\n"
    "END:VCARD\r\n";

// Splits at the line feed only, so each line keeps its carriage return. That is why the expected
// lines in the tables end in \r. The line feed at the end of the card also yields one last empty
// entry.
QList<QByteArray> lines(const QByteArray& card) {
    return card.split('\n');
}

} // namespace

// The first tests take a card through parse(), fields(), apply() and text(), and check both what
// changed and what did not. The later ones give mergeThreeWay() a base, a local and a remote set
// of fields and check the result, the conflict count and the change flags.
class TestSyncCard : public QObject {
    Q_OBJECT

private slots:
    void readsTheOwnedFields() {
        const OwnedFields f = SyncCard::parse(kPhoneCard).fields();
        QCOMPARE(f[LAST_NAME], QStringLiteral("Evans"));
        QCOMPARE(f[FIRST_NAME], QStringLiteral("Eve"));
        QCOMPARE(f[PREFIX], QStringLiteral("Dr."));
        QCOMPARE(f[COMPANY], QStringLiteral("Acme"));
        // Of the two addresses the one in group item1 is taken, not the one marked HOME.
        QCOMPARE(f[E_MAIL], QStringLiteral("eve@work.example"));
        QCOMPARE(f[PHONE], QStringLiteral("555-0100"));
        QCOMPARE(f[HOME_PHONE], QString()); // the mobile is not the home phone
        QCOMPARE(f[ADDR], QStringLiteral("2 Work Ave"));
        QCOMPARE(f[STATE], QStringLiteral("WS"));
        // The escaped \n of the card becomes a carriage return and line feed in the field.
        QCOMPARE(f[NOTES], QStringLiteral("first\r\nsecond"));
        // The urn:uuid: prefix is taken off, so the bare id can be compared.
        QCOMPARE(SyncCard::parse(kPhoneCard).uid(), QStringLiteral("1234"));
    }

    // Applying a card's own fields must be a no-op down to the byte, including the folding of the
    // photo. Otherwise each sync would rewrite cards that nobody had touched.
    void unchangedFieldsLeaveTheCardAsSent() {
        SyncCard card = SyncCard::parse(kPhoneCard);
        card.apply(card.fields());
        QCOMPARE(card.text(), kPhoneCard);
    }

    void patchesOneField_data() {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("expectedLine"); // empty: the property is gone
        QTest::addColumn<QByteArray>("goneLine");     // a line that must no longer be there
        QTest::newRow("title added") << TITLE << "Chief" << QByteArray("TITLE:Chief\r") << QByteArray();
        // The semicolon in the new name is escaped, since a bare one would start the next part of
        // ORG and push Research out of the department's place.
        QTest::newRow("company keeps its department")
            << COMPANY << "Beta; Inc" << QByteArray("ORG:Beta\\; Inc;Research\r")
            << QByteArray("ORG:Acme;Research\r");
        QTest::newRow("e-mail keeps its group")
            << E_MAIL << "eve@new.example" << QByteArray("item1.EMAIL;TYPE=INTERNET:eve@new.example\r")
            << QByteArray("item1.EMAIL;TYPE=INTERNET:eve@work.example\r");
        // ADR is a list of seven parts, with the city fourth. Only that part changes, from
        // Worktown to Newtown, and the six around it are written back as they were.
        QTest::newRow("work address keeps box, extended and country")
            << CITY << "Newtown"
            << QByteArray("ADR;TYPE=WORK:PO 9;Floor 2;2 Work Ave;Newtown;WS;22222;Workland\r")
            << QByteArray("ADR;TYPE=WORK:PO 9;Floor 2;2 Work Ave;Worktown;WS;22222;Workland\r");
        // This row changes two lines: N gets the new first name, and the old FN line must go as
        // well because it spells out the same name.
        QTest::newRow("name keeps the middle name")
            << FIRST_NAME << "Eva" << QByteArray("N:Evans;Eva;Marie;Dr.;\r")
            << QByteArray("FN:Dr. Eve Marie Evans\r");
        // The mobile is no home phone, so there is no line to rewrite and a new TEL is added.
        QTest::newRow("home phone added beside the mobile")
            << HOME_PHONE << "555-0111" << QByteArray("TEL;TYPE=HOME,VOICE:555-0111\r") << QByteArray();
        // An emptied field takes its whole line away and leaves no TEL without a number. The empty
        // expectedLine skips the check for a new line.
        QTest::newRow("business phone emptied")
            << PHONE << "" << QByteArray() << QByteArray("TEL;TYPE=WORK,VOICE:555-0100\r");
        QTest::newRow("notes with a line break")
            << NOTES << "a\r\nb, c" << QByteArray("NOTE:a\\nb\\, c\r") << QByteArray("NOTE:first\\nsecond\r");
        QTest::newRow("referrer added")
            << REFERRED << "abc-1" << QByteArray("X-TOLVA-REFERRED-BY:abc-1\r") << QByteArray();
    }
    // One field changed: that property is rewritten and every other line of
    // the card (photo, birthday, second e-mail, mobile, home address, the
    // label of group item1) stays byte for byte.
    void patchesOneField() {
        QFETCH(Field, field);
        QFETCH(QString, value);
        QFETCH(QByteArray, expectedLine);
        QFETCH(QByteArray, goneLine);
        SyncCard card = SyncCard::parse(kPhoneCard);
        // Starts from all the fields as read and changes one, so that apply() sees a single
        // difference.
        OwnedFields want = card.fields();
        want[field] = value;
        card.apply(want);
        const QList<QByteArray> after = lines(card.text());
        if (!expectedLine.isEmpty())
            QVERIFY2(after.contains(expectedLine), card.text().constData());
        if (!goneLine.isEmpty())
            QVERIFY2(!after.contains(goneLine), card.text().constData());
        int kept = 0;
        for (const QByteArray& l : lines(kPhoneCard))
            kept += after.contains(l) ? 1 : 0;
        // The card splits into 20 entries, counting the empty last one, so at least 18 must
        // survive. Two may go because a changed first name replaces both N and FN; the other rows
        // lose one line or none.
        QVERIFY2(kept >= lines(kPhoneCard).size() - 2, card.text().constData());
        // The line of A's with a leading space is the folded rest of the photo. Finding it
        // unchanged shows that the photo was not unfolded and folded anew.
        for (const char* other : {"BDAY:1980-04-01\r", "TEL;TYPE=CELL:+1 555 0199\r", " AAAAAAAA\r",
                                  "item1.X-ABLabel:Office\r", "EMAIL;TYPE=INTERNET,HOME:eve@home.example\r",
                                  "ADR;TYPE=HOME:;;1 Home St;Hometown;HS;11111;Homeland\r"})
            QVERIFY2(after.contains(QByteArray(other)), other);
        // Reading the patched card again must give exactly the wanted fields, which also proves
        // the escaping: the notes go out as a\nb\, c and come back with their line break and plain
        // comma.
        QCOMPARE(SyncCard::parse(card.text()).fields(), want);
    }

    // Builds a card from nothing but an id and three fields, and reads the same fields back.
    void newCardFromBlank() {
        SyncCard card = SyncCard::blank(QStringLiteral("u-1"));
        OwnedFields f;
        f[LAST_NAME] = QStringLiteral("Smith");
        f[FIRST_NAME] = QStringLiteral("Jo");
        f[ZIP] = QStringLiteral("12345");
        card.apply(f);
        const QByteArray t = card.text();
        QVERIFY(t.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-1\r\n"));
        QVERIFY(t.endsWith("END:VCARD\r\n"));
        // FN is not among the fields set above. It is put together from the first and last name.
        QVERIFY(t.contains("\r\nFN:Jo Smith\r\n"));
        // The ZIP is the sixth of the seven parts, so five semicolons come before it and one
        // after, even though the other parts are empty.
        QVERIFY(t.contains("\r\nADR;TYPE=WORK:;;;;;12345;\r\n"));
        QCOMPARE(SyncCard::parse(t).fields(), f);
    }

    // The local field holds 25 characters and the name on the card has 40. The cut must not travel
    // back to the server when some other field changes.
    void longServerValueIsCutHereButKeptThere() {
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:x\r\nN:" + QByteArray(40, 'L') +
                                ";;;;\r\nTITLE:t\r\nEND:VCARD\r\n";
        SyncCard c = SyncCard::parse(card);
        OwnedFields f = c.fields();
        QCOMPARE(f[LAST_NAME].size(), 25);
        // A real change elsewhere makes apply() rewrite part of the card. The name still counts as
        // unchanged, because the wanted value equals what fields() reads, so N keeps all 40
        // letters.
        f[TITLE] = QStringLiteral("u");
        c.apply(f);
        QVERIFY2(c.text().contains("N:" + QByteArray(40, 'L')), "an unchanged name is not cut on the server");
    }

    void notACard() { QVERIFY_THROWS_EXCEPTION(Error, SyncCard::parse("hello\r\n")); }

    // One field, the city, goes through the ways two sides can differ from their base. A side that
    // equals the base gives way to the other; a conflict needs both sides changed, and to
    // different values.
    void merge_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("city");
        QTest::addColumn<int>("conflicts");
        QTest::newRow("nobody changed") << "A"
                                        << "A"
                                        << "A"
                                        << "A" << 0;
        QTest::newRow("changed here") << "A"
                                      << "B"
                                      << "A"
                                      << "B" << 0;
        QTest::newRow("changed there") << "A"
                                       << "A"
                                       << "C"
                                       << "C" << 0;
        QTest::newRow("alike on both") << "A"
                                       << "B"
                                       << "B"
                                       << "B" << 0;
        QTest::newRow("differently on both") << "A"
                                             << "B"
                                             << "C"
                                             << "B" << 1;
        // Emptying a field is a change like any other. It neither wins silently over the local
        // edit nor gets lost: the local value stays and one conflict is counted.
        QTest::newRow("emptied there, changed here") << "A"
                                                     << "B"
                                                     << ""
                                                     << "B" << 1;
        // With an empty base both sides look changed, but equal values are no conflict.
        QTest::newRow("no base, both alike") << ""
                                             << "B"
                                             << "B"
                                             << "B" << 0;
    }
    void merge() {
        QFETCH(QString, base);
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(QString, city);
        QFETCH(int, conflicts);
        OwnedFields b, l, r;
        b[CITY] = base;
        l[CITY] = local;
        r[CITY] = remote;
        // The notes are the same on all three sides, so whatever differs in the merged notes was
        // put there by the merge itself.
        l[NOTES] = QStringLiteral("mine");
        b[NOTES] = r[NOTES] = QStringLiteral("mine");
        const MergeResult m = mergeThreeWay(b, l, r);
        QCOMPARE(m.fields[CITY], city);
        QCOMPARE(m.conflicts, conflicts);
        // In a conflict the local value wins and the server's is saved as a line in the notes. For
        // A, B and C the city is B and the notes read "mine", then "On the server: City: C".
        // Without a conflict the notes stay untouched.
        QCOMPARE(m.fields[NOTES], conflicts ? QStringLiteral("mine\r\nOn the server: City: ") + remote
                                            : QStringLiteral("mine"));
    }

    // The merge works field by field, not card by card: a city changed here and a title changed
    // there are both kept, without a conflict.
    void mergeTakesEachSidesField() {
        OwnedFields b, l, r;
        b[CITY] = b[TITLE] = QStringLiteral("x");
        l = r = b;
        l[CITY] = QStringLiteral("here");
        r[TITLE] = QStringLiteral("there");
        const MergeResult m = mergeThreeWay(b, l, r);
        QCOMPARE(m.fields[CITY], QStringLiteral("here"));
        QCOMPARE(m.fields[TITLE], QStringLiteral("there"));
        QCOMPARE(m.conflicts, 0);
        QVERIFY(m.localChanged && m.remoteChanged);
    }

    // A line break may be stored as \n or \r\n. Text that differs only in this must not count as
    // an edit, or such notes would be seen as changed at each sync.
    void lineBreaksCompareAlike() {
        OwnedFields b, l, r;
        b[NOTES] = r[NOTES] = QStringLiteral("a\r\nb");
        l[NOTES] = QStringLiteral("a\nb");
        const MergeResult m = mergeThreeWay(b, l, r);
        QVERIFY(!m.localChanged);
        QCOMPARE(m.conflicts, 0);
    }
};

// No widgets are used here, so a plain core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestSyncCard)
#include "test_synccard.moc"
