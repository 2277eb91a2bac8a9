#pragma once

#include "plots/trendplotconfig.h"

#include <QPointer>

class QCheckBox;
class QDoubleSpinBox;
class QFormLayout;
class QSpinBox;
class QWidget;

// The trend plot's rows in the configuration dialog. The editors belong to
// the dialog; apply() reads back only those still alive.
class TrendConfigForm
{
public:
    void build(QFormLayout *form, QWidget *parent, const TrendPlotConfig &config);
    void apply(TrendPlotConfig &config) const;

private:
    QPointer<QSpinBox> m_windowEdit;
    QPointer<QCheckBox> m_autoscaleEdit;
    QPointer<QDoubleSpinBox> m_yMinEdit;
    QPointer<QDoubleSpinBox> m_yMaxEdit;
    QPointer<QCheckBox> m_showGridEdit;
    QPointer<QSpinBox> m_gridLinesEdit;
    QPointer<QCheckBox> m_stepStyleEdit;
};
