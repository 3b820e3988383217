/*
 * Asks through the prompter for the owner's name and three address lines, saves them with the
 * other settings, and builds and shows the about message. The answers go into a copy that replaces
 * the caller's settings only after the save succeeds, so a false result leaves them unchanged.
 */
#include "config/returnaddress.h"

#include "base/error.h"
#include "base/maker.h"
#include "base/prompter.h"

#include <QStringList>

namespace tolva {
namespace {

constexpr int kNameAsks = 3;

// A box that returns no value counts as empty text, so callers cannot tell it from an empty
// answer.
QString ask(const QString& prompt, const QString& title) {
    return prompter().inputBox(prompt, title).value_or(QString());
}

} // namespace

bool ChangeReturnAddress(Settings& settings, const QString& programFolder) {
    QString name;
    for (int asked = 1; asked <= kNameAsks; ++asked) {
        name = ask(QStringLiteral("Enter the owner's name (at least 3 characters)"),
                   QStringLiteral("Return address: owner's name (%1 of %2)").arg(asked).arg(kNameAsks));
        if (name.size() >= 3)
            break;
    }
    if (name.size() < 2) {
        prompter().message(kNameRequired);
        return false;
    }
    Settings changed = settings;
    changed.ownerName = name;
    // Address lines are not checked or asked again: an empty answer replaces the stored line.
    changed.returnAddressLine1 =
        ask(QStringLiteral("Enter first line of address"), QStringLiteral("Return address: first line"));
    changed.returnAddressLine2 =
        ask(QStringLiteral("Enter second line of address"), QStringLiteral("Return address: second line"));
    changed.returnAddressLine3 =
        ask(QStringLiteral("Enter third line of address"), QStringLiteral("Return address: third line"));
    try {
        WaitCursor wait;
        // SaveSettings replaces the file whole only once the new one is
        // written, so the old file is not removed first.
        SaveSettings(changed, programFolder);
    } catch (const Error& e) {
        prompter().message(e.message());
        return false;
    }
    settings = changed;
    return true;
}

QString aboutText() {
    const QStringList lines{maker::kProduct,   {}, maker::kStreet, maker::kCity, {},
                            maker::kTelephone, {}, maker::kEmail,  {},           maker::kWeb};
    QString text;
    // Each entry ends in a carriage return, the last included, so an empty entry shows as a blank
    // line.
    for (const QString& line : lines)
        text += line + QLatin1Char('\r');
    return text;
}

void ShowAbout() {
    prompter().message(aboutText());
}

} // namespace tolva
