/*
 * Checks how prompter() behaves with and without a ScriptedPrompter alive in the test: queued
 * answers, recorded questions and the nesting of wait cursors.
 */
#include "base/scriptedprompter.h"

#include <QtTest>

using namespace tolva;

class TestPrompter : public QObject {
    Q_OBJECT
private slots:
    void scriptedAnswersComeInOrder() {
        ScriptedPrompter p;
        p.setNextAnswer(true);
        p.setNextInput(QStringLiteral("abc"));
        QVERIFY(prompter().askYesNo("q1", "t"));
        QVERIFY(!prompter().askYesNo("q2", "t")); // nothing queued: No
        QCOMPARE(prompter().inputBox("p", "t"), std::optional<QString>(QStringLiteral("abc")));
        QCOMPARE(prompter().inputBox("p", "t"), std::optional<QString>());
        QCOMPARE(p.questions, QStringList({"q1", "q2"}));
    }
    void waitCursorNests() {
        ScriptedPrompter p;
        {
            WaitCursor a;
            WaitCursor b;
            // Each WaitCursor adds one level and gives it back at the end of its scope, so the
            // depth returns to 0.
            QCOMPARE(p.waitDepth, 2);
        }
        QCOMPARE(p.waitDepth, 0);
    }
    void silentPrompterAnswersNoWhenNoneInstalled() {
        // No ScriptedPrompter lives in this test, since the earlier ones were locals of their own
        // tests.
        QVERIFY(!prompter().askYesNo("q", "t"));
        QVERIFY(!prompter().inputBox("q", "t").has_value());
    }
};

QTEST_GUILESS_MAIN(TestPrompter)
#include "test_prompter.moc"
