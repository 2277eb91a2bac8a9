/*
 * Fills a form with editors preset from a trend plot configuration and later copies their values
 * back. build() creates the widgets under the given parent; apply() tests its guarded pointers one
 * by one, so a field whose editor is gone or not yet built keeps its value.
 */
#include "trendconfigform.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

using namespace Qt::StringLiterals;

void TrendConfigForm::build(QFormLayout *form, QWidget *parent, const TrendPlotConfig &config)
{
    m_windowEdit = new QSpinBox(parent);
    // The range comes before the value, because setValue() clamps to the range in force: a stored
    // 50 ms is shown, and applied, as 200.
    m_windowEdit->setRange(200, 600000);
    m_windowEdit->setSingleStep(100);
    m_windowEdit->setValue(config.timeWindowMs);

    m_autoscaleEdit = new QCheckBox(parent);
    m_autoscaleEdit->setChecked(config.autoscale);

    const auto boundEdit = [&](double value) {
        auto *edit = new QDoubleSpinBox(parent);
        // Set before the value, which is rounded to these decimals: 0.00004 becomes 0, also in
        // what apply() writes back.
        edit->setDecimals(4);
        edit->setRange(-1e12, 1e12);
        edit->setValue(value);
        // The checkbox got its state before this connection exists, so the initial state is set by
        // hand. A disabled bound is still read by apply().
        edit->setEnabled(!config.autoscale);
        QObject::connect(m_autoscaleEdit, &QCheckBox::toggled, edit, &QWidget::setDisabled);
        return edit;
    };
    m_yMinEdit = boundEdit(config.yMin);
    m_yMaxEdit = boundEdit(config.yMax);

    m_showGridEdit = new QCheckBox(parent);
    m_showGridEdit->setChecked(config.showGrid);

    m_gridLinesEdit = new QSpinBox(parent);
    m_gridLinesEdit->setRange(2, 12);
    m_gridLinesEdit->setValue(config.gridLines);

    m_stepStyleEdit = new QCheckBox(parent);
    m_stepStyleEdit->setChecked(config.sampleAndHold);

    form->addRow(u"Time window (ms):"_s, m_windowEdit);
    form->addRow(u"Autoscale Y:"_s, m_autoscaleEdit);
    form->addRow(u"Y min:"_s, m_yMinEdit);
    form->addRow(u"Y max:"_s, m_yMaxEdit);
    form->addRow(u"Show grid:"_s, m_showGridEdit);
    form->addRow(u"Grid lines:"_s, m_gridLinesEdit);
    form->addRow(u"Step plot style:"_s, m_stepStyleEdit);
}

void TrendConfigForm::apply(TrendPlotConfig &config) const
{
    if (m_windowEdit)
        config.timeWindowMs = m_windowEdit->value();
    if (m_autoscaleEdit)
        config.autoscale = m_autoscaleEdit->isChecked();
    if (m_yMinEdit)
        config.yMin = m_yMinEdit->value();
    if (m_yMaxEdit)
        config.yMax = m_yMaxEdit->value();
    if (m_showGridEdit)
        config.showGrid = m_showGridEdit->isChecked();
    if (m_gridLinesEdit)
        config.gridLines = m_gridLinesEdit->value();
    if (m_stepStyleEdit)
        config.sampleAndHold = m_stepStyleEdit->isChecked();
}
