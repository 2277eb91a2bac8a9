#include "windowtitle.h"

#include <QFileInfo>
#include <QWidget>

using namespace Qt::StringLiterals;

WindowTitle::WindowTitle(QWidget *window)
    : m_window(window)
{
    apply();
}

void WindowTitle::setSubject(const QString &path)
{
    m_subject = path;
    apply();
}

void WindowTitle::setLayoutFile(const QString &path)
{
    m_layoutFile = path;
    apply();
}

void WindowTitle::setModified(bool modified)
{
    m_window->setWindowModified(modified);
}

QString WindowTitle::shown(const QWidget *window)
{
    // "[[*]]" would stand for a literal "[*]"; no title here holds one.
    QString title = window->windowTitle();
    return title.replace(u"[*]"_s, window->isWindowModified() ? u"*"_s : QString());
}

void WindowTitle::apply()
{
    // The toolkit puts its mark where "[*]" stands: behind the file the
    // dashboard would be saved to, or behind the whole title while it has
    // none. Without a project the title reads as the program's name alone.
    QString title = m_subject.isEmpty() ? u"Polaxis"_s : u"Polaxis \u2014 %1"_s.arg(m_subject);
    if (m_layoutFile.isEmpty())
        title += u"[*]"_s;
    else
        title = u"%1[*] \u2014 %2"_s.arg(QFileInfo(m_layoutFile).fileName(), title);
    m_window->setWindowTitle(title);
}
