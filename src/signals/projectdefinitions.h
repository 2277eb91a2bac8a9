#pragma once

#include <QString>

#include <memory>

class SignalDefinitions;

// The definitions loaded from the project folder, shared by the whole
// process: widgets, the configuration dialog, playback and export read them.
// Null until the first successful load. Installing a new model destroys the
// previous one, so callers never keep the pointer across an install.
SignalDefinitions *projectDefinitions();
void installProjectDefinitions(std::unique_ptr<SignalDefinitions> definitions);

// The project folder the dashboard works in, as an absolute path; empty
// while no folder is applied. Widgets resolve the relative file paths of
// their configuration against it and write paths relative to it.
QString projectFolder();
void setProjectFolder(const QString &dir);
