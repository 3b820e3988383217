#pragma once

#include <QString>
#include <stdexcept>

namespace tolva {

// The one error type of the program. The engine layer raises it for every
// failure; the windows catch it at the edge of an event handler and show its
// message in a message box, so the program keeps running.
class Error : public std::runtime_error {
public:
    enum class Code {
        Engine,          // SQLite reported a failure
        FileNotFound,    // a database file that should exist does not
        FileExists,      // a destination that must not exist does
        NotADatabase,    // the file is damaged or not a database at all
        FieldTooLong,    // a text longer than its field's size
        NullKey,         // a primary-key field left without a value
        TypeMismatch,    // a value that does not fit its field's type
        BadPattern,      // a LIKE pattern the engine cannot use (an unclosed '[')
        Untranslatable,  // SQL text outside the supported dialect
        NoCurrentRecord, // a read or write with no current row
        NotUpdatable,    // a write to a read-only set or a computed field
        NotFound,        // a table, query, field or parameter that does not exist
        Io,              // a file operation failed
        Busy,            // another program holds the file locked: it may be sound
        ReadOnly,        // the file or its folder cannot be written
    };

    Error(Code code, const QString& message)
        : std::runtime_error(message.toStdString()), m_code(code), m_message(message) {}

    Code code() const { return m_code; }
    const QString& message() const { return m_message; }

private:
    Code m_code;
    QString m_message;
};

} // namespace tolva
