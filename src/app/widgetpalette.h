#pragma once

#include <QListWidget>

// The list of widget types beside the canvas, one entry per registered type
// with its icon. An entry is dragged onto the canvas carrying its type name
// (CanvasEditor::widgetTypeMimeType); the window adds one on a double-click.
class WidgetPalette : public QListWidget
{
    Q_OBJECT

public:
    explicit WidgetPalette(QWidget *parent = nullptr);

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    // Always a copy: a move would take the entry out of the palette.
    void startDrag(Qt::DropActions supportedActions) override;
};
