#pragma once

#include "dashboardwidget.h"

#include <QColor>
#include <QPointer>

class QComboBox;
class QSpinBox;

// A divider for the dashboard: one line across the centre of the widget,
// drawn either way round in one of seven named colours. No signal feeds it.
class LineWidget : public DashboardWidget
{
    Q_OBJECT

public:
    explicit LineWidget(QWidget *parent = nullptr);

    void setValue(double value) override;
    QString typeName() const override;
    bool usesSignals() const override;

    void loadConfig(const QJsonObject &config) override;
    QJsonObject saveConfig() const override;

    void buildConfigForm(QFormLayout *form, QWidget *parent) override;
    void applyConfigForm() override;

    Qt::Orientation orientation() const { return m_orientation; }
    int thickness() const { return m_thickness; }
    QColor colour() const { return m_colour; }

    // The colour names in the order the editor offers them.
    static QStringList colourNames();
    // Unknown names give grey (120, 120, 120); colours outside the table are
    // named "Gray".
    static QColor colourFromName(const QString &name);
    static QString nameForColour(const QColor &colour);
    // Exactly "Vertical" is vertical; any other name is horizontal.
    static Qt::Orientation orientationFromName(const QString &name);
    static QString nameForOrientation(Qt::Orientation orientation);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation = Qt::Horizontal;
    int m_thickness = 2; // pen width in pixels, never below 1
    QColor m_colour;

    QPointer<QComboBox> m_orientationEdit;
    QPointer<QSpinBox> m_thicknessEdit;
    QPointer<QComboBox> m_colourEdit;
};
