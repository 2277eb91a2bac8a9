#include "app/polaxis.h"
#include "app/startup.h"

#include <QApplication>
#include <QCommandLineParser>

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

    Polaxis window;
    settleProject(window, startupOptions(parser));
    window.show();
    return app.exec();
}
