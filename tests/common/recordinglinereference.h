#pragma once

// Recording lines built the plain way, with QString::number, string
// concatenation and toUtf8: what RecordingLineFormat's fast formatting must
// give byte for byte.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace RecordingLineReference {

inline QByteArray line(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text.toUtf8() + '\n';
}

inline QString time(double seconds)
{
    return QString::number(seconds, 'f', 6);
}

inline QByteArray values(double t, const QMap<QString, double> &values)
{
    QString text = time(t);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += u' ' + it.key() + u'=' + QString::number(it.value(), 'g', 12);
    return line(text);
}

inline QByteArray state(double t, const QString &groupId, const QString &stateId)
{
    return line(time(t) + QStringLiteral(" ST_") + groupId + u'=' + stateId);
}

inline QByteArray error(double t, const QString &errorId)
{
    return line(time(t) + QStringLiteral(" ERR=") + errorId);
}

inline QByteArray message(double t, const QString &text)
{
    return line(time(t) + QStringLiteral(" RAW ") + text);
}

} // namespace RecordingLineReference
