#pragma once

class QToolBar;

// Gives a toolbar its icon size, font size and fixed height, and sizes the
// children it holds at this moment to that height.
void styleToolbar(QToolBar *toolbar, int iconSize, int pointSize, int padding);

class QWidget;

// A blank widget of the given width, to space out toolbar entries.
QWidget *toolbarSpacer(int width);
