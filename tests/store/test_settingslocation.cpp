/*
 * Checks which folders are chosen for the settings and the people data, and that a start then
 * really uses them. The table test feeds made-up inputs to the choice itself, while later tests go
 * through real folders, permissions and environment variables. A chosen location is then handed to
 * a startup run or a settings load, and the files and messages that result are compared with what
 * is expected. HOME and the two XDG variables belong to the whole process and outlast a test, so
 * the tests that call settingsLocation set or unset all three first.
 */
#include "base/scriptedprompter.h"
#include "enginefixture.h"
#include "ordinaryuser.h"
#include "store/settings.h"
#include "store/settingslocation.h"
#include "store/startup.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace tolva;
using tolva::test::AsOrdinaryUser;
using tolva::test::readAll;
using tolva::test::TempFolder;
using tolva::test::writeFile;

namespace {

// A program tree as the installation lays it out: <root>/usr/bin for the
// program and, when asked, the menu entry in <root>/usr/share/applications.
QString makeProgramFolder(const QString& root, bool installedTree) {
    const QString bin = root + "/usr/bin";
    QDir().mkpath(bin);
    if (installedTree) {
        // The menu entry is the one difference between an installed tree and a plain one;
        // chooses_data expects it to outweigh a writable program folder.
        QDir().mkpath(root + "/usr/share/applications");
        writeFile(root + "/usr/share/applications/tolva.desktop", "[Desktop Entry]\n");
    }
    return bin;
}

// Scripted answers to the whole first-run dialogue.
void answerFirstRun(ScriptedPrompter& prompter) {
    prompter.setNextInput("Ann Owner");
    prompter.setNextInput("12 Main St");
    prompter.setNextInput("");
    prompter.setNextInput("Springfield");
}

} // namespace

// Qt Test runs the private slots as tests; chooses runs once per row of chooses_data, with a fresh
// scratch tree for each.
class TestSettingsLocation : public QObject {
    Q_OBJECT
private slots:
    // Where the settings and the first run's people go, for every mix of
    // what the program's folder holds and who may write it.
    void chooses_data() {
        QTest::addColumn<bool>("iniBeside");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("installedTree");
        QTest::addColumn<QString>("xdgConfig"); // "<abs>" for an absolute folder in the scratch tree
        QTest::addColumn<QString>("xdgData");
        QTest::addColumn<QString>("settings"); // "<program>", "<home>/..." or "<abs>/..."
        QTest::addColumn<QString>("data");

        // The rows pin an order of rank: a settings file beside the program wins outright, then an
        // installed tree rules the program folder out, then a writable folder is used. Failing
        // these, the XDG variables or the home defaults apply.
        QTest::newRow("writable folder of its own stays portable") << false << true << false << ""
                                                                   << ""
                                                                   << "<program>"
                                                                   << "<program>";
        QTest::newRow("tolva.ini beside a read-only program stays portable") << true << false << false << ""
                                                                             << ""
                                                                             << "<program>"
                                                                             << "<program>";
        QTest::newRow("tolva.ini beside an installed program stays portable") << true << false << true << ""
                                                                              << ""
                                                                              << "<program>"
                                                                              << "<program>";
        QTest::newRow("read-only program folder uses the home defaults") << false << false << false << ""
                                                                         << ""
                                                                         << "<home>/.config/tolva"
                                                                         << "<home>/.local/share/tolva";
        QTest::newRow("read-only program folder uses XDG variables")
            << false << false << false << "<abs>/conf"
            << "<abs>/share"
            << "<abs>/conf/tolva"
            << "<abs>/share/tolva";
        // The XDG base directory specification asks for absolute paths; a relative one would
        // depend on the folder the program was started from.
        QTest::newRow("relative XDG variables are ignored") << false << false << false << "rel/conf"
                                                            << "rel/share"
                                                            << "<home>/.config/tolva"
                                                            << "<home>/.local/share/tolva";
        QTest::newRow("installed tree is not written even when writable") << false << true << true << ""
                                                                          << ""
                                                                          << "<home>/.config/tolva"
                                                                          << "<home>/.local/share/tolva";
        // Paths are compared as strings, so a plain join giving conf//tolva would fail. The empty
        // data variable also shows that the two folders are chosen independently, one from XDG and
        // one from the home.
        QTest::newRow("XDG folder given with a trailing slash") << false << false << true << "<abs>/conf/"
                                                                << ""
                                                                << "<abs>/conf/tolva"
                                                                << "<home>/.local/share/tolva";
    }
    void chooses() {
        QFETCH(bool, iniBeside);
        QFETCH(bool, writable);
        QFETCH(bool, installedTree);
        QFETCH(QString, xdgConfig);
        QFETCH(QString, xdgData);
        QFETCH(QString, settings);
        QFETCH(QString, data);

        TempFolder root;
        const QString program = makeProgramFolder(root.path(), installedTree);
        if (iniBeside)
            writeFile(program + '/' + kSettingsFileName, "Ann Owner\r\n");
        const QString home = root.file("home");
        // Takes its text by value because replace changes the string in place. With a scratch
        // folder /tmp/x, <abs>/conf becomes /tmp/x/conf, while rel/conf and an empty string pass
        // through unchanged.
        const auto expand = [&](QString s) {
            return s.replace("<program>", program).replace("<home>", home).replace("<abs>", root.path());
        };

        // The permission check is passed in as a function, so a row can call the program folder
        // writable or not, whatever the user running the test may do. A question about another
        // folder gets no.
        LocationInputs in{program, home, expand(xdgConfig), expand(xdgData),
                          [&](const QString& folder) { return folder == program && writable; }};
        const SettingsLocation where = chooseSettingsLocation(in);
        QCOMPARE(where.settingsFolder, expand(settings));
        QCOMPARE(where.defaultDataFolder, expand(data));
        // Compared with the unexpanded column: portable must be true for exactly the rows that
        // expect the settings beside the program.
        QCOMPARE(where.portable, settings == "<program>");
        QVERIFY(!QFileInfo::exists(home)); // choosing writes nothing
    }

    // The real permission check, as the ordinary user that CI's root is not.
    void readOnlyFolderIsNotWritable() {
        TempFolder root;
        tolva::test::openToEverybody(root.path());
        const QString open = root.file("open");
        const QString closed = root.file("closed");
        QVERIFY(QDir().mkdir(open));
        QVERIFY(QDir().mkdir(closed));
        tolva::test::openToEverybody(open);
        // Everybody may list and enter this folder but the write bits are off, so a check that
        // only looked for an existing, readable folder would give the wrong answer.
        QVERIFY(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        // The setup has to be finished before this switch, since root is not held back by
        // permission bits and would find closed writable. Declared after root, this object is
        // destroyed before the scratch folder is.
        AsOrdinaryUser nobody;
        QVERIFY(canCreateFilesIn(open));
        QVERIFY(!canCreateFilesIn(closed));
        // A missing folder counts as not writable, and an empty path must not be taken for the
        // current folder.
        QVERIFY(!canCreateFilesIn(root.file("missing")));
        QVERIFY(!canCreateFilesIn(QString()));
    }

    // The whole way of an installed copy's first run, from the environment
    // to the files: the folders are made private to their owner, the
    // settings land under the home, and the program's tree stays untouched.
    void installedFirstRunWritesUnderHome() {
        TempFolder root;
        const QString program = makeProgramFolder(root.path(), true);
        const QString home = root.file("home");
        qputenv("HOME", home.toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        // The space in the name checks that the value comes through whole. Setting this variable
        // alone also parts the data from the settings, which fall back to the home.
        qputenv("XDG_DATA_HOME", root.file("data home").toUtf8());

        // Unlike chooseSettingsLocation, this call also makes the folders, and the loop below
        // relies on finding them.
        const SettingsLocation where = settingsLocation(program);
        QCOMPARE(where.settingsFolder, home + "/.config/tolva");
        QCOMPARE(where.defaultDataFolder, root.file("data home") + "/tolva");
        for (const QString& folder : {where.settingsFolder, where.defaultDataFolder}) {
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
            // Keeps just the read bits of group and others, which must leave nothing; the other
            // bits are not looked at.
            QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                     QFile::Permissions());
        }

        ScriptedPrompter prompter;
        answerFirstRun(prompter);
        StartupSequence sequence(where.settingsFolder, {});
        // Has to come before run. Without it the first run puts the people beside the settings, as
        // firstRunAsksForTheSettingsAndBuildsTheDatabase in the startup tests shows.
        sequence.setDefaultDataFolder(where.defaultDataFolder);
        const std::optional<Settings> s = sequence.run();
        QVERIFY(s.has_value());
        QCOMPARE(s->dataFolder, where.defaultDataFolder);

        // Compared byte for byte: six lines ending in CR LF, with the name, 0, the data folder and
        // the three remaining answers. The blank fifth line keeps Springfield on the sixth.
        QCOMPARE(readAll(where.settingsFolder + '/' + kSettingsFileName),
                 ("Ann Owner\r\n0\r\n" + where.defaultDataFolder.toUtf8() +
                  "\r\n12 Main St\r\n\r\nSpringfield\r\n"));
        QVERIFY(QFileInfo(where.defaultDataFolder + "/roster.mdb").isFile());
        QVERIFY(QFileInfo(where.defaultDataFolder + "/rostback.mdb").isFile());
        QCOMPARE(QDir(program).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

        // The second start finds the settings where the first left them.
        const SettingsLocation again = settingsLocation(program);
        QCOMPARE(again.settingsFolder, where.settingsFolder);
        QCOMPARE(LoadSettings(again.settingsFolder, again.defaultDataFolder)->ownerName,
                 QString("Ann Owner"));
    }

    // An installed copy whose data folder was removed: the start says so once
    // and works in the first run's data folder, never in the settings folder.
    void removedDataFolderFallsBackToTheFirstOne() {
        TempFolder root;
        const QString program = makeProgramFolder(root.path(), true);
        qputenv("HOME", root.file("home").toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        const SettingsLocation where = settingsLocation(program);
        // This folder is not created at any point, which looks the same to a start as one removed
        // after the settings were saved.
        const QString gone = root.file("moved away");
        SaveSettings(Settings{"Ann Owner", 0, gone, "", "", ""}, where.settingsFolder);

        // Each start gets a fresh prompter, so messages holds that start's output alone. The first
        // must report the loss; the silence of the second, with the same data folder, shows that
        // the fallback outlasts the first start.
        for (int start = 0; start < 2; ++start) {
            ScriptedPrompter prompter;
            StartupSequence sequence(where.settingsFolder, {});
            sequence.setDefaultDataFolder(where.defaultDataFolder);
            const std::optional<Settings> s = sequence.run();
            QVERIFY(s.has_value());
            QCOMPARE(s->dataFolder, where.defaultDataFolder);
            QCOMPARE(prompter.messages, start == 0
                                            ? QStringList{"The data folder " + gone + " was not found.\r" +
                                                          "Tolva uses " + where.defaultDataFolder + "."}
                                            : QStringList{});
        }
        QVERIFY(QFileInfo(where.defaultDataFolder + "/roster.mdb").isFile());
        QVERIFY(!QFileInfo::exists(where.settingsFolder + "/roster.mdb"));
        QVERIFY(!QFileInfo::exists(gone));
    }

    // A home the user cannot write: the folders are not made, and the first
    // run tells the user that its settings could not be kept instead of
    // failing quietly or ending.
    void unwritableHomeIsReportedAtTheFirstSave() {
        TempFolder root;
        tolva::test::openToEverybody(root.path());
        const QString program = makeProgramFolder(root.path(), true);
        const QString home = root.file("home");
        QVERIFY(QDir().mkdir(home)); // root's, so read-only to nobody
        qputenv("HOME", home.toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");

        // Switching after home is made keeps it out of this user's hands; switching before
        // settingsLocation makes the creation of the folders fail.
        AsOrdinaryUser nobody;
        // Each call swallows one matching warning, and the test fails if an announced warning does
        // not come. Two are announced, one for each folder that cannot be made.
        for (int folder = 0; folder < 2; ++folder)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot create"));
        const SettingsLocation where = settingsLocation(program);
        QVERIFY(!where.portable);
        QVERIFY(!QFileInfo::exists(where.settingsFolder));
        ScriptedPrompter prompter;
        answerFirstRun(prompter);
        // With no file to read, LoadSettings asks the first-run questions and returns the answers
        // even though saving them fails, so the caller still gets usable settings.
        const std::optional<Settings> s = LoadSettings(where.settingsFolder, where.defaultDataFolder);
        QVERIFY(s.has_value());
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY2(prompter.messages[0].startsWith("Settings file cannot be written"),
                 qPrintable(prompter.messages[0]));
    }

    // A settings file without its folder line points at the default data
    // folder of its location, not at the folder the settings live in.
    void missingFolderLineFallsBackToDataFolder() {
        TempFolder root;
        // Two lines where a full file has six; the data folder would be the third. The people
        // folder is not created either, so its path is taken over without the folder being there.
        writeFile(root.file(kSettingsFileName), "Ann Owner\r\n1\r\n");
        const std::optional<Settings> s = LoadSettings(root.path(), root.file("people"));
        QVERIFY(s.has_value());
        QCOMPARE(s->dataFolder, root.file("people"));
        // Without a second argument, the settings folder itself is the default for the data.
        QCOMPARE(LoadSettings(root.path())->dataFolder, root.path());
    }
};

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "test_settingslocation.moc"
