// The seams of the main window as the desktop provides them.
#ifndef QVB_APP_DESKTOP_SEAMS_H_
#define QVB_APP_DESKTOP_SEAMS_H_

#include <QMessageBox>
#include <QString>
#include <memory>

#include "app/window_seams.h"

namespace qvb {

// A modal box with `icon`, `title`, `text` and one OK button.
std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon,
                                            const QString& title,
                                            const QString& text);

// The desktop's seams: QMessageBox centred on the primary screen, Qt's
// clipboard, a TCP probe of each URL, the desktop's launcher of files as
// the viewer (OpenInDesktopViewer), QFileDialog to open and to save,
// ExecutableDir() and chdir(). Left empty: probe_urls,
// new_service_client (they depend on where the conversion server is),
// application_title, text_mode and pixels_per_inch.
WindowSeams DesktopSeams();

}  // namespace qvb

#endif  // QVB_APP_DESKTOP_SEAMS_H_
