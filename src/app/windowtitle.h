#pragma once

#include <QString>

class QWidget;

// The main window's title: the layout file the dashboard was loaded from or
// last saved to, with the toolkit's modified mark, then the program and
// what the project was opened from (its folder, or its definitions file).
class WindowTitle
{
public:
    explicit WindowTitle(QWidget *window);

    // The project folder or definitions file; empty before a project.
    void setSubject(const QString &path);
    // Empty while the dashboard has no file.
    void setLayoutFile(const QString &path);
    void setModified(bool modified);

    // The title as shown: the mark resolved.
    static QString shown(const QWidget *window);

private:
    void apply();

    QWidget *m_window;
    QString m_subject;
    QString m_layoutFile;
};
