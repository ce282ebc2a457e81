/*
 * Builds the picture pane and runs it. ShowConverted reads a converted source back, decodes it
 * with PictureText and fills FunctionList from SourcePictures. Each change of row reaches Choose,
 * which draws that one function as SVG into the scrolled QSvgWidget or puts a note in the stacked
 * view's place. svg_ and chosen_ are the state the commands share: zoom and save do nothing while
 * svg_ is empty, and ShowNote empties it and disables those buttons. Zoom resizes the widget from
 * the renderer's default size, and saving reuses the shown SVG or draws PNG or PDF anew before
 * writing through QSaveFile.
 */
#include "app/picture_pane.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/errors.h"

namespace qvb {
namespace {

// Each zoom command multiplies or divides by this step: from 100%, one ZoomIn gives 125% and a
// second gives 156% (1.5625 rounded).
constexpr double kZoomStep = 1.25;
// SetZoom clamps every zoom to the range 5% to 800%, and at either end the matching button is
// disabled.
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 8;
// Below this the text of a picture shown first is too small to read: the
// picture is rather scrolled.
constexpr double kMinFirstZoom = 0.5;

// QString::fromStdString reads the bytes as UTF-8, the encoding the labels and declarations of
// SourcePictures are in.
QString FromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

// `text` ending in a full stop, as the error box's sentences do.
QString Sentence(QString text) {
  // Text that already ends in '.' is left as it is, so a message that ends its own sentence gets
  // no second full stop.
  if (!text.endsWith('.')) text += '.';
  return text;
}

// Holds the busy cursor while a picture is drawn for saving.
struct BusyCursor {
  // Qt keeps override cursors on a stack: the constructor pushes one and the destructor pops it,
  // so an exception thrown while drawing still restores the cursor.
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

// The two callbacks and the title are copied out of `seams`, so the pane does not keep the seams
// object. Clear must follow CreateControls because it uses FunctionList and Note; it starts the
// pane on kNoSourceNote with every tool disabled.
PicturePane::PicturePane(const WindowSeams& seams, QWidget* parent)
    : QWidget(parent),
      show_message_(seams.show_message),
      choose_save_file_(seams.choose_save_file),
      title_(seams.application_title) {
  CreateControls();
  Clear(kNoSourceNote);
}

PicturePane::~PicturePane() = default;

void PicturePane::CreateControls() {
  setObjectName("PicturePane");
  // The list's parent is the pane's parent, not the pane, so the window can lay the list out apart
  // from the pane.
  FunctionList = new QListWidget(parentWidget());
  FunctionList->setObjectName("FunctionList");
  FunctionList->setTextElideMode(Qt::ElideRight);
  // Every change of current row reaches Choose, whether the user or setCurrentRow makes it; a row
  // of -1, as after the list is emptied, is handled there.
  connect(FunctionList, &QListWidget::currentRowChanged, this,
          &PicturePane::Choose);

  // Tool buttons, as small as their texts: the pane is to leave the
  // picture the room.
  auto button = [this](const char* name, const QString& text,
                       const QString& tip, const QKeySequence& keys,
                       void (PicturePane::*act)()) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setShortcut(keys);
    // The tool tip adds the shortcut in the platform's own notation, such as "Zoom in (Ctrl++)".
    b->setToolTip(tip + " (" + keys.toString(QKeySequence::NativeText) + ")");
    connect(b, &QToolButton::clicked, this, act);
    return b;
  };
  ZoomOutButton = button("ZoomOutButton", QString::fromUtf8("−"), "Zoom out",
                         QKeySequence::ZoomOut, &PicturePane::ZoomOut);
  ZoomLabel = new QLabel(this);
  ZoomLabel->setObjectName("ZoomLabel");
  ZoomLabel->setAlignment(Qt::AlignCenter);
  // Wide enough for the widest zoom text, "800%", so the label keeps its width as the zoom
  // changes.
  ZoomLabel->setMinimumWidth(fontMetrics().horizontalAdvance("8888%"));
  ZoomInButton = button("ZoomInButton", "+", "Zoom in", QKeySequence::ZoomIn,
                        &PicturePane::ZoomIn);
  FitButton =
      button("FitButton", "Fit", "Show the whole picture",
             QKeySequence(Qt::CTRL | Qt::Key_0), &PicturePane::FitToView);
  SaveButton = button("SaveButton", QString::fromUtf8("Save picture as…"),
                      "Save the picture as SVG, PNG or PDF", QKeySequence::Save,
                      &PicturePane::SavePicture);

  Note = new QLabel(this);
  Note->setObjectName("Note");
  Note->setTextFormat(Qt::PlainText);
  Note->setAlignment(Qt::AlignCenter);
  Note->setWordWrap(true);
  Picture = new QSvgWidget(this);
  Picture->setObjectName("Picture");
  PictureArea = new QScrollArea(this);
  PictureArea->setObjectName("PictureArea");
  // Not resizable: SetZoom sizes the picture widget itself, and the scroll area shows scroll bars
  // when the widget is larger than the viewport.
  PictureArea->setWidgetResizable(false);
  PictureArea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  PictureArea->setBackgroundRole(QPalette::Dark);
  PictureArea->setWidget(Picture);
  // The filter gets the viewport's wheel events before the scroll area does, so Ctrl+wheel can
  // zoom instead of scroll.
  PictureArea->viewport()->installEventFilter(this);
  View = new QStackedWidget(this);
  View->setObjectName("View");
  // Note is page 0 and PictureArea is page 1; ShowNote and Choose switch between them by widget.
  View->addWidget(Note);
  View->addWidget(PictureArea);

  auto* tools = new QHBoxLayout;
  tools->addWidget(ZoomOutButton);
  tools->addWidget(ZoomLabel);
  tools->addWidget(ZoomInButton);
  tools->addWidget(FitButton);
  tools->addStretch(1);
  tools->addWidget(SaveButton);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addLayout(tools);
  // Stretch factor 1 gives the view all the height the tool row does not take.
  column->addWidget(View, 1);
}

void PicturePane::ShowConverted(const std::string& source_path, TextMode mode,
                                const QString& title) {
  // A failure to read or list the source is caught and shown as the note, with an empty list, so
  // this method does not throw.
  try {
    QFile file(QFile::decodeName(source_path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
      throw Exception("cannot read " + source_path + ": " +
                      file.errorString().toStdString());
    }
    // pictures_ is replaced only after both calls succeed; the bytes from readAll pass unchanged,
    // and PictureText decides how they are decoded.
    pictures_ = SourcePictures(PictureText(file.readAll().toStdString(), mode),
                               title.toStdString());
  } catch (const std::exception& e) {
    return Clear(QString::fromUtf8(e.what()));
  }
  // Emptying the list can call Choose with row -1; the rows are refilled from the new pictures_
  // below.
  FunctionList->clear();
  for (size_t i = 0; i < pictures_.size(); ++i) {
    auto* item = new QListWidgetItem(FromUtf8(pictures_.Label(i)));
    // The tool tip holds the whole declaration, since the label shows only the name and line.
    item->setToolTip(FromUtf8(pictures_.Function(i).declaration));
    FunctionList->addItem(item);
  }
  // With no functions, setCurrentRow is never reached, so the note says why the list is empty.
  if (pictures_.size() == 0) {
    return ShowNote("No function bodies in " + title + ".");
  }
  // Skips bodies that never close and stops at the last row: for rows that are open, open, closed
  // it picks row 2; if none closes, the last row is picked and Choose shows Draw's reason.
  int first = 0;
  while (first + 1 < static_cast<int>(pictures_.size()) &&
         !pictures_.HasPicture(first)) {
    ++first;
  }
  // The list was just refilled, so the row changes, and Choose runs through the connected signal.
  FunctionList->setCurrentRow(first);
}

void PicturePane::Clear(const QString& note) {
  pictures_ = SourcePictures();
  FunctionList->clear();
  ShowNote(note);
}

// svg_ is emptied first because the zoom and save commands test it; loading an empty byte array
// clears the picture widget.
void PicturePane::ShowNote(const QString& note) {
  svg_.clear();
  Picture->load(QByteArray());
  Note->setText(note);
  View->setCurrentWidget(Note);
  for (QWidget* w : {ZoomOutButton, ZoomInButton, FitButton, SaveButton}) {
    w->setEnabled(false);
  }
  ZoomLabel->clear();
}

void PicturePane::Choose(int row) {
  // chosen_ is stored even for a row out of range, and SavePicture tests both chosen_ and svg_
  // before saving.
  chosen_ = row;
  if (row < 0 || static_cast<size_t>(row) >= pictures_.size()) {
    // With no functions, the note that Clear or ShowConverted set stays; with functions but no row
    // chosen, the note is blanked.
    return ShowNote(pictures_.size() == 0 ? Note->text() : QString());
  }
  std::string svg;
  try {
    // A function is drawn only when it is chosen; a body that never closes throws here, and its
    // message becomes the note.
    svg = pictures_.Draw(row, PictureFormat::kSvg);
  } catch (const std::exception& e) {
    return ShowNote(QString::fromUtf8(e.what()));
  }
  Picture->load(QByteArray::fromStdString(svg));
  // Loading does not throw on bad data, so the renderer's isValid is the only sign that the SVG
  // could not be parsed.
  if (!Picture->renderer()->isValid()) {
    return ShowNote("The picture of " + FromUtf8(pictures_.Function(row).name) +
                    " could not be read.");
  }
  // svg_ is set only after the widget has loaded the SVG, so it holds only a picture that is on
  // show.
  svg_ = std::move(svg);
  View->setCurrentWidget(PictureArea);
  for (QWidget* w : {ZoomOutButton, ZoomInButton, FitButton, SaveButton}) {
    w->setEnabled(true);
  }
  // Each function that is chosen starts at its first zoom, scrolled to the top left, not at the
  // zoom of the one before.
  SetZoom(FirstZoom());
  PictureArea->horizontalScrollBar()->setValue(0);
  PictureArea->verticalScrollBar()->setValue(0);
}

double PicturePane::FirstZoom() const {
  const QSize size = Picture->renderer()->defaultSize();
  // Before the window shows, the view has no size of its own to fit.
  if (!PictureArea->isVisible() || size.width() <= 0) return 1;
  // The width is fitted less a vertical scroll bar, which a tall picture will show. With a
  // 620-pixel viewport and a 20-pixel bar, a 1200-unit picture gets 600/1200 = 0.5, a 2000-unit
  // one is raised from 0.3 to 0.5, and a 400-unit one stays at 1.
  const int room = PictureArea->viewport()->width() -
                   PictureArea->verticalScrollBar()->sizeHint().width();
  return std::clamp(static_cast<double>(room) / size.width(), kMinFirstZoom,
                    1.0);
}

void PicturePane::SetZoom(double zoom) {
  // With no picture there is nothing to size, and zoom_ keeps its last value.
  if (svg_.empty()) return;
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  const QSize size = Picture->renderer()->defaultSize();
  // Each side is rounded to whole pixels and kept between 1 and QWIDGETSIZE_MAX: 300×200 units at
  // 1.25 give 375×250 pixels, and the label reads 125%.
  auto pixels = [this](int units) {
    return static_cast<int>(
        std::clamp<double>(std::lround(units * zoom_), 1, QWIDGETSIZE_MAX));
  };
  Picture->resize(pixels(size.width()), pixels(size.height()));
  ZoomLabel->setText(QString::number(std::lround(zoom_ * 100)) + "%");
  ZoomOutButton->setEnabled(zoom_ > kMinZoom);
  ZoomInButton->setEnabled(zoom_ < kMaxZoom);
}

void PicturePane::ZoomIn() { SetZoom(zoom_ * kZoomStep); }

void PicturePane::ZoomOut() { SetZoom(zoom_ / kZoomStep); }

void PicturePane::FitToView() {
  const QSize size = Picture->renderer()->defaultSize();
  // An empty default size would divide by zero below.
  if (svg_.empty() || size.isEmpty()) return;
  const QSize room = PictureArea->viewport()->size();
  // The smaller ratio makes both sides fit: 800×400 units in a 400×300 viewport give min(0.5,
  // 0.75) = 0.5. Unlike FirstZoom, this may enlarge the picture, up to kMaxZoom.
  SetZoom(std::min(static_cast<double>(room.width()) / size.width(),
                   static_cast<double>(room.height()) / size.height()));
}

bool PicturePane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PictureArea->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    // A Ctrl+wheel event is consumed (true) so that the area does not also scroll. Each event is
    // one step whatever its angle, and a wheel turned only sideways (y of 0) is consumed without
    // zooming.
    if (wheel->modifiers() & Qt::ControlModifier) {
      const int steps = wheel->angleDelta().y();
      if (steps > 0) ZoomIn();
      if (steps < 0) ZoomOut();
      return true;
    }
  }
  // Every other event reaches the viewport as usual.
  return QWidget::eventFilter(watched, event);
}

void PicturePane::ShowError(const QString& text) {
  // The message callback may throw; the throw is swallowed because the callers are slots and must
  // not throw.
  try {
    show_message_(QMessageBox::Critical, title_, text);
  } catch (...) {
    // Nothing is left to tell the user with.
  }
}

bool PicturePane::WriteFile(const QString& path, const std::string& bytes) {
  // QSaveFile writes to a temporary file that commit() puts in place of `path`, so a failed or
  // short write leaves any existing file as it was.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) &&
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
          static_cast<qint64>(bytes.size()) &&
      file.commit()) {
    return true;
  }
  ShowError(Sentence(path + " was not saved: " + file.errorString()));
  return false;
}

void PicturePane::SavePicture() {
  // A name is suggested in the folder and format of the last save; save_folder_ is empty until
  // SetSaveFolder or a save sets it, and save_format_ starts as SVG.
  if (svg_.empty() || chosen_ < 0) return;
  const QString suggested =
      save_folder_ + FromUtf8(pictures_.FileName(chosen_, save_format_));
  std::optional<QString> path;
  try {
    path = choose_save_file_(this, suggested, kSaveFilter);
  } catch (const std::exception& e) {
    return ShowError(Sentence(QString::fromUtf8(e.what())));
  }
  // No path means the dialog was cancelled, and nothing is said.
  if (!path) return;
  const std::optional<PictureFormat> format =
      SavedPictureFormat(QFile::encodeName(*path).toStdString());
  if (!format) return ShowError(kUnknownFormatMessage + *path);
  std::string bytes;
  try {
    BusyCursor busy;
    // An SVG save writes the bytes on show; PNG and PDF are drawn again, which can take a while,
    // so the busy cursor covers only this block.
    bytes = *format == PictureFormat::kSvg ? svg_
                                           : pictures_.Draw(chosen_, *format);
  } catch (const std::exception& e) {
    return ShowError(
        Sentence(*path + " was not saved: " + QString::fromUtf8(e.what())));
  }
  // The folder and format are remembered only after a successful write, so a failed save leaves
  // the next suggestion as it was.
  if (!WriteFile(*path, bytes)) return;
  save_folder_ = QFileInfo(*path).absolutePath() + "/";
  save_format_ = *format;
  emit Saved(*path);
}

}  // namespace qvb
