#pragma once

#include "dashboardwidget.h"
#include "rangeeditors.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QMap>

#include <tuple>

class QFontMetrics;

// One vertical bar per chosen signal, all on one shared scale, so values can
// be compared at a glance. Everything but the bars themselves (axis, grid,
// the zero line when the scale spans zero, captions) is kept as one drawing
// between frames.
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
    // A number is never cut: a shorter text would read as another number.
    // The font shrinks until the text fits the width, down to 6 points; a
    // text wider still is drawn whole beyond its box.
    static QFont fittedFont(const QFont &font, const QString &text, int width);

    static QString captionFor(const QString &entry);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The scale the bars are drawn on; an empty or reversed one becomes one
    // unit wide above its minimum.
    struct Scale
    {
        double lo;
        double hi;
        double range;
        int top;
        int plotHeight;

        // The pixel row of v, limited to the plot area. NaN rests at the bottom.
        int y(double v) const;
    };
    // Where everything goes for the current size, margin and scale.
    struct Geometry
    {
        int margin = 0;
        QRect plot;
        int right = 0;
        int bottom = 0;
        double lo = 0;
        double hi = 1;
        Scale scale() const;
        bool zeroVisible() const;
    };
    // A text under a bar and what it was last elided to.
    struct ElidedText
    {
        QString text;
        int width = -1;
        QString shown;
    };
    // A number under a bar and the font that shows it whole in its width.
    struct FittedNumber
    {
        QString text;
        int width = -1;
        QFont font;
    };
    struct BarTexts
    {
        ElidedText caption;
        FittedNumber value;
    };

    Geometry geometry() const;
    // Grid, grid labels and the zero line: with the background, everything
    // drawn before the bars.
    void drawScale(QPainter &painter, const Geometry &g) const;
    // Bars, their captions and values, and the value axis over them. A bar
    // stays within the plot, above the captions, so the captions may also
    // be drawn on their own, before the rest.
    enum BarParts { Captions = 1, BarsAndValues = 2, AllParts = Captions | BarsAndValues };
    void drawBars(QPainter &painter, const Geometry &g, const QStringList &entries,
                  int parts = AllParts);
    const QImage &backdrop(qreal ratio, const Geometry &g, const QStringList &entries);
    static const QString &elided(ElidedText &memo, const QFontMetrics &metrics, const QString &text,
                                 int width);
    const QFont &fitted(FittedNumber &memo, const QString &text, int width) const;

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

    // While painting opaque: everything but the bars, their values and the
    // axis over them (background, grid, labels, zero line, captions) in one
    // image, so that a paint for new values lays down one copy and draws
    // only those. Keyed on everything it shows: size, device pixel ratio,
    // background colour, margin, scale, direction, bar spacing and captions;
    // the font is fixed.
    using BackdropKey =
        std::tuple<QSize, qreal, QRgb, int, double, double, Qt::LayoutDirection, int, QStringList>;
    Kept<BackdropKey> m_backdrop;
    // Eliding a text lays it out once more than drawing it does; captions
    // stay the same from paint to paint, and so does the value of a bar
    // whose neighbour moved.
    QList<BarTexts> m_texts;
};
