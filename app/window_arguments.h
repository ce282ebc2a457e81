// The command line of the window: `Qvb31E1 [FILE]`, --help and --version.
#ifndef QVB_APP_WINDOW_ARGUMENTS_H_
#define QVB_APP_WINDOW_ARGUMENTS_H_

#include <QString>
#include <QStringList>

namespace qvb {

struct WindowArguments {
  // The source file to put into the window's field; empty when none.
  QString file;
};

// Reads `arguments` (QCoreApplication::arguments(), the program first).
// Expects a QCoreApplication to exist. --help and --version print to
// standard output and end the process with status 0; an unknown option or
// more than one file prints why to standard error and ends it with 1
// (QCommandLineParser).
WindowArguments ParseWindowArguments(const QStringList& arguments);

}  // namespace qvb

#endif  // QVB_APP_WINDOW_ARGUMENTS_H_
