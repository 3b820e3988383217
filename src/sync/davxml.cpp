/*
 * Turns WebDAV multistatus answers into entries and builds the XML bodies of the requests. The
 * parser makes one forward pass with a stack of open elements; properties gather in an entry of
 * their own and join the response's entry once their propstat closes with a 2xx status. The three
 * body builders share one helper for the namespace declarations and one for property names. No
 * state is kept between calls.
 */
#include "sync/davxml.h"

#include "base/error.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tolva::sync {

namespace {

const QString kDav = QStringLiteral("DAV:");
const QString kCard = QStringLiteral("urn:ietf:params:xml:ns:carddav");

// Namespace URI and local name identify an element together, so the prefix a server picked does
// not matter.
struct Name {
    QString ns;
    QString local;
    bool is(const QString& n, const char* l) const { return ns == n && local == QLatin1String(l); }
};

} // namespace

// simplified() folds runs of blanks first, so a doubled space does not move the code out of second
// place. A code that is not a number gives 0 as well.
int statusOfLine(const QString& line) {
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    if (parts.size() < 2 || !parts[0].startsWith(QLatin1String("HTTP/")))
        return 0;
    return parts[1].toInt();
}

Multistatus parseMultistatus(const QByteArray& body) {
    QXmlStreamReader xml(body);
    Multistatus out;
    QList<Name> path;
    DavEntry entry;
    DavEntry pending; // properties of the propstat being read
    int propstatStatus = 0;
    bool sawRoot = false;
    const auto inside = [&](const QString& ns, const char* local) {
        for (const Name& n : path)
            if (n.is(ns, local))
                return true;
        return false;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const Name n{xml.namespaceUri().toString(), xml.name().toString()};
            // Only the root element meets an empty path, so a well-formed page of another kind is
            // turned away here.
            if (path.isEmpty()) {
                if (!n.is(kDav, "multistatus"))
                    throw Error(Error::Code::Io,
                                QStringLiteral("The server's answer is not a WebDAV multistatus."));
                sawRoot = true;
            }
            path << n;
            if (n.is(kDav, "response")) {
                entry = DavEntry();
            } else if (n.is(kDav, "propstat")) {
                pending = DavEntry();
                propstatStatus = 0;
            } else if (n.is(kCard, "addressbook") && inside(kDav, "resourcetype")) {
                pending.addressBook = true;
            } else if (n.is(kDav, "collection") && inside(kDav, "resourcetype")) {
                pending.collection = true;
            } else if (n.is(kDav, "sync-collection") && inside(kDav, "supported-report-set")) {
                pending.syncCollection = true;
            } else if (n.is(kDav, "href") || n.is(kDav, "status") || n.is(kDav, "getetag") ||
                       n.is(kCard, "address-data") || n.is(kDav, "displayname") || n.is(kDav, "sync-token")) {
                // readElementText runs on to the matching end tag, so the loop gets no end event
                // for this element. The removeLast below takes its name off the path instead;
                // without it every later parent test would be a level off.
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                path.removeLast();
                if (n.is(kDav, "href")) {
                    if (inside(kDav, "current-user-principal"))
                        pending.principal << text.trimmed();
                    else if (inside(kCard, "addressbook-home-set"))
                        pending.home << text.trimmed();
                    else if (path.size() >= 1 && path.last().is(kDav, "response"))
                        entry.href = text.trimmed();
                } else if (n.is(kDav, "status")) {
                    // The parent decides what a status means: in a propstat it judges those
                    // properties, directly in a response it speaks for the href itself.
                    if (path.last().is(kDav, "propstat"))
                        propstatStatus = statusOfLine(text);
                    else if (path.last().is(kDav, "response"))
                        entry.status = statusOfLine(text);
                } else if (n.is(kDav, "getetag")) {
                    pending.etag = text.trimmed();
                } else if (n.is(kCard, "address-data")) {
                    pending.addressData = text.toUtf8();
                } else if (n.is(kDav, "displayname")) {
                    pending.displayName = text.trimmed();
                } else if (n.is(kDav, "sync-token")) {
                    // At size 1 only the root is open, so the token belongs to the whole answer;
                    // deeper down it is a property of one resource.
                    if (path.size() == 1)
                        out.syncToken = text.trimmed();
                    else
                        pending.syncToken = text.trimmed();
                }
            }
        } else if (xml.isEndElement()) {
            if (path.isEmpty())
                break;
            const Name n = path.takeLast();
            // Merging waits for the end tag because the status may follow the properties. A
            // propstat without a readable status still has 0 and is dropped like a 404.
            if (n.is(kDav, "propstat") && propstatStatus >= 200 && propstatStatus < 300) {
                if (!pending.etag.isEmpty())
                    entry.etag = pending.etag;
                if (!pending.addressData.isEmpty())
                    entry.addressData = pending.addressData;
                if (!pending.displayName.isEmpty())
                    entry.displayName = pending.displayName;
                if (!pending.syncToken.isEmpty())
                    entry.syncToken = pending.syncToken;
                entry.addressBook = entry.addressBook || pending.addressBook;
                entry.collection = entry.collection || pending.collection;
                entry.syncCollection = entry.syncCollection || pending.syncCollection;
                entry.principal << pending.principal;
                entry.home << pending.home;
            } else if (n.is(kDav, "response")) {
                // An entry without any propstat is kept too: a removal may bring just an href and
                // a status.
                out.entries << entry;
            }
        }
    }
    // A body cut short ends here as well, since the reader reports it as an error; the entries
    // read so far are not passed off as a full list.
    if (xml.hasError() || !sawRoot)
        throw Error(Error::Code::Io, QStringLiteral("The server's answer cannot be read: %1")
                                         .arg(xml.hasError() ? xml.errorString() : QStringLiteral("no XML")));
    return out;
}

namespace {

// d: is DAV:, c: is CardDAV.
void writeProp(QXmlStreamWriter& w, const QString& prop) {
    // Whatever lacks c: is taken as DAV:, and two characters are cut either way: d:getetag becomes
    // getetag, while a name passed without a prefix would lose its first two letters.
    const bool card = prop.startsWith(QLatin1String("c:"));
    w.writeEmptyElement(card ? kCard : kDav, prop.mid(2));
}

// Must run before the root is opened: the declarations then land on the next element started, the
// root, and the elements below reuse d and c.
QXmlStreamWriter& start(QByteArray& out, QXmlStreamWriter& w) {
    w.setAutoFormatting(false);
    w.writeStartDocument();
    w.writeNamespace(kDav, QStringLiteral("d"));
    w.writeNamespace(kCard, QStringLiteral("c"));
    Q_UNUSED(out);
    return w;
}

} // namespace

QByteArray propfindBody(const QStringList& props) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    start(out, w);
    w.writeStartElement(kDav, QStringLiteral("propfind"));
    w.writeStartElement(kDav, QStringLiteral("prop"));
    for (const QString& p : props)
        writeProp(w, p);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The token element is written even when empty, which asks for a full listing. Level 1 limits the
// report to the book's direct members.
QByteArray syncCollectionBody(const QString& token) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    start(out, w);
    w.writeStartElement(kDav, QStringLiteral("sync-collection"));
    w.writeTextElement(kDav, QStringLiteral("sync-token"), token);
    w.writeTextElement(kDav, QStringLiteral("sync-level"), QStringLiteral("1"));
    w.writeStartElement(kDav, QStringLiteral("prop"));
    writeProp(w, QStringLiteral("d:getetag"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The root is a CardDAV element, while prop and href belong to DAV:. The writer escapes characters
// such as & in the hrefs.
QByteArray multigetBody(const QStringList& hrefs) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    start(out, w);
    w.writeStartElement(kCard, QStringLiteral("addressbook-multiget"));
    w.writeStartElement(kDav, QStringLiteral("prop"));
    writeProp(w, QStringLiteral("d:getetag"));
    writeProp(w, QStringLiteral("c:address-data"));
    w.writeEndElement();
    for (const QString& h : hrefs)
        w.writeTextElement(kDav, QStringLiteral("href"), h);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace tolva::sync
