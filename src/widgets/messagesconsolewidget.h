#pragma once

#include "consolewidget.h"

// The free-text messages of the device (the words of a line the protocol
// did not recognise), one line each with its time. The main window appends
// live and replayed messages and clears the console when playback seeks.
class MessagesConsoleWidget : public ConsoleWidget
{
    Q_OBJECT

public:
    explicit MessagesConsoleWidget(QWidget *parent = nullptr);

    QString typeName() const override;
    // The editors store every change at once; cancelling the dialog keeps
    // them.
    void buildConfigForm(QFormLayout *form, QWidget *parent) override;

    void appendMessage(double tSec, const QString &text);

    // "[0.200s] boot complete"
    static QString formatLine(double tSec, const QString &text);
};
