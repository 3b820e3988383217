/*
 * Speaks CardDAV to one server over blocking calls: finding address books, listing their cards,
 * and fetching, writing and removing them. The public operations build a request and pass it to
 * send(), which follows redirects and turns a 401 into an error, while sendOnce() does one
 * exchange, with the transport check, the certificate question and the size limit. Answers in XML
 * go through parseMultistatus(), and card addresses come back as encoded paths, so they can be
 * compared as strings. A certificate the user accepts is kept in the client's settings and serves
 * its later requests. Failures are thrown as Error; statuses a caller can act on are returned.
 */
#include "sync/davclient.h"

#include "base/error.h"
#include "base/prompter.h"
#include "sync/davxml.h"
#include "sync/synclog.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>

namespace tolva::sync {

namespace {

bool isThisMachine(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

// The bytes 0A FF become "0A:FF"; a whole SHA-256 digest gives 32 pairs. The form must stay as it
// is, upper case and colons included, because sendOnce() compares it as a string with the stored
// fingerprint.
QString fingerprintOf(const QSslCertificate& cert) {
    const QByteArray hex = cert.digest(QCryptographicHash::Sha256).toHex().toUpper();
    QStringList pairs;
    for (qsizetype i = 0; i < hex.size(); i += 2)
        pairs << QString::fromLatin1(hex.mid(i, 2));
    return pairs.join(QLatin1Char(':'));
}

Error failure(const QString& text) {
    return Error(Error::Code::Io, text);
}

} // namespace

DavClient::DavClient(DavSettings settings)
    : m_settings(std::move(settings)), m_net(std::make_unique<QNetworkAccessManager>()) {
    // Redirects must come back as plain answers, so that send() can compare the host before the
    // password goes out again.
    m_net->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // sendOnce() owns each reply through a unique_ptr; a manager that deleted replies too would
    // free them twice.
    m_net->setAutoDeleteReplies(false);
}

DavClient::~DavClient() = default;

// Throws unless the scheme is https, or http to this machine or with the user's consent.
// sendOnce() calls it before it builds the request, so an address reached by redirect is checked
// as well as the one first asked for.
void DavClient::checkTransport(const QUrl& url) const {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return;
    if (scheme != QLatin1String("http"))
        throw failure(QStringLiteral("The server address must begin with https://."));
    if (!isThisMachine(url.host()) && !m_settings.allowUnencrypted)
        throw failure(
            QStringLiteral("The server address begins with http://, which sends the password "
                           "unencrypted.\rUse https://, or tick \"Allow an unencrypted connection\"."));
}

QUrl DavClient::urlOf(const QString& href) const {
    return m_settings.server.resolved(QUrl(href));
}

// Servers may write the same card as a full address or as a path. Both are reduced to the encoded
// path here, the key used in listings and fetched cards.
QString DavClient::pathOf(const QString& href) const {
    return urlOf(href).path(QUrl::FullyEncoded);
}

// Repeats the request with the same verb, body and headers at each new address. At most six
// requests go out: a redirect in answer to the sixth ends in the error below the loop. The
// returned url is the address that answered, which callers need for resolving the hrefs in the
// body.
DavClient::Answer DavClient::send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                                  const QList<std::pair<QByteArray, QByteArray>>& headers) {
    QUrl at = url;
    for (int hop = 0; hop < 6; ++hop) {
        Answer a = sendOnce(verb, at, body, headers);
        if (a.status == 301 || a.status == 302 || a.status == 303 || a.status == 307 || a.status == 308) {
            // sendOnce() leaves the url unchanged when a redirect names no target, so this also
            // stops a redirect that leads nowhere.
            if (a.url == at)
                break;
            // The password goes only to the server it was typed for.
            if (a.url.host() != url.host() || a.url.port() != url.port())
                throw failure(QStringLiteral("The server sends the request on to another server (%1); "
                                             "enter that address instead.")
                                  .arg(a.url.host()));
            at = a.url;
            continue;
        }
        // Handled here for all verbs, so the operations below never see a 401 among their
        // statuses.
        if (a.status == 401)
            throw failure(QStringLiteral("The server refused the user name or password."));
        return a;
    }
    throw failure(QStringLiteral("The server sends the request from address to address without end."));
}

// One request and its answer, without following redirects. It blocks its caller in a local event
// loop, so other events of the program are still handled while it waits. HTTP error statuses are
// returned, not thrown; only a missing answer, a refused certificate or too large a body raises
// Error.
DavClient::Answer DavClient::sendOnce(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                                      const QList<std::pair<QByteArray, QByteArray>>& headers) {
    checkTransport(url);
    QNetworkRequest request(url);
    request.setTransferTimeout(m_settings.timeoutMs);
    request.setRawHeader("Authorization",
                         "Basic " +
                             (m_settings.user + QLatin1Char(':') + m_settings.password).toUtf8().toBase64());
    // The type follows from the verb alone: a PUT body is taken for a card, any other body for
    // XML.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          verb == "PUT" ? QByteArray("text/vcard; charset=utf-8")
                                        : QByteArray("application/xml; charset=utf-8"));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    std::unique_ptr<QNetworkReply> reply(m_net->sendCustomRequest(request, verb, body));
    bool tooLarge = false;
    bool refusedCertificate = false;
    // The loop is the context of the connections and is destroyed before the flags and the reply,
    // so no handler can run once the locals it captured are gone.
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        // Stops the transfer as soon as the limit is passed instead of receiving the rest. The
        // abort also finishes the reply and so ends the loop; the flag tells this case from a
        // network failure.
        if (received > m_settings.maxAnswerBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError>& errors) {
        const QSslCertificate cert = reply->sslConfiguration().peerCertificate();
        const QString fp = fingerprintOf(cert);
        // An empty setting never matches, so without a stored fingerprint the user is asked.
        if (!m_settings.trustedFingerprint.isEmpty() && fp == m_settings.trustedFingerprint) {
            reply->ignoreSslErrors(errors);
            return;
        }
        // The question comes once in the life of the client. After a no, later requests with
        // certificate errors are refused without asking; after a yes, the fingerprint stored below
        // lets them pass the test above.
        if (!m_asked) {
            m_asked = true;
            if (prompter().askYesNo(
                    QStringLiteral("The certificate of %1 is not trusted by this system.\r"
                                   "SHA-256 fingerprint: %2\rTrust this certificate from now on?")
                        .arg(url.host(), fp),
                    QStringLiteral("Address book sync"))) {
                m_settings.trustedFingerprint = fp;
                reply->ignoreSslErrors(errors);
                return;
            }
        }
        // Without ignoreSslErrors() the connection fails by itself; the flag only selects the
        // message thrown further down.
        refusedCertificate = true;
    });
    // A reply that has already finished will not emit the signal again, and exec() would then wait
    // for ever.
    if (!reply->isFinished())
        loop.exec();
    ++m_requests;
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.etag = QString::fromUtf8(reply->rawHeader("ETag"));
    a.url = url;
    // This and the certificate test come before the status test: an aborted or refused exchange
    // may have status 0 too, and would be told as an unreachable server. The shift turns bytes
    // into whole megabytes, 10485760 into 10.
    if (tooLarge)
        throw failure(
            QStringLiteral("The server's answer is larger than %1 MB.").arg(m_settings.maxAnswerBytes >> 20));
    if (refusedCertificate)
        throw failure(QStringLiteral("The server's certificate is not trusted; nothing was synced."));
    // Status 0 means no HTTP answer came, as after a timeout or a failed name lookup. A 404 also
    // sets the reply's error, but has a status and goes on to the caller.
    if (a.status == 0 || (reply->error() != QNetworkReply::NoError && a.status == 0)) {
        qCWarning(lcSync) << verb << url.toDisplayString() << reply->errorString();
        throw failure(
            QStringLiteral("The server %1 cannot be reached: %2").arg(url.host(), reply->errorString()));
    }
    a.body = reply->readAll();
    // Measures the body in hand too, so the limit does not rest on the progress signals alone.
    if (a.body.size() > m_settings.maxAnswerBytes)
        throw failure(
            QStringLiteral("The server's answer is larger than %1 MB.").arg(m_settings.maxAnswerBytes >> 20));
    const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (location.isValid())
        a.url = url.resolved(location.toUrl());
    if (afterRequest)
        afterRequest(verb, a.status);
    return a;
}

DavClient::Answer DavClient::propfind(const QUrl& url, int depth, const QStringList& props) {
    return send("PROPFIND", url, propfindBody(props), {{"Depth", QByteArray::number(depth)}});
}

// Goes from the address typed to the user's principal, from there to the home that holds the
// address books, and lists that home. Steps already answered are skipped, and without a home the
// typed address itself is listed, which also serves when it is an address book. The list may be
// empty; only a listing not answered with 207 raises the error here.
QList<AddressBook> DavClient::findAddressBooks() {
    const QStringList principalProps{QStringLiteral("d:current-user-principal"),
                                     QStringLiteral("c:addressbook-home-set")};
    QUrl principal;
    QUrl home;
    // The address typed may be the server, a principal or an address book:
    // the well-known address first, then the address itself.
    for (const QUrl& start :
         {m_settings.server.resolved(QUrl(QStringLiteral("/.well-known/carddav"))), m_settings.server}) {
        Answer a = propfind(start, 0, principalProps);
        if (a.status != 207)
            continue;
        // Hrefs are resolved against a.url, not start, because the well-known address usually
        // redirects. The first value found is kept.
        for (const DavEntry& e : parseMultistatus(a.body).entries) {
            if (!e.principal.isEmpty() && principal.isEmpty())
                principal = a.url.resolved(QUrl(e.principal.first()));
            if (!e.home.isEmpty() && home.isEmpty())
                home = a.url.resolved(QUrl(e.home.first()));
        }
        if (!principal.isEmpty() || !home.isEmpty())
            break;
    }
    if (home.isEmpty() && !principal.isEmpty()) {
        Answer a = propfind(principal, 0, principalProps);
        if (a.status == 207)
            for (const DavEntry& e : parseMultistatus(a.body).entries)
                if (!e.home.isEmpty() && home.isEmpty())
                    home = a.url.resolved(QUrl(e.home.first()));
    }
    QList<AddressBook> books;
    const QUrl where = home.isEmpty() ? m_settings.server : home;
    Answer a = propfind(where, 1, {QStringLiteral("d:resourcetype"), QStringLiteral("d:displayname")});
    if (a.status != 207)
        throw failure(QStringLiteral("The server at %1 shows no address books (it answered %2).")
                          .arg(where.toDisplayString())
                          .arg(a.status));
    for (const DavEntry& e : parseMultistatus(a.body).entries)
        if (e.addressBook) {
            // The closing slash matters when relative addresses are resolved: "a.vcf" against
            // /dav/anna gives /dav/a.vcf, against /dav/anna/ it gives /dav/anna/a.vcf. A book
            // without a name is shown by its path.
            QUrl url = a.url.resolved(QUrl(e.href));
            if (!url.path().endsWith(QLatin1Char('/')))
                url.setPath(url.path() + QLatin1Char('/'));
            books << AddressBook{url, e.displayName.isEmpty() ? url.path() : e.displayName};
        }
    return books;
}

void DavClient::makeAddressBook(const QUrl& url, const QString& displayName) {
    // The name is escaped because it stands inside XML: "Smith & Sons" is sent as "Smith &amp;
    // Sons", where a bare ampersand would make the body malformed.
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:mkcol xmlns:d=\"DAV:\" "
        "xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:set><d:prop><d:resourcetype><d:collection/>"
        "<c:addressbook/></d:resourcetype><d:displayname>" +
        displayName.toHtmlEscaped().toUtf8() + "</d:displayname></d:prop></d:set></d:mkcol>";
    const Answer a = send("MKCOL", url, body);
    if (a.status != 201)
        throw failure(QStringLiteral("The address book %1 cannot be made (the server answered %2).")
                          .arg(url.toDisplayString())
                          .arg(a.status));
}

// A server that does not answer the question with 207 counts as not offering it, so no error is
// raised for that; listEtags() does not need the report.
bool DavClient::offersSyncCollection(const QUrl& book) {
    const Answer a = propfind(book, 0, {QStringLiteral("d:supported-report-set")});
    if (a.status != 207)
        return false;
    for (const DavEntry& e : parseMultistatus(a.body).entries)
        if (e.syncCollection)
            return true;
    return false;
}

// With an empty token it lists the whole book, with an earlier one only the changes since. nullopt
// means the token was refused and the caller has to begin again with an empty one; the same
// statuses without a token are thrown as errors.
std::optional<Listing> DavClient::syncCollection(const QUrl& book, const QString& token) {
    const Answer a = send("REPORT", book, syncCollectionBody(token), {{"Depth", "1"}});
    if (!token.isEmpty() && (a.status == 403 || a.status == 409 || a.status == 400))
        return std::nullopt; // the token is no longer valid
    if (a.status != 207)
        throw failure(
            QStringLiteral("The address book cannot be listed (the server answered %1).").arg(a.status));
    const Multistatus ms = parseMultistatus(a.body);
    Listing l;
    l.token = ms.syncToken;
    // Tells the caller how to read a card that is not listed: gone from the book when the listing
    // is complete, merely unchanged when it is not.
    l.complete = token.isEmpty();
    const QString self = book.path(QUrl::FullyEncoded);
    for (const DavEntry& e : ms.entries) {
        const QString path = pathOf(e.href);
        // The book can appear among its own entries and is not a card.
        if (path == self)
            continue;
        // Within the report a 404 on an entry marks a card removed since the token, not a failure.
        if (e.status == 404)
            l.removed << path;
        else if (!e.etag.isEmpty())
            l.etags.insert(path, e.etag);
    }
    return l;
}

// Always reads the whole book, at depth 1. Entries that are collections or have no etag are left
// out.
Listing DavClient::listEtags(const QUrl& book) {
    const Answer a = propfind(book, 1, {QStringLiteral("d:getetag"), QStringLiteral("d:resourcetype")});
    if (a.status != 207)
        throw failure(
            QStringLiteral("The address book cannot be listed (the server answered %1).").arg(a.status));
    Listing l;
    const QString self = book.path(QUrl::FullyEncoded);
    for (const DavEntry& e : parseMultistatus(a.body).entries) {
        const QString path = pathOf(e.href);
        if (path != self && !e.collection && !e.etag.isEmpty())
            l.etags.insert(path, e.etag);
    }
    return l;
}

// Asks in batches of kBatch: were it 50, 120 hrefs would make requests of 50, 50 and 20. An empty
// list sends nothing. Entries without card data are dropped, so the result can be shorter than the
// list and must be matched by href, not by position.
QList<FetchedCard> DavClient::multiget(const QUrl& book, const QStringList& hrefs) {
    QList<FetchedCard> out;
    for (qsizetype from = 0; from < hrefs.size(); from += kBatch) {
        const QStringList batch = hrefs.mid(from, kBatch);
        const Answer a = send("REPORT", book, multigetBody(batch), {{"Depth", "1"}});
        if (a.status != 207)
            throw failure(
                QStringLiteral("The cards cannot be fetched (the server answered %1).").arg(a.status));
        for (const DavEntry& e : parseMultistatus(a.body).entries)
            if (!e.addressData.isEmpty())
                out << FetchedCard{pathOf(e.href), e.etag, e.addressData};
    }
    return out;
}

// nullopt means the card no longer exists; other statuses than 200 are errors. The etag comes from
// the answer's header here, not from XML as in multiget().
std::optional<FetchedCard> DavClient::get(const QString& href) {
    const Answer a = send("GET", urlOf(href), {});
    if (a.status == 404 || a.status == 410)
        return std::nullopt;
    if (a.status != 200)
        throw failure(QStringLiteral("A card cannot be fetched (the server answered %1).").arg(a.status));
    return FetchedCard{pathOf(href), a.etag, a.body};
}

WriteAnswer DavClient::put(const QString& href, const QByteArray& card, const QString& etag) {
    // Guards against overwriting someone else's change. Without an etag the card is new and is
    // written only if nothing stands at the address; with one, only if the server still has that
    // version.
    const QList<std::pair<QByteArray, QByteArray>> condition{
        etag.isEmpty() ? std::pair<QByteArray, QByteArray>{"If-None-Match", "*"}
                       : std::pair<QByteArray, QByteArray>{"If-Match", etag.toUtf8()}};
    const Answer a = send("PUT", urlOf(href), card, condition);
    // A 412 says the condition did not hold. It is returned, not thrown, so the caller can settle
    // the conflict.
    if (!(a.status >= 200 && a.status < 300) && a.status != 412)
        throw failure(QStringLiteral("A card cannot be written (the server answered %1: %2).")
                          .arg(a.status)
                          .arg(QString::fromUtf8(a.body.left(200)).simplified()));
    return WriteAnswer{a.status, a.etag};
}

WriteAnswer DavClient::remove(const QString& href, const QString& etag) {
    QList<std::pair<QByteArray, QByteArray>> condition;
    // An empty etag removes the card whatever its version.
    if (!etag.isEmpty())
        condition.push_back({"If-Match", etag.toUtf8()});
    const Answer a = send("DELETE", urlOf(href), {}, condition);
    // Besides 412, a 404 is returned as well: the card is already gone, which is what was wanted.
    if (!(a.status >= 200 && a.status < 300) && a.status != 412 && a.status != 404)
        throw failure(QStringLiteral("A card cannot be removed (the server answered %1).").arg(a.status));
    return WriteAnswer{a.status, a.etag};
}

} // namespace tolva::sync
