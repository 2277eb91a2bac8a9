/*
 * Appends each delivery made through setValueForSignalAt() to the public calls list in order of
 * arrival, so that a test can compare names, values and times afterwards.
 */
#pragma once

#include "widgets/dashboardwidget.h"

#include <QList>

// A dashboard widget that keeps every value it is given, for routing tests.
class CapturingWidget : public DashboardWidget
{
    Q_OBJECT

public:
    struct Call
    {
        QString name;
        double value;
        double tSec;
    };

    explicit CapturingWidget(const QStringList &signalEntries = {}, bool multi = true)
        : m_multi(multi)
    {
        setSignalNames(signalEntries);
    }

    // Leaves no trace in calls; only deliveries with a name and a time are recorded.
    void setValue(double) override {}
    QString typeName() const override { return QStringLiteral("Recording"); }
    bool supportsMultipleSignals() const override { return m_multi; }
    void setValueForSignalAt(const QString &name, double value, double tSec) override
    {
        calls.append({name, value, tSec});
    }

    QList<Call> calls;

private:
    bool m_multi;
};
