/*
 * Turns an Error into text for the user, choosing by its code. Busy and ReadOnly give three lines:
 * the cause, the file's path and a remedy whose ending again() picks from the action. NullKey
 * gives the last-name text; any other code passes the error's own message through, without path or
 * action.
 */
#include "base/failuremessage.h"

#include <QDir>
#include <QStringList>

namespace tolva {
namespace {

QString lines(std::initializer_list<QString> parts) {
    return QStringList(parts).join(QLatin1Char('\r'));
}

// What the user does again once the cause is gone.
QString again(UserAction action) {
    // Each text completes a sentence begun in failureMessage, hence the small first letter: Busy
    // with Print ends "Close that program, then print again."
    switch (action) {
    case UserAction::Save:
        return QStringLiteral("save again. What you typed is still on the screen.");
    case UserAction::Search:
        return QStringLiteral("search again.");
    case UserAction::Export:
        return QStringLiteral("export again.");
    case UserAction::Import:
        return QStringLiteral("import again.");
    case UserAction::Print:
        return QStringLiteral("print again.");
    case UserAction::DataMove:
        return QStringLiteral("move the data again.");
    }
    return {};
}

} // namespace

// Keep these codes in step with the cases of failureMessage that show the path.
bool isDataFileFailure(const Error& e) {
    return e.code() == Error::Code::Busy || e.code() == Error::Code::ReadOnly;
}

QString lastNameNeededMessage() {
    return lines({QStringLiteral("A person needs a last name to be kept."),
                  QStringLiteral("Type a last name, or the person will not be stored.")});
}

QString failureMessage(const Error& e, UserAction action, const QString& databasePath) {
    const QString path = QDir::toNativeSeparators(databasePath);
    switch (e.code()) {
    case Error::Code::Busy:
        return lines({QStringLiteral("The data file is in use by another program"), path,
                      QStringLiteral("Close that program, then ") + again(action)});
    case Error::Code::ReadOnly:
        return lines({QStringLiteral("The data file cannot be written: it or its folder is read-only"), path,
                      QStringLiteral("Make them writable, then ") + again(action)});
    case Error::Code::NullKey:
        // The last name is the only field that must have a value.
        return lastNameNeededMessage();
    default:
        return e.message();
    }
}

} // namespace tolva
