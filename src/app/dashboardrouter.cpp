/*
 * Hands incoming values, states, errors and messages to the dashboard's widgets. Values go through
 * lookup tables that are built lazily: change signals only mark them stale, and the next delivery
 * or lookup rebuilds them from the canvas. Each signal's scale and offset are cached beside its
 * widgets on first use, so the tables also depend on which definitions are in force. States,
 * errors and messages are rarer and walk the scene each time. Widgets may alter the canvas from
 * inside a setter, so the delivery loops recheck the tables and work on copies.
 */
#include "dashboardrouter.h"

#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "definitionsinforce.h"
#include "signals/signaldefinitions.h"
#include "widgets/dashboardwidget.h"
#include "widgets/errorconsolewidget.h"
#include "widgets/messagesconsolewidget.h"
#include "widgets/plots/itimestampedconsumer.h"
#include "widgets/stateindicatorwidget.h"

#include <QDateTime>

DashboardRouter::DashboardRouter(const DesignScene *scene, const DefinitionsInForce *definitions)
    : m_scene(scene)
    , m_definitions(definitions)
{
    connect(scene, &DesignScene::dashboardChanged, this, &DashboardRouter::invalidateTargets);
    if (definitions)
        connect(definitions, &DefinitionsInForce::changed, this,
                &DashboardRouter::invalidateTargets);
}

const SignalDefinitions *DashboardRouter::definitions() const
{
    return m_definitions ? m_definitions->current() : nullptr;
}

double DashboardRouter::wallClockSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QList<DashboardWidget *> DashboardRouter::valueWidgets() const
{
    QList<DashboardWidget *> widgets;
    const QList<DashboardItem *> items = m_scene->dashboardItems(Qt::DescendingOrder);
    widgets.reserve(items.size());
    for (DashboardItem *item : items) {
        if (DashboardWidget *widget = item->dashboardWidget())
            widgets.append(widget);
    }
    return widgets;
}

QList<DashboardWidget *> DashboardRouter::valueTargetsByScan(const QString &name) const
{
    // Uses the same widget order as rebuildTargets(), so both results can be compared element by
    // element.
    QList<DashboardWidget *> targets;
    const QList<DashboardWidget *> widgets = valueWidgets();
    for (DashboardWidget *widget : widgets) {
        // The first matching entry decides: one call per widget, whatever
        // its list repeats.
        if (widget->signalBaseNames().contains(name))
            targets.append(widget);
    }
    return targets;
}

void DashboardRouter::invalidateTargets()
{
    // Only marks the tables: a burst of edits costs one rebuild, and the canvas is not walked
    // while a widget is being destroyed.
    m_targetsValid = false;
}

void DashboardRouter::rebuildTargets() const
{
    // Clearing also drops the cached mappings, so each route is resolved afresh under the current
    // definitions.
    m_targets.clear();
    m_plotTargets.clear();
    m_otherTargets.clear();
    const QList<DashboardWidget *> widgets = valueWidgets();
    for (DashboardWidget *widget : widgets) {
        // Unique per receiver, so rebuilding does not pile up connections.
        connect(widget, &DashboardWidget::signalNamesChanged, this,
                &DashboardRouter::invalidateTargets, Qt::UniqueConnection);
        // The tables hold plain pointers, so a destroyed widget has to make them stale before the
        // next delivery.
        connect(widget, &QObject::destroyed, this, &DashboardRouter::invalidateTargets,
                Qt::UniqueConnection);
        // Each widget lands in m_targets and in exactly one of the two split tables, so
        // routeLineValues() and routeSnapshot() together reach the widgets of routeValues()
        // without overlap.
        Targets &split =
            qobject_cast<ITimeStampedConsumer *>(widget) ? m_plotTargets : m_otherTargets;
        for (const QString &base : widget->signalBaseNames()) {
            for (Targets *table : {&m_targets, &split}) {
                QList<DashboardWidget *> &targets = (*table)[base].widgets;
                // Widgets are handled one after another, so a repeat of this widget can only be
                // the last entry. A list of "a", "b", "a" adds the widget once under "a" and once
                // under "b".
                if (targets.isEmpty() || targets.last() != widget)
                    targets.append(widget);
            }
        }
    }
    // Remembered so that deliverValues() notices when other definitions are in force, even if no
    // signal announced it.
    m_mappedWith = definitions();
    m_targetsValid = true;
}

void DashboardRouter::resolve(Route &route, const QString &name) const
{
    // As SignalDefinitions::toPhysical: a signal or mapping that is not
    // declared leaves the raw value.
    route.resolved = true;
    // Set before the lookups so that an undeclared signal is also remembered as resolved and not
    // looked up again for each value.
    route.mapped = false;
    const SignalDefinitions *defs = definitions();
    const auto info = defs ? defs->signalInfo(name) : std::nullopt;
    const auto mapping = info ? defs->signalMapping(info->mapping) : std::nullopt;
    if (!mapping)
        return;
    route.mapped = true;
    route.scale = mapping->scale;
    route.offset = mapping->offset;
}

const QList<DashboardWidget *> &DashboardRouter::valueTargets(const QString &name) const
{
    // Shared result for unknown names, so that a lookup adds no entry to the table. A reference
    // into the table holds only until the next rebuild.
    static const QList<DashboardWidget *> none;
    if (!m_targetsValid)
        rebuildTargets();
    const auto it = m_targets.constFind(name);
    return it == m_targets.constEnd() ? none : it->widgets;
}

void DashboardRouter::deliverValues(Targets &table, const QMap<QString, double> &raw,
                                    double tSec) const
{
    // Live values carry the time of their delivery, read once per line.
    const double t = tSec < 0 ? wallClockSeconds() : tSec;
    for (auto it = raw.constBegin(); it != raw.constEnd(); ++it) {
        // Asked for each value: a widget may change the canvas, or the
        // definitions may change, from inside a setter.
        if (!m_targetsValid || m_mappedWith != definitions())
            rebuildTargets();
        // Looked up after the possible rebuild, which would invalidate an earlier iterator; the
        // table itself is a member and stays in place.
        const auto found = table.find(it.key());
        if (found == table.end() || found->widgets.isEmpty())
            continue;
        if (!found->resolved)
            resolve(*found, it.key());
        // With scale 0.1 and offset -40, a raw 650 becomes 65 - 40 = 25.
        const double value = found->mapped ? it.value() * found->scale + found->offset : it.value();
        deliverValue(found->widgets, it.key(), value, t);
    }
}

void DashboardRouter::routeValues(const QMap<QString, double> &raw, double tSec) const
{
    deliverValues(m_targets, raw, tSec);
}

void DashboardRouter::routeLineValues(const QMap<QString, double> &raw, double tSec) const
{
    deliverValues(m_plotTargets, raw, tSec);
}

void DashboardRouter::routeSnapshot(const QMap<QString, double> &raw, double tSec) const
{
    deliverValues(m_otherTargets, raw, tSec);
}

void DashboardRouter::routeValue(const QString &name, double raw, double tSec) const
{
    const QList<DashboardWidget *> &targets = valueTargets(name);
    // Converts through the definitions on each call and leaves the route's cached mapping alone; a
    // signal without widgets skips the conversion.
    if (!targets.isEmpty())
        deliverValue(targets, name, toPhysical(name, raw), tSec < 0 ? wallClockSeconds() : tSec);
}

double DashboardRouter::toPhysical(const QString &name, double raw) const
{
    const SignalDefinitions *defs = definitions();
    return defs ? defs->toPhysical(name, raw) : raw;
}

void DashboardRouter::deliverValue(const QList<DashboardWidget *> &targets, const QString &name,
                                   double value, double tSec) const
{
    // A copy: a widget may change the canvas or a signal list from inside
    // its setter, which rebuilds the table under the loop.
    const QList<DashboardWidget *> receivers = targets;
    for (DashboardWidget *widget : receivers)
        widget->setValueForSignalAt(name, value, tSec);
}

QString DashboardRouter::stateLabel(const QString &groupId, const QString &stateId) const
{
    const SignalDefinitions *defs = definitions();
    return defs ? defs->stateLabel(groupId, stateId) : stateId;
}

QString DashboardRouter::errorText(const QString &errorId) const
{
    const SignalDefinitions *defs = definitions();
    return defs ? defs->errorText(errorId) : errorId;
}

void DashboardRouter::routeState(const QString &groupId, const QString &stateId,
                                 const QString &label) const
{
    // A label that came with the state wins over the one in the definitions.
    const QString shown = label.isEmpty() ? stateLabel(groupId, stateId) : label;
    const QList<DashboardItem *> items = m_scene->dashboardItems(Qt::DescendingOrder);
    for (DashboardItem *item : items) {
        // An item without a widget gives null here and is skipped. Group ids match regardless of
        // case, and every matching indicator is set.
        auto *indicator = qobject_cast<StateIndicatorWidget *>(item->dashboardWidget());
        if (indicator && indicator->groupId().compare(groupId, Qt::CaseInsensitive) == 0)
            indicator->setState(stateId, shown);
    }
}

void DashboardRouter::routeError(double tSec, const QString &errorId) const
{
    // Looked up once, so all consoles show the same text.
    const QString text = errorText(errorId);
    m_scene->forEachWidget<ErrorConsoleWidget>(
        [&](ErrorConsoleWidget *console) { console->appendError(tSec, errorId, text); });
}

void DashboardRouter::routeMessage(double tSec, const QString &text) const
{
    m_scene->forEachWidget<MessagesConsoleWidget>(
        [&](MessagesConsoleWidget *console) { console->appendMessage(tSec, text); });
}

void DashboardRouter::clearErrors() const
{
    m_scene->forEachWidget<ErrorConsoleWidget>(
        [](ErrorConsoleWidget *console) { console->clearLines(); });
}

void DashboardRouter::clearMessages() const
{
    m_scene->forEachWidget<MessagesConsoleWidget>(
        [](MessagesConsoleWidget *console) { console->clearLines(); });
}
