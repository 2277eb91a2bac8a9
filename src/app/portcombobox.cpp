/*
 * Lets a directly connected slot refill the list before it opens.
 */
#include "portcombobox.h"

PortComboBox::PortComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void PortComboBox::setPorts(const QStringList &ports)
{
    const QString current = currentText();
    clear();
    addItems(ports);
    // With no previous text, the first added port stays selected.
    if (!current.isEmpty())
        setCurrentText(current);
}

void PortComboBox::showPopup()
{
    emit aboutToShowPopup();
    QComboBox::showPopup();
}
