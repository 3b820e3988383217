#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

namespace tolva::sync {

class DavClient;

struct SyncReport {
    int sent = 0;         // cards written to the server
    int received = 0;     // people added or changed here from the server
    int merged = 0;       // people changed on both sides
    int conflicts = 0;    // fields changed differently on both sides
    int removedHere = 0;  // people removed here because the server no longer has them
    int removedThere = 0; // cards removed on the server because they were removed here
    int sentBack = 0;     // cards the server lost that were written to it again
    QDateTime at;
    // "12 sent, 3 received, 1 merged, 0 conflicts, at 14:02"
    QString summary() const;
};

// One sync of the people file of dataFolder with the address book at book.
// Each person is settled in a transaction of its own, after the server took
// its card: a sync cut short (the server gone, the program killed) leaves
// every person as before or as merged, and the next sync goes on from there
// without sending a card twice. Before it removes more than 5 people or a
// tenth of the table it asks the user; every person it removes is first
// written to removed-by-sync-<date-time>.vcf in the data folder. Raises
// tolva::Error; what was settled before the failure stays settled.
class SyncRun {
public:
    SyncRun(const QString& dataFolder, DavClient& client, const QUrl& book);
    SyncReport run();

private:
    QString m_folder;
    DavClient& m_client;
    QUrl m_book;
};

} // namespace tolva::sync
