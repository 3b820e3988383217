// The two lists of everybody at a million people: the referral box's
// drop-down opened after an edit, and the find window opened on its full
// list. Both are read a page at a time, so each figure is a time with a goal.

#include "harness.h"
#include "session.h"

#include "base/error.h"
#include "editing/ui/referralbox.h"
#include "mainwin/ui/frmedit.h"
#include "search/ui/frmfind.h"
#include "store/personfields.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QThread>
#include <algorithm>

namespace tolva::bench {

namespace {

constexpr qint64 k1M = 1000000;

// Typed into the open drop-down: a common last name, then a first name.
const QString kTyped = QStringLiteral("smith, j");

// A key pressed in the open list and the repaint that follows.
double timedKey(QAbstractItemView* view, Qt::Key key) {
    return timeMs([&] {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QApplication::sendEvent(view, &release);
        settleEvents();
    });
}

void dropdownFigure(const FigureContext& ctx) {
    DataFolderCopy data(k1M);
    MainWindowSession session(data.folder());
    FrmEdit& w = session.window();
    ReferralBox* box = w.DBCombo1();
    std::vector<double> opens, ends, middles, pageUps, letters;
    int openedOnLink = 0;
    for (int run = 0; run <= ctx.runs; ++run) {
        // The edit: a changed first name, written by the move to the next
        // person; the list is then out of date and is counted again.
        auto* first = w.findChild<QLineEdit*>(QLatin1String(people::personField(people::FIRST_NAME).box));
        first->setText(first->text() + QLatin1Char('e'));
        w.roster().GoNext();
        settleEvents();
        if (!box->list().isStale())
            throw Error(Error::Code::Engine, QStringLiteral("the edit left the referral list current"));
        const double open = timeMs([&] {
            box->showPopup();
            settleEvents();
        });
        QAbstractItemView* view = box->view();
        if (run > 0 && view->currentIndex().isValid())
            ++openedOnLink;
        const double end = timedKey(view, Qt::Key_End);
        if (view->currentIndex().row() != box->list().rowCount() - 1)
            throw Error(Error::Code::Engine, QStringLiteral("End stopped at row %1 of %2")
                                                 .arg(view->currentIndex().row())
                                                 .arg(box->list().rowCount()));
        QScrollBar* bar = view->verticalScrollBar();
        const double middle = timeMs([&] {
            bar->setValue(bar->maximum() / 2 + run * 997);
            settleEvents();
        });
        const double pageUp = timedKey(view, Qt::Key_PageUp);
        // Type-ahead, a letter at a time, as a user types a name after a
        // pause that ends whatever was typed before.
        QThread::msleep(unsigned(QApplication::keyboardInputInterval()) + 50);
        for (const QChar c : kTyped) {
            const double ms = timeMs([&] {
                view->keyboardSearch(QString(c));
                settleEvents();
            });
            if (run > 0)
                letters.push_back(ms);
        }
        const QString landed = box->list().nameAt(view->currentIndex().row());
        if (!landed.startsWith(kTyped, Qt::CaseInsensitive))
            throw Error(Error::Code::Engine,
                        QStringLiteral("typing \"%1\" went to \"%2\"").arg(kTyped, landed));
        box->hidePopup();
        settleEvents();
        if (run > 0) {
            opens.push_back(open);
            ends.push_back(end);
            middles.push_back(middle);
            pageUps.push_back(pageUp);
        }
    }
    if (box->list().rowCount() != k1M)
        throw Error(Error::Code::Engine,
                    QStringLiteral("the referral list holds %1 people").arg(box->list().rowCount()));
    expectNoMessages(QStringLiteral("dropdown_1m"));
    reportValue(QStringLiteral("dropdown_1m"), median(opens), QStringLiteral("ms"),
                QStringLiteral("<= 150 ms at 1M"));
    reportDetail(QStringLiteral("first open after an edit, %1 people, repaint included (median of %2; %3 of "
                                "them opened on the person linked)")
                     .arg(k1M)
                     .arg(ctx.runs)
                     .arg(openedOnLink));
    reportDetail(QStringLiteral("in the open list: End %1, scroll bar to the middle %2, Page Up %3")
                     .arg(formatMs(median(ends)), formatMs(median(middles)), formatMs(median(pageUps))));
    reportDetail(QStringLiteral("typing \"%1\" a letter at a time: %2 a letter, the slowest %3")
                     .arg(kTyped, formatMs(median(letters)),
                          formatMs(*std::max_element(letters.begin(), letters.end()))));
}
const FigureRegistrar dropdownReg("dropdown_1m", dropdownFigure);

void findAllFigure(const FigureContext& ctx) {
    DataFolderCopy data(k1M);
    AppState app;
    app.programFolder = data.folder();
    app.settings.dataFolder = data.folder();
    std::vector<double> opens, ends;
    int rows = 0;
    for (int run = 0; run <= ctx.runs; ++run) {
        std::unique_ptr<FrmFind> find;
        // What the menu command does: load the window, show it, paint the list.
        const double open = timeMs([&] {
            find = std::make_unique<FrmFind>(app);
            find->show();
            settleEvents();
        });
        rows = find->model().rowCount();
        const double end = timedKey(find->DBList1(), Qt::Key_End);
        find->hide();
        find.reset();
        settleEvents();
        if (run > 0) {
            opens.push_back(open);
            ends.push_back(end);
        }
    }
    if (rows != k1M)
        throw Error(Error::Code::Engine, QStringLiteral("the find list holds %1 people").arg(rows));
    expectNoMessages(QStringLiteral("findall_1m"));
    reportValue(QStringLiteral("findall_1m"), median(opens), QStringLiteral("ms"),
                QStringLiteral("<= 150 ms at 1M"));
    reportDetail(QStringLiteral("the window loaded, shown and its list of %1 painted (median of %2); End in "
                                "the list %3")
                     .arg(rows)
                     .arg(ctx.runs)
                     .arg(formatMs(median(ends))));
}
const FigureRegistrar findAllReg("findall_1m", findAllFigure);

// Texts typed into the find window at a million people: one letter that
// begins a sixth of the names, a common beginning, a rare one, one nobody
// has, and the start of a phone number.
const QStringList kFindTexts = {QStringLiteral("s"), QStringLiteral("mar"), QStringLiteral("kennedy"),
                                QStringLiteral("qqx"), QStringLiteral("(5")};

void findTextFigure(const FigureContext& ctx) {
    DataFolderCopy data(k1M);
    AppState app;
    app.programFolder = data.folder();
    app.settings.dataFolder = data.folder();
    auto find = std::make_unique<FrmFind>(app);
    find->show();
    settleEvents();
    const long rssBefore = currentRssKb();
    std::vector<double> worst;
    QStringList details;
    long rssGrowth = 0;
    for (const QString& text : kFindTexts) {
        std::vector<double> times;
        for (int run = 0; run <= ctx.runs; ++run) {
            // Back to the full list between runs, so each search lists anew.
            find->Text1()->clear();
            find->finder();
            settleEvents();
            find->Text1()->setText(text);
            const double ms = timeMs([&] {
                find->finder();
                settleEvents();
            });
            if (run > 0)
                times.push_back(ms);
            rssGrowth = std::max(rssGrowth, currentRssKb() - rssBefore);
        }
        worst.push_back(median(times));
        details << QStringLiteral("\"%1\" %2 rows in %3")
                       .arg(text)
                       .arg(find->model().rowCount())
                       .arg(formatMs(median(times)));
    }
    expectNoMessages(QStringLiteral("findtext_1m"));
    reportValue(QStringLiteral("findtext_1m"), *std::max_element(worst.begin(), worst.end()),
                QStringLiteral("ms"), QStringLiteral("<= 150 ms at 1M, the slowest text"));
    reportDetail(
        QStringLiteral("typed, finder() and the list painted (median of %1): %2; memory grew %3 at most")
            .arg(ctx.runs)
            .arg(details.join(QStringLiteral(", ")), formatMb(double(rssGrowth))));
}
const FigureRegistrar findTextReg("findtext_1m", findTextFigure);

} // namespace

} // namespace tolva::bench
