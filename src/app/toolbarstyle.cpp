/*
 * Gives toolbars one look by computing a single height from icon, text and padding and fixing the
 * toolbar and its direct children to it. Entries have to be in the toolbar before styleToolbar
 * runs, since ones added later are not resized.
 */
#include "toolbarstyle.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

void styleToolbar(QToolBar *toolbar, int iconSize, int pointSize, int padding)
{
    toolbar->setIconSize(QSize(iconSize, iconSize));
    QFont font = toolbar->font();
    font.setPointSize(pointSize);
    toolbar->setFont(font);
    toolbar->setStyleSheet(
        u"QToolBar { spacing: 6px; }QToolButton { padding: 2px 4px; margin: 0px; }"_s);

    // Room for an icon with one line of text below it: padding 8, icon 32 and a line spacing of 15
    // give 55.
    const int height = padding + iconSize + QFontMetrics(font).lineSpacing();
    toolbar->setMinimumHeight(height);
    toolbar->setMaximumHeight(height);

    // Input controls stay 6 pixels lower than the bar, but never under 22: a height of 55 gives
    // 49, a height of 24 gives 22.
    const int controlHeight = qMax(height - 6, 22);
    const QList<QWidget *> children = toolbar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (auto *button = qobject_cast<QToolButton *>(child)) {
            button->setIconSize(toolbar->iconSize());
            button->setFixedHeight(height);
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            button->setAutoRaise(true);
            button->setFocusPolicy(Qt::NoFocus);
        } else if (qobject_cast<QComboBox *>(child) || qobject_cast<QAbstractSpinBox *>(child)
                   || qobject_cast<QSlider *>(child)) {
            child->setFixedHeight(controlHeight);
            child->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        } else {
            child->setFixedHeight(height);
        }
    }
}

QWidget *toolbarSpacer(int width)
{
    // Created without a parent, so the caller must hand it to an owner, as QToolBar::addWidget
    // does.
    auto *w = new QWidget;
    w->setFixedWidth(width);
    return w;
}
