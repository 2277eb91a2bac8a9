#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>

class DashboardWidget;

struct WidgetTypeEntry
{
    // Returns a new parentless widget; the caller owns it.
    std::function<DashboardWidget *()> creator;
    QIcon icon;
};

// The one registry of dashboard widget types, keyed by the type name that the
// palette shows, the layout file stores and typeName() returns.
class DashboardWidgetFactory
{
public:
    static DashboardWidgetFactory &instance();

    // A name registered again keeps its place and takes the new creator and
    // icon.
    void registerType(const QString &typeName, std::function<DashboardWidget *()> creator,
                      const QIcon &icon);
    // Registers every widget type the dashboard ships with. Calling it again
    // replaces the entries with equal ones.
    void registerBuiltInTypes();

    // nullptr for a name that is not registered.
    DashboardWidget *create(const QString &typeName) const;
    QIcon iconFor(const QString &typeName) const;
    // In the order of first registration, so that the palette lists the
    // types the same way on every start.
    QStringList typeNames() const;

private:
    DashboardWidgetFactory() = default;

    QHash<QString, WidgetTypeEntry> m_types;
    QStringList m_order; // the keys of m_types, first registered first
};
