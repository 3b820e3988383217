/*
 * Takes vCards both ways between bytes and a people database. The writing tests compare the output
 * byte for byte; the reading tests put the bytes into a file, run importFile on it and compare the
 * stored people as lines of FIELD=value text. A ScriptedPrompter has to exist before an import
 * starts, and its questions and messages are read afterwards. The last test joins both directions:
 * it exports one database and imports the file into another, where the people get different IDs.
 */
#include "base/scriptedprompter.h"
#include "exchange/csvexport.h"
#include "exchange/importfile.h"
#include "exchange/importrows.h"
#include "exchange/vcardwriter.h"
#include "support/peoplefixture.h"

#include <QBuffer>
#include <QTest>

using namespace tolva;
using namespace tolva::exchange;

// vCard: the cards the export writes and the cards of other programs read.
class TestVCard : public QObject {
    Q_OBJECT

    static QStringList importCards(test::PeopleFixture& f, const QByteArray& cards,
                                   ScriptedPrompter& prompter) {
        // The extension is in capitals here and in small letters in the round trip below, so the
        // import has to accept both.
        const QString file = f.folder() + "/in.VCF";
        test::writeBytes(file, cards);
        importFile(f.path(), file);
        // importFile is not handed the prompter. The parameter makes the caller own one that is
        // alive during the import.
        Q_UNUSED(prompter);
        return test::describeAll(f.path());
    }

private slots:
    void writesOneCardPerPerson() {
        test::PeopleFixture f;
        // The blank after Ann, the semicolon, the comma, the line break and the backslash are
        // there for the escaping. N keeps the blank, as "Ann ;", while FN has a single blank
        // between the names and leaves out the prefix. An unescaped semicolon in the last name
        // would start the next part of N.
        const qint64 ann = f.add({{people::PREFIX, "Dr"},
                                  {people::FIRST_NAME, "Ann "},
                                  {people::LAST_NAME, "Smith; Jones"},
                                  {people::COMPANY, "Acme, Inc"},
                                  {people::ADDR, "1 Main St"},
                                  {people::CITY, "Boston"},
                                  {people::STATE, "MA"},
                                  {people::PHONE, "555-1234"},
                                  {people::E_MAIL, "ann@acme.com"},
                                  {people::NOTES, "two\r\nlines \\ here"}});
        f.add({{people::LAST_NAME, "Zed"}, {people::REFERRED, ann}, {people::HOME_PHONE, "555-9"}});
        // Nobody has ID 999, so Zoe's card carries no X-TOLVA-REFERRED-BY line, while Zed's names
        // Ann's UID.
        f.add({{people::LAST_NAME, "Zoe"}, {people::REFERRED, 999}});
        auto db = db::Database::open(f.path(), false, true);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QCOMPARE(writeVCards(*db, "*", out).people, 3);
        // N and ADR are lists by position, so parts without a value still need their semicolons.
        // The street is the third part of ADR, after two empty ones.
        QCOMPARE(out.data(), QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\n"
                                        "N:Smith\\; Jones;Ann ;;Dr;\r\n"
                                        "FN:Ann Smith\\; Jones\r\n"
                                        "ORG:Acme\\, Inc\r\n"
                                        "ADR;TYPE=WORK:;;1 Main St;Boston;MA;;\r\n"
                                        "TEL;TYPE=WORK,VOICE:555-1234\r\n"
                                        "EMAIL;TYPE=INTERNET:ann@acme.com\r\n"
                                        "NOTE:two\\nlines \\\\ here\r\n"
                                        "UID:tolva-1\r\nEND:VCARD\r\n"
                                        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Zed;;;;\r\nFN:Zed\r\n"
                                        "TEL;TYPE=HOME,VOICE:555-9\r\n"
                                        "UID:tolva-2\r\nX-TOLVA-REFERRED-BY:tolva-1\r\nEND:VCARD\r\n"
                                        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Zoe;;;;\r\nFN:Zoe\r\n"
                                        "UID:tolva-3\r\nEND:VCARD\r\n"));
    }

    void foldsLongLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("folded");
        // The limit of 75 leaves out the CR LF, which foldVCardLine adds itself, after the last
        // piece as well.
        QTest::newRow("75 octets stay one line") << QByteArray(75, 'a') << QByteArray(75, 'a') + "\r\n";
        QTest::newRow("76 octets fold") << QByteArray(76, 'a') << QByteArray(75, 'a') + "\r\n a\r\n";
        // The blank that opens a continuation counts towards its 75 octets, which leaves 74 for
        // text: 150 octets become 75, 74 and 1.
        QTest::newRow("later pieces hold 74 after their blank")
            << QByteArray(75 + 74 + 1, 'a')
            << QByteArray(75, 'a') + "\r\n " + QByteArray(74, 'a') + "\r\n a\r\n";
        // é takes two octets, C3 and A9. After 74 letters only one more fits, so the first line
        // ends one octet short and é moves down whole.
        QTest::newRow("a character is never split")
            << QByteArray(74, 'a') + "\xC3\xA9" + "b" << QByteArray(74, 'a') + "\r\n \xC3\xA9" + "b\r\n";
    }
    void foldsLongLines() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, folded);
        QCOMPARE(foldVCardLine(line), folded);
    }

    void readsCardsOfOtherProducers_data() {
        QTest::addColumn<QByteArray>("cards");
        QTest::addColumn<QStringList>("stored");
        // How many questions the import may ask; 0 means the cards go in without any.
        QTest::addColumn<int>("questions");
        // Of the two blanks before "line" the first marks the fold and goes, the second is text,
        // giving "second line". The group name item1 is dropped. The second part of ORG and the
        // unknown property have no field and follow the card's own note, one to a line.
        QTest::newRow("3.0 with escapes, a folded note and property groups")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;John;;Mr.;\r\nFN:John Doe\r\n"
                          "ORG:Example\\, Inc.;Sales\r\nitem1.TEL;TYPE=work,voice:+1 555 0100\r\n"
                          "item1.X-ABLabel:work\r\nNOTE:first line\\nsecond\r\n  line\r\nEND:VCARD\r\n")
            << QStringList{"PREFIX=Mr. FIRST_NAME=John LAST_NAME=Doe COMPANY=Example, Inc. PHONE=+1 555 0100 "
                           "NOTES=first line\r\nsecond line\r\nDepartment: Sales\r\nX-ABLABEL: work"}
            << 0;
        // The "=" at a line end joins the next line without a leading blank, unlike a fold. "J"
        // and "=C3=BCrgen" have to be joined before the octets are decoded to Jürgen.
        QTest::newRow("2.1 from a phone: bare types, quoted-printable with a soft break, a charset")
            << QByteArray(
                   "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J="
                   "\r\n"
                   "=C3=BCrgen\r\nTEL;WORK;VOICE:111\r\nTEL;HOME:222\r\nTEL;WORK;FAX:333\r\nTEL;CELL:444\r\n"
                   "END:VCARD\r\n")
            << QStringList{QStringLiteral(
                   "FIRST_NAME=Jürgen LAST_NAME=Müller PHONE=111 FAX_PHONE=333 HOME_PHONE=222 "
                   "NOTES=Telephone (cell): 444")}
            << 0;
        // The line "n;Al" looks like a new N property but continues the value after the soft
        // break, giving "Grün;Al". The two TYPE parameters add up, so work and fax together mean
        // the fax number.
        QTest::newRow("parameters in lower case, TYPE repeated")
            << QByteArray("BEGIN:VCARD\r\nversion:2.1\r\nn;encoding=quoted-printable;charset=utf-8:Gr=C3=BC="
                          "\r\nn;Al\r\n"
                          "tel;type=work;type=fax:5\r\nEND:VCARD\r\n")
            << QStringList{QStringLiteral("FIRST_NAME=Al LAST_NAME=Grün FAX_PHONE=5")} << 0;
        // The first e-mail takes the field and the second goes to the notes with its type. FN adds
        // nothing, as N already gives the names.
        QTest::newRow("4.0 with TYPE lists, PREF and a second e-mail")
            << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                          "TEL;VALUE=uri;TYPE=\"voice,home\";PREF=1:tel:+1-555-2\r\n"
                          "EMAIL;TYPE=work:ann@work.example\r\nEMAIL;TYPE=home:ann@home.example\r\n"
                          "BDAY:19800101\r\nEND:VCARD\r\n")
            << QStringList{"FIRST_NAME=Ann LAST_NAME=Lee HOME_PHONE=+1-555-2 E_MAIL=ann@work.example "
                           "NOTES=E-mail (home): ann@home.example\r\nBirthday: 19800101"}
            << 0;
        // The home address comes first in the card, yet the work address gets the fields. Its
        // country has no field and goes to the notes. The lines end in a bare LF here.
        QTest::newRow("an untyped TEL is the work phone; the first work ADR is the address")
            << QByteArray(
                   "BEGIN:VCARD\nVERSION:3.0\nN:Ray;;;;\nTEL:999\nADR;TYPE=HOME:;;2 Home Rd;Homeville;;;\n"
                   "ADR;TYPE=WORK:;;3 Work Ave;Worktown;NY;10001;USA\nEND:VCARD\n")
            << QStringList{"LAST_NAME=Ray ADDR=3 Work Ave CITY=Worktown STATE=NY ZIP=10001 PHONE=999 "
                           "NOTES=Address (home): 2 Home Rd, Homeville\r\nCountry: USA"}
            << 0;
        // The second card is stored although the file ends before its END line.
        QTest::newRow("N with fewer parts, FN alone split at its last blank, no END at the end")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Solo\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Mary Ann Evans\r\n")
            << QStringList{"LAST_NAME=Solo", "FIRST_NAME=Mary Ann LAST_NAME=Evans"} << 0;
        // The 26 letters are one too many for the last name. The value goes to the notes whole
        // instead of being cut, and the card still counts as a person. In these rows "+1 empty"
        // stands where no LAST_NAME is listed.
        QTest::newRow("a first name only, or a last name too long for its field, is still a person")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:;Cher;;;\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:") +
                   QByteArray(26, 'L') + ";Al;;;\r\nEND:VCARD\r\n"
            << QStringList{"FIRST_NAME=Cher +1 empty",
                           "FIRST_NAME=Al NOTES=Last name: " + QString(26, 'L') + " +1 empty"}
            << 0;
        QTest::newRow("a value too long for its field goes to the notes, the field stays empty")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Long;Al;;;\r\nTITLE:") + QByteArray(51, 't') +
                   "\r\nEND:VCARD\r\n"
            << QStringList{"FIRST_NAME=Al LAST_NAME=Long NOTES=Title: " + QString(51, 't')} << 0;
        // 𠮷 and 😀 take two UTF-16 units each, so QString::size() would give 26 for the first name
        // and 3 for the state. Counted as characters they are 25 and 2, and both fit.
        QTest::newRow("widths count characters: a 25-character first name with 𠮷, a state of 😀3")
            << (QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;") + QString(24, 'a') +
                QStringLiteral("𠮷;;;\r\nADR:;;;;😀3;;\r\nEND:VCARD\r\n"))
                   .toUtf8()
            << QStringList{QStringLiteral("FIRST_NAME=") + QString(24, 'a') +
                           QStringLiteral("𠮷 LAST_NAME=Lee STATE=😀3")}
            << 0;
        // The scheme is matched in capitals too, and the ext parameter of the URI becomes " x102"
        // behind the number.
        QTest::newRow("tel: URIs lose their scheme, an extension is written x102")
            << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nN:Tel;;;;\r\n"
                          "TEL;VALUE=uri;TYPE=work:tel:+1-418-555-0000;ext=102\r\n"
                          "TEL;VALUE=uri;TYPE=home:TEL:+1-418-555-0001\r\nEND:VCARD\r\n")
            << QStringList{"LAST_NAME=Tel PHONE=+1-418-555-0000 x102 HOME_PHONE=+1-418-555-0001"} << 0;
        // The value is plain text in 3.0, so neither the scheme nor the part after the semicolon
        // may be taken off.
        QTest::newRow("before 4.0 a telephone beginning with tel: is text")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Tel;;;;\r\n"
                          "TEL;TYPE=WORK,FAX:tel:12;3\r\nEND:VCARD\r\n")
            << QStringList{"LAST_NAME=Tel FAX_PHONE=tel:12;3"} << 0;
        // Splitting at the last blank would make John the last name; the comma has to be looked at
        // first.
        QTest::newRow("FN alone with an escaped comma is the last name first")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Doe\\, John\r\nEND:VCARD\r\n")
            << QStringList{"FIRST_NAME=John LAST_NAME=Doe"} << 0;
        // Without the comparison with ORG, the split at the last blank would store a person named
        // Acme Tools.
        QTest::newRow("an FN that is the ORG is a company, without names")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Acme Tools\r\nORG:Acme Tools\r\nEND:VCARD\r\n")
            << QStringList{"COMPANY=Acme Tools +1 empty"} << 0;
        // The parameter has one letter for each \n of the note, in order: C restores a CR, L an LF
        // and B a CR LF. Without it a \n is stored as CR LF, as in the first row. The double
        // blanks expected after Ann and the telephone are the value's own blank and the separator.
        QTest::newRow("blanks at the ends of values and lone line breaks are kept")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN: Lee ;Ann ;;;\r\nTEL:555-1234 \r\n"
                          "EMAIL: a@b.example\r\nNOTE;X-TOLVA-BREAKS=CLB:a\\nb\\nc\\nd\r\nEND:VCARD\r\n")
            << QStringList{"FIRST_NAME=Ann  LAST_NAME= Lee  PHONE=555-1234  E_MAIL= a@b.example "
                           "NOTES=a\rb\nc\r\nd"}
            << 0;
        // The colon that starts the value is the first one outside quotes; cutting at the one in
        // "a;b:c" would store the wrong telephone. The encoding of NOTE is given without its
        // ENCODING= name, and its soft break must still join a and b.
        QTest::newRow("quoted parameters with ; and :, blanks in TYPE, non-ASCII names and parameters")
            << QByteArray("begin:vcard\r\nVERSION:3.0\r\nN:Ost;Eva;;;\r\n"
                          "TEL;TYPE=\"work, fax\";X-NOTE=\"a;b:c\":9\r\n"
                          "TEL;TYPE=home;X-LABEL=B\xC3\xBCro:7\r\n"
                          "gr\xC3\xBCppe.email:x@y.example\r\n"
                          "NOTE;quoted-printable:a=\r\nb\r\nend:vcard\r\n")
            << QStringList{"FIRST_NAME=Eva LAST_NAME=Ost FAX_PHONE=9 HOME_PHONE=7 E_MAIL=x@y.example "
                           "NOTES=ab"}
            << 0;
        // The folded second line belongs to the photo and has to be dropped with it, leaving
        // nothing in the notes.
        QTest::newRow("a photo is not kept")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Pic;;;;\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\n"
                          " SkZJRgABAQ\r\nEND:VCARD\r\n")
            << QStringList{"LAST_NAME=Pic"} << 0;
        // ZZ is not a hex number, so the second card is not stored and causes the one question.
        // The import then goes on, and the card after it is stored.
        QTest::newRow("a card without a name is stored; one with broken quoted-printable meets the question")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:1\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:Bad=ZZ\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Good;;;;\r\nEND:VCARD\r\n")
            << QStringList{"PHONE=1 +1 empty", "LAST_NAME=Good"} << 1;
    }
    void readsCardsOfOtherProducers() {
        QFETCH(QByteArray, cards);
        QFETCH(QStringList, stored);
        QFETCH(int, questions);
        test::PeopleFixture f;
        ScriptedPrompter prompter;
        // The import runs inside this comparison, so the questions can be counted only after it.
        QCOMPARE(importCards(f, cards, prompter), stored);
        QCOMPARE(prompter.questions.size(), questions);
    }

    void tellsWhatWentToTheNotes() {
        test::PeopleFixture f;
        ScriptedPrompter prompter;
        importCards(f,
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:A;;;;\r\nURL:http://a.example\r\nTEL;TYPE=CELL:1\r\n"
                    "PHOTO;VALUE=uri:data:image/png;base64,iVBOR\r\nEND:VCARD\r\n",
                    prompter);
        // URL and the cell phone are the two values; the photo is counted apart, although it is
        // given as a URI. The whole list is compared, so both lines must come in a single message.
        QCOMPARE(prompter.messages,
                 QStringList{"2 values without a field of their own were added to the notes.\r"
                             "1 photos or other binary values were not kept."});
    }

    // The database gives out new IDs on import, so a copied REFERRED number would point at the
    // wrong person. The link travels as the UID of the referring card and has to be turned into
    // the new ID.
    void referralsSurviveTheTrip() {
        test::PeopleFixture from;
        const qint64 a = from.add(test::person("Alpha", "Ann"));
        const qint64 b = from.add({{people::LAST_NAME, "Beta"}, {people::REFERRED, a}});
        from.add(
            {{people::LAST_NAME, "Gamma"}, {people::REFERRED, b}, {people::NOTES, "a, b; c\\d\r\n\"e\""}});
        from.add({{people::LAST_NAME, "Delta"}, {people::REFERRED, 4242}}); // not in the file
        test::PeopleFixture to;
        // Takes the first ID, so that Alpha no longer has the number Beta's referral held in the
        // other database.
        to.add(test::person("Earlier")); // new IDs differ from the old ones
        const QString file = from.folder() + "/people.vcf";
        exportToFile(from.path(), "*", file);
        ScriptedPrompter prompter;
        importFile(to.path(), file);
        QCOMPARE(prompter.questions, QStringList());
        auto db = db::Database::open(to.path(), false, true);
        auto rs = db->openRecordset("SELECT * FROM Data ORDER BY ID", db::RecordsetType::Snapshot);
        // Names are collected for the whole table before any referral is looked up, because the
        // person referred to may come later in ID order.
        QMap<qint64, QString> names;
        QList<std::pair<QString, qint64>> referred;
        for (; !rs->eof(); rs->moveNext()) {
            names[rs->value(people::ID).toLongLong()] = rs->value(people::LAST_NAME).toString();
            referred.append(
                {rs->value(people::LAST_NAME).toString(), rs->value(people::REFERRED).toLongLong()});
        }
        QStringList pairs;
        for (const auto& [name, ref] : referred)
            pairs << name + "<-" + names.value(ref);
        // An empty right side means the referral leads to nobody in the table. Delta was added
        // after Gamma but is stored before it: the trip puts people in last-name order.
        QCOMPARE(pairs, (QStringList{"Earlier<-", "Alpha<-", "Beta<-Alpha", "Delta<-", "Gamma<-Beta"}));
        // key() searches the map by name to get Gamma's new ID, which works because the last names
        // here are all different.
        QCOMPARE(to.field(names.key("Gamma"), people::NOTES).toString(),
                 QStringLiteral("a, b; c\\d\r\n\"e\""));
    }
};

QTEST_GUILESS_MAIN(TestVCard)

#include "test_vcard.moc"
