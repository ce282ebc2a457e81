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

// Whether `arguments` (the program first) ask for --help, -h, -?,
// --help-all, --version or -v before any "--": what needs no display.
bool AsksForHelpOrVersion(const QStringList& arguments);

// Answers --help and --version without a display, so call it before the
// QApplication exists: when argv asks for either (AsksForHelpOrVersion),
// prints the answer to standard output and ends the process with status
// 0, whatever else argv holds (Qt's own options, such as -platform, are
// only known to QApplication). Otherwise returns, having changed nothing.
void AnswerHelpOrVersion(int argc, char** argv);

// Reads `arguments` (QCoreApplication::arguments(), the program first).
// Expects a QCoreApplication to exist. --help and --version print to
// standard output and end the process with status 0; an unknown option or
// more than one file prints why to standard error and ends it with 1
// (QCommandLineParser).
WindowArguments ParseWindowArguments(const QStringList& arguments);

}  // namespace qvb

#endif  // QVB_APP_WINDOW_ARGUMENTS_H_
