#pragma once

// Permission checks as an ordinary user gets them, also when the tests run
// as root (as they do in CI), which reads and writes every file whatever its
// permissions.

#include <QFile>
#include <QString>
#include <exception>
#include <stdexcept>

#include <unistd.h>

namespace tolva::test {

// While it lives, root acts as the user nobody; it takes its own identity
// back at the end. Not root: nothing changes. Only the effective ids move,
// so the way back is always open.
class AsOrdinaryUser {
public:
    static constexpr uid_t kNobody = 65534;

    AsOrdinaryUser() : m_wasRoot(::geteuid() == 0) {
        if (m_wasRoot && (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0)) {
            restore();
            throw std::runtime_error("cannot act as the user nobody");
        }
    }
    ~AsOrdinaryUser() { restore(); }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    void restore() {
        if (m_wasRoot && (::seteuid(0) != 0 || ::setegid(0) != 0))
            std::terminate(); // a test left as nobody would judge every later file wrongly
    }
    bool m_wasRoot;
};

// Lets everybody into a scratch folder, so that the ordinary user can reach
// the files inside it and meet their own permissions.
inline void openToEverybody(const QString& folder) {
    if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther))
        throw std::runtime_error("cannot open the scratch folder to everybody");
}

} // namespace tolva::test
