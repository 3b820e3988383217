/*
 * Shows the sync settings, takes changes to them, and runs a sync or a search for address books
 * while the user waits. takeFields() copies the widgets into m_settings, and save() does so before
 * it writes the file. findBooks() and syncNow() call takeFields() before password(), because the
 * keyring key is made from the user and server as tidied there. The fingerprint and the last
 * result have no input widget: they come back from the client or syncOnce() and reach the file
 * through save().
 */
#include "sync/ui/frmsync.h"

#include "base/error.h"
#include "base/prompter.h"
#include "base/ui/inputblock.h"
#include "sync/davclient.h"
#include "sync/ui/keyring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tolva::sync {

// An empty password in the store counts as none and leads to the question; an empty answer counts
// as a cancel. What is typed in this dialog is not written to the store here; FrmSync::password()
// does that for its own box.
std::optional<QString> passwordFor(const SyncSettings& s, PasswordStore& store) {
    if (std::optional<QString> kept = store.read(passwordKey(s.user, s.server)); kept && !kept->isEmpty())
        return kept;
    std::optional<QString> typed = prompter().passwordBox(
        QStringLiteral("Password of %1 at %2:").arg(s.user, s.server), QStringLiteral("Address book sync"));
    if (typed && typed->isEmpty())
        return std::nullopt;
    return typed;
}

// The settings are loaded from the member m_settingsFolder, as the parameter has been moved from
// by then. m_settings must stay declared after it.
FrmSync::FrmSync(QString settingsFolder, QString dataFolder, Hooks hooks, PasswordStore& store,
                 QWidget* parent)
    : QWidget(parent, Qt::Window), m_settingsFolder(std::move(settingsFolder)),
      m_dataFolder(std::move(dataFolder)), m_hooks(std::move(hooks)), m_store(store),
      m_settings(loadSyncSettings(m_settingsFolder)) {
    setObjectName(QStringLiteral("frmSync"));
    setWindowTitle(QStringLiteral("Address book sync"));
    const auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    m_server = static_cast<QLineEdit*>(named(new QLineEdit(m_settings.server), "serverBox"));
    m_server->setPlaceholderText(QStringLiteral("https://dav.example.com/"));
    m_user = static_cast<QLineEdit*>(named(new QLineEdit(m_settings.user), "userBox"));
    m_password = static_cast<QLineEdit*>(named(new QLineEdit, "passwordBox"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("kept in the system keyring"));
    m_allowPlain = static_cast<QCheckBox*>(
        named(new QCheckBox(QStringLiteral("Allow an unencrypted connection")), "allowPlain"));
    m_allowPlain->setChecked(m_settings.allowUnencrypted);
    m_find =
        static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Find address books")), "findBooks"));
    m_books = static_cast<QComboBox*>(named(new QComboBox, "bookList"));
    // Without this entry currentData() would be empty until a search, and the next save() would
    // erase the chosen book.
    if (!m_settings.book.isEmpty())
        m_books->addItem(m_settings.bookName.isEmpty() ? m_settings.book : m_settings.bookName,
                         m_settings.book);
    m_syncNow = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("Sync &now")), "syncNow"));
    m_every = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("Sync every")), "syncEvery"));
    m_minutes = static_cast<QSpinBox*>(named(new QSpinBox, "everyMinutes"));
    // The range goes first: a spin box starts with a maximum of 99, so a stored 120 would
    // otherwise be cut to 99. For an interval of 0 the box offers 15 and the tick stays off.
    m_minutes->setRange(1, 24 * 60);
    m_minutes->setValue(m_settings.everyMinutes > 0 ? m_settings.everyMinutes : 15);
    m_every->setChecked(m_settings.everyMinutes > 0);
    m_result = static_cast<QLabel*>(named(new QLabel, "lastResult"));
    m_result->setWordWrap(true);
    showResult();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Server address:"), m_server);
    form->addRow(QStringLiteral("User name:"), m_user);
    form->addRow(QStringLiteral("Password:"), m_password);
    form->addRow(QString(), m_allowPlain);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(m_books, 1);
    findRow->addWidget(m_find);
    form->addRow(QStringLiteral("Address book:"), findRow);
    auto* everyRow = new QHBoxLayout;
    everyRow->addWidget(m_every);
    everyRow->addWidget(m_minutes);
    everyRow->addWidget(new QLabel(QStringLiteral("minutes while Tolva runs")));
    everyRow->addStretch();
    form->addRow(QString(), everyRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* syncRow = new QHBoxLayout;
    syncRow->addWidget(m_syncNow);
    syncRow->addWidget(m_result, 1);
    layout->addLayout(syncRow);

    // Connected after the widgets are filled, as filling them would otherwise fire these signals
    // and save half-set settings.
    connect(m_find, &QPushButton::clicked, this, &FrmSync::findBooks);
    connect(m_syncNow, &QPushButton::clicked, this, [this] { syncNow(); });
    connect(m_every, &QCheckBox::toggled, this, [this] { save(); });
    connect(m_minutes, &QSpinBox::valueChanged, this, [this] { save(); });
    connect(m_books, &QComboBox::currentIndexChanged, this, [this] { save(); });
    connect(m_allowPlain, &QCheckBox::toggled, this, [this] { save(); });
    resize(520, sizeHint().height());
}

void FrmSync::takeFields() {
    m_settings.server = m_server->text().trimmed();
    if (!m_settings.server.isEmpty() && !m_settings.server.contains(QLatin1String("://")))
        m_settings.server.prepend(QStringLiteral("https://"));
    m_settings.user = m_user->text().trimmed();
    m_settings.allowUnencrypted = m_allowPlain->isChecked();
    m_settings.book = m_books->currentData().toString();
    m_settings.bookName = m_books->currentText();
    m_settings.everyMinutes = m_every->isChecked() ? m_minutes->value() : 0;
}

void FrmSync::save() {
    takeFields();
    try {
        saveSyncSettings(m_settingsFolder, m_settings);
    } catch (const Error& e) {
        prompter().message(e.message());
    }
    // Emitted after a failed write as well, since m_settings holds the new values either way.
    emit settingsChanged();
}

std::optional<QString> FrmSync::password() {
    const QString typed = m_password->text();
    if (typed.isEmpty())
        return passwordFor(m_settings, m_store);
    // Kept in the keyring when one answers; otherwise it is asked again at
    // the next sync.
    m_store.write(passwordKey(m_settings.user, m_settings.server), typed);
    m_password->clear();
    return typed;
}

void FrmSync::findBooks() {
    takeFields();
    const std::optional<QString> pw = password();
    if (!pw)
        return;
    DavSettings d;
    d.server = QUrl(m_settings.server);
    d.user = m_settings.user;
    d.password = *pw;
    d.allowUnencrypted = m_settings.allowUnencrypted;
    d.trustedFingerprint = m_settings.fingerprint;
    try {
        // The answers are waited for on this thread: a second click meanwhile
        // is dropped, not run inside the first.
        const InputBlock block;
        const WaitCursor wait;
        DavClient client(d);
        const QList<AddressBook> books = client.findAddressBooks();
        m_settings.fingerprint = client.trustedFingerprint();
        // clear() and the first addItem() change the current index, and each change would run
        // save() on an unfinished list, at first with an empty book. The save() at the end takes
        // the finished list once.
        m_books->blockSignals(true);
        m_books->clear();
        for (const AddressBook& b : books)
            m_books->addItem(b.displayName, b.url.toString());
        m_books->blockSignals(false);
        if (books.isEmpty())
            prompter().message(QStringLiteral("The server has no address book for %1.").arg(m_settings.user));
    } catch (const Error& e) {
        prompter().message(e.message());
    }
    save();
}

bool FrmSync::syncNow() {
    takeFields();
    if (!m_settings.configured()) {
        prompter().message(
            QStringLiteral("Choose an address book first.\rType the server address and the user "
                           "name, then click \"Find address books\"."));
        return false;
    }
    const std::optional<QString> pw = password();
    // The password is settled before the hook runs, so a cancel leaves the person shown unwritten.
    // A hook that is not set counts as consent.
    if (!pw || (m_hooks.beforeSync && !m_hooks.beforeSync()))
        return false;
    bool ok = true;
    {
        // Both guards end with this inner scope, before afterSync shows the people.
        const InputBlock block;
        const WaitCursor wait;
        try {
            syncOnce(m_dataFolder, m_settings, *pw);
        } catch (const Error& e) {
            ok = false;
            prompter().message(e.message());
        }
    }
    // Runs after a failed sync too, because people settled before the failure have already changed
    // in the file.
    if (m_hooks.afterSync)
        m_hooks.afterSync();
    // Writes the fingerprint and last result that syncOnce() put into m_settings; takeFields()
    // leaves both alone.
    save();
    showResult();
    return ok;
}

void FrmSync::showResult() {
    m_result->setText(m_settings.lastResult.isEmpty() ? QStringLiteral("Not synced yet.")
                                                      : m_settings.lastResult);
}

} // namespace tolva::sync
