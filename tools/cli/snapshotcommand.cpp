// polaxis-cli snapshot: a picture of a dashboard without a display, for
// reports and for checking dashboards in CI. The real window is built
// (hidden) and driven as a user would drive it, so the picture is the one
// the window shows after the same seek.
#include "clicommands.h"

#include "app/dashboardpicture.h"
#include "app/polaxis.h"
#include "canvas/designscene.h"
#include "signals/projectdefinitions.h"
#include "widgets/consolewidget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QGraphicsView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int badOptions = 1;
constexpr int fileProblem = 2;
// No dashboard picture is larger; a mistyped size must not ask for gigabytes.
constexpr int largestSide = 16384;

const char usage[] = "Usage: polaxis-cli snapshot --project DIR --layout FILE "
                     "[--play REC --at SECONDS] [--size WxH] -o OUT.png|OUT.svg\n";

int fail(int status, const QString &message)
{
    QTextStream(stderr) << "polaxis-cli snapshot: " << message << '\n';
    return status;
}

// The window tells the user about problems in message boxes; without a
// display nobody could answer one. Each is closed as soon as it shows and
// its text kept, to be reported on standard error instead.
class MessageCatcher : public QObject
{
public:
    MessageCatcher()
    {
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_messages.append(box->text().replace(u'\n', u' '));
            box->done(QMessageBox::Cancel);
        });
        m_poll.start();
    }
    QString take()
    {
        const QString all = m_messages.join(u"; "_s);
        m_messages.clear();
        return all;
    }

private:
    QTimer m_poll;
    QStringList m_messages;
};

// The offscreen platform warns that it cannot pass size hints on to a
// window manager, once per widget; there is none to pass them to.
QtMessageHandler previousHandler = nullptr;
void quietOffscreenNotes(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(u"does not support propagateSizeHints"_s))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
}

// The window's repaints and its widgets' once-per-turn work are queued:
// a few turns of the event loop let every pending one run.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int runSnapshotCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Renders a dashboard layout as PNG or SVG without a display, at a moment of a "
        "recording when one is given."_s);
    parser.addHelpOption();
    parser.addOption({u"project"_s, u"The project folder."_s, u"DIR"_s});
    parser.addOption({u"layout"_s, u"The layout file."_s, u"FILE"_s});
    parser.addOption({u"play"_s, u"A recording to show."_s, u"REC"_s});
    parser.addOption(
        {u"at"_s, u"Seconds into the recording (default 0: its start)."_s, u"SECONDS"_s});
    parser.addOption({u"size"_s,
                      u"The canvas area to draw (default: just large enough for every widget)."_s,
                      u"WxH"_s});
    parser.addOption(
        {{u"o"_s, u"output"_s}, u"The picture to write: .svg for SVG, else PNG."_s, u"OUT"_s});
    if (!parser.parse(QStringList{u"polaxis-cli snapshot"_s} + arguments))
        return fail(badOptions, parser.errorText() + u'\n' + QString::fromLatin1(usage));
    if (parser.isSet(u"help"_s)) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    for (const QString &required : {u"project"_s, u"layout"_s, u"output"_s}) {
        if (parser.value(required).isEmpty())
            return fail(badOptions,
                        u"--%1 is required\n"_s.arg(required) + QString::fromLatin1(usage));
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(badOptions, QString::fromLatin1(usage));
    if (parser.isSet(u"at"_s) && !parser.isSet(u"play"_s))
        return fail(badOptions, u"--at needs --play"_s);
    double at = 0.0;
    if (parser.isSet(u"at"_s)) {
        bool ok = false;
        at = parser.value(u"at"_s).toDouble(&ok);
        if (!ok || !std::isfinite(at) || at < 0)
            return fail(badOptions, u"--at expects seconds, got '%1'"_s.arg(parser.value(u"at"_s)));
    }
    QSize size;
    if (parser.isSet(u"size"_s)) {
        static const QRegularExpression pattern(u"^(\\d{1,5})x(\\d{1,5})$"_s);
        const auto match = pattern.match(parser.value(u"size"_s));
        size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
        if (!match.hasMatch() || size.width() < 1 || size.height() < 1 || size.width() > largestSide
            || size.height() > largestSide)
            return fail(badOptions,
                        u"--size expects WxH of 1 to %1 pixels each, got '%2'"_s.arg(largestSide)
                            .arg(parser.value(u"size"_s)));
    }

    const QString project = QDir(parser.value(u"project"_s)).absolutePath();
    if (!Polaxis::hasDefinitionsFile(project))
        return fail(fileProblem, u"%1 holds no dashboard_signals.def"_s.arg(project));

    previousHandler = qInstallMessageHandler(quietOffscreenNotes);
    MessageCatcher messages;
    Polaxis window;
    // Only what the window reads of the project: a picture changes no
    // setting and creates no folder.
    setProjectFolder(project);
    if (!window.loadSignalDefinitions(QDir(project).filePath(u"dashboard_signals.def"_s)))
        return fail(fileProblem, messages.take());
    if (!window.loadLayoutFile(parser.value(u"layout"_s)))
        return fail(fileProblem, parser.value(u"layout"_s) + u": "_s + messages.take());
    if (parser.isSet(u"play"_s)) {
        if (!window.openRecording(parser.value(u"play"_s)))
            return fail(fileProblem, parser.value(u"play"_s) + u": "_s + messages.take());
        window.seekTo(at);
    }
    // Consoles lay out what arrived on a timer of their own; the window
    // shows it a moment later, so the picture shows it now.
    window.designScene()->forEachWidget<ConsoleWidget>(
        [](ConsoleWidget *console) { console->flushLines(); });
    settle();

    DesignScene *scene = window.designScene();
    if (!size.isValid()) {
        const QRectF used = scene->itemsBoundingRect();
        size = QSize(std::clamp(int(std::ceil(used.right())), 1, largestSide),
                     std::clamp(int(std::ceil(used.bottom())), 1, largestSide));
    }
    QGraphicsView view;
    DashboardPicture::setUpView(&view, scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setSceneRect(0, 0, size.width(), size.height());
    view.resize(size);
    settle();

    const QString output = parser.value(u"output"_s);
    if (!DashboardPicture::write(&view, output, DashboardPicture::formatOf(output)))
        return fail(fileProblem, u"could not write %1"_s.arg(output));
    return 0;
}
