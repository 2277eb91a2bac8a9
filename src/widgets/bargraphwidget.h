#pragma once

#include "dashboardwidget.h"
#include "rangeeditors.h"

#include <QFont>
#include <QMap>

// The latest values of several signals side by side as vertical bars on a
// common scale, with a value axis, light grid lines, a dashed zero line when
// zero lies in the scale, and each signal's label and value under its bar.
class BarGraphWidget : public DashboardWidget
{
    Q_OBJECT

public:
    explicit BarGraphWidget(QWidget *parent = nullptr);

    void setValue(double value) override;
    // Stores the value for every entry whose base name is name, so that an
    // entry "speed : Vehicle speed" shows the values routed for speed.
    void setValueForSignal(const QString &name, double value) override;
    QString typeName() const override;
    bool supportsMultipleSignals() const override;

    void loadConfig(const QJsonObject &config) override;
    QJsonObject saveConfig() const override;

    void buildConfigForm(QFormLayout *form, QWidget *parent) override;
    void applyConfigForm() override;

    double scaleMinimum() const { return m_scaleMinimum; }
    double scaleMaximum() const { return m_scaleMaximum; }

    // Where the bars and grid are drawn for a widget of the given size and
    // margin: left of the value axis to the right margin, top margin to the
    // caption space.
    static QRect plotArea(const QSize &size, int margin);
    // The width of each of count bars in a plot area availWidth wide; a
    // negative spacing counts as none.
    static int barWidth(int availWidth, int count, int spacing);

    // The caption under an entry's bar: the label of its signal in the
    // project's definitions, or the entry itself.
    static QString captionFor(const QString &entry);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QMap<QString, double> m_values; // latest value per signal name
    int m_margin = 8;
    int m_barSpacing = 8;
    // Kept and saved with the layout; the drawing does not use them.
    double m_minHeight = 0;
    double m_maxHeight = 100;
    double m_scaleMinimum = 0;
    double m_scaleMaximum = 100;
    QFont m_font;

    RangeEditors m_rangeEditors;
};
