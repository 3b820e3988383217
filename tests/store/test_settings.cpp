/*
 * Fixes the format of tolva.ini from both sides: which settings LoadSettings makes of given bytes,
 * and which bytes SaveSettings writes for given settings. The file is read by line position:
 * owner, print flag, data folder, three address lines, then two optional alignment numbers. When
 * the file is missing, LoadSettings asks for the values and writes them itself. A ScriptedPrompter
 * plays the user; it is not passed to LoadSettings, so it has to be constructed, and its answers
 * queued, before the call. The failure tests check that an unsuccessful save leaves the old file
 * as it was.
 */
#include "base/error.h"
#include "base/scriptedprompter.h"
#include "enginefixture.h"
#include "filesizelimit.h"
#include "ordinaryuser.h"
#include "store/settings.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tolva;
using tolva::test::FileSizeLimit;
using tolva::test::readAll;
using tolva::test::TempFolder;
using tolva::test::writeFile;

// Holds no fields, and the tests that touch files each make their own TempFolder, so a test can be
// run alone or in another order.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // The first column is the raw file, the others are what must come out of it. Lines missing at
    // the end read as 0 for the flag, the program's folder for the data folder and empty text for
    // the address.
    void loadsSettingsFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("printReturnAddress");
        QTest::addColumn<QString>("dataFolder"); // "<program>" for the program's folder
        QTest::addColumn<QStringList>("addressLines");

        QTest::newRow("all six lines with CRLF")
            << QByteArray("Ann Owner\r\n1\r\n/data/people\r\n12 Main St\r\nSuite 4\r\nSpringfield\r\n")
            << "Ann Owner" << 1 << "/data/people" << QStringList{"12 Main St", "Suite 4", "Springfield"};
        QTest::newRow("only a name") << QByteArray("Ann Owner\r\n") << "Ann Owner" << 0 << "<program>"
                                     << QStringList{"", "", ""};
        QTest::newRow("only a name without line end")
            << QByteArray("Ann Owner") << "Ann Owner" << 0 << "<program>" << QStringList{"", "", ""};
        QTest::newRow("CR line ends") << QByteArray("Ann Owner\r1\r/data\rA\rB\rC\r") << "Ann Owner" << 1
                                      << "/data" << QStringList{"A", "B", "C"};
        // Each CR ends a line of its own here, so the fourth and fifth lines are empty and C is
        // the sixth. Joining neighbouring CRs would move C up to the first address line.
        QTest::newRow("CR line ends, empty lines kept")
            << QByteArray("Ann\r0\r/data\r\r\rC") << "Ann" << 0 << "/data" << QStringList{"", "", "C"};
        // CR LF has to count as one line end. Counted as two, it would put an empty line after the
        // name and the flag would read as 0.
        QTest::newRow("line ends of all three kinds") << QByteArray("Ann\r\n1\n/data\rA\r\nB\nC\r") << "Ann"
                                                      << 1 << "/data" << QStringList{"A", "B", "C"};
        QTest::newRow("LF line ends") << QByteArray("Ann Owner\n1\n/data\nA\nB\nC\n") << "Ann Owner" << 1
                                      << "/data" << QStringList{"A", "B", "C"};
        QTest::newRow("last line without line end") << QByteArray("Ann\r\n0\r\n/data\r\nA\r\nB\r\nC") << "Ann"
                                                    << 0 << "/data" << QStringList{"A", "B", "C"};
        QTest::newRow("blanks around the digit 1")
            << QByteArray("Ann\r\n 1 \r\n/data\r\n") << "Ann" << 1 << "/data" << QStringList{"", "", ""};
        QTest::newRow("zero means no")
            << QByteArray("Ann\r\n0\r\n") << "Ann" << 0 << "<program>" << QStringList{"", "", ""};
        // The number is kept as it stands, not folded to 1, which is why the setting is compared
        // as an int.
        QTest::newRow("any other number means yes")
            << QByteArray("Ann\r\n-7\r\n") << "Ann" << -7 << "<program>" << QStringList{"", "", ""};
        QTest::newRow("a number followed by letters is that number")
            << QByteArray("Ann\r\n1abc\r\n") << "Ann" << 1 << "<program>" << QStringList{"", "", ""};
        QTest::newRow("a comma ends the number")
            << QByteArray("Ann\r\n1,5\r\n") << "Ann" << 1 << "<program>" << QStringList{"", "", ""};
        // Reading stops at the x, so this is the digit 0 and not a hexadecimal 1.
        QTest::newRow("zero followed by letters means no")
            << QByteArray("Ann\r\n0x1\r\n") << "Ann" << 0 << "<program>" << QStringList{"", "", ""};
        // Plain truncation would turn 0.5 into 0 and a yes into a no, so a fraction other than
        // zero has to give 1.
        QTest::newRow("a fraction other than zero means yes")
            << QByteArray("Ann\r\n0.5\r\n") << "Ann" << 1 << "<program>" << QStringList{"", "", ""};
        // The value lies above even the unsigned 64-bit range, which ends near 1.8e19. It gives 1
        // instead of wrapping round or failing.
        QTest::newRow("a number beyond any whole number means yes")
            << QByteArray("Ann\r\n22222222222222222221\r\n") << "Ann" << 1 << "<program>"
            << QStringList{"", "", ""};
        // The sign is not kept here: the result is 1, while the -7 above fits an int and stays -7.
        QTest::newRow("an exponent beyond any whole number means yes")
            << QByteArray("Ann\r\n-1e300\r\n") << "Ann" << 1 << "<program>" << QStringList{"", "", ""};
        // The blank does not end the number the way a letter or comma does: " 1 0 " gives 10, not
        // 1.
        QTest::newRow("blanks between the digits are skipped")
            << QByteArray("Ann\r\n 1 0 \r\n") << "Ann" << 10 << "<program>" << QStringList{"", "", ""};
        QTest::newRow("text that is no number counts as 0")
            << QByteArray("Ann\r\nabc\r\n") << "Ann" << 0 << "<program>" << QStringList{"", "", ""};
        // The empty line still holds its place, so /data is read as the folder and not as the
        // flag.
        QTest::newRow("empty second line counts as 0")
            << QByteArray("Ann\r\n\r\n/data\r\n") << "Ann" << 0 << "/data" << QStringList{"", "", ""};
        QTest::newRow("address lines missing after the folder")
            << QByteArray("Ann\r\n1\r\n/data\r\nA\r\n") << "Ann" << 1 << "/data" << QStringList{"A", "", ""};
        QTest::newRow("empty address lines stay empty") << QByteArray("Ann\r\n1\r\n/data\r\n\r\n\r\nC\r\n")
                                                        << "Ann" << 1 << "/data" << QStringList{"", "", "C"};
        // Only the folder falls back; A is still the fourth line and so the first address line.
        QTest::newRow("empty data folder line falls back to the program's folder")
            << QByteArray("Ann\r\n0\r\n\r\nA\r\n") << "Ann" << 0 << "<program>" << QStringList{"A", "", ""};
        QTest::newRow("trailing slash of the folder is dropped")
            << QByteArray("Ann\r\n0\r\n/data/people/\r\n") << "Ann" << 0 << "/data/people"
            << QStringList{"", "", ""};
        // Blanks are ignored around the flag but belong to the value in the name and address
        // lines.
        QTest::newRow("blanks inside values are kept")
            << QByteArray("  Ann  \r\n0\r\n/my data\r\n  12 Main  \r\n") << "  Ann  " << 0 << "/my data"
            << QStringList{"  12 Main  ", "", ""};
        // A hex escape runs on until a character that is no hex digit. The r and l that follow
        // these escapes end them; a letter from a to f would be swallowed.
        QTest::newRow("UTF-8 text") << QByteArray("J\xc3\xb6rg M\xc3\xbcller\r\n0\r\n") << "Jörg Müller" << 0
                                    << "<program>" << QStringList{"", "", ""};
    }
    void loadsSettingsFile() {
        QFETCH(QByteArray, content);
        QFETCH(QString, owner);
        QFETCH(int, printReturnAddress);
        QFETCH(QString, dataFolder);
        QFETCH(QStringList, addressLines);

        TempFolder folder;
        writeFile(folder.file("tolva.ini"), content);
        ScriptedPrompter prompts;
        const std::optional<Settings> s = LoadSettings(folder.path());

        QVERIFY(s.has_value());
        QCOMPARE(s->ownerName, owner);
        QCOMPARE(s->printReturnAddress, printReturnAddress);
        // The temporary folder's path is known only at run time, so the rows carry a marker that
        // is replaced here.
        QCOMPARE(s->dataFolder, dataFolder == "<program>" ? folder.path() : dataFolder);
        QCOMPARE(QStringList({s->returnAddressLine1, s->returnAddressLine2, s->returnAddressLine3}),
                 addressLines);
        // A file with any content, however short, must load without a message or a question.
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(prompts.inputPrompts.isEmpty());
        QCOMPARE(readAll(folder.file("tolva.ini")), content); // reading never rewrites
    }

    void emptyFileIsDeletedAndTheProgramEnds() {
        TempFolder folder;
        writeFile(folder.file("tolva.ini"), QByteArray());
        ScriptedPrompter prompts;

        // An empty file is told apart from a missing one: the load gives no settings, shows one
        // message and deletes the file, which clears the way for the second call below.
        QVERIFY(!LoadSettings(folder.path()).has_value());
        QCOMPARE(prompts.messages, QStringList{"ini file is corrupted.\rPlease restart"});
        QVERIFY(!QFile::exists(folder.file("tolva.ini")));
        QVERIFY(prompts.inputPrompts.isEmpty());

        // The next start runs the first-run dialogue.
        prompts.setNextInput(QStringLiteral("Ann Owner"));
        // Only the name has a queued answer. The address questions go unanswered, which does not
        // stop the load from succeeding and writing the file.
        QVERIFY(LoadSettings(folder.path()).has_value());
        QVERIFY(QFile::exists(folder.file("tolva.ini")));
    }

    // std::nullopt stands for Cancel and differs from an empty answer, though both lead to the
    // question being asked again. Three letters are the least accepted: "Al" is refused and "Ann"
    // taken.
    void firstRunAsksUntilTheNameIsLongEnough_data() {
        QTest::addColumn<QList<std::optional<QString>>>("nameAnswers");
        QTest::addColumn<QString>("owner");

        QTest::newRow("three letters at once") << QList<std::optional<QString>>{QString("Ann")} << "Ann";
        QTest::newRow("two letters, then three")
            << QList<std::optional<QString>>{QString("Al"), QString("Ann")} << "Ann";
        QTest::newRow("cancel and empty ask again")
            << QList<std::optional<QString>>{std::nullopt, QString(""), QString("A"), QString("Ann Owner")}
            << "Ann Owner";
    }
    void firstRunAsksUntilTheNameIsLongEnough() {
        QFETCH(QList<std::optional<QString>>, nameAnswers);
        QFETCH(QString, owner);

        TempFolder folder;
        ScriptedPrompter prompts;
        // Answers are used up in the order they are queued, so the names must come before the
        // three address lines.
        for (const auto& a : nameAnswers)
            prompts.setNextInput(a);
        prompts.setNextInput(QStringLiteral("12 Main St"));
        prompts.setNextInput(std::nullopt); // Cancel: an empty line
        prompts.setNextInput(QStringLiteral("Springfield"));

        const std::optional<Settings> s = LoadSettings(folder.path());
        QVERIFY(s.has_value());
        // Nothing left over and the exact number of questions together show that no question was
        // skipped or repeated. The row with four name answers must ask 4 + 3 = 7 times, and mid(4)
        // then leaves the three address questions.
        QCOMPARE(prompts.pendingAnswers(), 0);
        QCOMPARE(prompts.inputPrompts.size(), nameAnswers.size() + 3);
        QCOMPARE(prompts.inputPrompts.mid(nameAnswers.size()),
                 QStringList({"Enter first line of address", "Enter second line of address",
                              "Enter third line of address"}));
        const QStringList addressTitles = prompts.inputTitles.mid(nameAnswers.size());
        QVERIFY(addressTitles[0].contains("first", Qt::CaseInsensitive));
        QVERIFY(addressTitles[1].contains("second", Qt::CaseInsensitive));
        QVERIFY(addressTitles[2].contains("third", Qt::CaseInsensitive));
        QVERIFY(prompts.inputTitles[0].contains("name", Qt::CaseInsensitive));

        QCOMPARE(s->ownerName, owner);
        QCOMPARE(s->printReturnAddress, 0);
        QCOMPARE(s->dataFolder, folder.path());
        QCOMPARE(s->returnAddressLine1, QString("12 Main St"));
        QCOMPARE(s->returnAddressLine2, QString(""));
        QCOMPARE(s->returnAddressLine3, QString("Springfield"));

        // The cancelled second address line is written as an empty line, which keeps Springfield
        // on line six.
        const QByteArray expected =
            owner.toUtf8() + "\r\n0\r\n" + folder.path().toUtf8() + "\r\n12 Main St\r\n\r\nSpringfield\r\n";
        QCOMPARE(readAll(folder.file("tolva.ini")), expected);
        QVERIFY(prompts.messages.isEmpty());
    }

    // The question must not repeat forever. After "Al" every answer is Cancel, and the load has to
    // give up with one message and without leaving a file. How many tries it allows is left open
    // beyond more than two.
    void firstRunEndsWhenTheNameIsCancelledAgainAndAgain() {
        TempFolder folder;
        ScriptedPrompter prompts; // answers Cancel to everything
        prompts.setNextInput(QStringLiteral("Al"));

        QVERIFY(!LoadSettings(folder.path()).has_value());
        QVERIFY(prompts.inputPrompts.size() > 2);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].contains("name"));
        QVERIFY(!QFile::exists(folder.file("tolva.ini")));
    }

    // A first run that cannot save still returns the settings and only shows a message, whereas
    // SaveSettings called directly raises an Error.
    void firstRunGoesOnWhenTheFileCannotBeWritten() {
        TempFolder folder;
        const QString missing = folder.file("no-such-folder");
        ScriptedPrompter prompts;
        prompts.setNextInput(QStringLiteral("Ann"));

        const std::optional<Settings> s = LoadSettings(missing);
        QVERIFY(s.has_value());
        QCOMPARE(s->ownerName, QString("Ann"));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].contains("tolva.ini"));
    }

    void savedSettingsReadBackTheSame() {
        TempFolder folder;
        // The braces fill the fields by position, in the same order as the lines of the file. The
        // empty second address line and the comma in the third are there to show that neither
        // upsets the reading back.
        Settings s{"Ann Owner", 1, "/data/people", "12 Main St", "", "Springfield, IL"};
        SaveSettings(s, folder.path());
        QCOMPARE(readAll(folder.file("tolva.ini")),
                 QByteArray("Ann Owner\r\n1\r\n/data/people\r\n12 Main St\r\n\r\nSpringfield, IL\r\n"));

        ScriptedPrompter prompts;
        const std::optional<Settings> back = LoadSettings(folder.path());
        QVERIFY(back.has_value());
        QCOMPARE(back->ownerName, s.ownerName);
        QCOMPARE(back->printReturnAddress, s.printReturnAddress);
        QCOMPARE(back->dataFolder, s.dataFolder);
        QCOMPARE(back->returnAddressLine1, s.returnAddressLine1);
        QCOMPARE(back->returnAddressLine2, s.returnAddressLine2);
        QCOMPARE(back->returnAddressLine3, s.returnAddressLine3);
    }

    // The printer's alignment follows the six lines, which stay as they
    // were for an older program; without it the file is the six lines.
    void alignmentFollowsTheSixLines_data() {
        QTest::addColumn<double>("alignX");
        QTest::addColumn<double>("alignY");
        QTest::addColumn<QByteArray>("tail"); // after the six lines
        QTest::addColumn<double>("readX");
        QTest::addColumn<double>("readY");
        // With both values zero nothing is appended, so the file keeps exactly six lines.
        QTest::newRow("none: six lines") << 0.0 << 0.0 << QByteArray() << 0.0 << 0.0;
        QTest::newRow("+2.0 / -1.5") << 2.0 << -1.5 << QByteArray("2.0\r\n-1.5\r\n") << 2.0 << -1.5;
        // One value other than zero is enough for both lines to be written, because the second is
        // found only by its place after the first.
        QTest::newRow("only down") << 0.0 << 0.3 << QByteArray("0.0\r\n0.3\r\n") << 0.0 << 0.3;
        // Rounds to one decimal: 1.26 becomes 1.3, and -0.04 becomes 0.0 without a minus sign in
        // the file.
        QTest::newRow("kept to 0.1 mm") << 1.26 << -0.04 << QByteArray("1.3\r\n0.0\r\n") << 1.3 << 0.0;
        // Each value is limited on its own to the range from -10 to 10 before it is written, so 25
        // becomes 10.0 and -11 becomes -10.0.
        QTest::newRow("kept within 10 mm")
            << 25.0 << -11.0 << QByteArray("10.0\r\n-10.0\r\n") << 10.0 << -10.0;
    }
    void alignmentFollowsTheSixLines() {
        QFETCH(double, alignX);
        QFETCH(double, alignY);
        QFETCH(QByteArray, tail);
        QFETCH(double, readX);
        QFETCH(double, readY);
        TempFolder folder;
        Settings s{"Ann", 1, "/d", "A", "B", "C"};
        s.alignX = alignX;
        s.alignY = alignY;
        SaveSettings(s, folder.path());
        const QByteArray six("Ann\r\n1\r\n/d\r\nA\r\nB\r\nC\r\n");
        QCOMPARE(readAll(folder.file("tolva.ini")), six + tail);
        ScriptedPrompter prompts;
        const std::optional<Settings> back = LoadSettings(folder.path());
        QVERIFY(back.has_value());
        QCOMPARE(back->returnAddressLine3, QString("C"));
        // QCOMPARE allows doubles a tiny relative difference, which covers the decimal text of
        // 1.3. Around zero that allowance vanishes, so an expected 0 must come back as exactly 0.
        QCOMPARE(back->alignX, readX);
        QCOMPARE(back->alignY, readY);
    }

    void alignmentLinesThatAreNoNumbersMeanNoOffset_data() {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<double>("readX");
        QTest::addColumn<double>("readY");
        QTest::newRow("an older file") << QByteArray() << 0.0 << 0.0;
        QTest::newRow("only the seventh line") << QByteArray("1.5\r\n") << 1.5 << 0.0;
        // Stricter than the flag on line two, where "1,5" counts as 1: here "2,5" is no number at
        // all and gives 0.
        QTest::newRow("words") << QByteArray("left\r\n2,5\r\n") << 0.0 << 0.0;
        QTest::newRow("blanks around") << QByteArray(" -0.7 \r\n 0.2\r\n") << -0.7 << 0.2;
        // 1e9 is a valid number and is limited to 10. NaN compares false with both limits, so
        // limiting alone would not stop it; it has to end as 0.
        QTest::newRow("out of range") << QByteArray("1e9\r\n-nan\r\n") << 10.0 << 0.0;
    }
    void alignmentLinesThatAreNoNumbersMeanNoOffset() {
        QFETCH(QByteArray, tail);
        QFETCH(double, readX);
        QFETCH(double, readY);
        TempFolder folder;
        writeFile(folder.file("tolva.ini"), "Ann\r\n1\r\n/d\r\nA\r\nB\r\nC\r\n" + tail);
        ScriptedPrompter prompts;
        const std::optional<Settings> s = LoadSettings(folder.path());
        QVERIFY(s.has_value());
        QCOMPARE(s->alignX, readX);
        QCOMPARE(s->alignY, readY);
    }

    void saveReplacesTheWholeFile() {
        TempFolder folder;
        // The old content is far longer than the new, so any part of it that survived would show
        // in the comparison.
        writeFile(folder.file("tolva.ini"), QByteArray(4000, 'x'));
        SaveSettings(Settings{"Ann", 0, "/d", "", "", ""}, folder.path());
        QCOMPARE(readAll(folder.file("tolva.ini")), QByteArray("Ann\r\n0\r\n/d\r\n\r\n\r\n\r\n"));
        // No temporary file may stay beside the settings.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"tolva.ini"});
    }

    // A line break inside a value becomes one space, also when it is CR LF. Written as it is, the
    // break in the name would put "Owner" on the flag's line and move every later value down.
    void lineBreaksInsideAValueDoNotShiftTheLines() {
        TempFolder folder;
        SaveSettings(Settings{"Ann\r\nOwner", 1, "/d", "12 Main\nSt", "", "X"}, folder.path());
        ScriptedPrompter prompts;
        const std::optional<Settings> back = LoadSettings(folder.path());
        QVERIFY(back.has_value());
        QCOMPARE(back->ownerName, QString("Ann Owner"));
        QCOMPARE(back->printReturnAddress, 1);
        QCOMPARE(back->dataFolder, QString("/d"));
        QCOMPARE(back->returnAddressLine1, QString("12 Main St"));
        QCOMPARE(back->returnAddressLine3, QString("X"));
    }

    void failedSaveLeavesTheOldFileIntact() {
        TempFolder folder;
        const QByteArray old("Old Owner\r\n1\r\n/old\r\n\r\n\r\n\r\n");
        writeFile(folder.file("tolva.ini"), old);
        const Settings fresh{"New Owner with a long name",
                             0,
                             "/a/much/longer/data/folder/than/before",
                             "a long first address line",
                             "a long second address line",
                             "a long third address line"};
        {
            // The old file has 26 bytes, so this limit is shorter than either text and a write
            // straight into the file would leave it cut off. The block ends the limit before the
            // files are checked.
            FileSizeLimit limit(16); // the new text is far longer
            QVERIFY_THROWS_EXCEPTION(Error, SaveSettings(fresh, folder.path()));
        }
        QCOMPARE(readAll(folder.file("tolva.ini")), old);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"tolva.ini"});
    }

    void saveIntoAReadOnlyFolderFailsAndKeepsTheOldFile() {
        TempFolder folder;
        const QByteArray old("Old Owner\r\n1\r\n/old\r\n\r\n\r\n\r\n");
        writeFile(folder.file("tolva.ini"), old);
        // Without write permission on the folder no new file can be created in it, even though
        // tolva.ini itself may be writable.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                 QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        bool raised = false;
        try {
            // Root is not held back by permission bits, so the save has to run as another user.
            // The object lives only inside the try block, and what follows runs as before.
            tolva::test::AsOrdinaryUser nobody;
            SaveSettings(Settings{"New", 0, "/new", "", "", ""}, folder.path());
        } catch (const Error& e) {
            // Only an input/output error counts; an Error with another code leaves the flag false
            // and fails the test.
            raised = e.code() == Error::Code::Io;
        }
        // Comes before the checks because a failing QVERIFY returns at once, and the folder would
        // be left in a state where its files cannot be deleted.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(raised);
        QCOMPARE(readAll(folder.file("tolva.ini")), old);
    }

    // The file is kept as it is: it is no empty settings file, so the
    // question of a first run does not arise.
    void settingsFileThatIsNoPlainFileRaises() {
        TempFolder folder;
        const QString path = folder.file("tolva.ini");
        // An ordinary blocking open of a pipe for reading waits until somebody writes to it.
        // LoadSettings must notice that this is no plain file, or the test would hang here.
        QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        ScriptedPrompter prompts;
        QVERIFY_THROWS_EXCEPTION(Error, LoadSettings(folder.path()));
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(prompts.inputPrompts.isEmpty());
        QVERIFY(QFileInfo::exists(path));
    }

    // Links are judged by their target: one that leads to a file counts as existing, one that
    // leads nowhere does not. Folders never count, and a path that cannot be followed is a plain
    // false.
    void fileExists_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("expected");
        QTest::newRow("an existing file") << "file" << true;
        QTest::newRow("an empty file") << "empty" << true;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("a missing path") << "missing" << false;
        QTest::newRow("a path through a missing folder") << "missing/inner" << false;
        QTest::newRow("a path through a file") << "file/inner" << false;
        QTest::newRow("the empty path") << "" << false;
        QTest::newRow("a link to a file") << "link" << true;
        QTest::newRow("a dangling link") << "dangling" << false;
    }
    void fileExists() {
        QFETCH(QString, what);
        QFETCH(bool, expected);
        TempFolder folder;
        writeFile(folder.file("file"), "x");
        writeFile(folder.file("empty"), "");
        QVERIFY(QDir(folder.path()).mkdir("folder"));
        QVERIFY(QFile::link(folder.file("file"), folder.file("link")));
        // "gone" is never created, which makes this link a dangling one.
        QVERIFY(QFile::link(folder.file("gone"), folder.file("dangling")));
        // The empty row goes round folder.file, so that FileExists is given a truly empty path.
        QCOMPARE(FileExists(what.isEmpty() ? QString() : folder.file(what)), expected);
    }

    void programFolderIsTheExecutablesFolder() {
        const QString folder = programFolder();
        QCOMPARE(folder, QCoreApplication::applicationDirPath());
        // Paths are built by adding '/' and a name, as the next check does, so the folder must
        // come without a slash at its end.
        QVERIFY(!folder.endsWith('/'));
        QVERIFY(
            QFileInfo(folder + '/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName()).exists());
    }
};

// Creates a QCoreApplication, which the application path functions need, but no GUI, so the test
// runs without a display.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
