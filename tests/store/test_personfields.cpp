#include "store/peopledb.h"
#include "store/personfields.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace tolva;

// The one table of a person's fields against what is built from it and what
// must agree with it.
class TestPersonFields : public QObject {
    Q_OBJECT
private slots:
    void tableIsInFieldOrderWithOneBoxEach() {
        QSet<QString> boxes;
        for (int i = 0; i < people::FieldCount; ++i) {
            const people::PersonField& f = people::personFieldTable()[i];
            QCOMPARE(int(f.position), i);
            boxes.insert(QString::fromLatin1(f.box));
            QCOMPARE(people::personFieldOfBox(QString::fromLatin1(f.box)), &f);
        }
        QCOMPARE(boxes.size(), int(people::FieldCount));
        QCOMPARE(people::personFieldOfBox("TolvaBox"), nullptr);
    }

    // The schema's columns come from the table, widths included.
    void schemaColumnsFollowTheTable() {
        const db::TableDef def = people::dataTableDef();
        QCOMPARE(int(def.fields.size()), int(people::FieldCount));
        for (const people::PersonField& f : people::personFieldTable()) {
            const db::FieldDef& column = def.fields[f.position];
            QCOMPARE(column.name, QString::fromLatin1(f.name));
            QCOMPARE(column.type, f.type);
            QCOMPARE(column.size, f.width);
        }
        QCOMPARE(def.fields[people::ID].attributes, db::kAutoIncrField);
    }

    // The keyword filter's stored query reads exactly the fields the table
    // marks as searched.
    void keywordSearchedFieldsAreThoseOfTolvaIT() {
        QSet<QString> inQuery;
        const QRegularExpression like(QStringLiteral("Data\\.(\\w+) Like \\[f\\]"));
        for (auto m = like.globalMatch(people::kTolvaItSql); m.hasNext();)
            inQuery.insert(m.next().captured(1));
        QSet<QString> marked;
        for (const people::PersonField& f : people::personFieldTable())
            if (f.keywordSearched)
                marked.insert(QString::fromLatin1(f.name));
        QCOMPARE(marked.size(), 9);
        QCOMPARE(marked, inQuery);
    }
};

QTEST_GUILESS_MAIN(TestPersonFields)
#include "test_personfields.moc"
