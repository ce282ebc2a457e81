/*
 * Supplies the desktop implementations behind the main window's seams: message boxes, clipboard,
 * connection probe, viewer, file dialogs, output folder and working directory. DesktopSeams fills
 * a WindowSeams with free functions and lambdas that keep no state of their own, so each call
 * reaches Qt or the system afresh. Both file dialogs give nullopt on cancel. The save dialog keeps
 * the typed name's suffix and the chosen filter in step through SuffixOfFilter.
 */
#include "app/desktop_seams.h"

#include <unistd.h>

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>

#include "app/desktop_viewer.h"
#include "app/output_dir.h"

namespace qvb {
namespace {

void ShowCentred(QMessageBox::Icon icon, const QString& title,
                 const QString& text) {
  // The box is sized before it is moved, so that the centring uses its real extent.
  std::unique_ptr<QMessageBox> box = MakeMessageBox(icon, title, text);
  box->adjustSize();
  // With no primary screen, the box appears wherever Qt places it.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->geometry();
    QSize size = box->sizeHint();
    // Offsets the screen centre by half the box: a 200x100 box on a 1920x1080 screen lands at
    // 860,490.
    box->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
  }
  box->exec();
}

std::optional<QString> ClipboardText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Missing clipboard data and data without text both give nullopt, not an empty string.
  if (data == nullptr || !data->hasText()) return std::nullopt;
  return data->text();
}

std::optional<QString> ChooseFile(QWidget* parent, const QString& dir,
                                  const QString& filter) {
  QFileDialog dialog(parent, QStringLiteral("Open"), dir, filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A typed name need not exist; the conversion command says so itself.
  dialog.setFileMode(QFileDialog::AnyFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().constFirst();
}

// The suffix a name filter such as "PNG picture (*.png)" offers.
QString SuffixOfFilter(const QString& filter) {
  const qsizetype star = filter.indexOf(QStringLiteral("*."));
  if (star < 0) return {};
  // For "PNG picture (*.png)" the star is at 13 and the ')' at 18, giving mid(14, 4) = ".png";
  // with no terminator the rest of the filter is taken.
  const qsizetype end = filter.indexOf(QRegularExpression("[ );]"), star);
  return filter.mid(star + 1, end < 0 ? -1 : end - star - 1);
}

std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& suggested,
                                      const QString& filter) {
  QFileDialog dialog(parent, QStringLiteral("Save picture as"), suggested,
                     filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Preselects the filter whose suffix the suggested name already ends with; when several match,
  // the last one wins, and a filter offering no "*." suffix matches any name.
  for (const QString& offered : filter.split(QStringLiteral(";;"))) {
    if (suggested.endsWith(SuffixOfFilter(offered), Qt::CaseInsensitive)) {
      dialog.selectNameFilter(offered);
    }
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  QString path = dialog.selectedFiles().constFirst();
  // A name chosen without a suffix gets the selected filter's suffix, so "plan" under "(*.png)"
  // becomes "plan.png".
  if (QFileInfo(path).suffix().isEmpty()) {
    path += SuffixOfFilter(dialog.selectedNameFilter());
  }
  return path;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon,
                                            const QString& title,
                                            const QString& text) {
  auto box = std::make_unique<QMessageBox>(icon, title, text, QMessageBox::Ok);
  box->setTextFormat(Qt::PlainText);
  return box;
}

WindowSeams DesktopSeams() {
  WindowSeams seams;
  seams.show_message = ShowCentred;
  seams.clipboard_text = ClipboardText;
  // Uses CanConnect's default time limit for each URL.
  seams.probe = [](const std::string& url) { return CanConnect(url); };
  seams.open_file = OpenInDesktopViewer;
  seams.choose_file = ChooseFile;
  seams.choose_save_file = ChooseSaveFile;
  seams.output_dir = [] { return OutputDir(ExecutableDir()); };
  seams.set_current_dir = [](const std::string& dir) {
    // chdir's status becomes a success flag; on failure the working directory stays as it was.
    return ::chdir(dir.c_str()) == 0;
  };
  return seams;
}

}  // namespace qvb
