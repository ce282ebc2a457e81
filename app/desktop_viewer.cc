#include "app/desktop_viewer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>

namespace qvb {
namespace {

// The most of the launcher's standard error kept for the message: its
// last lines say why; a viewer that runs long and talks much must not
// grow the window's memory.
constexpr qsizetype kKeptErrorBytes = 4096;
// The lines of it the message shows.
constexpr int kShownErrorLines = 3;

QString LastLines(const QByteArray& bytes) {
  QStringList lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'),
                                                          Qt::SkipEmptyParts);
  for (QString& line : lines) line = line.trimmed();
  lines.removeAll(QString());
  if (lines.size() > kShownErrorLines) {
    lines = lines.mid(lines.size() - kShownErrorLines);
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString DesktopLauncher() {
  return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

bool OpenWithLauncher(const QString& launcher, const QString& path,
                      ViewerFailed failed) {
  // Owned by the application, so that a launcher still waiting on its
  // viewer (xdg-open on a desktop it does not know waits) outlives the
  // window that asked.
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
  auto errors = std::make_shared<QByteArray>();
  QObject::connect(process, &QProcess::readyReadStandardError, process,
                   [process, errors] {
                     const QByteArray more = process->readAllStandardError();
                     std::fwrite(more.constData(), 1, more.size(), stderr);
                     *errors += more;
                     if (errors->size() > kKeptErrorBytes) {
                       *errors = errors->right(kKeptErrorBytes);
                     }
                   });
  QObject::connect(
      process, &QProcess::finished, process,
      [process, errors, failed](int status, QProcess::ExitStatus how) {
        *errors += process->readAllStandardError();
        process->deleteLater();
        if (how == QProcess::NormalExit && status == 0) return;
        if (failed) failed(LastLines(*errors));
      });
  process->start(launcher, {path});
  process->closeWriteChannel();
  if (!process->waitForStarted()) {
    delete process;
    return false;
  }
  return true;
}

bool OpenInDesktopViewer(const QString& path, ViewerFailed failed) {
  const QString launcher = DesktopLauncher();
  if (launcher.isEmpty()) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  }
  return OpenWithLauncher(launcher, path, std::move(failed));
}

}  // namespace qvb
