#pragma once

#include <QString>

namespace tolva {

// The file steps of a checked copy of a people database, behind a seam so
// tests can make each one fail. Every step answers false on failure and
// never raises.
class CopyFileOps {
public:
    virtual ~CopyFileOps() = default;
    // Writes a byte copy of source at destination, which must not exist yet.
    virtual bool copy(const QString& source, const QString& destination);
    // Puts what was written to path on the disk.
    virtual bool flush(const QString& path);
    // True when copy is a sound people database of the source's size
    // holding `people` people.
    virtual bool check(const QString& copy, const QString& source, int people);
    // Renames from to to, replacing a file at to, and puts the rename on
    // the disk.
    virtual bool rename(const QString& from, const QString& to);
    virtual bool remove(const QString& path);

    // The system's words for the last step that failed ("No space left on
    // device"); empty when the step had none to give.
    QString lastError() const { return m_lastError; }
    void setLastError(const QString& why) { m_lastError = why; }

private:
    QString m_lastError;
};

// The steps as the program runs them.
CopyFileOps& realCopyFileOps();

// The number of people in a sound people database at path: it opens, its
// quick check passes and table Data can be counted. -1 otherwise. Opening
// it plays back what a crash left half-written, so afterwards no journal
// stands beside a sound file.
int peopleInSoundFile(const QString& path);

// Replaces (or creates) target by a copy of the people database source that
// can be trusted: the bytes go to a new file beside target, which is flushed
// to the disk and checked against the source before it is renamed to
// target. The copy has the source file's permissions. On any failure the
// new file is removed, target is left as it was, the answer is false and
// reason (when given) says in a user's words what went wrong. The source is
// never changed.
bool copyDatabaseChecked(const QString& source, const QString& target, CopyFileOps& ops,
                         QString* reason = nullptr);

} // namespace tolva
