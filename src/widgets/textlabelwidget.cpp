/*
 * Paints a fixed caption in a chosen colour, size, weight and alignment. The members hold Qt
 * values, while the configuration and the editors speak in names, so the static conversion
 * functions sit between them in both directions. loadConfig and applyConfigForm write the members
 * and request a repaint; saveConfig and buildConfigForm read them back through the inverse
 * conversions.
 */
#include "textlabelwidget.h"

#include "layout/configvalues.h"
#include "namedcolours.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>

using namespace Qt::StringLiterals;
using namespace ConfigValues;

namespace {
// One table serves the editor's list, loading and saving, so the names agree everywhere. It is
// built on the first call, and its last argument is the name used when nothing matches.
const NamedColours &namedColours()
{
    static const NamedColours table(
        {u"Black"_s, u"Gray"_s, u"White"_s, u"Red"_s, u"Blue"_s, u"Green"_s}, u"Black"_s);
    return table;
}

// Reduces the weight to the yes or no that is saved: Medium (500) counts as normal, DemiBold (600)
// as bold.
bool isBold(const QFont &font)
{
    return font.weight() > QFont::Medium;
}
} // namespace

TextLabelWidget::TextLabelWidget(QWidget *parent)
    : DashboardWidget(parent)
    , m_text(u"Label"_s)
    , m_colour(Qt::black)
    , m_font(font())
    , m_alignment(Qt::AlignCenter)
{
    m_font.setPointSize(12);
    setMinimumSize(40, 20);
}

void TextLabelWidget::setValue(double) {}

QString TextLabelWidget::typeName() const
{
    return u"TextLabel"_s;
}

bool TextLabelWidget::usesSignals() const
{
    return false;
}

QStringList TextLabelWidget::colourNames()
{
    return namedColours().names();
}

QColor TextLabelWidget::colourFromName(const QString &name)
{
    return namedColours().colourFor(name);
}

QString TextLabelWidget::nameForColour(const QColor &colour)
{
    return namedColours().nameFor(colour);
}

Qt::Alignment TextLabelWidget::alignmentFromName(const QString &name)
{
    // The comparison is case-sensitive: "left" is not "Left" and centres.
    if (name == u"Left")
        return Qt::AlignLeft | Qt::AlignVCenter;
    if (name == u"Right")
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignCenter;
}

QString TextLabelWidget::nameForAlignment(Qt::Alignment alignment)
{
    // Tests single horizontal bits, because the stored value also carries the vertical centring
    // flag.
    if (alignment & Qt::AlignLeft)
        return u"Left"_s;
    if (alignment & Qt::AlignRight)
        return u"Right"_s;
    return u"Center"_s;
}

void TextLabelWidget::loadConfig(const QJsonObject &config)
{
    readString(config, "text"_L1, m_text);
    QString colour;
    if (readString(config, "color"_L1, colour))
        m_colour = colourFromName(colour);
    int point = m_font.pointSize();
    // The font is touched only when a value was read, so a configuration without this entry keeps
    // the current size; the weight below works the same way.
    if (readInt(config, "point"_L1, point))
        m_font.setPointSize(point);
    bool bold = false;
    if (readBool(config, "bold"_L1, bold))
        m_font.setWeight(bold ? QFont::Bold : QFont::Normal);
    // The exception: the alignment centres when it is missing or not a
    // string, instead of keeping the current one.
    QString align;
    readString(config, "align"_L1, align);
    m_alignment = alignmentFromName(align);
    update();
}

QJsonObject TextLabelWidget::saveConfig() const
{
    // The keys and names have to stay those that loadConfig reads.
    return QJsonObject{
        {u"text"_s, m_text},
        {u"color"_s, nameForColour(m_colour)},
        {u"point"_s, m_font.pointSize()},
        {u"bold"_s, isBold(m_font)},
        {u"align"_s, nameForAlignment(m_alignment)},
    };
}

void TextLabelWidget::buildConfigForm(QFormLayout *form, QWidget *parent)
{
    m_textEdit = new QLineEdit(m_text, parent);
    form->addRow(u"Text:"_s, m_textEdit);

    m_colourEdit = new QComboBox(parent);
    m_colourEdit->addItems(colourNames());
    // A combo box that is not editable ignores a text it has no item for; this one matches because
    // the items and the name come from the same table.
    m_colourEdit->setCurrentText(nameForColour(m_colour));
    form->addRow(u"Color:"_s, m_colourEdit);

    m_sizeEdit = new QSpinBox(parent);
    // The spin box clamps to this range: a label loaded with size 100 shows 72 here, and applying
    // the form then stores 72.
    m_sizeEdit->setRange(6, 72);
    m_sizeEdit->setValue(m_font.pointSize());
    form->addRow(u"Size:"_s, m_sizeEdit);

    m_boldEdit = new QCheckBox(u"Bold"_s, parent);
    m_boldEdit->setChecked(isBold(m_font));
    form->addRow(QString(), m_boldEdit);

    m_alignmentEdit = new QComboBox(parent);
    // These have to be the names nameForAlignment returns, or the current alignment would not be
    // selected.
    m_alignmentEdit->addItems({u"Center"_s, u"Left"_s, u"Right"_s});
    m_alignmentEdit->setCurrentText(nameForAlignment(m_alignment));
    form->addRow(u"Align:"_s, m_alignmentEdit);
}

void TextLabelWidget::applyConfigForm()
{
    // Each editor is a guarded pointer and is checked on its own, so one that is gone leaves its
    // property as it was.
    if (m_textEdit) {
        m_text = m_textEdit->text();
        update();
    }
    if (m_colourEdit) {
        m_colour = colourFromName(m_colourEdit->currentText());
        update();
    }
    if (m_sizeEdit) {
        m_font.setPointSize(m_sizeEdit->value());
        update();
    }
    if (m_boldEdit) {
        m_font.setWeight(m_boldEdit->isChecked() ? QFont::Bold : QFont::Normal);
        update();
    }
    if (m_alignmentEdit) {
        m_alignment = alignmentFromName(m_alignmentEdit->currentText());
        update();
    }
}

void TextLabelWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(m_colour);
    painter.setFont(m_font);
    // The flags hold the alignment alone, without word wrap, so a long text is not broken to fit
    // the width.
    painter.drawText(rect().adjusted(4, 2, -4, -2), int(m_alignment), m_text);
}
