#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tolva::db {

enum class FieldType { Long = 4, Text = 10, Memo = 12 };

// Field attribute: the engine numbers new rows itself.
constexpr int kAutoIncrField = 16;

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;             // characters, for Text; 0 otherwise
    int attributes = 0;       // kAutoIncrField or 0
    bool allowZeroLength = false;
};

struct IndexDef {
    QString name;
    QStringList fields; // in order
    bool primary = false;
    bool unique = false;
};

struct TableDef {
    QString name;
    std::vector<FieldDef> fields;   // in table order
    std::vector<IndexDef> indexes;  // in creation order
};

} // namespace tolva::db
