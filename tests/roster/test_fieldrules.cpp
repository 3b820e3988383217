/*
 * Checks the text rules for the boxes as plain functions from text to text, without a window or a
 * table. IsAllDigits and FormatPhone are tested alone first, then together with the width limits
 * through ruleForBox, which finds a box's rule by name, and applyLeaveRule, which applies it. The
 * tables of rows fix the exact widths, so a change of a field's width has to be made here as well.
 */
#include "roster/fieldrules.h"

#include <QTest>

using namespace tolva;

class TestFieldRules : public QObject {
    Q_OBJECT
private slots:
    void isAllDigits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("digits");
        // Empty text counts as all digits, so a caller that needs at least one digit must check
        // the length itself.
        QTest::newRow("empty text") << "" << true;
        QTest::newRow("digits") << "0123456789" << true;
        QTest::newRow("blank inside") << "555 1234" << false;
        QTest::newRow("letter at the end") << "5551234x" << false;
        // These are Arabic-Indic digits. A Unicode-wide test such as QChar::isDigit would accept
        // them, so the rule has to compare against the plain range 0 to 9.
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("555١٢٣٤") << false;
        QTest::newRow("dash") << "555-1234" << false;
    }
    void isAllDigits() {
        QFETCH(QString, text);
        // QTEST compares the result with the column of that name in the current row.
        QTEST(IsAllDigits(text), "digits");
    }

    // Only text of exactly seven or ten digits is rewritten; the other rows come back unchanged,
    // character for character.
    void formatPhone_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("seven digits") << "5551234"
                                      << "555-1234";
        QTest::newRow("ten digits") << "2125551234"
                                    << "(212) 555-1234";
        // Formatting its own result changes nothing, so going through the box again does not add a
        // second set of brackets.
        QTest::newRow("formatted ten stays") << "(212) 555-1234"
                                             << "(212) 555-1234";
        QTest::newRow("eleven digits with leading 1") << "12125551234"
                                                      << "12125551234";
        QTest::newRow("dots") << "212.555.1234"
                              << "212.555.1234";
        // The blank makes this eight characters that are not all digits, and it is not trimmed
        // away to reach seven.
        QTest::newRow("seven digits and a trailing blank") << "5551234 "
                                                           << "5551234 ";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("eight digits") << "55512345"
                                      << "55512345";
    }
    void formatPhone() {
        QFETCH(QString, text);
        QTEST(FormatPhone(text), "shown");
    }

    // Each row gives the text typed and the text kept after the cut to the box's width. The last
    // column is the rule's recounts flag, which is set for Text1, Text2 and Text5 in these rows.
    void leaveRules_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("recounts");
        QTest::newRow("last name of 30 keeps 25") << "Text2" << QString(30, 'a') << QString(25, 'a') << true;
        QTest::newRow("first name recounts") << "Text1"
                                             << "Anna"
                                             << "Anna" << true;
        QTest::newRow("company cut to 50") << "Text5" << QString(60, 'c') << QString(50, 'c') << true;
        QTest::newRow("state keeps two letters in the case typed") << "Text10"
                                                                   << "oregon"
                                                                   << "or" << false;
        QTest::newRow("blanks count toward the width") << "Text10"
                                                       << " OR"
                                                       << " O" << false;
        // "Professor" has nine letters, so the tenth character kept is the blank. The cut does not
        // trim afterwards.
        QTest::newRow("prefix cut to 10") << "Text3"
                                          << "Professor Doctor"
                                          << "Professor " << false;
        // Cutting leaves 20 digits, which is neither seven nor ten, so no phone format applies.
        QTest::newRow("phone of 25 digits keeps 20 unformatted")
            << "Text8" << QString("1234567890123456789012345") << "12345678901234567890" << false;
        QTest::newRow("fax of ten digits formatted") << "Text13"
                                                     << "5035550100"
                                                     << "(503) 555-0100" << false;
        QTest::newRow("home phone of seven digits") << "Text11"
                                                    << "5550100"
                                                    << "555-0100" << false;
        QTest::newRow("e-mail cut to 40") << "Text14" << QString(45, 'e') << QString(40, 'e') << false;
        QTest::newRow("zip cut to 10") << "Text7"
                                       << "97201-12345"
                                       << "97201-1234" << false;
        // This character takes two QChar units, so it shows whether widths are counted in
        // characters or in units. Thirteen of them are 26 units but only 13 characters, and must
        // pass a limit of 25 uncut.
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::newRow("13 emoji fit a first name of 25")
            << "Text1" << emoji.repeated(13) << emoji.repeated(13) << true;
        // Kept are 25 characters, which make 50 units. The limit is therefore no bound on
        // QString::size().
        QTest::newRow("26 emoji keep 25 whole ones")
            << "Text1" << emoji.repeated(26) << emoji.repeated(25) << true;
        QTest::newRow("a wide first character leaves room for 24 more")
            << "Text2" << QStringLiteral("\U00020BB7") + QString(24, 'a')
            << QStringLiteral("\U00020BB7") + QString(24, 'a') << true;
        // The limit of two covers "a" and the emoji, three units in all. A cut after two units
        // would leave half of a surrogate pair.
        QTest::newRow("the cut never halves a character")
            << "Text10" << QStringLiteral("a\U0001F600b") << QStringLiteral("a\U0001F600") << false;
    }
    void leaveRules() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        const std::optional<BoxRule> rule = ruleForBox(box);
        // Must come before the optional is dereferenced; a failure here ends the row.
        QVERIFY(rule);
        QTEST(applyLeaveRule(*rule, typed), "kept");
        QTEST(rule->recounts, "recounts");
    }

    // ruleForBox returns an empty optional for these two boxes, so callers must test the result
    // before using it.
    void titleAndNotesHaveNoRule() {
        QVERIFY(!ruleForBox("Text12"));
        QVERIFY(!ruleForBox("Text15"));
    }
};

// Text functions need no windows, so this runs with a QCoreApplication and no display.
QTEST_GUILESS_MAIN(TestFieldRules)
#include "test_fieldrules.moc"
