/*
 * Fills a fixed-width list from the widget factory and lets its entries be dragged out as type
 * names. The entry's text is itself the type name, so the text shown and the dragged payload
 * cannot differ.
 */
#include "widgetpalette.h"

#include "canvas/canvaseditor.h"
#include "widgets/dashboardwidgetfactory.h"

#include <QMimeData>

WidgetPalette::WidgetPalette(QWidget *parent)
    : QListWidget(parent)
{
    setFixedWidth(160);
    setIconSize(QSize(32, 32));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    // Registration has to come before typeNames, or the built-in types could be absent from the
    // list.
    factory.registerBuiltInTypes();
    const QStringList types = factory.typeNames();
    for (const QString &type : types)
        addItem(new QListWidgetItem(factory.iconFor(type), type));
}

QStringList WidgetPalette::mimeTypes() const
{
    return {QString::fromLatin1(CanvasEditor::widgetTypeMimeType)};
}

QMimeData *WidgetPalette::mimeData(const QList<QListWidgetItem *> &items) const
{
    // With no data Qt's view starts no drag. Otherwise only the first item is carried, so one drag
    // adds one widget.
    if (items.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(CanvasEditor::widgetTypeMimeType),
                  items.constFirst()->text().toUtf8());
    return data;
}

void WidgetPalette::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions);
    QListWidget::startDrag(Qt::CopyAction);
}
