// The main window's controls, geometry and the small dialogs.
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "app/application_title.h"
#include "app/credentials_dialog.h"
#include "app/desktop_seams.h"
#include "app/window_geometry.h"
#include "tests/app/window_fixture.h"

namespace qvb {
namespace {

TEST(ApplicationTitleTest, CutAtFirstFullStopRestInLowerCase) {
  struct Case {
    const char* path;
    const char* title;
  } cases[] = {
      {"/opt/quorvimble/Qvb31E1", "Qvb31e1"},
      {"Qvb31E1.exe", "Qvb31e1"},
      {"/a.b/QVB.TOOL.EXE", "Qvb"},
      {"qVB", "qvb"},
      {"/x/.hidden", ""},
  };
  // The base name is cut at its first full stop and everything after its first character
  // lower-cased; a name starting with a dot gives an empty title.
  for (const Case& c : cases) {
    EXPECT_EQ(ApplicationTitle(c.path), c.title) << c.path;
  }
}

TEST(WindowGeometryTest, RoundHalfEvenAndDensityScaling) {
  struct Round {
    double value;
    int rounded;
  } rounds[] = {{305.6, 306}, {315.2, 315}, {0.5, 0},   {1.5, 2},
                {2.5, 2},     {-0.5, 0},    {-1.5, -2}, {768.5, 768}};
  // Halves go to the even neighbour, e.g. 1.5 and 2.5 both to 2, -1.5 to -2; other values round to
  // the nearest integer.
  for (const Round& r : rounds) EXPECT_EQ(RoundHalfEven(r.value), r.rounded);
  // Sizes are designed at 120 pixels per inch and scaled by ppi/120 with half-even rounding:
  // 225*96/120=180, 72*96/120=57.6 gives 58, 15*144/120=18.
  EXPECT_EQ(ScaleToDensity(225, 96), 180);
  EXPECT_EQ(ScaleToDensity(225, 120), 225);
  EXPECT_EQ(ScaleToDensity(72, 96), 58);  // 57.6
  EXPECT_EQ(ScaleToDensity(9, 96), 7);    // 7.2
  EXPECT_EQ(ScaleToDensity(15, 144), 18);
}

TEST(WindowGeometryTest, BoundsTable) {
  struct Case {
    int title_width;
    QSize screen;
    QRect bounds;
  } cases[] = {
      {225, {1920, 1080}, {769, 343, 382, 394}},
      {180, {1920, 1080}, {807, 382, 306, 315}},  // 305.6 and 315.2
      // An odd width on an even screen: 958.5 goes to the even 958.
      {2, {1920, 1080}, {958, 538, 3, 4}},
      // An odd screen: 682.5 - 191 = 491.5 goes to 492.
      {225, {1365, 768}, {492, 187, 382, 394}},
  };
  for (const Case& c : cases) {
    // Per the table, the 382x394 size scales by title_width/225 and the origin is the screen
    // centre minus half the rounded size, each value rounded half-even. E.g. 180 gives 305.6 to
    // 306 and 315.2 to 315, then x=960-153=807 and y=540-157.5=382.5, which goes to the even 382.
    EXPECT_EQ(WindowBounds(c.title_width, c.screen), c.bounds) << c.title_width;
  }
}

class WindowTest : public MainWindowTest {};

TEST_F(WindowTest, SizeFollowsTheHeadingWidthAndIsCentred) {
  // The expected size is bounded by the real offscreen screen, so the check holds whatever size
  // that screen has.
  QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  // The full window adds 760x300 at 120 ppi and 608x240 at 96, the pane scaled by the same density
  // as the commands.
  struct Case {
    int ppi;
    int title_width;
    QSize size;
    QSize window;  // with the picture pane beside and below
  } cases[] = {{120, 225, {382, 394}, {382 + 760, 394 + 300}},
               {96, 180, {306, 315}, {306 + 608, 315 + 240}}};
  for (const Case& c : cases) {
    WindowSeams seams = Seams();
    seams.pixels_per_inch = c.ppi;
    MainWindow window(std::move(seams));
    EXPECT_EQ(window.TitleTopLabel->width(), c.title_width);
    EXPECT_EQ(window.CommandsPanel->size(), c.size);
    EXPECT_EQ(window.CommandsPanel->pos(), QPoint(0, 0));
    // Bounded by the screen, yet never smaller than the command panel, as in the pane geometry
    // test.
    const QSize expected = c.window.boundedTo(screen).expandedTo(c.size);
    EXPECT_EQ(window.size(), expected);
    EXPECT_EQ(
        window.pos(),
        QPoint(RoundHalfEven(screen.width() / 2.0 - expected.width() / 2.0),
               RoundHalfEven(screen.height() / 2.0 - expected.height() / 2.0)));
  }
}

TEST_F(WindowTest, ControlsAtDesignDensity) {
  MainWindow& window = Window();
  EXPECT_EQ(window.windowTitle(), "Quorvimble V31E1");
  EXPECT_FALSE(window.windowIcon().isNull());
  struct Case {
    QWidget* widget;
    const char* name;
    QString text;
    QRect place;
    int font_height;
    bool auto_size;
  } cases[] = {
      {window.SourcePathLabel,
       "SourcePathLabel",
       "C/C++ File:",
       {9, 125, 99, 18},
       18,
       true},
      {window.TitleTopLabel,
       "TitleTopLabel",
       "Convert Program to ",
       {72, 29, 225, 31},
       23,
       false},
      {window.TitleBottomLabel,
       "TitleBottomLabel",
       "VO-NS Diagram",
       {102, 66, 171, 31},
       23,
       false},
      {window.ContactLabel,
       "ContactLabel",
       "quorvimble@example.org",
       {101, 286, 162, 18},
       18,
       true},
      {window.SourcePathEdit,
       "SourcePathEdit",
       "c1.c",
       {116, 122, 129, 24},
       18,
       false},
      {window.OpenButton, "OpenButton", "Open", {256, 118, 97, 31}, 15, false},
      {window.ConvertFileButton,
       "ConvertFileButton",
       "C->VoNS",
       {8, 168, 97, 31},
       15,
       false},
      {window.CloseButton,
       "CloseButton",
       "Close",
       {256, 168, 97, 31},
       15,
       false},
      {window.ConvertClipboardButton,
       "ConvertClipboardButton",
       "Clip->VoNS",
       {133, 168, 97, 31},
       15,
       false},
      {window.ShowDiagramButton,
       "ShowDiagramButton",
       "VoNS->Show",
       {256, 216, 97, 31},
       15,
       false},
      {window.ClipboardHolder,
       "ClipboardHolder",
       "",
       {876, 98, 80, 99},
       14,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.widget->objectName(), c.name);
    QString text;
    if (auto* l = qobject_cast<QLabel*>(c.widget)) text = l->text();
    if (auto* e = qobject_cast<QLineEdit*>(c.widget)) text = e->text();
    // Text is read through whichever widget type matches; ClipboardHolder, a QPlainTextEdit, is
    // expected to be empty.
    if (auto* b = qobject_cast<QPushButton*>(c.widget)) text = b->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(c.widget)) {
      text = m->toPlainText();
    }
    EXPECT_EQ(text, c.text);
    // Auto-sized widgets are placed at a fixed point and sized to their own hint, so only the
    // top-left corner is compared.
    if (c.auto_size) {
      EXPECT_EQ(c.widget->pos(), c.place.topLeft());
      EXPECT_EQ(c.widget->size(), c.widget->sizeHint());
    } else {
      EXPECT_EQ(c.widget->geometry(), c.place);
    }
    QFont font = c.widget->font();
    // Either family is accepted, since font matching depends on what is installed.
    EXPECT_TRUE(QFontInfo(font).family() == "Courier New" ||
                QFontInfo(font).family() == "Liberation Mono")
        << QFontInfo(font).family().toStdString();
    // The font's height may fall up to 2 pixels short of the design height, but never exceed it.
    EXPECT_LE(QFontMetrics(font).height(), c.font_height);
    EXPECT_GE(QFontMetrics(font).height(), c.font_height - 2);
    // The Disabled group is left out because the check after the loop requires it to differ.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      EXPECT_EQ(c.widget->palette().color(group, c.widget->foregroundRole()),
                kHotLight);
    }
    EXPECT_TRUE(c.widget->isEnabled());
  }
  // A disabled command must look disabled.
  EXPECT_NE(window.ConvertFileButton->palette().color(QPalette::Disabled,
                                                      QPalette::ButtonText),
            kHotLight);
  EXPECT_EQ(window.SourcePathLabel->alignment(), Qt::AlignCenter);
  EXPECT_FALSE(window.SourcePathEdit->hasFrame());
  EXPECT_EQ(window.SourcePathEdit->palette().color(QPalette::Base),
            window.palette().color(QPalette::Window));
  EXPECT_EQ(window.palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Button));
  EXPECT_EQ(window.ClipboardHolder->lineWrapMode(), QPlainTextEdit::NoWrap);
  // ClipboardHolder sits past the window's right edge and is hidden, yet TabOrder still expects it
  // last in the focus chain.
  EXPECT_GT(window.ClipboardHolder->x(), window.width());
  EXPECT_FALSE(window.ClipboardHolder->isVisibleTo(&window));
}

TEST_F(WindowTest, TabOrder) {
  MainWindow& window = Window();
  QWidget* expected[] = {
      window.SourcePathEdit,         window.OpenButton,
      window.ConvertFileButton,      window.CloseButton,
      window.ConvertClipboardButton, window.ShowDiagramButton,
      window.ClipboardHolder};
  QWidget* w = window.SourcePathEdit;
  for (QWidget* next : expected) {
    // Widgets that take no focus, such as labels, are skipped; each listed widget must then come
    // next in this order.
    while (w != next && w->focusPolicy() == Qt::NoFocus)
      w = w->nextInFocusChain();
    EXPECT_EQ(w, next) << next->objectName().toStdString();
    w = w->nextInFocusChain();
  }
}

// Every visible text fits its control and no two controls overlap, at the
// design density and at the common desktop density.
TEST_F(WindowTest, TextsFitAndNothingOverlaps) {
  // 120 is the design density; 96 and 144 scale every control down and up.
  for (int ppi : {120, 96, 144}) {
    SCOPED_TRACE(ppi);
    WindowSeams seams = Seams();
    seams.pixels_per_inch = ppi;
    MainWindow window(std::move(seams));
    std::vector<std::pair<QWidget*, QString>> texts = {
        {window.SourcePathLabel, window.SourcePathLabel->text()},
        {window.TitleTopLabel, window.TitleTopLabel->text().trimmed()},
        {window.TitleBottomLabel, window.TitleBottomLabel->text()},
        {window.ContactLabel, window.ContactLabel->text()},
        {window.SourcePathEdit, window.SourcePathEdit->text()},
        {window.OpenButton, window.OpenButton->text()},
        {window.ConvertFileButton, window.ConvertFileButton->text()},
        {window.CloseButton, window.CloseButton->text()},
        {window.ConvertClipboardButton, window.ConvertClipboardButton->text()},
        {window.ShowDiagramButton, window.ShowDiagramButton->text()},
    };
    for (auto& [w, text] : texts) {
      QFontMetrics m(w->font());
      EXPECT_LE(m.horizontalAdvance(text), w->width())
          << w->objectName().toStdString();
      EXPECT_LE(m.height(), w->height()) << w->objectName().toStdString();
      EXPECT_TRUE(window.rect().contains(w->geometry()))
          << w->objectName().toStdString();
    }
    // Each pair is checked once, with j above i, so 10 widgets give 45 comparisons.
    for (size_t i = 0; i < texts.size(); ++i) {
      for (size_t j = i + 1; j < texts.size(); ++j) {
        EXPECT_FALSE(
            texts[i].first->geometry().intersects(texts[j].first->geometry()))
            << texts[i].first->objectName().toStdString() << " and "
            << texts[j].first->objectName().toStdString();
      }
    }
  }
}

TEST(MessageBoxTest, BoxesCarryIconTitleTextAndOneOkButton) {
  TestApp();
  struct Case {
    QMessageBox::Icon icon;
    const char* title;
    const char* text;
  } cases[] = {
      {QMessageBox::NoIcon, "Qvb31e1", "Internet not connected! "},
      {QMessageBox::Information, "Information",
       "There is no text on the Clipboard"},
      {QMessageBox::Critical, "Qvb31e1", "cannot open a.c: Is a directory."},
  };
  for (const Case& c : cases) {
    auto box = MakeMessageBox(c.icon, c.title, c.text);
    EXPECT_EQ(box->icon(), c.icon);
    EXPECT_EQ(box->windowTitle(), c.title);
    EXPECT_EQ(box->text(), c.text);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
  }
}

TEST(ErrorBoxTextTest, FullStopRule) {
  struct Case {
    std::string message;
    const char* text;
  } cases[] = {
      {"cannot open a.c: No such file or directory",
       "cannot open a.c: No such file or directory."},
      {"Already ends.", "Already ends."},
      {"Ends in a blank ", "Ends in a blank ."},
      {"Not Found (404) - URL: http://h/", "Not Found (404) - URL: http://h/."},
      {"", "The command failed."},
  };
  // A full stop is added unless the text already ends with one, even after a blank or a URL; an
  // empty message gets a fixed sentence instead.
  for (const Case& c : cases) {
    EXPECT_EQ(MainWindow::ErrorBoxText(c.message), c.text);
  }
}

// Answers the modal dialog that is about to open.
void AnswerDialog(bool accept, const QString& user, const QString& password) {
  // The call that opens the modal dialog does not return before the dialog closes, so the answer
  // is queued on a zero-delay timer that fires from inside the dialog's event loop.
  QTimer::singleShot(0, [=] {
    auto* dialog =
        qobject_cast<CredentialsDialog*>(QApplication::activeModalWidget());
    // ASSERT_NE inside the lambda only returns from the lambda, not from the test.
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("User")->setText(user);
    dialog->findChild<QLineEdit*>("Password")->setText(password);
    accept ? dialog->accept() : dialog->reject();
  });
}

TEST(CredentialsDialogTest, OkGivesTheCredentialsCancelGivesNone) {
  TestApp();
  DialogCredentialsPrompt prompt(nullptr);
  // The false first field marks a server rather than a proxy; the proxy request below sets it true
  // and gets the Proxy Login title.
  CredentialsRequest server{false, "127.0.0.1:8080", "Basic realm=\"vons\""};
  AnswerDialog(true, "ann", "s3cret");
  // Ask returns once the queued answer has accepted the dialog.
  std::optional<Credentials> got = prompt.Ask(server);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->user, "ann");
  EXPECT_EQ(got->password, "s3cret");
  AnswerDialog(false, "bob", "x");
  // Cancel gives nullopt, whatever was typed.
  EXPECT_FALSE(prompt.Ask({true, "proxy:3128", ""}));

  // The explanation names the server and adds its challenge on a second line; the proxy's empty
  // challenge adds no second line.
  CredentialsDialog dialog(server, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Server Login");
  EXPECT_EQ(dialog.Explanation(),
            "The conversion server 127.0.0.1:8080 asks for a user name and "
            "password.\nBasic realm=\"vons\"");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("Password")->echoMode(),
            QLineEdit::Password);
  CredentialsDialog proxy({true, "proxy:3128", ""}, nullptr);
  EXPECT_EQ(proxy.windowTitle(), "Proxy Login");
  EXPECT_EQ(proxy.Explanation(),
            "The proxy proxy:3128 asks for a user name and password.");
}

TEST(DesktopSeamsTest, ClipboardTextOrNone) {
  TestApp();
  WindowSeams seams = DesktopSeams();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText("int a;\n");
  EXPECT_EQ(seams.clipboard_text(), std::optional<QString>("int a;\n"));
  // The clipboard takes ownership of the QMimeData passed to setMimeData; image-only data, like an
  // empty clipboard, gives nullopt rather than an empty string.
  auto* picture = new QMimeData;
  picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
  clipboard->setMimeData(picture);
  EXPECT_EQ(seams.clipboard_text(), std::nullopt);
  clipboard->clear();
  EXPECT_EQ(seams.clipboard_text(), std::nullopt);
}

}  // namespace
}  // namespace qvb
