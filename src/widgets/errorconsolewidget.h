#pragma once

#include "consolewidget.h"

// The errors the device reports, one line each with its time, id and text.
// The main window appends live and replayed errors and clears the console
// when recording starts and when playback seeks.
class ErrorConsoleWidget : public ConsoleWidget
{
    Q_OBJECT

public:
    explicit ErrorConsoleWidget(QWidget *parent = nullptr);

    QString typeName() const override;
    // Settings change only when the dialog is accepted.
    void applyConfigForm() override;

    // text is the error's text from the definitions in force; an empty text
    // shows the id in its place.
    void appendError(double tSec, const QString &errorId, const QString &text);

    // "[12.345s] E12 : Overheat"
    static QString formatLine(double tSec, const QString &errorId, const QString &text);
};
