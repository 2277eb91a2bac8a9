#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// The colour names a widget offers, as layout files store them, with the
// name that stands in for unknown names and for colours outside the
// choice. Every name means the same colour in every widget: the values live
// in one table here, and a widget only picks its names and their order.
class NamedColours
{
public:
    // names and fallback are names of the table; a name outside it is left
    // out (and a fallback outside it reads as an invalid colour).
    NamedColours(const QStringList &names, const QString &fallback);

    QStringList names() const;
    QColor colourFor(const QString &name) const;
    QString nameFor(const QColor &colour) const;

private:
    struct Entry
    {
        QString name;
        QColor colour;
    };

    QList<Entry> m_entries;
    Entry m_fallback;
};
