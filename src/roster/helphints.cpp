/*
 * Decides what the help line does for the control under the mouse. The first match wins: the hint
 * of the person field behind the box, the fixed table, the letter labels, and last the names that
 * put the status back. Other names change nothing.
 */
#include "roster/helphints.h"

#include "store/personfields.h"

#include <QHash>
#include <QStringList>

namespace tolva {
namespace {

const QHash<QString, QString>& hints() {
    static const QHash<QString, QString> table{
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
    if (const people::PersonField* f = people::personFieldOfBox(objectName); f && f->hint)
        return {HelpLineAction::Hint, QString::fromLatin1(f->hint)};
    if (auto it = hints().find(objectName); it != hints().end())
        return {HelpLineAction::Hint, it.value()};
    // Jmp3 gives index 3 and the hint for 'D'. Jmp alone fails toInt and Jmp26 is out of range;
    // both fall through and end as Nothing.
    if (objectName.startsWith(QLatin1String("Jmp"))) {
        bool ok = false;
        const int index = objectName.mid(3).toInt(&ok);
        if (ok && index >= 0 && index < 26)
            return {HelpLineAction::Hint, letterHint(index)};
    }
    if (restoresStatus(objectName))
        return {HelpLineAction::Status, {}};
    return {};
}

QString letterHint(int index) {
    // 65 is the code of 'A', so index 3 gives 68, 'D'. helpLineActionFor keeps the index within 0
    // to 25.
    return QStringLiteral("Jump to last name '") + QChar(65 + index) + QLatin1Char('\'');
}

} // namespace tolva
