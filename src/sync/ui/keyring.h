#pragma once

#include <QString>
#include <optional>

namespace tolva::sync {

// Where the sync's password is kept between runs. The program's store is
// the system keyring; tests put one of their own in its place.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // nullopt when the store has none for key or does not answer.
    virtual std::optional<QString> read(const QString& key) = 0;
    // False when the store does not answer: the password is then asked at
    // each sync.
    virtual bool write(const QString& key, const QString& password) = 0;
};

// The system keyring (Secret Service) through QtKeychain.
class KeyringStore final : public PasswordStore {
public:
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& password) override;
};

// "alice@https://dav.example/": one password per user and server.
inline QString passwordKey(const QString& user, const QString& server) {
    return user + QLatin1Char('@') + server;
}

} // namespace tolva::sync
