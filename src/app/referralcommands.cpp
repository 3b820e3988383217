#include "app/referralcommands.h"

#include "app/app.h"
#include "base/error.h"
#include "base/prompter.h"
#include "base/ui/inputblock.h"
#include "mainwin/ui/frmedit.h"
#include "print/ui/printsession.h"
#include "referrals/ui/frmtree.h"
#include "roster/roster.h"
#include "store/personfields.h"
#include "store/usermessages.h"

namespace tolva {

namespace {

// The tree window of the run, one at a time, owned by the App. While it is
// up the main window is hidden, as for the find window; closing it brings
// the main window back, which takes over a person chosen in the tree.
class TreeWindowOfApp final : public QObject {
public:
    TreeWindowOfApp(App& app, print::PrintSession& print) : QObject(&app), m_app(app), m_print(print) {}
    ~TreeWindowOfApp() override {
        if (m_window)
            m_window->disconnect(this);
    }

    void open() {
        FrmEdit* edit = m_app.frmEdit();
        if (!edit)
            return;
        const QStringList person = m_app.personFields();
        bool ok = false;
        const qint64 id = person.value(people::ID).toLongLong(&ok);
        if (!ok || id <= 0) {
            prompter().message(QStringLiteral("No person is shown.") + QChar(13) +
                               QStringLiteral("Move to a person, then open the referral tree."));
            return;
        }
        WaitCursor wait;
        try {
            // The tree reads the file: what was typed for this person is kept first.
            edit->roster().writeForExit();
            m_window.reset();
            m_window = std::make_unique<referrals::FrmTree>(m_app.databasePath(), id);
        } catch (const Error& e) {
            prompter().message(messageForUser(e, m_app.databasePath()));
            return;
        }
        connect(m_window.get(), &referrals::FrmTree::personChosen, this, [this](qint64 chosen) {
            m_app.state().PendingFindId = int(chosen);
            m_app.state().PendingFindText.clear();
        });
        connect(m_window.get(), &referrals::FrmTree::printRequested, this, [this](qint64 root) {
            const InputBlock block;
            m_print.printReferralTree(m_app.settings(), root);
        });
        connect(m_window.get(), &referrals::FrmTree::closed, this, [this] {
            // Deleted once its own close is over.
            m_window.release()->deleteLater();
            m_app.showMainWindow();
        });
        // Over the main window, which it stands in for while it is up.
        m_window->move(edit->frameGeometry().center() - m_window->rect().center());
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        edit->hide();
    }

private:
    App& m_app;
    print::PrintSession& m_print;
    std::unique_ptr<referrals::FrmTree> m_window;
};

} // namespace

void defineReferralCommands(App& app, print::PrintSession& print) {
    auto* tree = new TreeWindowOfApp(app, print);
    app.commands().define(QStringLiteral("mtree"), [tree] { tree->open(); });
    app.commands().define(QStringLiteral("mprefsall"), [&app, &print] {
        const InputBlock block;
        print.printBestReferralsInAll(app.settings());
    });
}

} // namespace tolva
