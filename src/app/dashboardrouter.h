#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class DashboardWidget;
class DefinitionsInForce;
class DesignScene;
class SignalDefinitions;

// The one path from device data to the widgets, live and replayed alike.
// It maps raw values to physical units and looks up state labels and error
// texts with the definitions in force (asked of DefinitionsInForce each
// time; without one, values stay raw and ids are their own labels), then hands values to the
// widgets of top-level items, topmost first, at most once per widget; states to the state
// indicators of top-level items; errors and messages to every console, nested items included. Mode
// rules stay with the window.
//
// Values go by a table from signal name to its widgets, in delivery order,
// instead of walking the canvas and every signal list for each value: a
// fast device sends tens of thousands of values a second to a dashboard
// that changes only when the user edits it. The table is rebuilt on the
// first value after the canvas reports a change or a widget's signal list
// changes; valueTargetsByScan() is the plain walk it is checked against.
class DashboardRouter : public QObject
{
    Q_OBJECT

public:
    explicit DashboardRouter(const DesignScene *scene,
                             const DefinitionsInForce *definitions = nullptr);

    // Every value of one frame, in name order, each with the wall clock
    // when tSec is negative, else at tSec. The targets are taken once.
    void routeValues(const QMap<QString, double> &raw, double tSec = -1.0) const;
    void routeValue(const QString &name, double raw, double tSec = -1.0) const;
    // Replay splits a frame: the widgets that keep values over time (the
    // plots) take only what its line sent, every other widget its full
    // snapshot of the values known at that point.
    void routeLineValues(const QMap<QString, double> &raw, double tSec) const;
    void routeSnapshot(const QMap<QString, double> &raw, double tSec = -1.0) const;

    QString stateLabel(const QString &groupId, const QString &stateId) const;
    QString errorText(const QString &errorId) const;

    // An empty label is looked up in the active definitions.
    void routeState(const QString &groupId, const QString &stateId, const QString &label) const;
    void routeError(double tSec, const QString &errorId) const;
    void routeMessage(double tSec, const QString &text) const;

    void clearErrors() const;
    void clearMessages() const;

    static double wallClockSeconds();

    // The widgets a value of the signal goes to, in delivery order: by the
    // table, and by walking the canvas as the table's reference.
    const QList<DashboardWidget *> &valueTargets(const QString &name) const;
    QList<DashboardWidget *> valueTargetsByScan(const QString &name) const;

private:
    // The widgets of top-level items that may receive values, topmost first.
    QList<DashboardWidget *> valueWidgets() const;
    void invalidateTargets();
    void rebuildTargets() const;
    double toPhysical(const QString &name, double raw) const;
    // The widgets of one signal name, and its mapping to physical units
    // under the definitions in force, worked out on its first value: a fast
    // device must not cost two name lookups in the definitions per value.
    struct Route
    {
        QList<DashboardWidget *> widgets;
        bool resolved = false;
        bool mapped = false;
        double scale = 1.0;
        double offset = 0.0;
    };
    using Targets = QHash<QString, Route>;
    void deliverValues(Targets &table, const QMap<QString, double> &raw, double tSec) const;
    void deliverValue(const QList<DashboardWidget *> &targets, const QString &name, double value,
                      double tSec) const;
    void resolve(Route &route, const QString &name) const;

    const SignalDefinitions *definitions() const;

    const DesignScene *m_scene;
    const DefinitionsInForce *m_definitions;
    mutable Targets m_targets;
    // The same split by whether a widget keeps values over time.
    mutable Targets m_plotTargets;
    mutable Targets m_otherTargets;
    mutable bool m_targetsValid = false;
    mutable const SignalDefinitions *m_mappedWith = nullptr; // what the routes' mappings are of
};
