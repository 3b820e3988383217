/*
 * Makes a uniquely named temporary folder under benchDataFolder() and throws an Io error if Qt
 * cannot create it.
 */
#include "scratch.h"

#include "generator.h"

#include "base/error.h"

namespace tolva::bench {

ScratchFolder::ScratchFolder() : m_dir(benchDataFolder() + QStringLiteral("/scratch-XXXXXX")) {
    if (!m_dir.isValid())
        throw Error(Error::Code::Io,
                    QStringLiteral("cannot make a scratch folder: %1").arg(m_dir.errorString()));
}

} // namespace tolva::bench
