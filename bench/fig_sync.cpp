// Figures of the address book sync, against a real radicale on loopback:
// the first sync of 10,000 people into an empty address book, and a sync
// with nothing changed, each beside the same requests sent by a plain
// client that has no sync logic (no state, no merge, no card patching).

#include "generator.h"
#include "harness.h"
#include "scratch.h"

#include "base/error.h"
#include "store/engine/connection.h"
#include "store/peopledb.h"
#include "support/radicaleserver.h"
#include "sync/davclient.h"
#include "sync/davxml.h"
#include "sync/syncrun.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace tolva::bench {

namespace {

constexpr qint64 k10k = 10000;

sync::DavSettings alice(const QUrl& server) {
    sync::DavSettings s;
    s.server = server;
    s.user = QStringLiteral("alice");
    s.password = QStringLiteral("secret");
    // Radicale reads every card of a large book afresh after it changed
    // behind its back: minutes without a byte.
    s.timeoutMs = 20 * 60 * 1000;
    return s;
}

// A client of the plainest kind: one request, waited for, its status back.
class PlainClient {
public:
    int send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
             const QList<std::pair<QByteArray, QByteArray>>& headers = {}) {
        QNetworkRequest r(url);
        r.setRawHeader("Authorization", "Basic " + QByteArray("alice:secret").toBase64());
        for (const auto& [k, v] : headers)
            r.setRawHeader(k, v);
        QNetworkReply* reply = m_net.sendCustomRequest(r, verb, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        m_body = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return status;
    }
    QByteArray body() const { return m_body; }

private:
    QNetworkAccessManager m_net;
    QByteArray m_body;
};

// The people of the file as the plainest 3.0 cards: N, FN, ORG and a UID.
QList<QByteArray> plainCards(const QString& database) {
    db::Connection c(database, db::Connection::Mode::ReadOnly);
    db::Statement s = c.prepare(QStringLiteral("SELECT ID, LAST_NAME, FIRST_NAME, COMPANY FROM Data"));
    QList<QByteArray> cards;
    while (s.step())
        cards << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:plain-" + QByteArray::number(s.columnInt64(0)) +
                     "\r\nN:" + s.columnText(1).toUtf8() + ";" + s.columnText(2).toUtf8() +
                     ";;;\r\nFN:" + s.columnText(2).toUtf8() + " " + s.columnText(1).toUtf8() +
                     "\r\nORG:" + s.columnText(3).toUtf8() + "\r\nEND:VCARD\r\n";
    return cards;
}

void makeEmptyPeopleFile(const QString& path) {
    if (!CreateFile(path))
        throw Error(Error::Code::Io, QStringLiteral("no people file at %1").arg(path));
}

struct Server {
    test::RadicaleServer radicale;
    int books = 0;
    Server() {
        if (!radicale.isRunning())
            throw Error(Error::Code::Io, radicale.error());
    }
    QUrl newBook() {
        const QUrl b = radicale.makeBook(QStringLiteral("alice"), QStringLiteral("bench%1").arg(++books));
        if (!b.isValid())
            throw Error(Error::Code::Io, QStringLiteral("radicale made no address book"));
        return b;
    }
};

// Radicale checks the whole book for every card written to it, so a card
// takes time growing with the book: 10,000 written one by one take hours on
// either side. The figure is measured on a book the server can fill in
// seconds, by both sides alike, and reported under its own size.
constexpr qint64 kFirstSyncPeople = 300;

void syncFirstFigure(const FigureContext& ctx) {
    reportSkipped(QStringLiteral("sync_first_10k"),
                  QStringLiteral("radicale takes time growing with the address book for each card written; "
                                 "measured with %1 people below")
                      .arg(kFirstSyncPeople));
    ScratchFolder scratch;
    const QString source = scratch.file(QStringLiteral("source.mdb"));
    writePeopleDatabase(source, kFirstSyncPeople);
    Server server;
    const QString target = people::databasePath(scratch.path());
    const QList<QByteArray> cards = plainCards(source);
    QUrl book;
    int sent = 0;
    const Work ours{[&] {
                        sync::DavClient c(alice(server.radicale.url()));
                        sent = sync::SyncRun(scratch.path(), c, book).run().sent;
                    },
                    [&] {
                        QFile::remove(target);
                        copyFile(source, target);
                        book = server.newBook();
                    }};
    const Work baseline{
        [&] {
            PlainClient p;
            p.send("PROPFIND", book, sync::propfindBody({QStringLiteral("d:supported-report-set")}),
                   {{"Depth", "0"}});
            p.send("REPORT", book, sync::syncCollectionBody(QString()), {{"Depth", "1"}});
            int n = 0;
            for (const QByteArray& card : cards) {
                const QUrl url = book.resolved(QUrl(QStringLiteral("plain-%1.vcf").arg(++n)));
                if (p.send("PUT", url, card, {{"If-None-Match", "*"}, {"Content-Type", "text/vcard"}}) != 201)
                    throw Error(Error::Code::Io, QStringLiteral("the plain client's PUT failed"));
            }
        },
        [&] { book = server.newBook(); }};
    const Comparison c = compare(std::min(ctx.runs, 3), ours, baseline);
    expectNoMessages(QStringLiteral("sync_first_10k"));
    if (sent != kFirstSyncPeople)
        throw Error(Error::Code::Engine,
                    QStringLiteral("%1 cards sent of %2").arg(sent).arg(kFirstSyncPeople));
    reportRatio(QStringLiteral("sync_first_%1").arg(kFirstSyncPeople), c, QStringLiteral("<= 1.5"));
}
const FigureRegistrar syncFirstReg("sync_first_10k", syncFirstFigure);

void syncIdleFigure(const FigureContext& ctx) {
    const QString source = cachedPeopleDatabase(k10k);
    Server server;
    ScratchFolder scratch;
    const QUrl book = server.newBook();
    // The 10,000 cards are put into the server's folder directly (written
    // one by one they would take hours, see above); the first sync takes
    // them in.
    {
        const QString folder =
            server.radicale.bookFolder(QStringLiteral("alice"), book.path().section('/', 2, 2));
        int n = 0;
        for (const QByteArray& card : plainCards(source)) {
            QFile f(folder + QStringLiteral("/plain-%1.vcf").arg(++n));
            if (!f.open(QIODevice::WriteOnly) || f.write(card) != card.size())
                throw Error(Error::Code::Io, f.fileName());
        }
        QFile::remove(people::databasePath(scratch.path()));
        makeEmptyPeopleFile(people::databasePath(scratch.path()));
        sync::DavClient c(alice(server.radicale.url()));
        const sync::SyncReport first = sync::SyncRun(scratch.path(), c, book).run();
        if (first.received != k10k)
            throw Error(Error::Code::Engine,
                        QStringLiteral("%1 people received of %2").arg(first.received).arg(k10k));
    }
    int requests = 0;
    int sent = -1;
    const Work ours{[&] {
        sync::DavClient c(alice(server.radicale.url()));
        const sync::SyncReport r = sync::SyncRun(scratch.path(), c, book).run();
        sent = r.sent + r.received;
        requests = c.requestCount();
    }};
    QString token;
    {
        PlainClient p;
        p.send("REPORT", book, sync::syncCollectionBody(QString()), {{"Depth", "1"}});
        token = sync::parseMultistatus(p.body()).syncToken;
    }
    const Work baseline{[&] {
        PlainClient p;
        p.send("REPORT", book, sync::syncCollectionBody(token), {{"Depth", "1"}});
    }};
    const Comparison c = compare(ctx.runs, ours, baseline);
    expectNoMessages(QStringLiteral("sync_idle_10k"));
    if (sent != 0)
        throw Error(Error::Code::Engine, QStringLiteral("an idle sync moved %1 people").arg(sent));
    reportValue(QStringLiteral("sync_idle_10k"), c.ours, QStringLiteral("ms"),
                QStringLiteral("<= 1000 ms, <= 2 requests"));
    reportDetail(QStringLiteral("%1 requests; the plain client's one request %2")
                     .arg(requests)
                     .arg(formatMs(c.baseline)));
}
const FigureRegistrar syncIdleReg("sync_idle_10k", syncIdleFigure);

} // namespace

} // namespace tolva::bench
