#pragma once

#include <QList>
#include <QString>

class DashboardWidget;
class DesignScene;

// Hands values, states, errors and messages to the widgets on the canvas.
// Values go to the widgets of top-level items, topmost first, at most once
// per widget; states to the state indicators of top-level items; errors and
// messages to every console, nested items included.
class DashboardRouter
{
public:
    explicit DashboardRouter(const DesignScene *scene);

    // The widgets that may receive values, topmost first. Taken once per
    // device line and reused for each of its values.
    QList<DashboardWidget *> valueTargets() const;
    static void deliverValue(const QList<DashboardWidget *> &targets, const QString &name,
                             double value, double tSec);

    void deliverState(const QString &groupId, const QString &stateId, const QString &label) const;
    void deliverError(double tSec, const QString &errorId, const QString &text) const;
    void deliverMessage(double tSec, const QString &text) const;

private:
    const DesignScene *m_scene;
};
