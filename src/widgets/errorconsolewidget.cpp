/*
 * Turns an error's time, id and text into one console line and hands it to the inherited
 * appendLine(). Form settings take effect through applyConfigForm().
 */
#include "errorconsolewidget.h"

#include <QCheckBox>
#include <QSpinBox>

using namespace Qt::StringLiterals;

ErrorConsoleWidget::ErrorConsoleWidget(QWidget *parent)
    : ConsoleWidget(parent)
{}

QString ErrorConsoleWidget::typeName() const
{
    return u"ErrorConsole"_s;
}

void ErrorConsoleWidget::applyConfigForm()
{
    // An editor that does not exist leaves its setting unchanged.
    if (m_maxLinesEdit)
        setMaxLines(m_maxLinesEdit->value());
    if (m_autoScrollEdit)
        setAutoScroll(m_autoScrollEdit->isChecked());
}

// With id E12 and an empty text the line ends in "E12 : E12".
QString ErrorConsoleWidget::formatLine(double tSec, const QString &errorId, const QString &text)
{
    // One substitution, so that "%1" in a device's text stays literal.
    return u"[%1] %2 : %3"_s.arg(timeText(tSec), errorId, text.isEmpty() ? errorId : text);
}

void ErrorConsoleWidget::appendError(double tSec, const QString &errorId, const QString &text)
{
    appendLine(formatLine(tSec, errorId, text));
}
