#pragma once

#include <QListWidget>

// A list whose clicks toggle one item each and leave the others, and where
// a Shift+click also selects every item from the last plain click to it.
class ToggleListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit ToggleListWidget(QWidget *parent = nullptr);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;
};
