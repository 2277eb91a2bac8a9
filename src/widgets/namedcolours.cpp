/*
 * Resolves a widget's chosen names against one fixed table at construction and keeps the matches
 * as its own list. Later lookups in either direction search that list alone, in the given order,
 * and end at the fallback when nothing matches.
 */
#include "namedcolours.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
struct Named
{
    QString name;
    QColor colour;
};

// Every colour any widget names.
const QList<Named> &colourTable()
{
    static const QList<Named> table{
        {u"Black"_s, QColor(0, 0, 0)},
        {u"Gray"_s, QColor(120, 120, 120)},
        {u"Light Gray"_s, QColor(180, 180, 180)},
        {u"White"_s, QColor(255, 255, 255)},
        {u"Red"_s, QColor(255, 0, 0)},
        {u"Blue"_s, QColor(0, 0, 255)},
        {u"Green"_s, QColor(0, 128, 0)},
    };
    return table;
}

std::optional<QColor> tableColour(const QString &name)
{
    // The comparison is exact, including case: "gray" is not found.
    const QList<Named> &table = colourTable();
    const auto found = std::find_if(table.cbegin(), table.cend(),
                                    [&name](const Named &entry) { return entry.name == name; });
    if (found == table.cend())
        return std::nullopt;
    return found->colour;
}
} // namespace

NamedColours::NamedColours(const QStringList &names, const QString &fallback)
{
    for (const QString &name : names) {
        if (const std::optional<QColor> colour = tableColour(name))
            m_entries.append({name, *colour});
    }
    m_fallback = {fallback, tableColour(fallback).value_or(QColor())};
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
    // Also reached by a table name this object was not given, such as "White" when only "Black"
    // was chosen.
    return m_fallback.colour;
}

QString NamedColours::nameFor(const QColor &colour) const
{
    for (const Entry &entry : m_entries) {
        // QColor equality includes alpha, so a half-transparent red is not "Red" and gets the
        // fallback's name.
        if (entry.colour == colour)
            return entry.name;
    }
    return m_fallback.name;
}
