#pragma once

#include "store/engine/cursor.h"
#include "store/engine/readonlyset.h"

#include <vector>

namespace tolva::db {

// A read-only copy of the rows. Opening reads the first row only, so a set
// opened to prove a table can be read costs nothing more; the copy is taken
// when the set is first used, and later changes to the file do not show in it.
class Snapshot final : public ReadOnlySet<Cursor> {
public:
    Snapshot(ConnectionPtr conn, SourcePlan plan);

    void findFirst(const QString& criteria) override;
    bool noMatch() const override { return m_noMatch; }

    QVariant value(int i) const override;

    qint64 currentKey() const override;
    void close() override;

protected:
    int size() const override;
    void ensureOpen() const override;

private:
    void copyRows() const;

    int m_columns = 0;
    mutable bool m_copied = false;
    mutable int m_rowCount = 0;
    mutable std::vector<QVariant> m_cells; // row after row
    mutable std::vector<qint64> m_keys;    // when the rows come from one table
    bool m_noMatch = false;
    bool m_closed = false;
};

// A snapshot that streams: it reads one row at a time from a live statement
// and can only move forward. The statement is reset when the last row has
// been passed or the set closes, which ends its read of the file.
class ForwardOnlySet final : public ReadOnlySet<Recordset> {
public:
    ForwardOnlySet(ConnectionPtr conn, SourcePlan plan);

    bool bof() const override { return m_rowsSeen == 0 && m_atEnd; }
    bool eof() const override { return m_atEnd; }
    void moveFirst() override;
    void moveLast() override;
    void moveNext() override;
    void movePrevious() override;
    void move(int rows) override;
    int absolutePosition() const override { return m_atEnd ? -1 : m_rowsSeen - 1; }
    void setAbsolutePosition(int position) override;
    int recordCount() const override { return m_rowsSeen; }

    void findFirst(const QString& criteria) override;
    bool noMatch() const override { return false; }

    QVariant value(int i) const override;
    QByteArray utf8Value(int i) const override;

    qint64 currentKey() const override { return m_key; }
    void close() override;

private:
    void ensureOpen() const;
    void fetch();

    // The statement stays on the current row; a field is turned into a
    // QVariant only when value() asks for it.
    Statement m_statement;
    mutable std::vector<QVariant> m_row;
    mutable std::vector<bool> m_converted;
    qint64 m_key = -1;
    int m_rowsSeen = 0;
    bool m_atEnd = false;
    bool m_closed = false;
};

} // namespace tolva::db
