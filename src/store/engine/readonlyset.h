#pragma once

#include "base/error.h"
#include "store/engine/connection.h"
#include "store/engine/recordset.h"
#include "store/engine/sourceplan.h"

#include <utility>

namespace tolva::db {

Error readOnlySet();

// What every read-only set over a source plan answers alike, whether it
// scrolls (Base = Cursor) or streams (Base = Recordset): its columns are the
// plan's, and every change is refused.
template <typename Base> class ReadOnlySet : public Base {
public:
    int fieldCount() const override { return int(m_plan.columns.size()); }
    QString fieldName(int i) const override {
        checkColumn(i);
        return m_plan.columns[size_t(i)].name;
    }
    int fieldIndex(const QString& name) const override { return m_plan.columnIndex(name); }

    bool isUpdatable() const override { return false; }
    EditMode editMode() const override { return EditMode::None; }
    void setValue(int, const QVariant&) override { throw readOnlySet(); }
    void addNew() override { throw readOnlySet(); }
    void edit() override { throw readOnlySet(); }
    void update() override { throw readOnlySet(); }
    void cancelUpdate() override {}
    void deleteRow() override { throw readOnlySet(); }

protected:
    ReadOnlySet(ConnectionPtr conn, SourcePlan plan) : m_conn(std::move(conn)), m_plan(std::move(plan)) {}

    void checkColumn(int i) const {
        if (i < 0 || i >= fieldCount())
            throw noSuchColumn(i);
    }

    ConnectionPtr m_conn;
    SourcePlan m_plan;
};

} // namespace tolva::db
