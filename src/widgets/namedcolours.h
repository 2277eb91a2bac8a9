#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

// A widget's table of colour names as stored in layout files, with the entry
// that stands in for unknown names and for colours outside the table.
class NamedColours
{
public:
    struct Entry
    {
        QString name;
        QColor colour;
    };

    // fallback names one of the entries.
    NamedColours(std::initializer_list<Entry> entries, const QString &fallback);

    QStringList names() const;
    QColor colourFor(const QString &name) const;
    QString nameFor(const QColor &colour) const;

private:
    QList<Entry> m_entries;
    Entry m_fallback;
};
