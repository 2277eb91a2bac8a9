/*
 * Keeps one shared table from type name to creator function and icon. Registration fills a hash
 * for lookups and a list that remembers the order; create() and iconFor() read the hash,
 * typeNames() the list.
 */
#include "dashboardwidgetfactory.h"

#include "dashboardwidget.h"

using namespace Qt::StringLiterals;

DashboardWidgetFactory &DashboardWidgetFactory::instance()
{
    static DashboardWidgetFactory factory;
    return factory;
}

void DashboardWidgetFactory::registerType(const QString &typeName,
                                          std::function<DashboardWidget *()> creator,
                                          const QIcon &icon)
{
    // Must run before operator[] below, which inserts the key: after it, contains() would be true
    // for a new name too and m_order would never receive it.
    if (!m_types.contains(typeName))
        m_order.append(typeName);
    WidgetTypeEntry &entry = m_types[typeName];
    entry.creator = std::move(creator);
    entry.icon = icon;
}

DashboardWidget *DashboardWidgetFactory::create(const QString &typeName) const
{
    const auto it = m_types.constFind(typeName);
    if (it == m_types.constEnd())
        return nullptr;
    return it->creator();
}

QIcon DashboardWidgetFactory::iconFor(const QString &typeName) const
{
    const auto it = m_types.constFind(typeName);
    if (it == m_types.constEnd())
        return QIcon(u":/icons/default.png"_s);
    return it->icon;
}

QStringList DashboardWidgetFactory::typeNames() const
{
    return m_order;
}
