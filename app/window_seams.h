// Everything the main window reaches outside itself, each behind one small
// function so that tests can stand in for the desktop (message boxes, the
// clipboard, the network probe, the viewer, the file dialogs, the
// service).
#ifndef QVB_APP_WINDOW_SEAMS_H_
#define QVB_APP_WINDOW_SEAMS_H_

#include <QMessageBox>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/has_internet.h"
#include "client/service_client.h"
#include "pipeline/run_state.h"

class QWidget;

namespace qvb {

// Hears why a viewer could not be started.
using ViewerFailed = std::function<void(const QString& why)>;

struct WindowSeams {
  // Shows one modal box with `icon`, `title`, `text` and one OK button,
  // centred on the screen, and returns when it is closed.
  std::function<void(QMessageBox::Icon icon, const QString& title,
                     const QString& text)>
      show_message;
  // The clipboard's text, or nullopt when it holds none (a picture only,
  // or nothing at all).
  std::function<std::optional<QString>()> clipboard_text;
  // The probe URLs, in the order they are tried. Called at every command,
  // so the conversion server's address is the current one; may throw.
  std::function<std::vector<std::string>()> probe_urls;
  // Tries one probe URL.
  ProbeConnector probe;
  // Opens `path` in the desktop's viewer for text files, not awaited;
  // false when no program could be asked to open it. A program that was
  // asked but could not start a viewer calls `failed` later, on the
  // window's thread, with what it said of why (may be empty).
  std::function<bool(const QString& path, ViewerFailed failed)> open_file;
  // The modal open dialog: returns the chosen file's full path, or
  // nullopt when the user cancels.
  std::function<std::optional<QString>(QWidget* parent, const QString& dir,
                                       const QString& filter)>
      choose_file;
  // The modal save dialog, starting at the full path `suggested` and
  // offering the formats of `filter`: returns the full path to write, with
  // the chosen format's suffix when the user typed none, or nullopt when
  // the user cancels. Asking before a file is replaced is its part.
  std::function<std::optional<QString>(
      QWidget* parent, const QString& suggested, const QString& filter)>
      choose_save_file;
  // Makes the service client of each function body.
  ServiceClientFactory new_service_client;
  // The folder the window writes x.ns.txt and its copies to, ending in
  // '/': the executable's folder, or the user's data folder when that
  // cannot be written (OutputDir).
  std::function<std::string()> output_dir;
  // Changes the process's current directory; false when that failed.
  std::function<bool(const std::string& dir)> set_current_dir;
  // The title of the plain message box and of the error box.
  QString application_title;
  TextMode text_mode = TextMode::Utf8Mode;
  // The density the layout is scaled to; 0 takes the primary screen's.
  int pixels_per_inch = 0;
};

}  // namespace qvb

#endif  // QVB_APP_WINDOW_SEAMS_H_
