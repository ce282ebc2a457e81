#include "app/window_arguments.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#ifndef QVB_VERSION
#define QVB_VERSION "0.0.0"
#endif

namespace qvb {
namespace {

// The window's options, for both readings of the command line.
void DescribeOptions(QCommandLineParser& parser) {
  QCoreApplication::setApplicationVersion(QVB_VERSION);
  parser.setApplicationDescription(
      "Quorvimble: C and C++ functions as Nassi-Shneiderman diagrams");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("FILE",
                               "the C or C++ file to put into the "
                               "window's field");
}

}  // namespace

bool AsksForHelpOrVersion(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == "--") return false;
    if (a == "--help" || a == "-h" || a == "-?" || a == "--help-all" ||
        a == "--version" || a == "-v") {
      return true;
    }
  }
  return false;
}

void AnswerHelpOrVersion(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (!AsksForHelpOrVersion(arguments)) return;
  // Needs no display, unlike the QApplication that would abort without
  // one before the question was read.
  QCoreApplication core(argc, argv);
  QCommandLineParser parser;
  DescribeOptions(parser);
  // Qt's own options are unknown here; they do not stop the answer.
  parser.parse(QCoreApplication::arguments());
  if (parser.isSet("version")) parser.showVersion();
  parser.showHelp(0);
}

WindowArguments ParseWindowArguments(const QStringList& arguments) {
  QCommandLineParser parser;
  DescribeOptions(parser);
  parser.process(arguments);
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    std::fputs("Qvb31E1: one FILE at most\n", stderr);
    std::exit(1);
  }
  WindowArguments result;
  if (!files.isEmpty()) result.file = files.front();
  return result;
}

}  // namespace qvb
