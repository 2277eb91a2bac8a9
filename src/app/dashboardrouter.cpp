#include "dashboardrouter.h"

#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "widgets/dashboardwidget.h"
#include "widgets/errorconsolewidget.h"
#include "widgets/messagesconsolewidget.h"
#include "widgets/stateindicatorwidget.h"

DashboardRouter::DashboardRouter(const DesignScene *scene)
    : m_scene(scene)
{}

QList<DashboardWidget *> DashboardRouter::valueTargets() const
{
    QList<DashboardWidget *> targets;
    const QList<DashboardItem *> items = m_scene->dashboardItems(Qt::DescendingOrder);
    targets.reserve(items.size());
    for (DashboardItem *item : items) {
        if (DashboardWidget *widget = item->dashboardWidget())
            targets.append(widget);
    }
    return targets;
}

void DashboardRouter::deliverValue(const QList<DashboardWidget *> &targets, const QString &name,
                                   double value, double tSec)
{
    for (DashboardWidget *widget : targets) {
        // The first matching entry decides: one call per widget, whatever
        // its list repeats.
        if (widget->signalBaseNames().contains(name))
            widget->setValueForSignalAt(name, value, tSec);
    }
}

void DashboardRouter::deliverState(const QString &groupId, const QString &stateId,
                                   const QString &label) const
{
    const QList<DashboardItem *> items = m_scene->dashboardItems(Qt::DescendingOrder);
    for (DashboardItem *item : items) {
        auto *indicator = qobject_cast<StateIndicatorWidget *>(item->dashboardWidget());
        if (indicator && indicator->groupId().compare(groupId, Qt::CaseInsensitive) == 0)
            indicator->setState(stateId, label);
    }
}

void DashboardRouter::deliverError(double tSec, const QString &errorId, const QString &text) const
{
    m_scene->forEachWidget<ErrorConsoleWidget>(
        [&](ErrorConsoleWidget *console) { console->appendError(tSec, errorId, text); });
}

void DashboardRouter::deliverMessage(double tSec, const QString &text) const
{
    m_scene->forEachWidget<MessagesConsoleWidget>(
        [&](MessagesConsoleWidget *console) { console->appendMessage(tSec, text); });
}
