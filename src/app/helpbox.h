#pragma once

class QWidget;

// The dashboard's gestures and keys in a short message box, with a button
// for the About box and its version.
void showHelpBox(QWidget *parent);
