/*
 * Converts values on their way between storage and a record set, with the field's type deciding
 * the form. Reading is lenient and raises nothing, while values given by a caller are converted or
 * refused with an Error that names the field. Length and zero-length rules are a separate check,
 * because the conversion leaves texts of other than Long fields as they are.
 */
#include "store/engine/fieldvalue.h"

#include "base/characters.h"
#include "base/error.h"

#include <cmath>
#include <limits>

namespace tolva::db {

namespace {

Error mismatch(const FieldDef& field, const QVariant& given) {
    return Error(Error::Code::TypeMismatch,
                 QStringLiteral("The value '%1' does not fit field '%2': it takes whole "
                                "numbers only.")
                     .arg(given.toString(), field.name));
}

bool isTextual(const QVariant& v) {
    const int id = v.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

} // namespace

QVariant valueFromStorage(const QVariant& stored, const FieldDef* field) {
    if (stored.isNull() || !field)
        return stored;
    if (field->type == FieldType::Long)
        return stored; // a whole number; whatever else another tool put there stays visible as it is
    if (stored.metaType().id() == QMetaType::QString)
        return stored;
    // A number or blob found in a text field is turned into its text, so 42 reads as "42".
    return QVariant(stored.toString());
}

QVariant valueForField(const QVariant& given, const FieldDef& field) {
    if (given.isNull())
        return {};
    if (field.type != FieldType::Long)
        return QVariant(given.toString());

    qint64 number = 0;
    if (isTextual(given)) {
        const QString text = given.toString().trimmed();
        // Blank text means Null for a Long field only; other types returned above with their empty
        // string intact.
        if (text.isEmpty())
            return {};
        bool ok = false;
        number = text.toLongLong(&ok);
        if (!ok) {
            // Forms that toLongLong refuses, such as "1e3", get a second try as a double and give
            // 1000.
            const double d = text.toDouble(&ok);
            if (!ok || !std::isfinite(d) || std::fabs(d) > 9e15)
                throw mismatch(field, given);
            number = qint64(std::llround(d));
        }
    } else if (given.metaType().id() == QMetaType::Double || given.metaType().id() == QMetaType::Float) {
        const double d = given.toDouble();
        // llround has no defined result for NaN, infinity or values beyond 64 bits, so these are
        // refused first; below 9e15 a double still holds each whole number exactly.
        if (!std::isfinite(d) || std::fabs(d) > 9e15)
            throw mismatch(field, given);
        number = qint64(std::llround(d));
    } else {
        bool ok = false;
        number = given.toLongLong(&ok);
        if (!ok)
            throw mismatch(field, given);
    }
    // Jet's Long is 32 bits wide.
    if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        throw Error(Error::Code::TypeMismatch, QStringLiteral("The value %1 is out of range for field '%2'.")
                                                   .arg(QString::number(number), field.name));
    return QVariant(qlonglong(number));
}

void checkStorable(const QVariant& value, const FieldDef& field) {
    // A Long has no length, and valueForField has already held it to 32 bits.
    if (value.isNull() || field.type == FieldType::Long)
        return;
    const QString text = value.toString();
    // Only Text has a size limit: with size 50, 50 characters pass and 51 raise FieldTooLong.
    if (field.type == FieldType::Text && characterCount(text) > field.size)
        throw Error(Error::Code::FieldTooLong,
                    QStringLiteral("The value for field '%1' is too long (at most %2 characters).")
                        .arg(field.name, QString::number(field.size)));
    if (text.isEmpty() && !field.allowZeroLength)
        throw Error(Error::Code::TypeMismatch,
                    QStringLiteral("Field '%1' cannot be a zero-length string.").arg(field.name));
}

} // namespace tolva::db
