#pragma once

#include <QLoggingCategory>

// Developer traces of the main window and the pieces it wires ("Connect
// clicked", "Design mode started", ...), off unless enabled.
Q_DECLARE_LOGGING_CATEGORY(lcWindow)
