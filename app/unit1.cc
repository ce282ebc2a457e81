/*
 * Builds and runs a main form of fixed layout. The constructor takes the seams, fixes the density,
 * points the run state at the form's converter, places the labels, the field, five buttons and a
 * hidden clipboard holder at scaled design positions, then asks the seams for the program folder
 * and sizes and centres the form. Every button handler runs inside Guarded, which turns exceptions
 * into the error box. The two convert handlers set state_.source_path, from the field or from a
 * file written from the clipboard, and call Convert.
 */
#include "app/unit1.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <cmath>
#include <memory>
#include <string_view>

#include "app/form_geometry.h"
#include "encoding/ansi_code_page.h"
#include "encoding/ansi_copy.h"
#include "encoding/memo_lines.h"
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

// "Courier New" whose character cell (ascent plus descent) is at most
// `cell_height` pixels: the largest pixel size that fits, so that every
// text stays inside the control the layout gives it.
QFont CourierFont(int cell_height) {
  // A function-local static runs the lambda once, so the substitution is added once however many
  // fonts are made.
  static const bool substituted = [] {
    QFont::insertSubstitution(kFontFamily, kStandInFamily);
    return true;
  }();
  (void)substituted;
  QFont font(kFontFamily);
  font.setStyleHint(QFont::TypeWriter);
  // Counts down from `cell_height` because a font's line height can exceed its pixel size; a cell
  // of 0 or less gives size 1.
  int size = std::max(cell_height, 1);
  for (; size > 1; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).height() <= cell_height) break;
  }
  // Set again because the loop can end at size 1 without having applied it.
  font.setPixelSize(size);
  return font;
}

// Narrows `w`'s font, a pixel at a time, until `text` fits its width less
// `padding`: a fixed-size control must never clip its text, whatever the
// stand-in font's widths.
void ShrinkToFit(QWidget* w, const QString& text, int padding) {
  QFont font = w->font();
  // Stops at 1 pixel even if the text still does not fit the control's width less `padding`.
  while (font.pixelSize() > 1 &&
         QFontMetrics(font).horizontalAdvance(text) > w->width() - padding) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  w->setFont(font);
}

// The window's own icon: a small structogram, a frame with a condition
// split and two branches.
QIcon FormIcon() {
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
  // With no primary screen, 96 pixels per inch is assumed.
  if (screen == nullptr) return 96;
  return static_cast<int>(std::lround(screen->logicalDotsPerInch()));
}

}  // namespace

TForm1::TForm1(FormSeams seams, QWidget* parent)
    : QWidget(parent),
      seams_(std::move(seams)),
      converter_(seams_.new_service_client) {
  // A density of zero or less in the seams means the screen's density is used.
  ppi_ = seams_.pixels_per_inch > 0 ? seams_.pixels_per_inch
                                    : ScreenPixelsPerInch();
  state_.text_mode = seams_.text_mode;
  // state_ points at the member converter_, so the pointer is valid for as long as the form
  // exists.
  state_.converter = &converter_;
  CreateControls();
  // FormCreate needs the controls, since it measures Label5's width to size the form.
  FormCreate();
}

TForm1::~TForm1() = default;

int TForm1::Scaled(int design_pixels) const {
  return ScaleToDensity(design_pixels, ppi_);
}

void TForm1::CreateControls() {
  setObjectName("Form1");
  setWindowTitle(kCaption);
  setWindowIcon(FormIcon());
  QPalette pal = palette();
  QColor button_face = pal.color(QPalette::Button);
  // The window background takes the button colour, and the field reuses it below so that it does
  // not stand out.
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
  // Every font comes from a cell height in pixels scaled to the density, not from the system's
  // point sizes.
  setFont(CourierFont(Scaled(14)));
  resize(Scaled(382), Scaled(394));

  auto place = [this](QWidget* w, const char* name, int left, int top,
                      int width, int height, int font_height) {
    w->setObjectName(name);
    w->setGeometry(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
    // A font_height of 0 keeps the form's font, as Memo1 does.
    if (font_height > 0) w->setFont(CourierFont(Scaled(font_height)));
  };
  auto label = [&](const char* name, const char* text, int left, int top,
                   int width, int height, int font_height) {
    auto* l = new QLabel(text, this);
    l->setTextFormat(Qt::PlainText);
    place(l, name, left, top, width, height, font_height);
    return l;
  };
  Label1 = label("Label1", "C/C++ File:", 9, 125, 99, 18, 18);
  Label1->setAlignment(Qt::AlignCenter);
  // adjustSize lets the label grow past its design size to fit its text in this font.
  Label1->adjustSize();
  Label5 = label("Label5", "Convert Program to ", 72, 29, 225, 31, 23);
  Label6 = label("Label6", "VO-NS Diagram", 102, 66, 171, 31, 23);
  // The blank that ends the first heading need not fit.
  ShrinkToFit(Label5, Label5->text().trimmed(), 0);
  ShrinkToFit(Label6, Label6->text(), 0);
  Label8 = label("Label8", kContactAddress, 101, 286, 162, 18, 18);
  Label8->adjustSize();

  // The default text equals kClipboardCopyName, which SourcePathOf turns into the path of the
  // clipboard's copy.
  Edit1 = new QLineEdit("c1.c", this);
  place(Edit1, "Edit1", 116, 122, 129, 24, 18);
  Edit1->setFrame(false);
  QPalette edit_pal = Edit1->palette();
  edit_pal.setColor(QPalette::Base, button_face);
  Edit1->setPalette(edit_pal);

  auto button = [&](const char* name, const char* text, int left, int top,
                    void (TForm1::*handler)()) {
    auto* b = new QPushButton(text, this);
    // Every button gets the same design size, and ShrinkToFit narrows the font when the text does
    // not fit less the padding.
    place(b, name, left, top, 97, 31, 15);
    ShrinkToFit(b, text, kButtonPadding);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  BOpen = button("BOpen", "Open", 256, 118, &TForm1::BOpenClick);
  BCRun = button("BCRun", "C->VoNS", 8, 168, &TForm1::BCRunClick);
  BClose = button("BClose", "Close", 256, 168, &TForm1::BCloseClick);
  BClipRun = button("BClipRun", "Clip->VoNS", 133, 168, &TForm1::BClipRunClick);
  VoNSShow = button("VoNSShow", "VoNS->Show", 256, 216, &TForm1::VoNSShowClick);

  // Starts empty, and SetStatus fills it.
  StatusLine = label("StatusLine", "", 8, 316, 366, 18, 14);
  StatusLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  // Only a holder of the last clipboard text. It lies beyond the right
  // edge; hidden, so that a widened window or the Tab key never reveal it.
  Memo1 = new QPlainTextEdit("Memo1", this);
  place(Memo1, "Memo1", 876, 98, 80, 99, 0);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVisible(false);

  // Tab goes from the field through the buttons in this order; Memo1 ends the chain but, being
  // hidden, takes no focus.
  QWidget* order[] = {Edit1, BOpen, BCRun, BClose, BClipRun, VoNSShow, Memo1};
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    setTabOrder(order[i], order[i + 1]);
  }
  Edit1->setFocus();
}

void TForm1::FormCreate() {
  // A failing program_dir seam shows the error box, and the form is still sized and placed, with
  // program_dir and the dialog's start folder left unset.
  Guarded([&] {
    state_.program_dir = seams_.program_dir();
    OpenDialog1.initial_dir = QFile::decodeName(state_.program_dir.c_str());
  });
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen, FormBounds is given a size of 1024×768.
  QSize screen_size = screen ? screen->geometry().size() : QSize(1024, 768);
  QRect bounds = FormBounds(Label5->width(), screen_size);
  resize(bounds.size());
  move(bounds.topLeft());
}

QString TForm1::ErrorBoxText(const std::string& message) {
  QString text = QString::fromUtf8(message);
  // An empty message becomes a fixed sentence, and any other gets a full stop when it lacks one:
  // "cannot read x" becomes "cannot read x.".
  if (text.isEmpty()) return QStringLiteral("The command failed.");
  if (!text.endsWith('.')) text += '.';
  return text;
}

template <typename Command>
void TForm1::Guarded(Command command) {
  // The exception is turned into text first and the box is shown outside the catch, so a throw
  // from show_message is caught by itself. SilentStop ends the command with nothing shown, and an
  // exception of unknown type gets the fixed sentence.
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

void TForm1::ShowPlain(const QString& text) {
  seams_.show_message(QMessageBox::NoIcon, seams_.application_title, text);
}

void TForm1::ShowInformation(const QString& text) {
  // Information boxes carry the fixed title "Information", not the application title.
  seams_.show_message(QMessageBox::Information, QStringLiteral("Information"),
                      text);
}

// The seam is called at every check, so its list of URLs can change between commands.
bool TForm1::Online() { return HasInternet(seams_.probe_urls(), seams_.probe); }

void TForm1::Convert() {
  // The window takes no input while the run lasts; the cursor says so.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  struct RestoreCursor {
    ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
  } restore;
  OpenSourceFile(state_);
  ConvertSource(state_);
  SetStatus("Done: " + QFile::decodeName(DiagramPath(state_).c_str()));
}

void TForm1::SetStatus(const QString& text) {
  // The tool tip keeps the whole text; eliding the middle keeps both the start of a long path and
  // its file name visible.
  StatusLine->setToolTip(text);
  StatusLine->setText(StatusLine->fontMetrics().elidedText(
      text, Qt::ElideMiddle, StatusLine->width()));
}

std::string TForm1::SourcePathOf(const QString& field) const {
  // Only the exact text of kClipboardCopyName means the copy in the program folder; any other
  // text, even one with blanks around it, is encoded as a path.
  if (field == kClipboardCopyName)
    return state_.program_dir + field.toStdString();
  return QFile::encodeName(field).toStdString();
}

void TForm1::BCRunClick() {
  Guarded([&] {
    // The checks run in order: internet, then the field, then the file's existence, and each stops
    // with its own message.
    if (!Online()) return ShowPlain(kInternetMessage);
    if (Edit1->text().trimmed().isEmpty()) return ShowPlain(kEmptyFieldMessage);
    state_.source_path = SourcePathOf(Edit1->text());
    if (!FileExists(state_.source_path)) {
      // A missing file is named on the status line as well as in the box.
      SetStatus("Not found: " + QFile::decodeName(state_.source_path.c_str()));
      return ShowPlain(kFileNotFoundMessage);
    }
    // IsUtf8File fills source_bytes_, which the copy steps below read.
    bool utf8 = IsUtf8File(state_.source_path, &source_bytes_);
    // A UTF-16 source is replaced by a UTF-8 copy in the program folder, which source_path then
    // names, and the source counts as UTF-8.
    if (MakeUtf8CopyOfUtf16(&source_bytes_, state_.program_dir,
                            &state_.source_path)) {
      utf8 = true;
    }
    // In GbMode a UTF-8 source goes through MakeAnsiCopy, which is given source_path to change.
    if (state_.text_mode == TextMode::GbMode && utf8) {
      MakeAnsiCopy(source_bytes_, state_.program_dir, &state_.source_path);
    }
    Convert();
    // Guarded skips this line when the run throws, so only a successful run disables the button,
    // until Open or VoNS->Show enables it again.
    BCRun->setEnabled(false);
  });
}

void TForm1::BClipRunClick() {
  Guarded([&] {
    if (!Online()) return ShowPlain(kInternetMessage);
    std::optional<QString> text = seams_.clipboard_text();
    if (!text) return ShowInformation(kNoClipboardTextMessage);
    // The clipboard's UTF-16 text is encoded to the bytes the conversion reads: code page 936 in
    // GbMode, UTF-8 otherwise.
    std::string bytes = FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text->utf16()),
                            static_cast<size_t>(text->size())),
        state_.text_mode == TextMode::GbMode ? AnsiCodePage::kCp936
                                             : AnsiCodePage::kUtf8);
    Memo1->setPlainText(*text);
    // The copy goes to the program folder under kClipboardCopyName, whatever the field says.
    state_.source_path = state_.program_dir + kClipboardCopyName;
    std::unique_ptr<TextWriter> copy = CreateTextFile(state_.source_path);
    // Each line is written with a line end, and one more line end follows the last, so the copy
    // ends with an empty line.
    for (std::string_view line : MemoLines(bytes)) {
      copy->Write(line);
      copy->EndLine();
    }
    copy->EndLine();
    copy->Close();
    Convert();
    BClipRun->setEnabled(false);
  });
}

void TForm1::BOpenClick() {
  Guarded([&] {
    // Both convert buttons are enabled before the dialog opens, so even a cancelled Open makes
    // them usable again.
    BCRun->setEnabled(true);
    BClipRun->setEnabled(true);
    OpenDialog1.filter = kSourceFilter;
    std::optional<QString> chosen =
        seams_.choose_file(this, OpenDialog1.initial_dir, OpenDialog1.filter);
    // On cancel, chosen_path_ keeps the last file chosen, and that is what the field shows: the
    // previous choice, or an empty text when nothing has been chosen yet.
    if (chosen) chosen_path_ = *chosen;
    Edit1->setText(chosen_path_);
    if (chosen) SetStatus(chosen_path_);
  });
}

void TForm1::VoNSShowClick() {
  Guarded([&] {
    seams_.set_current_dir(state_.program_dir);  // a failure changes nothing
    const QString diagram = QFile::decodeName(DiagramPath(state_).c_str());
    // A false result means no viewer took the file, and the message then names the diagram's path.
    if (!seams_.open_file(diagram)) {
      ShowInformation(kNoViewerMessage + diagram);
    }
    BCRun->setEnabled(true);
    BClipRun->setEnabled(true);
  });
}

// close() sends the form a close event, as the title bar's button does.
void TForm1::BCloseClick() { close(); }

}  // namespace qvb
