#pragma once

// Small helpers for tests of the main window.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWidget>

using namespace Qt::StringLiterals;

// The toolbar action of the window with that text; null when there is none.
inline QAction *toolbarAction(QWidget &window, const QString &text)
{
    const QList<QToolBar *> toolbars = window.findChildren<QToolBar *>();
    for (QToolBar *toolbar : toolbars) {
        const QList<QAction *> actions = toolbar->actions();
        for (QAction *a : actions) {
            if (a->text() == text)
                return a;
        }
    }
    return nullptr;
}

// A project folder "project" in dir holding a definitions file with that
// text; its path, or empty when it cannot be written.
inline QString writeProject(const QTemporaryDir &dir, const QByteArray &definitions)
{
    const QString project = dir.filePath(u"project"_s);
    QDir().mkpath(project);
    QFile def(project + u"/dashboard_signals.def"_s);
    if (!def.open(QIODevice::WriteOnly) || def.write(definitions) != definitions.size())
        return {};
    return project;
}
