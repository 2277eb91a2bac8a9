#pragma once

#include <QList>
#include <QString>
#include <QToolButton>

#include "signals/signaldefinitions.h"

// The status bar's account of the definitions lines that declared nothing:
// "dashboard_signals.def: 3 lines declare nothing; line 4: unknown macro
// DASHBORD_SIGNAL". Hidden while the definitions in force have no such
// line; a click opens the full list. The lines stay skipped either way.
class DefinitionsProblems : public QToolButton
{
    Q_OBJECT

public:
    explicit DefinitionsProblems(QWidget *parent = nullptr);

    // Takes the problems of freshly loaded definitions.
    void showProblems(const SignalDefinitions &definitions);

    // "line 4: unknown macro DASHBORD_SIGNAL"
    static QString describe(const IgnoredLine &line);
    // The whole list, one line of the file per entry with its text.
    QString listText() const;
    // Opens the full list (what a click does).
    void showList();

private:
    QString m_fileName;
    QList<IgnoredLine> m_problems;
};
