// The program entry: the application object, the program's set-up, then
// the program's run.
#include "AppPaths.h"
#include "ProgramRun.h"
#include "ProgramSetup.h"

#include <QDir>
#include <QFile>

int main(int argc, char* argv[])
{
    mvd::TMelvardApplication app(argc, argv);
    mvd::SetUpProgram(app);

    mvd::TStartOptions options;
    options.Paths = mvd::DefaultAppPaths();
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        options.Arguments.push_back(QFile::encodeName(arguments[i]).toStdString());
    options.CurrentFolder = QFile::encodeName(QDir::currentPath()).toStdString();
    return mvd::RunProgram(app, std::move(options));
}
