#include "togglelistwidget.h"

#include <QMouseEvent>

ToggleListWidget::ToggleListWidget(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::MultiSelection);
}

QItemSelectionModel::SelectionFlags ToggleListWidget::selectionCommand(const QModelIndex &index,
                                                                       const QEvent *event) const
{
    // "Current" makes the view select the span from the item the last
    // plain click went to, added to what is selected; a further Shift+click
    // moves the span's end.
    if (event && event->type() == QEvent::MouseButtonPress
        && static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton
        && (static_cast<const QMouseEvent *>(event)->modifiers() & Qt::ShiftModifier)
        && index.isValid())
        return QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows;
    return QListWidget::selectionCommand(index, event);
}
