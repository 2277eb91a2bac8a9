/*
 * Turns device messages into console lines led by their time and leaves keeping and showing them
 * to ConsoleWidget, whose editors it wires to act immediately.
 */
#include "messagesconsolewidget.h"

#include <QCheckBox>
#include <QSpinBox>

using namespace Qt::StringLiterals;

MessagesConsoleWidget::MessagesConsoleWidget(QWidget *parent)
    : ConsoleWidget(parent)
{}

QString MessagesConsoleWidget::typeName() const
{
    return u"MessagesConsole"_s;
}

void MessagesConsoleWidget::buildConfigForm(QFormLayout *form, QWidget *parent)
{
    ConsoleWidget::buildConfigForm(form, parent);
    // Connected after the base call, because the editor pointers must refer to this form's editors
    // by now.
    connect(m_maxLinesEdit, &QSpinBox::valueChanged, this, &MessagesConsoleWidget::setMaxLines);
    connect(m_autoScrollEdit, &QCheckBox::toggled, this, &MessagesConsoleWidget::setAutoScroll);
}

QString MessagesConsoleWidget::formatLine(double tSec, const QString &text)
{
    // One substitution, so that "%2" in a device's text stays literal.
    return u"[%1] %2"_s.arg(timeText(tSec), text);
}

void MessagesConsoleWidget::appendMessage(double tSec, const QString &text)
{
    appendLine(formatLine(tSec, text));
}
