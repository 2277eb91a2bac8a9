#include "app/polaxis.h"
#include "app/startup.h"

#include <QApplication>
#include <QCommandLineParser>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(u"Zentrova"_s);
    QCoreApplication::setOrganizationDomain(u"zentrova.example"_s);
    QCoreApplication::setApplicationName(u"Polaxis"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(POLAXIS_VERSION));

    // A file size limit then fails the write, which a recording reports and
    // survives, instead of killing the dashboard.
    std::signal(SIGXFSZ, SIG_IGN);

    // --help and --version answer without a display.
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView arg(argv[i]);
        if (arg == "--help" || arg == "-h" || arg == "--version" || arg == "-v") {
            QCoreApplication app(argc, argv);
            QCommandLineParser parser;
            addStartupOptions(parser);
            parser.process(app);
        }
    }
    QApplication app(argc, argv);

    QCommandLineParser parser;
    addStartupOptions(parser);
    parser.process(app);
    StartupOptions options;
    QString error;
    if (!startupOptions(parser, &options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    Polaxis window;
    // A cancelled project choice ends the program before anything else
    // (a layout's warning, say) can run the window's queued close early.
    if (!settleProject(window, options))
        return 0;
    applyStartupSession(window, options);
    window.show();
    return app.exec();
}
