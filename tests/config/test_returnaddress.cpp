/*
 * Runs the dialogue that asks for the owner's name and return address, and the about box, with a
 * ScriptedPrompter giving the answers. The prompter is not passed to the tested functions, so it
 * is created before they are called, and its answers are queued in the order in which the prompts
 * will take them. Afterwards the tests compare the prompts and messages it recorded, the Settings
 * object and the bytes of tolva.ini in a temporary folder. A refused name or a failed write has to
 * leave both the settings and the file as they were.
 */
#include "base/maker.h"
#include "base/scriptedprompter.h"
#include "config/returnaddress.h"
#include "support/tempfolder.h"

#include <QFile>
#include <QtTest>

using namespace tolva;
using namespace tolva::test;

using Answers = QList<std::optional<QString>>;
// QTest carries a data column's values in QVariants, so the list type has to be known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(Answers)

namespace {

// A file that cannot be opened reads as empty, just as an empty file does. A test that must tell
// the two apart checks for existence itself.
QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A cancelled prompt is an answer without a value, which differs from an empty string that was
// confirmed. The first two rows below check both.
const std::optional<QString> kCancel = std::nullopt;

} // namespace

class TestReturnAddress : public QObject {
    Q_OBJECT
private slots:
    void nameAndLines_data();
    void nameAndLines();
    void unwritableFileChangesNothing();
    void aboutBox();
};

// The rows fix how a name is accepted: three characters are enough at once, while two are accepted
// only at the third ask. A refused row therefore holds three answers, and an accepted one holds
// nameAsks + 3.
void TestReturnAddress::nameAndLines_data() {
    QTest::addColumn<Answers>("answers"); // name asks, then the three lines
    QTest::addColumn<int>("nameAsks");
    QTest::addColumn<QString>("name"); // empty: refused
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("three cancels") << Answers{kCancel, kCancel, kCancel} << 3 << QString() << QStringList();
    QTest::newRow("three empty answers") << Answers{"", "", ""} << 3 << QString() << QStringList();
    QTest::newRow("two letters three times: the third is taken")
        << Answers{"Al", "Al", "Al", "1 Main St", "Suite 2", "Town"} << 3 << "Al"
        << QStringList{"1 Main St", "Suite 2", "Town"};
    QTest::newRow("two letters, then one letter")
        << Answers{"Al", "Al", "B"} << 3 << QString() << QStringList();
    QTest::newRow("three letters at once")
        << Answers{"Ann", "a", "b", "c"} << 1 << "Ann" << QStringList{"a", "b", "c"};
    QTest::newRow("short, then a long name") << Answers{kCancel, "Bo", "Carol Owner", "x", "y", "z"} << 3
                                             << "Carol Owner" << QStringList{"x", "y", "z"};
    QTest::newRow("name kept as typed")
        << Answers{"  Ann Lee ", "a", "b", "c"} << 1 << "  Ann Lee " << QStringList{"a", "b", "c"};
    QTest::newRow("three cancelled lines are three empty lines")
        << Answers{"Ann", kCancel, kCancel, kCancel} << 1 << "Ann" << QStringList{"", "", ""};
}

void TestReturnAddress::nameAndLines() {
    QFETCH(Answers, answers);
    QFETCH(int, nameAsks);
    QFETCH(QString, name);
    QFETCH(QStringList, lines);

    TempFolder program;
    const QString ini = program.file("tolva.ini");
    // Old values differ from the values the rows type, so a field that was wrongly kept or wrongly
    // replaced shows up.
    const Settings before{"Old Owner", 1, "/data/folder", "old 1", "old 2", "old 3"};
    SaveSettings(before, program.path());
    const QByteArray fileBefore = contentsOf(ini);
    Settings settings = before;
    ScriptedPrompter prompter;
    for (const auto& a : answers)
        prompter.setNextInput(a);

    const bool changed = ChangeReturnAddress(settings, program.path());

    QCOMPARE(changed, !name.isEmpty());
    // An answer left over would mean that the dialogue stopped asking too early.
    QCOMPARE(prompter.pendingAnswers(), 0);
    for (int i = 0; i < nameAsks; ++i)
        QVERIFY(prompter.inputPrompts[i].contains("owner's name"));
    if (name.isEmpty()) {
        QCOMPARE(prompter.inputPrompts.size(), nameAsks);
        QCOMPARE(prompter.messages, QStringList{kNameRequired});
        QCOMPARE(contentsOf(ini), fileBefore);
        QCOMPARE(settings.ownerName, before.ownerName);
        QCOMPARE(settings.returnAddressLine1, before.returnAddressLine1);
        return;
    }
    // The address prompts follow the name asks directly: with nameAsks 1 they are prompts 1 to 3.
    // Comparing the whole remainder also rules out a fourth.
    QCOMPARE(prompter.inputPrompts.mid(nameAsks),
             (QStringList{"Enter first line of address", "Enter second line of address",
                          "Enter third line of address"}));
    QVERIFY(prompter.inputTitles[nameAsks].contains("first"));
    QVERIFY(prompter.inputTitles[nameAsks + 1].contains("second"));
    QVERIFY(prompter.inputTitles[nameAsks + 2].contains("third"));
    QVERIFY(prompter.messages.isEmpty());
    QCOMPARE(prompter.waitDepth, 0);
    QCOMPARE(settings.ownerName, name);
    QCOMPARE(
        (QStringList{settings.returnAddressLine1, settings.returnAddressLine2, settings.returnAddressLine3}),
        lines);
    // The other settings are written again as they were.
    const QByteArray expected = (name + "\r\n1\r\n/data/folder\r\n" + lines.join("\r\n") + "\r\n").toUtf8();
    // For "Ann" with lines a, b and c the file holds Ann, 1, /data/folder, a, b and c, each ended
    // by CR LF.
    QCOMPARE(contentsOf(ini), expected);
}

// The name and lines are all acceptable here, so the dialogue gets as far as writing, and the
// failed write is what must keep the new values out of settings.
void TestReturnAddress::unwritableFileChangesNothing() {
    TempFolder tree;
    const QString program = tree.file("gone"); // no such folder: the file cannot be written
    Settings settings{"Old Owner", 0, "/data", "a", "b", "c"};
    ScriptedPrompter prompter;
    for (const char* a : {"New Owner", "x", "y", "z"})
        prompter.setNextInput(QString(a));

    QVERIFY(!ChangeReturnAddress(settings, program));
    QCOMPARE(prompter.messages.size(), 1);
    QVERIFY(prompter.messages[0].startsWith("Settings file cannot be written"));
    QCOMPARE(settings.ownerName, "Old Owner");
    QCOMPARE(settings.returnAddressLine1, "a");
    QVERIFY(!QFile::exists(program + "/tolva.ini"));
}

void TestReturnAddress::aboutBox() {
    ScriptedPrompter prompter;
    ShowAbout();
    QCOMPARE(prompter.messages.size(), 1);
    const QString text = prompter.messages[0];
    QVERIFY(text.endsWith('\r'));
    // Without chopping the final '\r', split would give an eleventh, empty entry.
    const QStringList lines = text.chopped(1).split('\r');
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines[0], "Corvel Tolva");
    for (int empty : {1, 4, 6, 8})
        QVERIFY2(lines[empty].isEmpty(), qPrintable(QString::number(empty)));
    QCOMPARE(lines[2], maker::kStreet);
    QCOMPARE(lines[3], maker::kCity);
    QCOMPARE(lines[5], maker::kTelephone);
    QCOMPARE(lines[7], maker::kEmail);
    QCOMPARE(lines[9], maker::kWeb);
}

QTEST_GUILESS_MAIN(TestReturnAddress)
#include "test_returnaddress.moc"
