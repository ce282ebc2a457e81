#include "app/window_arguments.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#ifndef QVB_VERSION
#define QVB_VERSION "0.0.0"
#endif

namespace qvb {

WindowArguments ParseWindowArguments(const QStringList& arguments) {
  QCoreApplication::setApplicationVersion(QVB_VERSION);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Quorvimble: C and C++ functions as Nassi-Shneiderman diagrams");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("FILE",
                               "the C or C++ file to put into the "
                               "window's field");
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
