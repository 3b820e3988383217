/*
 * Decides what the help line says for a control, given its object name: a fixed hint, the status
 * text, or the default action. helpLineActionFor asks three sources in turn, the hint table, the
 * names starting with Jmp, then the list of names that bring the status back, and the first match
 * wins.
 */
#include "editing/helphints.h"

#include <QHash>
#include <QStringList>

namespace tolva {
namespace {

// Built on the first call and kept, since mouse moves ask for it again and again. Names must match
// exactly, letter case included.
const QHash<QString, QString>& hints() {
    static const QHash<QString, QString> table{
        {"Text3", "prefix for person's name, ie: Mr, Ms, Dr"},
        {"Text1", "Person's first name"},
        {"Text2", "person's last name"},
        {"Text4", "suffix to person's name, ie: CPA, MD, PhD"},
        {"Text12", "person's job title or description"},
        {"Text5", "name of the person's company or organization"},
        {"Text8", "primary telephone number (auto-formatting field)"},
        {"Text13", "fax telephone number (auto-formatting field)"},
        {"Text11", "home telephone number (auto-formatting field)"},
        {"Text6", "address: street address"},
        {"Text9", "address: name of city"},
        {"Text10", "address: state abbreviation"},
        {"Text7", "address: zip code"},
        {"DBCombo1", "person who referred this person to you"},
        {"Text15", "notes (can be tolva searched)"},
        {"TolvaBox", "show records containing this word"},
        {"Picture4", "add a new person"},
        {"Picture1", "prints current person's information"},
        {"Picture2", "go to previous person"},
        {"Picture3", "go to next person"},
        {"Picture5", "tolva people based on keyword"},
        {"Picture6", "back to the main menu"},
    };
    return table;
}

bool restoresStatus(const QString& name) {
    static const QStringList names{"frmEdit", "hlp",    "Label3",  "Label2", "Label1", "Label9", "Label6",
                                   "Label4",  "Label5", "Label10", "Label7", "Label8", "Data2"};
    return names.contains(name);
}

} // namespace

HelpLineAction helpLineActionFor(const QString& objectName) {
    if (auto it = hints().find(objectName); it != hints().end())
        return {HelpLineAction::Hint, it.value()};
    if (objectName.startsWith(QLatin1String("Jmp"))) {
        bool ok = false;
        // Jmp0 to Jmp25 are the letters A to Z. A bare Jmp, Jmp26 or JmpX fails the test and falls
        // through to the status list.
        const int index = objectName.mid(3).toInt(&ok);
        if (ok && index >= 0 && index < 26)
            return {HelpLineAction::Hint, letterHint(index)};
    }
    if (restoresStatus(objectName))
        return {HelpLineAction::Status, {}};
    return {};
}

QString letterHint(int index) {
    // 65 is the code of A, so index 3 gives D; the index has to stay within 0 to 25.
    return QStringLiteral("Jump to last name '") + QChar(65 + index) + QLatin1Char('\'');
}

} // namespace tolva
