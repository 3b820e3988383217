#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tolva::sync {

struct DavSettings {
    QUrl server; // the address the user typed, or an address book's
    QString user;
    QString password;
    bool allowUnencrypted = false; // plain HTTP to a host other than this machine
    QString trustedFingerprint;    // SHA-256 of a certificate the user accepted, "AB:CD:..."
    qint64 maxAnswerBytes = qint64(256) << 20;
    int timeoutMs = 60000; // without a byte moving
};

struct AddressBook {
    QUrl url;
    QString displayName;
};

// What the server says the address book holds, or what changed in it.
struct Listing {
    QHash<QString, QString> etags; // href -> ETag of the cards present (or changed)
    QStringList removed;           // hrefs gone since the token (sync-collection only)
    QString token;                 // the new change token; empty without sync-collection
    bool complete = true;          // etags lists every card of the book
};

struct FetchedCard {
    QString href;
    QString etag;
    QByteArray text;
};

struct WriteAnswer {
    int status = 0; // 201, 204, 412, 404, ...
    QString etag;   // the new ETag when the server sent one
    bool ok() const { return status >= 200 && status < 300; }
};

// A CardDAV client over QNetworkAccessManager: every call waits for its
// answer, bounded in size and in time. HTTPS with the system's certificate
// check; a certificate the system does not trust is shown by its SHA-256
// fingerprint and accepted only when the user says so (once: the fingerprint
// is then remembered). Plain HTTP only to this machine or when the settings
// allow it. Every failure raises tolva::Error(Io) with a message for the
// user; a refused password says so.
class DavClient {
public:
    explicit DavClient(DavSettings settings);
    ~DavClient();
    DavClient(const DavClient&) = delete;
    DavClient& operator=(const DavClient&) = delete;

    // RFC 6764: /.well-known/carddav, the current user's principal, its
    // address book home, then the address books there.
    QList<AddressBook> findAddressBooks();
    // Makes an address book at url (for tests and first set-ups).
    void makeAddressBook(const QUrl& url, const QString& displayName);

    // Whether the book answers sync-collection (RFC 6578).
    bool offersSyncCollection(const QUrl& book);
    // The changes since token (every card for an empty token); nullopt when
    // the server no longer knows the token.
    std::optional<Listing> syncCollection(const QUrl& book, const QString& token);
    // Every card's ETag, over PROPFIND Depth 1.
    Listing listEtags(const QUrl& book);
    // The cards of hrefs, in batches; a card the server no longer has is
    // left out.
    QList<FetchedCard> multiget(const QUrl& book, const QStringList& hrefs);
    std::optional<FetchedCard> get(const QString& href);
    // PUT with If-Match: etag, or If-None-Match: * when etag is empty.
    WriteAnswer put(const QString& href, const QByteArray& card, const QString& etag);
    // DELETE with If-Match: etag.
    WriteAnswer remove(const QString& href, const QString& etag);

    // The fingerprint the user trusted during this client's life, if any.
    QString trustedFingerprint() const { return m_settings.trustedFingerprint; }
    // The requests sent so far; called after each answer (a test stops the
    // server there).
    int requestCount() const { return m_requests; }
    std::function<void(const QByteArray& verb, int status)> afterRequest;

    // href as a path of the server, the way two answers name one card alike.
    QString pathOf(const QString& href) const;
    QUrl urlOf(const QString& href) const;

    static constexpr int kBatch = 100;

private:
    struct Answer {
        int status = 0;
        QByteArray body;
        QString etag;
        QUrl url; // after redirects
    };
    Answer send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                const QList<std::pair<QByteArray, QByteArray>>& headers = {});
    Answer sendOnce(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                    const QList<std::pair<QByteArray, QByteArray>>& headers);
    Answer propfind(const QUrl& url, int depth, const QStringList& props);
    void checkTransport(const QUrl& url) const;

    DavSettings m_settings;
    std::unique_ptr<QNetworkAccessManager> m_net;
    int m_requests = 0;
    bool m_asked = false;
};

} // namespace tolva::sync
