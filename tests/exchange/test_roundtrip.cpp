#include "base/scriptedprompter.h"
#include "exchange/csvexport.h"
#include "exchange/importfile.h"
#include "support/peoplefixture.h"

#include <QTest>

using namespace tolva;
using namespace tolva::exchange;

namespace {

// People whose values hold everything a comma-separated file finds hard.
QList<test::Person> awkwardPeople(const QString& extra) {
    QList<test::Person> list;
    const QStringList values = {
        QStringLiteral("Smith, Jr."),
        QStringLiteral("the \"boss\""),
        QStringLiteral("\"quoted\""),
        QStringLiteral("a,\"b\",c"),
        QStringLiteral("  leading"),
        QStringLiteral("trailing  "),
        QStringLiteral("\ttab"),
        QStringLiteral("Zoë Müller"),
        QStringLiteral("€ – “curly” …"),
        QStringLiteral("O'Brien"),
        QStringLiteral(","),
        QStringLiteral("\""),
        QStringLiteral("FIRST"),
        QStringLiteral("DATA PACK?"),
        QStringLiteral("100%_[*]?#"),
        QStringLiteral(" both ends "),
        QStringLiteral("lone\rCR"),
        QStringLiteral("lone\nLF"),
        QStringLiteral("back\\slash;semi"),
        extra,
    };
    for (int i = 0; i < values.size(); ++i) {
        test::Person p;
        for (int k = 0; k < int(kExportFields.size()); ++k) {
            const people::Field f = kExportFields[size_t(k)];
            // Each person holds the awkward values in a different field,
            // and some fields without a value or with the empty text.
            const QString v = values[(i + k) % values.size()];
            if ((i + k) % 5 == 0)
                continue;
            p[f] = (i + k) % 7 == 0 ? QString() : v.left(f == people::STATE ? 2 : 10);
        }
        p[people::LAST_NAME] = QStringLiteral("L%1 ").arg(i, 2, 10, QLatin1Char('0')) + values[i].left(10);
        p[people::NOTES] = QStringLiteral("line one\r\nline two, \"quoted\"\nline three\rend ") + values[i];
        list << p;
    }
    return list;
}

// The fifteen exported values of every person, in ID order; no value and
// the empty text are alike in the file.
QList<QStringList> exportedValues(const QString& path) {
    auto db = db::Database::open(path, false, true);
    auto rs =
        db->openRecordset(QStringLiteral("SELECT * FROM Data ORDER BY ID"), db::RecordsetType::Snapshot);
    QList<QStringList> out;
    for (; !rs->eof(); rs->moveNext()) {
        QStringList row;
        for (const people::Field f : kExportFields)
            row << rs->value(f).toString();
        out << row;
    }
    return out;
}

} // namespace

// Exporting people and importing the file gives the same people back.
class TestRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void exportThenImportGivesTheSameValues_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("charset");
        QTest::newRow("every character fits Windows-1252")
            << "trip.csv" << QStringLiteral("café ©®") << int(Charset::Windows1252);
        QTest::newRow("a character beyond it makes the file UTF-8")
            << "trip.csv" << QStringLiteral("Łódź 山田 😀") << int(Charset::Utf8WithBom);
        QTest::newRow("vCard, Windows-1252 characters")
            << "trip.vcf" << QStringLiteral("café ©®") << int(Charset::Utf8);
        QTest::newRow("vCard, characters beyond the BMP")
            << "trip.vcf" << QStringLiteral("Łódź 山田 😀") << int(Charset::Utf8);
    }
    void exportThenImportGivesTheSameValues() {
        QFETCH(QString, name);
        QFETCH(QString, extra);
        QFETCH(int, charset);
        test::PeopleFixture from;
        from.addAll(awkwardPeople(extra));
        const QString file = from.folder() + "/" + name;
        QCOMPARE(int(exportToFile(from.path(), QStringLiteral("*"), file).charset), charset);

        test::PeopleFixture to;
        ScriptedPrompter prompter;
        const ImportOutcome r = importFile(to.path(), file);
        QCOMPARE(prompter.questions, QStringList());
        QCOMPARE(prompter.messages, QStringList());
        QCOMPARE(r.stored, from.count());

        // The export writes in the query's order (by last name); the names
        // were chosen so that this is the order they were added in.
        QCOMPARE(exportedValues(to.path()), exportedValues(from.path()));
    }
};

QTEST_GUILESS_MAIN(TestRoundTrip)

#include "test_roundtrip.moc"
