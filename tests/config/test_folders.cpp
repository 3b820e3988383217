/*
 * Checks two path functions by table: typedPath, which turns entered text into a path against a
 * base folder, and folderAsGiven, which brings a folder's path to one plain spelling. The rows
 * hold placeholders, and each test puts the real paths in just before it compares. The first test
 * needs nothing on disk, while the second builds a small tree with a link in it, because its
 * results depend on where the link leads.
 */
#include "config/folders.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace tolva;
using namespace tolva::test;

// How a typed or picked path becomes the folder it names.
class TestFolders : public QObject {
    Q_OBJECT
private slots:
    void typedPaths_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("meant"); // "@" stands for the base, "$HOME" for the home folder
        QTest::newRow("absolute") << "/srv/data"
                                  << "/srv/data";
        QTest::newRow("relative to the folder shown") << "sub/data"
                                                      << "@/sub/data";
        QTest::newRow("blanks are part of the name") << " sub "
                                                     << "@/ sub ";
        QTest::newRow("home") << "~"
                              << "$HOME";
        QTest::newRow("under home") << "~/tolva"
                                    << "$HOME/tolva";
        QTest::newRow("a name starting with ~") << "~other"
                                                << "@/~other";
        QTest::newRow("nothing") << ""
                                 << "";
    }
    void typedPaths() {
        QFETCH(QString, typed);
        QFETCH(QString, meant);
        meant.replace("@", "/base/folder").replace("$HOME", QDir::homePath());
        QCOMPARE(typedPath(typed, "/base/folder"), meant);
    }

    void givenFolders_data() {
        QTest::addColumn<QString>("given"); // "#" stands for the tree
        QTest::addColumn<QString>("folder");
        QTest::newRow("trailing slashes") << "#/real//"
                                          << "#/real";
        // link leads to #/elsewhere/real, so its parent on disk is #/elsewhere. Striking "link/.."
        // out of the text would give # instead.
        QTest::newRow("dot-dot resolved by the file system") << "#/link/.."
                                                             << "#/elsewhere";
        QTest::newRow("a link to a folder is resolved") << "#/link"
                                                        << "#/elsewhere/real";
        // Nothing named new exists in the tree, so there is no link to resolve: "/./" goes, "a/.."
        // cancels out and the last slash is dropped.
        QTest::newRow("a folder not there yet is cleaned") << "#/new/./a/../b/"
                                                           << "#/new/b";
    }
    void givenFolders() {
        QFETCH(QString, given);
        QFETCH(QString, folder);
        TempFolder tree;
        // The temporary folder may itself lie behind a link. With a canonical root, resolved
        // results can be compared as text.
        const QString root = QFileInfo(tree.path()).canonicalFilePath();
        QDir().mkpath(root + "/elsewhere/real");
        QVERIFY(QFile::link(root + "/elsewhere/real", root + "/link"));
        QDir().mkpath(root + "/real");
        QCOMPARE(folderAsGiven(given.replace("#", root)), folder.replace("#", root));
    }
};

QTEST_GUILESS_MAIN(TestFolders)
#include "test_folders.moc"
