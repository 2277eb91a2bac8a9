#pragma once

#include <QDialog>

class QTextBrowser;

// The dashboard's gestures and keys, in a window that may stay open beside
// the dashboard while the user tries them; with buttons for the About box
// and for the two format references.
class HelpBox : public QDialog
{
    Q_OBJECT

public:
    explicit HelpBox(QWidget *window);

    // Shows the window's help, raising the one already open rather than
    // opening a second. It deletes itself when closed.
    static HelpBox *showFor(QWidget *window);

    // The gestures and keys, as rich text; the README lists the same.
    static QString text();
    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};
