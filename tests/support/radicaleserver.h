#pragma once

// A real CardDAV server for the sync tests: Debian's radicale on 127.0.0.1,
// on a free port, with a scratch storage folder and plain-text htpasswd
// users "alice" and "bob" (password "secret"), stopped with the object.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace tolva::test {

class RadicaleServer {
public:
    enum class Transport { Http, SelfSignedHttps };
    explicit RadicaleServer(Transport t = Transport::Http);
    ~RadicaleServer();
    RadicaleServer(const RadicaleServer&) = delete;
    RadicaleServer& operator=(const RadicaleServer&) = delete;

    // False when radicale could not be started (the reason in error()).
    bool isRunning() const;
    QString error() const { return m_error; }

    QUrl url() const; // "http://127.0.0.1:<port>/"
    // The address book /<user>/<name>/, made with MKCOL.
    QUrl makeBook(const QString& user, const QString& name);

    // Stops the server at once (SIGKILL), as a crash or a pulled cable would.
    void kill();
    // Starts it again on the same port and storage.
    bool start();

    // The cards of a book as the server stores them, by file name.
    QStringList storedCards(const QString& user, const QString& book) const;
    // The folder in which the server keeps the cards of a book, one file
    // each (a file put there is a card of the book).
    QString bookFolder(const QString& user, const QString& book) const;
    // What the server wrote to its log so far.
    QByteArray log() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    Transport m_transport;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace tolva::test
