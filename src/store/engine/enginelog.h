#pragma once

#include <QLoggingCategory>

namespace tolva::db {

// Failures the engine meets and deals with itself, which no caller is told
// about: a rollback that fails after the work it undoes has failed already.
Q_DECLARE_LOGGING_CATEGORY(lcEngine)

} // namespace tolva::db
