/*
 * Runs radicale as a child process out of one scratch folder that holds its users, config, log and
 * collections and, for HTTPS, a throw-away key and certificate. The constructor picks a port,
 * writes those files and calls start(), which returns true once the port takes a TCP connection
 * and otherwise leaves the reason in m_error. Port and folder stay the same for the life of the
 * object, so kill() followed by start() brings the same books back under the same URL. makeBook()
 * goes through the server, while storedCards() and log() read the folder directly and work with
 * the server down too.
 */
#include "support/radicaleserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <sys/prctl.h>

namespace tolva::test {

namespace {

// A short write counts as a failure. WriteOnly alone truncates, so an existing file is replaced.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

RadicaleServer::RadicaleServer(Transport t) : m_transport(t) {
    {
        // Port 0 lets the system choose a free port. The inner block ends the probe, and with it
        // the listening socket, before radicale has to bind the same port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    const QString d = m_dir.path();
    writeFile(d + QStringLiteral("/users"), "alice:secret\nbob:secret\n");
    QByteArray config = "[server]\nhosts = 127.0.0.1:" + QByteArray::number(m_port) + "\n";
    if (t == Transport::SelfSignedHttps) {
        QProcess openssl;
        // -nodes leaves the key without a passphrase, so radicale can load it with nobody there to
        // type one. The certificate is signed by its own key, which is what makes a client stop
        // and ask.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-keyout"), d + QStringLiteral("/key.pem"), QStringLiteral("-out"),
                       d + QStringLiteral("/cert.pem")});
        // waitForFinished() is also false when openssl is not installed. Returning here skips
        // start(), so isRunning() is false and error() gives the reason.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            m_error = QStringLiteral("openssl could not make a certificate");
            return;
        }
        config += "ssl = True\ncertificate = " + (d + QStringLiteral("/cert.pem")).toUtf8() +
                  "\nkey = " + (d + QStringLiteral("/key.pem")).toUtf8() + "\n";
    }
    // owner_only lets a user reach only what lies under /<user>/, so a book has to be made with
    // its owner's login. With delay = 0 a refused login is answered without a pause.
    config += "[auth]\ntype = htpasswd\nhtpasswd_filename = " + (d + QStringLiteral("/users")).toUtf8() +
              "\nhtpasswd_encryption = plain\ndelay = 0\n"
              "[storage]\nfilesystem_folder = " +
              (d + QStringLiteral("/collections")).toUtf8() +
              "\n[rights]\ntype = owner_only\n[logging]\nlevel = info\n[web]\ntype = none\n";
    writeFile(d + QStringLiteral("/config"), config);
    start();
}

RadicaleServer::~RadicaleServer() {
    kill();
}

bool RadicaleServer::start() {
    // Its log goes to a file, not to the test's output: a server outliving
    // a crashed test would otherwise hold the test runner's pipe open.
    m_process.setStandardOutputFile(m_dir.path() + QStringLiteral("/log"), QIODevice::Append);
    m_process.setStandardErrorFile(m_dir.path() + QStringLiteral("/log"), QIODevice::Append);
    // Runs in the child between fork and exec. The kernel then kills radicale when the thread that
    // started it ends, even if the destructor never ran.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start(QStringLiteral("radicale"),
                    {QStringLiteral("--config"), m_dir.path() + QStringLiteral("/config")});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("radicale cannot be started: ") + m_process.errorString();
        return false;
    }
    // Ready once it takes a connection.
    const QDeadlineTimer deadline(20000);
    // Each round tries to connect for up to 200 ms and then waits up to 50 ms, until 20 seconds
    // are over.
    while (!deadline.hasExpired()) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_port);
        if (s.waitForConnected(200))
            return true;
        if (m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("radicale ended at once");
            return false;
        }
        // Paces the loop, since a refused connection returns at once, and lets QProcess notice
        // that the child has ended: no event loop runs here to update state().
        m_process.waitForFinished(50);
    }
    m_error = QStringLiteral("radicale took no connection");
    return false;
}

bool RadicaleServer::isRunning() const {
    return m_process.state() == QProcess::Running;
}

QUrl RadicaleServer::url() const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/")
                    .arg(m_transport == Transport::Http ? QStringLiteral("http") : QStringLiteral("https"))
                    .arg(m_port));
}

QUrl RadicaleServer::makeBook(const QString& user, const QString& name) {
    const QUrl book = url().resolved(QUrl(QStringLiteral("/%1/%2/").arg(user, name)));
    QNetworkAccessManager net;
    QNetworkRequest request(book);
    request.setRawHeader("Authorization", "Basic " + (user + QStringLiteral(":secret")).toUtf8().toBase64());
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:mkcol xmlns:d=\"DAV:\" "
        "xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:set><d:prop><d:resourcetype><d:collection/>"
        "<c:addressbook/></d:resourcetype><d:displayname>" +
        name.toUtf8() + "</d:displayname></d:prop></d:set></d:mkcol>";
    QNetworkReply* reply = net.sendCustomRequest(request, "MKCOL", body);
    // Has to be set before the event loop runs, because the TLS handshake happens in there.
    if (m_transport == Transport::SelfSignedHttps)
        reply->ignoreSslErrors();
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that is already finished sends no further signal, and the loop would then never
    // quit.
    if (!reply->isFinished())
        loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    // Only 201 Created counts. Any other status, or 0 when no HTTP answer came, gives an invalid
    // QUrl, which callers can test with isValid().
    return status == 201 ? book : QUrl();
}

void RadicaleServer::kill() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waits for the process to be gone, so that a start() right after finds the port and the
    // QProcess free again.
    m_process.waitForFinished(10000);
}

QByteArray RadicaleServer::log() const {
    QFile f(m_dir.path() + QStringLiteral("/log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString RadicaleServer::bookFolder(const QString& user, const QString& book) const {
    return m_dir.path() + QStringLiteral("/collections/collection-root/%1/%2").arg(user, book);
}

QStringList RadicaleServer::storedCards(const QString& user, const QString& book) const {
    QDir d(bookFolder(user, book));
    // The filter leaves out whatever else the server keeps in the folder; a folder that does not
    // exist gives an empty list.
    return d.entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name);
}

} // namespace tolva::test
