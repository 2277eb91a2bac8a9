#include "app/polaxis.h"
#include "app/startup.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(u"Zentrova"_s);
    QCoreApplication::setOrganizationDomain(u"zentrova.example"_s);
    QCoreApplication::setApplicationName(u"Polaxis"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(POLAXIS_VERSION));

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
    settleProject(window, options);
    applyStartupSession(window, options);
    window.show();
    return app.exec();
}
