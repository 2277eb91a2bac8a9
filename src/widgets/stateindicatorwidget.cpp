/*
 * Paints a titled, coloured box for the state of one group. The group comes from the saved
 * configuration or the config form, and both go through setGroupId, which looks up the title once
 * and keeps it. States arrive separately through setState, which stores the id and the text to
 * show. Each setter asks for a repaint, and paintEvent then derives title, text and colour from
 * the stored strings.
 */
#include "stateindicatorwidget.h"

#include "layout/configvalues.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace ConfigValues;

namespace {
// Space kept free on every side of the widget.
constexpr int innerMargin = 8;
// Gap between the title line and the state box.
constexpr int titleGap = 6;
// When the widget is too low, the box keeps this height and grows into the bottom margin instead
// of shrinking further.
constexpr int smallestBoxHeight = 24;
constexpr int stateTextInset = 8;

// The match is a case-sensitive substring test, so the caller passes upper-case text and
// upper-case words.
bool containsAny(const QString &text, std::initializer_list<QStringView> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&text](QStringView word) { return text.contains(word); });
}
} // namespace

StateIndicatorWidget::StateIndicatorWidget(QWidget *parent)
    : DashboardWidget(parent)
    , m_font(font())
{
    // m_font is a copy taken at construction; a later change of the widget's own font does not
    // reach it.
    m_font.setPointSize(14);
    setMinimumSize(120, 60);
}

void StateIndicatorWidget::setValue(double) {}

void StateIndicatorWidget::setValueForSignal(const QString &, double) {}

QString StateIndicatorWidget::typeName() const
{
    return u"StateIndicator"_s;
}

bool StateIndicatorWidget::usesSignals() const
{
    return false;
}

QSize StateIndicatorWidget::minimumSizeHint() const
{
    // The same size as the constructor's setMinimumSize, which takes precedence over this hint in
    // a layout; change both together.
    return QSize(120, 60);
}

void StateIndicatorWidget::setGroupId(const QString &id)
{
    if (id == m_groupId)
        return;
    m_groupId = id.trimmed();
    // Without project definitions the id itself serves as the title.
    const SignalDefinitions *definitions = projectDefinitions();
    m_groupLabel = definitions ? definitions->groupLabel(m_groupId) : m_groupId;
    update();
}

void StateIndicatorWidget::setState(const QString &stateId, const QString &display)
{
    m_stateId = stateId.trimmed();
    // The colour follows the id and the box text follows the display, so a display text never
    // changes the colour.
    m_stateDisplay = display.isEmpty() ? stateId : display;
    update();
}

QString StateIndicatorWidget::titleText() const
{
    return m_groupLabel.isEmpty() ? u"State"_s : m_groupLabel;
}

QString StateIndicatorWidget::stateText() const
{
    if (!m_stateDisplay.isEmpty())
        return m_stateDisplay;
    if (!m_stateId.isEmpty())
        return m_stateId;
    return u"\u2014"_s;
}

QColor StateIndicatorWidget::stateColor(const QString &stateId)
{
    // The order of the tests decides when several words match: "stopping" contains both STOP and
    // IN and comes out red, because the red words are tested first.
    const QString words = stateId.toUpper();
    if (containsAny(words, {u"STOP", u"OUT", u"FAIL"}))
        return QColor(200, 60, 60);
    if (containsAny(words, {u"GO", u"IN", u"PASS"}))
        return QColor(60, 170, 80);
    if (words.contains(u"PAUSE"))
        return QColor(230, 170, 40);
    return QColor(90, 120, 160);
}

void StateIndicatorWidget::loadConfig(const QJsonObject &config)
{
    QString group;
    if (readString(config, "groupId"_L1, group))
        setGroupId(group);
    readInt(config, "corner"_L1, m_corner);
    // Needed for a changed corner, and setGroupId returns without a repaint when the group is
    // unchanged.
    update();
}

QJsonObject StateIndicatorWidget::saveConfig() const
{
    // The state is left out: it is live data, not configuration.
    return QJsonObject{{u"groupId"_s, m_groupId}, {u"corner"_s, m_corner}};
}

void StateIndicatorWidget::buildConfigForm(QFormLayout *form, QWidget *parent)
{
    m_groupEdit = new QComboBox(parent);
    if (const SignalDefinitions *definitions = projectDefinitions()) {
        // The user sees the label, while the id travels as item data for applyConfigForm to read
        // back.
        for (const StateGroupInfo &group : definitions->groupList())
            m_groupEdit->addItem(group.label, group.id);
    }
    // A group that is not among the project's keeps the first one selected.
    const int current = m_groupEdit->findData(m_groupId);
    if (current >= 0)
        m_groupEdit->setCurrentIndex(current);
    form->addRow(u"State Group:"_s, m_groupEdit);
}

void StateIndicatorWidget::applyConfigForm()
{
    // The guarded pointer is null before a form is built and after the dialog has deleted its
    // editors.
    if (m_groupEdit)
        setGroupId(m_groupEdit->currentData().toString());
}

void StateIndicatorWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setFont(m_font);

    const QRect content = rect().adjusted(innerMargin, innerMargin, -innerMargin, -innerMargin);
    const QFontMetrics metrics(m_font);
    const int lineHeight = metrics.height();

    // Texts wider than their space are elided instead of being cut off at
    // both ends by the centring.
    const QRect title(content.left(), content.top(), content.width(), lineHeight);
    painter.setPen(Qt::black);
    painter.drawText(title, Qt::AlignCenter,
                     metrics.elidedText(titleText(), Qt::ElideRight, title.width()));

    const int boxTop = content.top() + lineHeight + titleGap;
    // In a widget 60 pixels high with a line height of 20, the content is 44 high and leaves 44 -
    // 26 = 18, so the box takes 24 and reaches 6 pixels into the bottom margin.
    const int boxHeight = std::max(smallestBoxHeight, content.height() - (lineHeight + titleGap));
    const QRect box(content.left(), boxTop, content.width(), boxHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(stateColor(m_stateId));
    painter.drawRoundedRect(box, m_corner, m_corner, Qt::AbsoluteSize);

    // In a box narrower than 16 pixels the two insets make this width negative, hence the lower
    // bound of 0 when the text is elided.
    const QRect textArea = box.adjusted(stateTextInset, 0, -stateTextInset, 0);
    painter.setPen(Qt::white);
    painter.drawText(
        textArea, Qt::AlignCenter,
        metrics.elidedText(stateText(), Qt::ElideRight, std::max(0, textArea.width())));
}
