#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <cmath>
#include <limits>

// The tolerant reading of a widget's "config" object: a key that is missing
// or of the wrong JSON type keeps the field's current value.
namespace ConfigValues {

inline void readBool(const QJsonObject &config, QLatin1StringView key, bool &field)
{
    const QJsonValue value = config.value(key);
    if (value.isBool())
        field = value.toBool();
}

inline void readString(const QJsonObject &config, QLatin1StringView key, QString &field)
{
    const QJsonValue value = config.value(key);
    if (value.isString())
        field = value.toString();
}

inline void readDouble(const QJsonObject &config, QLatin1StringView key, double &field)
{
    const QJsonValue value = config.value(key);
    if (value.isDouble())
        field = value.toDouble();
}

// As readDouble, but infinities and NaN keep the current value too.
inline void readFinite(const QJsonObject &config, QLatin1StringView key, double &field)
{
    const QJsonValue value = config.value(key);
    if (value.isDouble() && std::isfinite(value.toDouble()))
        field = value.toDouble();
}

// A fraction or a number no int can hold keeps the current value rather than
// being cut into something the user never wrote.
inline void readInt(const QJsonObject &config, QLatin1StringView key, int &field)
{
    const QJsonValue value = config.value(key);
    if (!value.isDouble())
        return;
    const double number = value.toDouble();
    if (number != std::trunc(number) || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return;
    field = int(number);
}

} // namespace ConfigValues
