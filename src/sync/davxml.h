#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tolva::sync {

// One <response> of a WebDAV multistatus answer, with the properties that
// came back with a 2xx status.
struct DavEntry {
    QString href;                // as the server wrote it
    int status = 0;              // of the response itself (a removal in sync-collection: 404); 0 when none
    QString etag;                // getetag
    QByteArray addressData;      // address-data: the card
    QString displayName;         // displayname
    bool addressBook = false;    // resourcetype holds addressbook
    bool collection = false;     // resourcetype holds collection
    QStringList principal;       // current-user-principal/href
    QStringList home;            // addressbook-home-set/href
    bool syncCollection = false; // supported-report-set offers sync-collection
    QString syncToken;           // sync-token as a property
};

struct Multistatus {
    QList<DavEntry> entries;
    QString syncToken; // the top-level sync-token of a sync-collection answer
};

// Reads a multistatus answer with QXmlStreamReader. Raises Error(Io) when
// the body is not well-formed XML or not a multistatus.
Multistatus parseMultistatus(const QByteArray& body);

// "HTTP/1.1 404 Not Found" -> 404; 0 for text that is not a status line.
int statusOfLine(const QString& line);

// The bodies of the requests.
QByteArray propfindBody(const QStringList& props); // "d:getetag", "c:addressbook-home-set", ...
QByteArray syncCollectionBody(const QString& token);
QByteArray multigetBody(const QStringList& hrefs);

} // namespace tolva::sync
