#pragma once

#include <QStringList>

// Each command takes its own arguments (without the command name) and
// returns the process exit status.
int runDefsCommand(const QStringList &arguments);
int runParseCommand(const QStringList &arguments);
int runExportCommand(const QStringList &arguments);
int runRecordCommand(const QStringList &arguments);
// Needs a QApplication (on the offscreen platform): it draws widgets.
int runSnapshotCommand(const QStringList &arguments);
int runNewCommand(const QStringList &arguments);
int runPublishCommand(const QStringList &arguments);
