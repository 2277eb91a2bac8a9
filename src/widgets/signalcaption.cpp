/*
 * Cuts a signal entry at its colons into name and label; "a:b:c" gives "a" and "b", the rest is
 * dropped.
 */
#include "signalcaption.h"

#include <QStringList>

SignalCaption SignalCaption::fromEntry(const QString &entry)
{
    const QStringList parts = entry.trimmed().split(u':', Qt::KeepEmptyParts);
    SignalCaption caption;
    if (!parts.isEmpty())
        caption.name = parts.at(0);
    if (parts.size() >= 2)
        caption.label = parts.at(1);
    return caption;
}
