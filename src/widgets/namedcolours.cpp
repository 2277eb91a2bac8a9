/*
 * Maps colour names to colours and back by searching a list in its given order, and answers from
 * one fallback entry, picked at construction, when nothing matches.
 */
#include "namedcolours.h"

#include <algorithm>

NamedColours::NamedColours(std::initializer_list<Entry> entries, const QString &fallback)
    : m_entries(entries)
{
    const auto found =
        std::find_if(m_entries.cbegin(), m_entries.cend(),
                     [&fallback](const Entry &entry) { return entry.name == fallback; });
    // A fallback that is not in the table keeps its name but gets an invalid QColor, which
    // colourFor() then returns for unknown names.
    m_fallback = found != m_entries.cend() ? *found : Entry{fallback, QColor()};
}

QStringList NamedColours::names() const
{
    QStringList names;
    for (const Entry &entry : m_entries)
        names.append(entry.name);
    return names;
}

QColor NamedColours::colourFor(const QString &name) const
{
    for (const Entry &entry : m_entries) {
        if (entry.name == name)
            return entry.colour;
    }
    return m_fallback.colour;
}

QString NamedColours::nameFor(const QColor &colour) const
{
    // Where two entries share a colour, the earlier one gives the name.
    for (const Entry &entry : m_entries) {
        if (entry.colour == colour)
            return entry.name;
    }
    return m_fallback.name;
}
