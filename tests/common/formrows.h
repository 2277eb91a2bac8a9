#pragma once

// Finds the editors of a configuration form by what the user reads beside
// them rather than by row numbers.

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QStringList>

namespace FormRows {

inline QString labelOf(QFormLayout *form, int row)
{
    QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
    auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

inline QWidget *fieldOf(QFormLayout *form, int row)
{
    QLayoutItem *item = form->itemAt(row, QFormLayout::FieldRole);
    if (!item)
        item = form->itemAt(row, QFormLayout::SpanningRole);
    return item ? item->widget() : nullptr;
}

// The labels of the rows, top to bottom; empty for a row without label.
inline QStringList labels(QFormLayout *form)
{
    QStringList result;
    for (int row = 0; row < form->rowCount(); ++row)
        result.append(labelOf(form, row));
    return result;
}

// The editor of the row labelled label; null when there is none or it is no T.
template<typename T>
T *field(QFormLayout *form, const QString &label)
{
    for (int row = 0; row < form->rowCount(); ++row) {
        if (labelOf(form, row) == label)
            return qobject_cast<T *>(fieldOf(form, row));
    }
    return nullptr;
}

// The check box of a row that carries its text itself instead of a label.
inline QCheckBox *checkBox(QFormLayout *form, const QString &text)
{
    for (int row = 0; row < form->rowCount(); ++row) {
        auto *box = qobject_cast<QCheckBox *>(fieldOf(form, row));
        if (box && box->text() == text && labelOf(form, row).isEmpty())
            return box;
    }
    return nullptr;
}

} // namespace FormRows
