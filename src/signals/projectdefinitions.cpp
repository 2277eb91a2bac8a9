/*
 * Keeps one set of signal definitions and one folder path for the whole program in function-local
 * statics, created on first use.
 */
#include "projectdefinitions.h"

#include "signaldefinitions.h"

namespace {
std::unique_ptr<SignalDefinitions> &storage()
{
    static std::unique_ptr<SignalDefinitions> definitions;
    return definitions;
}

QString &folderStorage()
{
    static QString folder;
    return folder;
}
} // namespace

SignalDefinitions *projectDefinitions()
{
    return storage().get();
}

void installProjectDefinitions(std::unique_ptr<SignalDefinitions> definitions)
{
    // Destroys the previous definitions, so pointers handed out earlier dangle.
    storage() = std::move(definitions);
}

QString projectFolder()
{
    return folderStorage();
}

void setProjectFolder(const QString &dir)
{
    folderStorage() = dir;
}
