#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tolva::bench {

// A scratch folder beside the cached databases (on disk, not in a RAM-backed
// /tmp, so file copies and renames cost what they cost for a user), removed
// with the object.
class ScratchFolder {
public:
    ScratchFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

private:
    QTemporaryDir m_dir;
};

// The keyword the keyword figures filter by: a surname of the generator's
// that is part of no other word it uses, found in some hundreds of records
// of 100,000.
inline const QString kKeyword = QStringLiteral("kennedy");

} // namespace tolva::bench
