/*
 * Merges one person's fields by comparing both sides with the base, and gathers the server's
 * losing values until every field is settled. They go into the notes last, because the merged
 * NOTES value would otherwise overwrite them.
 */
#include "sync/syncmerge.h"

namespace tolva::sync {

using namespace people;

MergeResult mergeThreeWay(const OwnedFields& base, const OwnedFields& local, const OwnedFields& remote) {
    MergeResult r;
    QStringList lines;
    for (Field f : ownedFieldList()) {
        const QString b = fitOwned(f, base[f]);
        const QString l = fitOwned(f, local[f]);
        const QString s = fitOwned(f, remote[f]);
        r.localChanged = r.localChanged || l != b;
        r.remoteChanged = r.remoteChanged || s != b;
        // Testing l == s first keeps the same edit on both sides from being a conflict: base "1",
        // both "2" gives "2".
        if (l == s || s == b) {
            r.fields[f] = l;
        } else if (l == b) {
            r.fields[f] = s;
        } else {
            r.fields[f] = l;
            ++r.conflicts;
            lines << QStringLiteral("On the server: %1: %2").arg(ownedLabel(f), s);
        }
    }
    if (!lines.isEmpty()) {
        QString& notes = r.fields[NOTES];
        // A line already there from an earlier meeting of the same values is
        // not added again.
        for (const QString& line : lines)
            if (!notes.contains(line)) {
                if (!notes.isEmpty())
                    notes += QLatin1String("\r\n");
                notes += line;
            }
    }
    return r;
}

} // namespace tolva::sync
