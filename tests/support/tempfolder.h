#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tolva::test {

// A scratch folder removed with the object; path() never ends with '/'.
class TempFolder {
public:
    TempFolder() { Q_ASSERT(m_dir.isValid()); }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

private:
    QTemporaryDir m_dir;
};

} // namespace tolva::test
