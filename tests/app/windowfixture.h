#pragma once

// Small helpers for tests of the main window.

#include "app/polaxis.h"
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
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

// The Connect button, whichever of its two texts it shows.
inline QToolButton *connectButton(Polaxis &window)
{
    const QList<QToolButton *> buttons = window.findChildren<QToolButton *>();
    for (QToolButton *button : buttons) {
        if (button->text() == u"Connect" || button->text() == u"Disconnect")
            return button;
    }
    return nullptr;
}

// Puts the widget on the window's canvas (or into a parent item) and
// returns it.
template<typename W>
W *place(Polaxis &window, W *widget, qreal z = 0, QGraphicsItem *parent = nullptr)
{
    auto *item = new DashboardItem(widget, parent);
    if (!parent)
        window.designScene()->addItem(item);
    item->setZValue(z);
    return widget;
}
