/*
 * Draws one straight line through the middle of the widget from an orientation, a thickness and a
 * colour. The stored configuration and the dialog write the same three members, turning names into
 * values on the way in and back into names on the way out, and paintEvent() reads them. Both
 * routes limit the thickness from below and take colours from one table, so the editor, the saved
 * name and the drawn line agree.
 */
#include "linewidget.h"

#include "layout/configvalues.h"
#include "namedcolours.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPainter>
#include <QSpinBox>

using namespace Qt::StringLiterals;
using namespace ConfigValues;

namespace {
// In the order the editor offers them; unknown names are grey.
const NamedColours &namedColours()
{
    // Built on first use and shared by all line widgets. The fallback is also one of the offered
    // names, so the combo box can show it.
    static const NamedColours table(
        {u"Gray"_s, u"Light Gray"_s, u"Black"_s, u"White"_s, u"Red"_s, u"Blue"_s, u"Green"_s},
        u"Gray"_s);
    return table;
}

// A line is at least one pixel wide; 0 and 1 both draw a one-pixel line.
int limitedThickness(int thickness)
{
    // Negative numbers from a configuration become 1 as well; there is no upper limit here, so 50
    // stays 50.
    return thickness < 2 ? 1 : thickness;
}
} // namespace

LineWidget::LineWidget(QWidget *parent)
    : DashboardWidget(parent)
    , m_colour(namedColours().colourFor(u"Gray"_s))
{
    setMinimumSize(20, 20);
}

void LineWidget::setValue(double) {}

QString LineWidget::typeName() const
{
    return u"Line"_s;
}

bool LineWidget::usesSignals() const
{
    return false;
}

QStringList LineWidget::colourNames()
{
    return namedColours().names();
}

QColor LineWidget::colourFromName(const QString &name)
{
    return namedColours().colourFor(name);
}

QString LineWidget::nameForColour(const QColor &colour)
{
    return namedColours().nameFor(colour);
}

Qt::Orientation LineWidget::orientationFromName(const QString &name)
{
    return name == u"Vertical" ? Qt::Vertical : Qt::Horizontal;
}

QString LineWidget::nameForOrientation(Qt::Orientation orientation)
{
    return orientation == Qt::Vertical ? u"Vertical"_s : u"Horizontal"_s;
}

void LineWidget::loadConfig(const QJsonObject &config)
{
    // The exception: an orientation present but not a string reads as
    // horizontal instead of keeping the current one.
    if (config.contains("orientation"_L1)) {
        QString name;
        readString(config, "orientation"_L1, name);
        m_orientation = orientationFromName(name);
    }
    // readInt() writes straight into the member, so the limit has to follow at once.
    if (readInt(config, "thickness"_L1, m_thickness))
        m_thickness = limitedThickness(m_thickness);
    QString colour;
    // A name outside the table turns the line grey, while a configuration without a colour keeps
    // the current one.
    if (readString(config, "color"_L1, colour))
        m_colour = colourFromName(colour);
    update();
}

QJsonObject LineWidget::saveConfig() const
{
    // m_colour is only ever set from the table, so its name is found exactly and loads as the same
    // colour.
    return QJsonObject{
        {u"orientation"_s, nameForOrientation(m_orientation)},
        {u"thickness"_s, m_thickness},
        {u"color"_s, nameForColour(m_colour)},
    };
}

void LineWidget::buildConfigForm(QFormLayout *form, QWidget *parent)
{
    m_orientationEdit = new QComboBox(parent);
    m_orientationEdit->addItems({u"Horizontal"_s, u"Vertical"_s});
    m_orientationEdit->setCurrentText(nameForOrientation(m_orientation));
    form->addRow(u"Orientation:"_s, m_orientationEdit);

    m_thicknessEdit = new QSpinBox(parent);
    // A loaded thickness of 50 shows as 20 and becomes 20 once the form is applied.
    m_thicknessEdit->setRange(1, 20);
    m_thicknessEdit->setValue(m_thickness);
    form->addRow(u"Thickness:"_s, m_thicknessEdit);

    m_colourEdit = new QComboBox(parent);
    m_colourEdit->addItems(colourNames());
    m_colourEdit->setCurrentText(nameForColour(m_colour));
    form->addRow(u"Color:"_s, m_colourEdit);
}

void LineWidget::applyConfigForm()
{
    // The editors are null before a form is built and after it is destroyed; each setting then
    // stays as it is.
    if (m_orientationEdit) {
        m_orientation = orientationFromName(m_orientationEdit->currentText());
        update();
    }
    if (m_thicknessEdit) {
        m_thickness = limitedThickness(m_thicknessEdit->value());
        update();
    }
    if (m_colourEdit) {
        m_colour = colourFromName(m_colourEdit->currentText());
        update();
    }
}

void LineWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(QBrush(m_colour), m_thickness, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const int w = width();
    const int h = height();
    // Whole-number halves: a widget 21 pixels wide has its vertical line at x = 10.
    if (m_orientation == Qt::Vertical)
        painter.drawLine(w / 2, 0, w / 2, h);
    else
        painter.drawLine(0, h / 2, w, h / 2);
}
