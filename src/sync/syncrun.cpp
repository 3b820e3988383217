/*
 * Brings the people in the data file and the cards of a server's address book into agreement. A
 * run gives people without a state row a UID and an href, lists the server's cards, fetches those
 * whose ETag differs and merges them into the file; then it deals with cards the server lost, and
 * last sends or deletes what changed here. The state row of a person holds the href, the ETag and
 * the card both sides last agreed on, which is the base of the merge. Database changes are
 * committed in small transactions along the way, so a run cut short keeps what it had finished.
 */
#include "sync/syncrun.h"

#include "base/error.h"
#include "base/prompter.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/engine/transaction.h"
#include "store/peopledb.h"
#include "sync/davclient.h"
#include "sync/synccard.h"
#include "sync/synclog.h"
#include "sync/syncmerge.h"
#include "sync/syncstate.h"

#include <QSaveFile>
#include <QUuid>

namespace tolva::sync {

using namespace people;

// Removals are named only when there were some: 2 sent and 1 received reads "2 sent, 1 received, 0
// merged, 0 conflicts, at 14:05".
QString SyncReport::summary() const {
    QString s = QStringLiteral("%1 sent, %2 received, %3 merged, %4 conflicts")
                    .arg(sent)
                    .arg(received)
                    .arg(merged)
                    .arg(conflicts);
    if (removedHere > 0)
        s += QStringLiteral(", %1 removed here").arg(removedHere);
    if (removedThere > 0)
        s += QStringLiteral(", %1 removed on the server").arg(removedThere);
    return s + QStringLiteral(", at ") + at.toString(QStringLiteral("HH:mm"));
}

SyncRun::SyncRun(const QString& dataFolder, DavClient& client, const QUrl& book)
    : m_folder(dataFolder), m_client(client), m_book(book) {}

namespace {

using PersonRow = std::array<QString, FieldCount>;

// The sync's view of the file while it runs: the state rows with lookups
// by href and UID, kept in step with every row it saves.
class Rows {
public:
    explicit Rows(SyncState& st) : m_st(st) {
        for (const SyncRow& r : st.rows())
            index(r);
    }
    // The pointer leads into m_rows, so it must not be used after a save or drop has changed that
    // hash.
    const SyncRow* byPerson(qint64 p) const {
        const auto it = m_rows.constFind(p);
        return it == m_rows.constEnd() ? nullptr : &it.value();
    }
    // An unknown href yields 0, which stands for no person, so the lookup ends in a null pointer.
    const SyncRow* byHref(const QString& h) const { return byPerson(m_href.value(h, 0)); }
    const SyncRow* byUid(const QString& u) const { return byPerson(m_uid.value(u, 0)); }
    qint64 personOfUid(const QString& u) const { return m_uid.value(u, 0); }
    // The old row goes first so that its old href and UID stop leading to the person, as when a
    // card moves from a.vcf to b.vcf.
    void save(const SyncRow& r) {
        drop(r.person);
        m_st.save(r);
        index(r);
    }
    void drop(qint64 p) {
        // The two lookups are cleared through r before m_rows.remove, which destroys the row r
        // points to.
        if (const SyncRow* r = byPerson(p)) {
            m_href.remove(r->href);
            m_uid.remove(r->uid);
            m_rows.remove(p);
        }
        m_st.drop(p);
    }
    QList<SyncRow> all() const { return m_rows.values(); }

private:
    void index(const SyncRow& r) {
        m_rows.insert(r.person, r);
        m_href.insert(r.href, r.person);
        m_uid.insert(r.uid, r.person);
    }
    SyncState& m_st;
    QHash<qint64, SyncRow> m_rows;
    QHash<QString, qint64> m_href;
    QHash<QString, qint64> m_uid;
};

// What the server shows when an ETag did not come with a write: any
// listing will differ from it, and the fetch that follows finds both sides
// alike.
const QString kUnknownEtag = QStringLiteral("-");

class Run {
public:
    Run(const QString& folder, DavClient& client, const QUrl& book)
        : m_folder(folder), m_client(client), m_book(book), m_db(db::Database::open(databasePath(folder))),
          m_conn(m_db->connection()), m_st(m_conn), m_bookPath(book.path(QUrl::FullyEncoded)) {
        // Hrefs are made by appending to this path: without the slash, "/cards/me" and "abc.vcf"
        // would give "/cards/meabc.vcf".
        if (!m_bookPath.endsWith(QLatin1Char('/')))
            m_bookPath += QLatin1Char('/');
    }

    SyncReport run() {
        m_report.at = QDateTime::currentDateTime();
        // Must come before m_rows is made, because Rows reads the state rows once, in its
        // constructor.
        forgetOtherBook();
        m_rows.emplace(m_st);
        giveEveryoneAUid();
        const Listing listing = list();
        m_people = m_st.people();
        // A snapshot from before anything is received: it tells edits made here from marks this
        // run sets while it stores cards.
        m_changed = m_st.changed();

        QStringList fetch;
        for (auto it = listing.etags.constBegin(); it != listing.etags.constEnd(); ++it) {
            const SyncRow* r = m_rows->byHref(it.key());
            // A card is fetched when its href is unknown or its ETag is not the stored one; the
            // rest are taken as unchanged.
            if (!r || r->etag != it.value())
                fetch << it.key();
        }
        for (const FetchedCard& c : m_client.multiget(m_book, fetch))
            receive(c);

        // Runs after the fetched cards are received: a card that moved to a new href has by then
        // been found by its UID and saved there, so its old href no longer counts as a removal. It
        // runs before push, which sends the cards to be put back.
        removedOnServer(listing);
        push();
        relink();
        // Stored last, so a run that fails earlier starts again from the old token and is told of
        // the same changes once more.
        if (!listing.token.isEmpty())
            m_st.setValue(QStringLiteral("token"), listing.token);
        return m_report;
    }

private:
    void forgetOtherBook() {
        const QString book = m_book.toString();
        if (m_st.value(QStringLiteral("book")) == book)
            return;
        // The reset and the new book are committed together; if this fails, the old book stays
        // recorded and the next run comes here again.
        db::Transaction t(m_conn);
        m_st.reset();
        m_st.setValue(QStringLiteral("book"), book);
        t.commit();
    }

    // Every person gets a UID and an href before a card is sent, so a card
    // sent by a sync that was cut short is found again under the same name.
    void giveEveryoneAUid() {
        const auto people = m_st.people();
        db::Transaction t(m_conn);
        for (auto it = people.constBegin(); it != people.constEnd(); ++it)
            if (!m_rows->byPerson(it.key())) {
                const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
                // The empty ETag and card mark a person never sent: push picks up rows without an
                // ETag, and a merge then starts from an empty base.
                m_rows->save(SyncRow{it.key(), uid, m_bookPath + uid + QStringLiteral(".vcf"), {}, {}});
            }
        t.commit();
    }

    // Whether the server offers sync-collection is asked once and remembered. With it, the stored
    // token is tried first, then an empty token for a full listing; a plain ETag listing is the
    // last resort.
    Listing list() {
        std::optional<QString> offers = m_st.value(QStringLiteral("sync-collection"));
        if (!offers) {
            offers = m_client.offersSyncCollection(m_book) ? QStringLiteral("1") : QStringLiteral("0");
            m_st.setValue(QStringLiteral("sync-collection"), *offers);
        }
        if (*offers == QLatin1String("1")) {
            const QString token = m_st.value(QStringLiteral("token")).value_or(QString());
            if (std::optional<Listing> l = m_client.syncCollection(m_book, token))
                return *l;
            qCInfo(lcSync) << "the server no longer knows the change token; listing every card";
            if (std::optional<Listing> l = m_client.syncCollection(m_book, QString()))
                return *l;
        }
        return m_client.listEtags(m_book);
    }

    // Gives the person's values in the form a card has, so they can be compared with one. The
    // referrer's ID becomes a UID: if REFERRED is "12" and person 12 has UID "abc", the result is
    // "abc".
    OwnedFields localFields(qint64 person, const OwnedFields& base) const {
        OwnedFields f;
        const PersonRow& row = m_people[person];
        for (Field field : ownedFieldList())
            f[field] = fitOwned(field, row[field]);
        const qint64 referrer = row[REFERRED].toLongLong();
        const SyncRow* r = referrer > 0 ? m_rows->byPerson(referrer) : nullptr;
        // The referrer must still be among the people; one who was removed leaves the field empty,
        // even if a state row is left.
        if (r && m_people.contains(referrer))
            f[REFERRED] = r->uid;
        else if (referrer <= 0 && !base[REFERRED].isEmpty() && m_rows->personOfUid(base[REFERRED]) == 0)
            f[REFERRED] = base[REFERRED]; // a referrer this file never had stays named
        else
            f[REFERRED].clear();
        return f;
    }

    // No card yet means nothing was agreed on, so the base is empty in every field.
    static OwnedFields fieldsOf(const QByteArray& card) {
        return card.isEmpty() ? OwnedFields() : SyncCard::parse(card).fields();
    }

    // An id of 0 adds a new person, and the returned ID is the one to use from then on. A referrer
    // whose UID is not known yet is stored as 0 and noted for relink.
    qint64 store(qint64 id, const OwnedFields& f) {
        const qint64 referrer = f[REFERRED].isEmpty() ? 0 : m_rows->personOfUid(f[REFERRED]);
        const qint64 stored = m_st.writePerson(id, f, referrer);
        if (!f[REFERRED].isEmpty() && referrer == 0)
            m_relink.insert(stored, f[REFERRED]);
        // m_people must follow the file, since later steps ask it who exists and read the local
        // values from it; for a new person this line adds the entry.
        PersonRow& row = m_people[stored];
        for (Field field : ownedFieldList())
            row[field] = field == REFERRED ? QString::number(referrer) : fitOwned(field, f[field]);
        row[ID] = QString::number(stored);
        return stored;
    }

    // Takes in one card from the server. The person is looked for by href, then by UID; if there
    // is none, the card becomes a new person, otherwise it is merged. An unreadable card is logged
    // and skipped, so it does not stop the run.
    void receive(const FetchedCard& c) {
        std::optional<SyncCard> card;
        try {
            card = SyncCard::parse(c.text);
        } catch (const Error& e) {
            qCWarning(lcSync) << "left a card of the server as it is:" << c.href << e.message();
            return;
        }
        const SyncRow* found = m_rows->byHref(c.href);
        if (!found && !card->uid().isEmpty())
            found = m_rows->byUid(card->uid());
        const OwnedFields remote = card->fields();
        if (!found || !m_people.contains(found->person)) {
            // New on the server, or changed there after it was removed
            // here: the server's card wins, nothing is lost.
            const bool needsUid = card->uid().isEmpty();
            const QString uid = needsUid ? QUuid::createUuid().toString(QUuid::WithoutBraces) : card->uid();
            if (needsUid)
                card->setUid(uid);
            db::Transaction t(m_conn);
            // The old row names a person who is gone. If it stayed, push would take it for a
            // removal made here and delete the card on the server.
            if (found)
                m_rows->drop(found->person);
            const qint64 id = store(0, remote);
            // Without a UID the row gets no ETag, which makes push send the card; the real ETag
            // waits in m_fixUid for that write.
            m_rows->save(
                SyncRow{id, uid, c.href, needsUid ? QString() : c.etag, needsUid ? QByteArray() : c.text});
            if (needsUid) {
                // The card goes back with its new UID, over the one there.
                m_fixUid.insert(id, c.etag);
                m_cardOfNoUid.insert(id, card->text());
            } else {
                m_st.clearChanged(id);
            }
            t.commit();
            ++m_report.received;
            return;
        }
        // A copy, because the save below replaces the entry that found points to.
        const SyncRow row = *found;
        const OwnedFields base = fieldsOf(row.card);
        const OwnedFields local = localFields(row.person, base);
        // A person with no agreed card is merged even without a change mark. The base is then
        // empty, so a field filled on one side only is kept, and one filled differently on both is
        // a conflict.
        const bool changedHere = m_changed.contains(row.person) || row.card.isEmpty();
        MergeResult m;
        if (changedHere) {
            m = mergeThreeWay(base, local, remote);
        } else {
            // Nothing was edited here, so the server's values are taken whole, emptied fields
            // included.
            m.fields = remote;
            m.remoteChanged = true;
        }
        db::Transaction t(m_conn);
        if (m.fields != local)
            store(row.person, m.fields);
        m_rows->save(SyncRow{row.person, row.uid, c.href, c.etag, c.text});
        // If the result equals the server's card there is nothing to send. Otherwise the mark
        // makes push send the merged values, with the ETag just saved.
        if (m.fields == remote)
            m_st.clearChanged(row.person);
        else
            m_st.markChanged(row.person);
        t.commit();
        // Merged means both sides changed and differed; if both made the same edit, neither
        // counter moves.
        if (m.localChanged && m.remoteChanged && local != remote)
            ++m_report.merged;
        else if (m.fields != local)
            ++m_report.received;
        m_report.conflicts += m.conflicts;
    }

    void removedOnServer(const Listing& listing) {
        QList<SyncRow> gone;
        // Only in a complete listing does a missing href mean a removed card. Rows without an ETag
        // are passed over, as their cards are not known to be on the server.
        if (listing.complete) {
            for (const SyncRow& r : m_rows->all())
                if (!r.etag.isEmpty() && !listing.etags.contains(r.href))
                    gone << r;
        } else {
            for (const QString& href : listing.removed)
                if (const SyncRow* r = m_rows->byHref(href))
                    gone << *r;
        }
        QList<SyncRow> remove, sendBack;
        db::Transaction forget(m_conn);
        for (const SyncRow& r : gone) {
            if (!m_people.contains(r.person))
                m_rows->drop(r.person); // gone on both sides
            else if (m_changed.contains(r.person))
                sendBack << r; // changed here since: kept, and sent again
            else
                remove << r;
        }
        forget.commit();
        if (remove.isEmpty() && sendBack.isEmpty())
            return;
        const int total = int(m_people.size());
        // Asks when more than five people or more than a tenth would go: 2 of 20 are removed
        // without a question, 3 of 20 are not.
        if (!remove.isEmpty() && (remove.size() > 5 || remove.size() * 10 > total)) {
            if (!prompter().askYesNo(QStringLiteral("The server no longer has %1 of your people. "
                                                    "Remove them here too?")
                                         .arg(remove.size()),
                                     QStringLiteral("Address book sync"))) {
                // After a "no" these people stay, and their cards are sent to the server again.
                sendBack << remove;
                remove.clear();
            }
        }
        if (!remove.isEmpty()) {
            // Has to come before the removal: it throws when the file cannot be written, and then
            // nobody has been deleted.
            keepRemoved(remove);
            db::Transaction t(m_conn);
            for (const SyncRow& r : remove) {
                m_st.removePerson(r.person);
                m_rows->drop(r.person);
                m_st.clearChanged(r.person);
                m_people.remove(r.person);
            }
            t.commit();
            m_report.removedHere += int(remove.size());
        }
        db::Transaction t(m_conn);
        // The row keeps its old card, so the lines Tolva does not own go back to the server too.
        for (SyncRow r : sendBack) {
            r.etag.clear(); // not on the server: written with If-None-Match
            m_rows->save(r);
            m_st.markChanged(r.person);
            m_sendingBack.insert(r.person);
        }
        t.commit();
    }

    // Every person a sync removes is written to a card file first, as the
    // file holds them now.
    void keepRemoved(const QList<SyncRow>& remove) {
        QByteArray out;
        for (const SyncRow& r : remove) {
            // Starting from the agreed card keeps its photo and other foreign lines in the saved
            // file.
            SyncCard card = r.card.isEmpty() ? SyncCard::blank(r.uid) : SyncCard::parse(r.card);
            card.apply(localFields(r.person, card.fields()));
            out += card.text();
        }
        const QString path = m_folder + QStringLiteral("/removed-by-sync-") +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                             QStringLiteral(".vcf");
        // QSaveFile puts the file in place only at commit, so a failed write leaves no
        // half-written one under this name.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
            throw Error(Error::Code::Io,
                        QStringLiteral("The people the server no longer has cannot be written to %1 (%2); "
                                       "nobody was removed.")
                            .arg(path, file.errorString()));
    }

    void push() {
        // Read afresh rather than from m_changed, since receive and removedOnServer have set and
        // cleared marks meanwhile. Rows without an ETag and rows whose person is gone are added,
        // so they are handled even without a mark.
        QSet<qint64> todo = m_st.changed();
        for (const SyncRow& r : m_rows->all())
            if (r.etag.isEmpty() || !m_people.contains(r.person))
                todo.insert(r.person);
        for (qint64 person : todo) {
            const SyncRow* found = m_rows->byPerson(person);
            if (!found) {
                db::Transaction t(m_conn);
                m_st.clearChanged(person);
                t.commit();
                continue;
            }
            if (m_people.contains(person))
                send(*found, 0);
            else
                removeThere(*found);
        }
    }

    void send(const SyncRow& row, int round) {
        // A card that came without a UID goes back with the one it was
        // given, over the card the server has.
        const bool newUid = m_cardOfNoUid.contains(row.person);
        // Starts from the card the server is known to have, or a blank one, so that apply changes
        // only Tolva's own properties. take() uses up the entry, so a second round works from the
        // state row.
        SyncCard card = newUid               ? SyncCard::parse(m_cardOfNoUid.take(row.person))
                        : row.card.isEmpty() ? SyncCard::blank(row.uid)
                                             : SyncCard::parse(row.card);
        const QString etag = newUid ? m_fixUid.take(row.person) : row.etag;
        const OwnedFields local = localFields(row.person, card.fields());
        // An edit that was undone, or a change in a field no card carries, leaves nothing to send;
        // only the mark is cleared.
        if (!newUid && !etag.isEmpty() && local == card.fields()) {
            db::Transaction t(m_conn);
            m_st.clearChanged(row.person);
            t.commit();
            return;
        }
        card.apply(local);
        if (card.uid().isEmpty())
            card.setUid(row.uid);
        const QByteArray text = card.text();
        const WriteAnswer a = m_client.put(row.href, text, etag);
        // 412 means the condition sent with the write did not hold. It is answered by one merge
        // and one more try; in round 1 it goes on to the check below, so the two calls cannot
        // repeat without end.
        if (a.status == 412 && round == 0) {
            // Changed there meanwhile (or already sent by a sync cut short):
            // fetched again and merged.
            std::optional<FetchedCard> now = m_client.get(row.href);
            // The card has vanished meanwhile, so it is sent as a new one, without an ETag.
            if (!now)
                return send(SyncRow{row.person, row.uid, row.href, {}, row.card}, 1);
            // Makes receive merge the two sides; without it, a person not in the snapshot would
            // simply take the server's values.
            m_changed.insert(row.person);
            receive(*now);
            const SyncRow* after = m_rows->byPerson(row.person);
            // If the merge ended in the server's own values the mark is gone, and no second write
            // is needed.
            if (after && m_st.changed().contains(row.person))
                send(*after, 1);
            return;
        }
        if (!a.ok())
            throw Error(Error::Code::Io,
                        QStringLiteral("The server kept refusing a card (it answered %1).").arg(a.status));
        db::Transaction t(m_conn);
        // The text just sent becomes the base of the next merge.
        m_rows->save(SyncRow{row.person, row.uid, row.href, a.etag.isEmpty() ? kUnknownEtag : a.etag, text});
        m_st.clearChanged(row.person);
        t.commit();
        ++m_report.sent;
        if (m_sendingBack.contains(row.person))
            ++m_report.sentBack;
    }

    void removeThere(const SyncRow& row) {
        // Without an ETag the card is not known to be on the server, so only the state row is
        // dropped.
        if (!row.etag.isEmpty()) {
            // The "-" is this program's own placeholder and matches no card, so it is not passed
            // on as an ETag.
            const WriteAnswer a = m_client.remove(row.href, row.etag == kUnknownEtag ? QString() : row.etag);
            if (a.status == 412) {
                // Changed on the server after it was removed here: it comes
                // back rather than be lost.
                if (std::optional<FetchedCard> now = m_client.get(row.href))
                    receive(*now);
                return;
            }
            if (a.ok())
                ++m_report.removedThere;
        }
        db::Transaction t(m_conn);
        m_rows->drop(row.person);
        m_st.clearChanged(row.person);
        t.commit();
    }

    // Referrers whose cards came later than the people they referred.
    void relink() {
        if (m_relink.isEmpty())
            return;
        db::Transaction t(m_conn);
        for (auto it = m_relink.constBegin(); it != m_relink.constEnd(); ++it) {
            const qint64 referrer = m_rows->personOfUid(it.value());
            // A referrer still unknown is left alone; the stored card goes on naming the UID.
            if (referrer == 0 || !m_people.contains(it.key()) || !m_people.contains(referrer))
                continue;
            // The mark is read before setReferrer, so a person unmarked until then is unmarked
            // afterwards: the link came from the card and is no edit to send. An earlier mark
            // stays.
            const bool wasChanged = m_st.changed().contains(it.key());
            m_st.setReferrer(it.key(), referrer);
            m_people[it.key()][REFERRED] = QString::number(referrer);
            if (!wasChanged)
                m_st.clearChanged(it.key());
        }
        t.commit();
    }

    QString m_folder;
    DavClient& m_client;
    QUrl m_book;
    // Members are initialised in the order they are declared: m_conn comes from m_db and m_st uses
    // m_conn, so these three must keep their order.
    std::unique_ptr<db::Database> m_db;
    db::Connection& m_conn;
    SyncState m_st;
    QString m_bookPath;
    std::optional<Rows> m_rows;
    QHash<qint64, PersonRow> m_people;
    QSet<qint64> m_changed;
    QHash<qint64, QString> m_relink;         // person -> referrer UID not yet here
    QHash<qint64, QString> m_fixUid;         // person -> ETag of its card that had no UID
    QHash<qint64, QByteArray> m_cardOfNoUid; // that card, with the UID it was given
    QSet<qint64> m_sendingBack;
    SyncReport m_report;
};

} // namespace

SyncReport SyncRun::run() {
    // Each call works with a new Run, so its counters and lookups start empty and the database is
    // opened anew.
    Run r(m_folder, m_client, m_book);
    return r.run();
}

} // namespace tolva::sync
