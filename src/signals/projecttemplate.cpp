/*
 * Builds a new project folder on disk from a fixed text and a fixed list of subfolders. create()
 * does all checks that can refuse the folder before it touches the disk, then makes the folder,
 * the definitions file and the subfolders in that order. Each failure puts a message in *error,
 * which must point to a string, and ends the call there.
 */
#include "projecttemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString ProjectTemplate::definitionsFileName()
{
    return u"dashboard_signals.def"_s;
}

QStringList ProjectTemplate::subfolderNames()
{
    return {u"recordings"_s, u"layouts"_s, u"exports"_s};
}

QByteArray ProjectTemplate::definitions()
{
    // The raw literal ends at the first closing parenthesis directly followed by a double quote,
    // so a label such as "Speed (rpm)" would cut the text short unless the literal gets a
    // delimiter.
    return R"(// dashboard_signals.def: what the device reports, one declaration per line.
// Lines starting with // or /* are comments; blank lines and lines starting
// with # are skipped too. Anything else that declares nothing is named in
// the dashboard's status bar and by `polaxis-cli defs`.

// A unit mapping turns the raw number the device sends into a physical
// value: physical = raw * scale + offset.
//   DASHBOARD_MAPPING(name, offset, scale)
DASHBOARD_MAPPING(DECI_DEG_C, 0, 0.1)

// A signal: the name the device sends as name=value, the label the
// dashboard shows, and the mapping for its values (an undeclared mapping
// name such as RAW shows the values as they come).
//   DASHBOARD_SIGNAL(name, "label", mapping)
DASHBOARD_SIGNAL(temperature, "Board temperature [degC]", DECI_DEG_C)

// A state group and its states; the device sends ST_<group>=<state>.
//   DASHBOARD_STATE_GROUP(group, "label")
//   DASHBOARD_STATE(group, state, "label")
DASHBOARD_STATE_GROUP(MODE, "Operating mode")
DASHBOARD_STATE(MODE, IDLE, "Idle")
DASHBOARD_STATE(MODE, RUN, "Running")

// An error the device reports as ERR=<name>, with its code and its text.
//   DASHBOARD_ERROR(name, code, "text")
DASHBOARD_ERROR(E_OVERHEAT, 1, "Board over temperature")

// A line from the device may then read:
//   temperature=235 ST_MODE=RUN
// Words that are none of these show up in the messages console.
)"_ba;
}

bool ProjectTemplate::create(const QString &dir, QString *error)
{
    const QFileInfo info(dir);
    // A path that does not exist yet passes; the folder is made further down.
    if (info.exists() && !info.isDir()) {
        *error = u"Not a folder: %1"_s.arg(dir);
        return false;
    }
    const QString path = QDir(dir).filePath(definitionsFileName());
    // exists() follows links and is false for one whose target is gone, so the link itself is
    // tested as well.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        *error = u"The folder already holds a definitions file: %1"_s.arg(path);
        return false;
    }
    if (!QDir().mkpath(dir)) {
        *error = u"Cannot create the folder %1"_s.arg(dir);
        return false;
    }
    QFile file(path);
    // NewOnly: a file that appeared since the check above stays as it is.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = u"Cannot create %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    const QByteArray text = definitions();
    // write() may only fill the buffer; a full disk can show up as late as the flush.
    if (file.write(text) != text.size() || !file.flush()) {
        *error = u"Cannot write %1: %2"_s.arg(path, file.errorString());
        file.close();
        // NewOnly proves that this call created the file, so removing it takes nobody else's, and
        // a half-written one does not make the next attempt refuse the folder.
        file.remove();
        return false;
    }
    file.close();
    const QDir project(dir);
    for (const QString &name : subfolderNames()) {
        // mkpath() also succeeds for a subfolder that is already there.
        if (!project.mkpath(name)) {
            *error = u"Cannot create the folder %1"_s.arg(project.filePath(name));
            return false;
        }
    }
    return true;
}
