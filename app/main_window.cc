#include "app/main_window.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <string_view>

#include "app/picture_pane.h"
#include "app/window_geometry.h"
#include "encoding/ansi_code_page.h"
#include "encoding/ansi_copy.h"
#include "encoding/clipboard_lines.h"
#include "encoding/utf16_source.h"
#include "encoding/utf8_detection.h"
#include "pipeline/conversion_run.h"
#include "platform/errors.h"
#include "platform/file_exists.h"
#include "platform/text_writer.h"

namespace qvb {
namespace {

constexpr char kFontFamily[] = "Courier New";
// Metric-compatible with Courier New, for desktops that lack it.
constexpr char kStandInFamily[] = "Liberation Mono";
constexpr char kCaption[] = "Quorvimble V31E1";
constexpr char kContactAddress[] = "quorvimble@example.org";
// Room a push button keeps between its frame and its text.
constexpr int kButtonPadding = 8;
// What the picture pane adds to the commands' size, in design pixels: to
// the right, room for a diagram 80 columns wide at its first zoom; below,
// the list of functions.
constexpr int kPaneWidth = 760;
constexpr int kListHeight = 300;
// Room between the pane's parts and the window's edges.
constexpr int kPaneMargin = 6;
constexpr char kClipboardTitle[] = "the clipboard's text";

// "Courier New" whose character cell (ascent plus descent) is at most
// `cell_height` pixels: the largest pixel size that fits, so that every
// text stays inside the control the layout gives it.
QFont CourierFont(int cell_height) {
  static const bool substituted = [] {
    QFont::insertSubstitution(kFontFamily, kStandInFamily);
    return true;
  }();
  (void)substituted;
  QFont font(kFontFamily);
  font.setStyleHint(QFont::TypeWriter);
  int size = std::max(cell_height, 1);
  for (; size > 1; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).height() <= cell_height) break;
  }
  font.setPixelSize(size);
  return font;
}

// Narrows `w`'s font, a pixel at a time, until `text` fits its width less
// `padding`: a fixed-size control must never clip its text, whatever the
// stand-in font's widths.
void ShrinkToFit(QWidget* w, const QString& text, int padding) {
  QFont font = w->font();
  while (font.pixelSize() > 1 &&
         QFontMetrics(font).horizontalAdvance(text) > w->width() - padding) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  w->setFont(font);
}

// The window's own icon: a small structogram, a frame with a condition
// split and two branches.
QIcon DiagramIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(kHotLight, 2));
  p.setBrush(Qt::white);
  p.drawRect(3, 3, 26, 26);
  p.drawLine(3, 11, 29, 11);
  p.drawLine(3, 11, 16, 19);
  p.drawLine(29, 11, 16, 19);
  p.drawLine(16, 19, 16, 29);
  p.end();
  return QIcon(pixmap);
}

int ScreenPixelsPerInch() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 96;
  return static_cast<int>(std::lround(screen->logicalDotsPerInch()));
}

}  // namespace

MainWindow::MainWindow(WindowSeams seams, QWidget* parent)
    : QWidget(parent),
      seams_(std::move(seams)),
      converter_(seams_.new_service_client) {
  ppi_ = seams_.pixels_per_inch > 0 ? seams_.pixels_per_inch
                                    : ScreenPixelsPerInch();
  state_.text_mode = seams_.text_mode;
  state_.converter = &converter_;
  CreateControls();
  PrepareOutputAndPlace();
}

MainWindow::~MainWindow() = default;

int MainWindow::Scaled(int design_pixels) const {
  return ScaleToDensity(design_pixels, ppi_);
}

void MainWindow::CreateControls() {
  setObjectName("MainWindow");
  setWindowTitle(kCaption);
  setWindowIcon(DiagramIcon());
  QPalette pal = palette();
  QColor button_face = pal.color(QPalette::Button);
  pal.setColor(QPalette::Window, button_face);
  // The disabled group keeps its grey, so that a disabled command looks it.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    for (auto role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      pal.setColor(group, role, kHotLight);
    }
  }
  setPalette(pal);
  setAutoFillBackground(true);
  setFont(CourierFont(Scaled(14)));
  CommandsPanel = new QWidget(this);
  CommandsPanel->setObjectName("CommandsPanel");
  CommandsPanel->setFixedSize(Scaled(382), Scaled(394));

  auto place = [this](QWidget* w, const char* name, int left, int top,
                      int width, int height, int font_height) {
    w->setObjectName(name);
    w->setGeometry(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
    if (font_height > 0) w->setFont(CourierFont(Scaled(font_height)));
  };
  auto label = [&](const char* name, const char* text, int left, int top,
                   int width, int height, int font_height) {
    auto* l = new QLabel(text, CommandsPanel);
    l->setTextFormat(Qt::PlainText);
    place(l, name, left, top, width, height, font_height);
    return l;
  };
  SourcePathLabel = label("SourcePathLabel", "C/C++ File:", 9, 125, 99, 18, 18);
  SourcePathLabel->setAlignment(Qt::AlignCenter);
  SourcePathLabel->adjustSize();
  TitleTopLabel =
      label("TitleTopLabel", "Convert Program to ", 72, 29, 225, 31, 23);
  TitleBottomLabel =
      label("TitleBottomLabel", "VO-NS Diagram", 102, 66, 171, 31, 23);
  // The blank that ends the first heading need not fit.
  ShrinkToFit(TitleTopLabel, TitleTopLabel->text().trimmed(), 0);
  ShrinkToFit(TitleBottomLabel, TitleBottomLabel->text(), 0);
  ContactLabel = label("ContactLabel", kContactAddress, 101, 286, 162, 18, 18);
  ContactLabel->adjustSize();

  SourcePathEdit = new QLineEdit("c1.c", CommandsPanel);
  place(SourcePathEdit, "SourcePathEdit", 116, 122, 129, 24, 18);
  SourcePathEdit->setFrame(false);
  QPalette edit_pal = SourcePathEdit->palette();
  edit_pal.setColor(QPalette::Base, button_face);
  SourcePathEdit->setPalette(edit_pal);

  auto button = [&](const char* name, const char* text, int left, int top,
                    void (MainWindow::*handler)()) {
    auto* b = new QPushButton(text, CommandsPanel);
    place(b, name, left, top, 97, 31, 15);
    ShrinkToFit(b, text, kButtonPadding);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  OpenButton =
      button("OpenButton", "Open", 256, 118, &MainWindow::ChooseSourceFile);
  ConvertFileButton =
      button("ConvertFileButton", "C->VoNS", 8, 168, &MainWindow::ConvertFile);
  CloseButton =
      button("CloseButton", "Close", 256, 168, &MainWindow::CloseWindow);
  ConvertClipboardButton = button("ConvertClipboardButton", "Clip->VoNS", 133,
                                  168, &MainWindow::ConvertClipboard);
  ShowDiagramButton = button("ShowDiagramButton", "VoNS->Show", 256, 216,
                             &MainWindow::ShowDiagram);

  StatusLine = label("StatusLine", "", 8, 316, 366, 18, 14);
  StatusLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  // Only a holder of the last clipboard text. It lies beyond the right
  // edge; hidden, so that a widened window or the Tab key never reveal it.
  ClipboardHolder = new QPlainTextEdit(CommandsPanel);
  place(ClipboardHolder, "ClipboardHolder", 876, 98, 80, 99, 0);
  ClipboardHolder->setLineWrapMode(QPlainTextEdit::NoWrap);
  ClipboardHolder->setVisible(false);

  QWidget* order[] = {
      SourcePathEdit,         OpenButton,        ConvertFileButton, CloseButton,
      ConvertClipboardButton, ShowDiagramButton, ClipboardHolder};
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    setTabOrder(order[i], order[i + 1]);
  }
  SourcePathEdit->setFocus();
  CreatePane();
}

void MainWindow::CreatePane() {
  Pane = new PicturePane(seams_, this);
  connect(Pane, &PicturePane::Saved, this,
          [this](const QString& path) { SetStatus("Saved: " + path); });
  // The commands keep the top left corner, where they always stood.
  const int margin = Scaled(kPaneMargin);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, margin, margin);
  grid->setSpacing(margin);
  grid->addWidget(CommandsPanel, 0, 0);
  auto* list = new QVBoxLayout;
  list->setContentsMargins(margin, 0, 0, 0);
  list->addWidget(Pane->FunctionList);
  grid->addLayout(list, 1, 0);
  auto* pane = new QVBoxLayout;
  pane->setContentsMargins(0, margin, 0, 0);
  pane->addWidget(Pane);
  grid->addLayout(pane, 0, 1, 2, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);
}

void MainWindow::PrepareOutputAndPlace() {
  Guarded([&] {
    state_.output_dir = seams_.output_dir();
    open_dialog_.initial_dir = QFile::decodeName(state_.output_dir.c_str());
  });
  QScreen* screen = QGuiApplication::primaryScreen();
  QSize screen_size = screen ? screen->geometry().size() : QSize(1024, 768);
  const QRect commands = WindowBounds(TitleTopLabel->width(), screen_size);
  CommandsPanel->setFixedSize(commands.size());
  const QRect bounds = WindowWithPane(commands.size(), Scaled(kPaneWidth),
                                      Scaled(kListHeight), screen_size);
  resize(bounds.size());
  move(bounds.topLeft());
  layout()->activate();
  Pane->SetSaveFolder(open_dialog_.initial_dir);
}

QString MainWindow::ErrorBoxText(const std::string& message) {
  QString text = QString::fromUtf8(message);
  if (text.isEmpty()) return QStringLiteral("The command failed.");
  if (!text.endsWith('.')) text += '.';
  return text;
}

template <typename Command>
void MainWindow::Guarded(Command command) {
  QString error;
  try {
    command();
    return;
  } catch (const SilentStop&) {
    return;
  } catch (const std::exception& e) {
    error = ErrorBoxText(e.what());
  } catch (...) {
    error = ErrorBoxText("");
  }
  try {
    seams_.show_message(QMessageBox::Critical, seams_.application_title, error);
  } catch (...) {
    // Nothing is left to tell the user with; the event loop goes on.
  }
}

void MainWindow::ShowPlain(const QString& text) {
  seams_.show_message(QMessageBox::NoIcon, seams_.application_title, text);
}

void MainWindow::ShowInformation(const QString& text) {
  seams_.show_message(QMessageBox::Information, QStringLiteral("Information"),
                      text);
}

bool MainWindow::Online() {
  return HasInternet(seams_.probe_urls(), seams_.probe);
}

void MainWindow::Convert(const QString& title) {
  // The window takes no input while the run lasts; the cursor says so.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  struct RestoreCursor {
    ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
  } restore;
  // Pictures of an earlier source would pass for this one's if it fails.
  Pane->Clear(kNoSourceNote);
  OpenSourceFile(state_);
  ConvertSource(state_);
  SetStatus("Done: " + QFile::decodeName(DiagramPath(state_).c_str()));
  Pane->ShowConverted(state_.source_path, state_.text_mode, title);
}

void MainWindow::SetStatus(const QString& text) {
  StatusLine->setToolTip(text);
  StatusLine->setText(StatusLine->fontMetrics().elidedText(
      text, Qt::ElideMiddle, StatusLine->width()));
}

std::string MainWindow::SourcePathOf(const QString& field) const {
  if (field == kClipboardCopyName)
    return state_.output_dir + field.toStdString();
  return QFile::encodeName(field).toStdString();
}

void MainWindow::ConvertFile() {
  Guarded([&] {
    if (!Online()) return ShowPlain(kInternetMessage);
    if (SourcePathEdit->text().trimmed().isEmpty())
      return ShowPlain(kEmptyFieldMessage);
    state_.source_path = SourcePathOf(SourcePathEdit->text());
    if (!FileExists(state_.source_path)) {
      SetStatus("Not found: " + QFile::decodeName(state_.source_path.c_str()));
      return ShowPlain(kFileNotFoundMessage);
    }
    bool utf8 = IsUtf8File(state_.source_path, &source_bytes_);
    if (MakeUtf8CopyOfUtf16(&source_bytes_, state_.output_dir,
                            &state_.source_path)) {
      utf8 = true;
    }
    if (state_.text_mode == TextMode::GbMode && utf8) {
      MakeAnsiCopy(source_bytes_, state_.output_dir, &state_.source_path);
    }
    Convert(QFileInfo(SourcePathEdit->text()).fileName());
    ConvertFileButton->setEnabled(false);
  });
}

void MainWindow::ConvertClipboard() {
  Guarded([&] {
    if (!Online()) return ShowPlain(kInternetMessage);
    std::optional<QString> text = seams_.clipboard_text();
    if (!text) return ShowInformation(kNoClipboardTextMessage);
    std::string bytes = FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text->utf16()),
                            static_cast<size_t>(text->size())),
        state_.text_mode == TextMode::GbMode ? AnsiCodePage::kCp936
                                             : AnsiCodePage::kUtf8);
    ClipboardHolder->setPlainText(*text);
    state_.source_path = state_.output_dir + kClipboardCopyName;
    std::unique_ptr<TextWriter> copy = CreateTextFile(state_.source_path);
    for (std::string_view line : ClipboardLines(bytes)) {
      copy->Write(line);
      copy->EndLine();
    }
    copy->EndLine();
    copy->Close();
    Convert(kClipboardTitle);
    ConvertClipboardButton->setEnabled(false);
  });
}

void MainWindow::ChooseSourceFile() {
  Guarded([&] {
    ConvertFileButton->setEnabled(true);
    ConvertClipboardButton->setEnabled(true);
    open_dialog_.filter = kSourceFilter;
    std::optional<QString> chosen =
        seams_.choose_file(this, open_dialog_.initial_dir, open_dialog_.filter);
    if (chosen) chosen_path_ = *chosen;
    SourcePathEdit->setText(chosen_path_);
    if (chosen) SetStatus(chosen_path_);
  });
}

void MainWindow::ShowDiagram() {
  Guarded([&] {
    seams_.set_current_dir(state_.output_dir);  // a failure changes nothing
    const QString diagram = QFile::decodeName(DiagramPath(state_).c_str());
    // The viewer may fail after the window is gone.
    QPointer<MainWindow> window(this);
    auto failed = [window, diagram](const QString& why) {
      if (window) window->ViewerFailed(diagram, why);
    };
    if (!seams_.open_file(diagram, failed)) {
      ShowInformation(kNoViewerMessage + diagram);
    }
    ConvertFileButton->setEnabled(true);
    ConvertClipboardButton->setEnabled(true);
  });
}

void MainWindow::ViewerFailed(const QString& diagram, const QString& why) {
  QString text = kViewerFailedMessage + diagram + ".";
  if (!why.isEmpty()) text += "\n\n" + why;
  SetStatus("No viewer started: " + diagram);
  try {
    seams_.show_message(QMessageBox::Warning, seams_.application_title, text);
  } catch (...) {
    // Nothing is left to tell the user with; the event loop goes on.
  }
}

void MainWindow::CloseWindow() { close(); }

}  // namespace qvb
