#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>

// The tolerant reading of a widget's "config" object, the one rule every
// widget follows: a key that is missing or of the wrong JSON type keeps the
// field's current value, so a layout from an older or a hand-edited file
// still loads what it can. Each function returns whether it stored a value,
// for settings that must be applied through a setter.
namespace ConfigValues {

inline bool readBool(const QJsonObject &config, QLatin1StringView key, bool &field)
{
    const QJsonValue value = config.value(key);
    if (!value.isBool())
        return false;
    field = value.toBool();
    return true;
}

inline bool readString(const QJsonObject &config, QLatin1StringView key, QString &field)
{
    const QJsonValue value = config.value(key);
    if (!value.isString())
        return false;
    field = value.toString();
    return true;
}

// An array keeps only its strings; anything else in it is skipped.
inline bool readStringList(const QJsonObject &config, QLatin1StringView key, QStringList &field)
{
    const QJsonValue value = config.value(key);
    if (!value.isArray())
        return false;
    QStringList strings;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (element.isString())
            strings.append(element.toString());
    }
    field = strings;
    return true;
}

inline bool readDouble(const QJsonObject &config, QLatin1StringView key, double &field)
{
    const QJsonValue value = config.value(key);
    if (!value.isDouble())
        return false;
    field = value.toDouble();
    return true;
}

// As readDouble, but infinities and NaN keep the current value too.
inline bool readFinite(const QJsonObject &config, QLatin1StringView key, double &field)
{
    const QJsonValue value = config.value(key);
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return false;
    field = value.toDouble();
    return true;
}

// A fraction or a number no int can hold keeps the current value rather than
// being cut into something the user never wrote.
inline bool readInt(const QJsonObject &config, QLatin1StringView key, int &field)
{
    const QJsonValue value = config.value(key);
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (number != std::trunc(number) || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return false;
    field = int(number);
    return true;
}

} // namespace ConfigValues
