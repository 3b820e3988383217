#include "sync/ui/keyring.h"

#include "sync/synclog.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace tolva::sync {

namespace {

const QString kService = QStringLiteral("Tolva address book sync");

// A keychain job waited for in place: the calls are rare and short, and a
// keyring that is not there answers at once with an error.
template <class Job> bool runJob(Job& job) {
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() != QKeychain::NoError) {
        qCInfo(lcSync) << "the keyring did not answer:" << job.errorString();
        return false;
    }
    return true;
}

} // namespace

std::optional<QString> KeyringStore::read(const QString& key) {
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    if (!runJob(job))
        return std::nullopt;
    return job.textData();
}

bool KeyringStore::write(const QString& key, const QString& password) {
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(password);
    return runJob(job);
}

} // namespace tolva::sync
