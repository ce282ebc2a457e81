// The window's picture pane: the functions of the last converted source in
// a list, the chosen one's diagram as a picture that zooms, and "Save
// picture as…" in SVG, PNG or PDF. The pictures are drawn in this process
// (SourcePictures), one function at a time as it is chosen. No method
// throws: a picture that cannot be drawn is said in the pane's place, a
// picture that cannot be saved in the error box.
#ifndef QVB_APP_PICTURE_PANE_H_
#define QVB_APP_PICTURE_PANE_H_

#include <QString>
#include <QWidget>
#include <string>

#include "app/source_pictures.h"
#include "app/window_seams.h"
#include "pipeline/picture_options.h"
#include "pipeline/text_mode.h"

class QLabel;
class QListWidget;
class QScrollArea;
class QStackedWidget;
class QSvgWidget;
class QToolButton;

namespace qvb {

inline constexpr char kNoSourceNote[] =
    "Press C->VoNS or Clip->VoNS: the diagram of each function shows here.";
inline constexpr char kSaveFilter[] =
    "SVG picture (*.svg);;PNG picture (*.png);;PDF document (*.pdf)";
// Followed by the path the user gave.
inline constexpr char kUnknownFormatMessage[] =
    "Pictures are saved as .svg, .png or .pdf files, not as ";

class PicturePane : public QWidget {
  Q_OBJECT

 public:
  // Uses the message box, the save dialog and the application title of
  // `seams`. FunctionList gets `parent` too, for the window to place.
  PicturePane(const WindowSeams& seams, QWidget* parent);
  ~PicturePane() override;

  // Lists the functions of the file `source_path` that ConvertSource read
  // in `mode` (re-encoded copies are read back as PictureText says), and
  // shows the first that has a picture. `title` names the source.
  void ShowConverted(const std::string& source_path, TextMode mode,
                     const QString& title);
  // Empties the list and says `note` in the picture's place.
  void Clear(const QString& note);
  // The folder "Save picture as…" starts in, ending in '/'; after a save,
  // the folder saved to.
  void SetSaveFolder(const QString& folder) { save_folder_ = folder; }

  // Shows function `row` of the list: its picture, or why it has none.
  void Choose(int row);
  void ZoomIn();
  void ZoomOut();
  // Zooms so that the whole picture shows.
  void FitToView();
  // Asks where, then writes the chosen function's picture in the format
  // the path's suffix names.
  void SavePicture();

  // Picture units to pixels.
  double Zoom() const { return zoom_; }
  // The SVG picture shown; empty when none.
  const std::string& ShownSvg() const { return svg_; }
  const SourcePictures& Pictures() const { return pictures_; }

  QListWidget* FunctionList;
  QToolButton* ZoomOutButton;
  QLabel* ZoomLabel;
  QToolButton* ZoomInButton;
  QToolButton* FitButton;
  QToolButton* SaveButton;
  QStackedWidget* View;
  // Says why no picture shows.
  QLabel* Note;
  QScrollArea* PictureArea;
  QSvgWidget* Picture;

 signals:
  // A picture was written to `path`.
  void Saved(const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void ShowNote(const QString& note);
  void SetZoom(double zoom);
  // The zoom the picture is first shown at: its width fitted to the view,
  // never enlarged, never so small that its text cannot be read.
  double FirstZoom() const;
  // Writes `bytes` to `path`; false after saying why it could not.
  bool WriteFile(const QString& path, const std::string& bytes);
  void ShowError(const QString& text);

  decltype(WindowSeams::show_message) show_message_;
  decltype(WindowSeams::choose_save_file) choose_save_file_;
  QString title_;
  SourcePictures pictures_;
  std::string svg_;
  int chosen_ = -1;
  double zoom_ = 1;
  QString save_folder_;
  PictureFormat save_format_ = PictureFormat::kSvg;
};

}  // namespace qvb

#endif  // QVB_APP_PICTURE_PANE_H_
