// Opening a file in the desktop's viewer and hearing when that viewer
// could not start. QDesktopServices only says whether its launcher
// (xdg-open) started: a launcher that then finds no viewer to run (as
// "x-terminal-emulator: not found") fails unseen. Running the launcher
// ourselves lets its exit status reach the user.
#ifndef QVB_APP_DESKTOP_VIEWER_H_
#define QVB_APP_DESKTOP_VIEWER_H_

#include <QString>

#include "app/window_seams.h"

namespace qvb {

// The desktop's launcher of files, xdg-open, found on PATH; empty where
// there is none (then QDesktopServices is asked instead).
QString DesktopLauncher();

// Asks `launcher` to open `path`, without waiting for it, and returns
// whether it started. When it ends with a status other than 0 or crashes,
// `failed` is called on this thread's event loop with the last lines it
// wrote to standard error (empty when none), which are also passed on to
// our own standard error. Its standard output is passed on. A launcher
// still running when the application ends is stopped then; a viewer it
// started runs on.
bool OpenWithLauncher(const QString& launcher, const QString& path,
                      ViewerFailed failed);

// OpenWithLauncher with DesktopLauncher(), or QDesktopServices::openUrl
// (which reports no later failure) where there is no launcher.
bool OpenInDesktopViewer(const QString& path, ViewerFailed failed);

}  // namespace qvb

#endif  // QVB_APP_DESKTOP_VIEWER_H_
