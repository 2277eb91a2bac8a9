#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A new project folder: a short commented dashboard_signals.def that
// declares one of each kind of thing and explains every kind of line, and
// the folders the dashboard keeps its files in. The welcome dialog's "New
// Project…" and `polaxis-cli new` both make projects here, so both make
// the same project.
class ProjectTemplate
{
public:
    static QString definitionsFileName();
    // "recordings", "layouts", "exports", relative to the project folder.
    static QStringList subfolderNames();
    // The template's text: it declares a signal with a mapping, a state
    // group with two states and an error, and parses without a skipped line.
    static QByteArray definitions();

    // Creates dir (with missing parents) and the project in it. Refuses,
    // with *error set and nothing written, a dir that already holds a
    // definitions file or is not a folder; an existing definitions file is
    // never replaced, even one made by someone else in the meantime.
    static bool create(const QString &dir, QString *error);
};
