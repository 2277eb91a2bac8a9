#pragma once

#include "dashboardwidget.h"
#include "rangeeditors.h"

#include <QFont>
#include <QImage>
#include <QPixmap>

#include <tuple>

// A round dial for one signal: the needle sweeps 270 degrees, minimum at
// lower left to maximum at lower right, over eleven labelled ticks. Label and
// name are printed beneath.
class AnalogGaugeWidget : public DashboardWidget
{
    Q_OBJECT

public:
    explicit AnalogGaugeWidget(QWidget *parent = nullptr);

    void setValue(double value) override;
    QString typeName() const override;

    QString signalName() const override;
    void setSignalName(const QString &name) override;

    void loadConfig(const QJsonObject &config) override;
    QJsonObject saveConfig() const override;

    void buildConfigForm(QFormLayout *form, QWidget *parent) override;
    void applyConfigForm() override;

    QSize sizeHint() const override;

    double value() const { return m_value; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }

    // Needle direction in degrees, clockwise from straight up: -135 at the
    // minimum, +135 at the maximum. An empty range (minimum equal to maximum)
    // puts the needle at the start of the scale.
    double needleAngle() const;

    // The texts of the eleven ticks from minimum to maximum: two decimals for
    // a range up to 2, one up to 20, none beyond; a tick within 1e-12 of zero
    // reads as zero, never "-0.00".
    static QStringList tickLabels(double minimum, double maximum);

    // True once the gauge has entered itself in the widget factory while the
    // program was being initialised.
    static bool selfRegistered();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setRange(double minimum, double maximum);
    void rebuildDial(int side);
    // Face, ticks and labels, the needle and its hub, and the caption of the
    // entry, each in dial units around the centre.
    void drawDial(QPainter &painter, int side) const;
    void drawNeedle(QPainter &painter, int side) const;
    void drawCaption(QPainter &painter, int side, const QString &entry) const;
    const QImage &backdrop(qreal ratio, const QStringList &entries);

    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 100;
    // Face, ticks and tick labels for the current square side; null when the
    // range has changed since it was drawn, and drawn anew for a new side.
    QPixmap m_dial;
    // While painting opaque: the background, the dial and the caption in one
    // image, so that a paint for a new value lays down one copy and draws
    // only the needle, instead of blending the dial and shaping the caption
    // text again. Keyed on everything it shows: size, device pixel ratio,
    // background colour, dial, caption entry, font and direction.
    using BackdropKey = std::tuple<QSize, qreal, QRgb, qint64, QString, QFont, Qt::LayoutDirection>;
    Kept<BackdropKey> m_backdrop;
    // Kept for the single-signal accessors only; not saved, not drawn.
    QString m_signalName;
    RangeEditors m_rangeEditors;
};
