// The main window: a file name field, five commands and the headings at
// its top left, and the picture pane beside and below them, which shows
// the diagrams of what the last conversion read. Every command runs to its
// end on the window's thread; whatever it throws ends in the error box (or,
// for a silent stop, in nothing) and never reaches Qt's event loop.
#ifndef QVB_APP_MAIN_WINDOW_H_
#define QVB_APP_MAIN_WINDOW_H_

#include <QColor>
#include <QString>
#include <QWidget>
#include <string>

#include "app/window_seams.h"
#include "client/soap_body_converter.h"
#include "pipeline/run_state.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qvb {

class PicturePane;

// The settings the Open command gives its dialog.
struct OpenDialogSettings {
  QString filter;
  QString initial_dir;
};

// The system's hot-track blue, the colour of every text of the window.
inline const QColor kHotLight{0x00, 0x66, 0xCC};

inline constexpr char kInternetMessage[] = "Internet not connected! ";
inline constexpr char kFileNotFoundMessage[] = "File not found!";
inline constexpr char kNoClipboardTextMessage[] =
    "There is no text on the Clipboard";
// The clipboard's text is saved under this name beside x.ns.txt, never in
// the current folder, where it could overwrite a user's file; the field's
// default names it.
inline constexpr char kClipboardCopyName[] = "c1.c";
inline constexpr char kSourceFilter[] =
    "Source files (*.c *.cpp *.cc *.cxx *.h *.hpp);;All files (*)";
inline constexpr char kEmptyFieldMessage[] =
    "Type the name of a C or C++ file, or choose one with Open.";
// Followed by the diagram file's path.
inline constexpr char kNoViewerMessage[] =
    "No program on this desktop opens text files. The diagram is in ";
// Followed by the diagram file's path, a full stop, and on the next lines
// what the program that was asked to start the viewer said.
inline constexpr char kViewerFailedMessage[] =
    "No viewer could be started for ";

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // Builds the controls at the density of `seams.pixels_per_inch` and
  // runs PrepareOutputAndPlace. Every seam must be set.
  explicit MainWindow(WindowSeams seams, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Command handlers, also reachable as the buttons' clicks.
  void ChooseSourceFile();
  void ConvertFile();
  void ConvertClipboard();
  void ShowDiagram();
  void CloseWindow();

  const RunState& State() const { return state_; }
  const QString& ChosenPath() const { return chosen_path_; }
  int PixelsPerInch() const { return ppi_; }
  // The text the error box shows for a failure's message.
  static QString ErrorBoxText(const std::string& message);

  // The controls, named as the commands refer to them. All but the pane
  // and its list stand on CommandsPanel, at the window's top left.
  QWidget* CommandsPanel;
  QLabel* SourcePathLabel;
  QLabel* TitleTopLabel;
  QLabel* TitleBottomLabel;
  QLabel* ContactLabel;
  QLineEdit* SourcePathEdit;
  QPushButton* OpenButton;
  QPushButton* ConvertFileButton;
  QPushButton* CloseButton;
  QPushButton* ConvertClipboardButton;
  QPushButton* ShowDiagramButton;
  QPlainTextEdit* ClipboardHolder;
  // One line under the commands: what the last command did, elided in the
  // middle to fit, whole in its tool tip.
  QLabel* StatusLine;
  PicturePane* Pane;

 private:
  void CreateControls();
  // The picture pane right of the commands, its list below them.
  void CreatePane();
  // Asks the seams for the output folder, then sizes the window to its
  // heading and centres it on the screen.
  void PrepareOutputAndPlace();
  // Scales a design length to the window's density.
  int Scaled(int design_pixels) const;
  // Runs `command`; a failure shows the error box, a silent stop nothing.
  template <typename Command>
  void Guarded(Command command);
  void ShowPlain(const QString& text);
  void ShowInformation(const QString& text);
  bool Online();
  // Opens source_path and runs the conversion into the diagram file, then
  // shows its pictures in the pane; `title` names the source there.
  void Convert(const QString& title);
  // Says that the viewer of `diagram` could not be started, and `why`.
  void ViewerFailed(const QString& diagram, const QString& why);
  // The file the field names: the clipboard's copy for its default name,
  // else the field's text as a path.
  std::string SourcePathOf(const QString& field) const;
  // Shows `text` on the status line.
  void SetStatus(const QString& text);

  WindowSeams seams_;
  // Every body goes to the conversion service through the seam's clients.
  SoapBodyConverter converter_;
  int ppi_;
  RunState state_;
  std::string source_bytes_;
  QString chosen_path_;
  OpenDialogSettings open_dialog_;
};

}  // namespace qvb

#endif  // QVB_APP_MAIN_WINDOW_H_
