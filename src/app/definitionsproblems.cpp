#include "definitionsproblems.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DefinitionsProblems::DefinitionsProblems(QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(u"definitionsProblems"_s);
    setAutoRaise(true);
    // A warning sign says there is something to click.
    setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setToolTip(u"Click for every line that declares nothing"_s);
    setVisible(false);
    connect(this, &QToolButton::clicked, this, &DefinitionsProblems::showList);
}

void DefinitionsProblems::showProblems(const SignalDefinitions &definitions)
{
    m_fileName = QFileInfo(definitions.filePath()).fileName();
    m_problems = definitions.problemLines();
    if (m_problems.isEmpty()) {
        setText(QString());
        setVisible(false);
        return;
    }
    const qsizetype count = m_problems.size();
    setText(
        u"%1: %2 %3; %4"_s.arg(m_fileName, QString::number(count),
                               count == 1 ? u"line declares nothing"_s : u"lines declare nothing"_s,
                               describe(m_problems.constFirst())));
    setVisible(true);
}

QString DefinitionsProblems::describe(const IgnoredLine &line)
{
    return u"line %1: %2"_s.arg(line.line).arg(line.reason);
}

QString DefinitionsProblems::listText() const
{
    QStringList entries;
    for (const IgnoredLine &line : m_problems)
        entries << describe(line) + u"\n    "_s + line.text + (line.tooLong ? u"..."_s : QString());
    return entries.join(u'\n');
}

void DefinitionsProblems::showList()
{
    if (m_problems.isEmpty())
        return;
    QDialog dialog(window());
    dialog.setObjectName(u"definitionsProblemsDialog"_s);
    dialog.setWindowTitle(u"Signals Definition"_s);
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QPlainTextEdit(&dialog);
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list->setPlainText(text() + u"\n\n"_s + listText());
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(720, 400);
    dialog.exec();
}
