/*
 * Turns a mouse press into clicked() before QLabel handles it.
 */
#include "clickablelabel.h"

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    emit clicked();
    QLabel::mousePressEvent(event);
}
