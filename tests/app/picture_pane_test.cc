// The picture pane: the functions of what the window converted, the chosen
// one's picture, zoom, and saving in three formats; the pictures it draws;
// and the desktop viewer whose failure now reaches the user.
#include "app/picture_pane.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTimer>
#include <QToolButton>

#include "app/desktop_viewer.h"
#include "app/source_pictures.h"
#include "app/window_geometry.h"
#include "platform/errors.h"
#include "tests/app/window_fixture.h"

namespace qvb {
namespace {

constexpr char kTwoFunctions[] =
    "int first(int n)\n{\n  if (n > 0) return 1;\n  return 0;\n}\n\n"
    "void second(void)\n{\n  while (1) { step(); }\n}\n";

bool StartsWith(const std::string& bytes, std::string_view prefix) {
  // rfind starting at position 0 can only match at the very start, so this is a prefix test that
  // never scans the rest of the string.
  return bytes.rfind(prefix, 0) == 0;
}

TEST(SourcePicturesTest, ListsEveryFunctionAndDrawsOneAtATime) {
  const SourcePictures pictures(
      "int a(void) { return 1; } int a(int x) { return x; }\n"
      "void open_(void)\n{\n  if (x) {\n",
      "two.c");
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures.Label(0), "a  (line 1)");
  EXPECT_EQ(pictures.Label(2), "open_  (line 2, never closes)");
  EXPECT_TRUE(pictures.HasPicture(1));
  EXPECT_FALSE(pictures.HasPicture(2));
  // Two overloads on one line are saved, and drawn, apart.
  EXPECT_NE(pictures.FileName(0, PictureFormat::kSvg),
            pictures.FileName(1, PictureFormat::kSvg));
  EXPECT_EQ(pictures.FileName(1, PictureFormat::kPng)
                .substr(pictures.FileName(1, PictureFormat::kPng).size() - 4),
            ".png");
  // Each overload's picture holds only its own body: "return 1;" appears in the first and "return
  // x;" does not.
  const std::string one = pictures.Draw(0, PictureFormat::kSvg);
  const std::string two = pictures.Draw(1, PictureFormat::kSvg);
  EXPECT_NE(one.find("return 1;"), std::string::npos);
  EXPECT_EQ(one.find("return x;"), std::string::npos);
  EXPECT_NE(two.find("return x;"), std::string::npos);
  EXPECT_TRUE(StartsWith(pictures.Draw(1, PictureFormat::kPng), "\x89PNG"));
  EXPECT_TRUE(StartsWith(pictures.Draw(1, PictureFormat::kPdf), "%PDF-"));
  // Drawing a body that never closes throws, with the same reason the list label gives.
  try {
    pictures.Draw(2, PictureFormat::kSvg);
    ADD_FAILURE() << "an unclosed body was drawn";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(),
                 "open_: the body never closes, so it has no picture");
  }
}

TEST(SourcePicturesTest, FormatsBySuffixAndGbTextDecoded) {
  struct Case {
    const char* path;
    std::optional<PictureFormat> format;
  } cases[] = {
      {"a.svg", PictureFormat::kSvg}, {"/x/B.PNG", PictureFormat::kPng},
      {"c.Pdf", PictureFormat::kPdf}, {"d.html", std::nullopt},
      {"svg", std::nullopt},          {"e", std::nullopt}};
  for (const Case& c : cases) {
    // The format comes from the suffix alone, in any letter case; a name with no dot or with an
    // unknown suffix gives nullopt.
    EXPECT_EQ(SavedPictureFormat(c.path), c.format) << c.path;
  }
  // "中" in code page 936, as the window's GB copy holds it.
  EXPECT_EQ(PictureText("/* \xD6\xD0 */", TextMode::GbMode),
            "/* \xE4\xB8\xAD */");
  // Text already in UTF-8 passes GbMode unchanged, and Utf8Mode leaves the bytes as they are.
  EXPECT_EQ(PictureText("/* \xE4\xB8\xAD */", TextMode::GbMode),
            "/* \xE4\xB8\xAD */");
  EXPECT_EQ(PictureText("\xD6\xD0", TextMode::Utf8Mode), "\xD6\xD0");
}

TEST(WindowGeometryTest, PaneTakesWhatTheScreenLeaves) {
  struct Case {
    QSize commands;
    QSize screen;
    QRect bounds;
  } cases[] = {
      {{382, 394}, {1920, 1080}, {579, 243, 762, 594}},
      // A small screen: no larger than it, never smaller than the commands.
      {{382, 394}, {1024, 600}, {131, 3, 762, 594}},
      {{382, 394}, {300, 300}, {-41, -47, 382, 394}},
  };
  for (const Case& c : cases) {
    // The two numbers are added to the commands' width and height, the sum is bounded by the
    // screen and expanded to at least the commands, then centred. E.g. 382+380=762 by 394+200=594
    // on 1920x1080 gives x=(1920-762)/2=579, y=(1080-594)/2=243; on 300x300 the size falls back to
    // 382x394 and the origin goes negative, (300-382)/2=-41.
    EXPECT_EQ(WindowWithPane(c.commands, 380, 200, c.screen), c.bounds)
        << c.screen.width();
  }
}

class PaneTest : public MainWindowTest {
 protected:
  // Shows the window, puts source on the fake clipboard and converts it; any message box counts as
  // a failed conversion.
  MainWindow& Converted(const std::string& source) {
    MainWindow& w = Window();
    w.show();
    clipboard_ = QString::fromStdString(source);
    w.ConvertClipboard();
    EXPECT_TRUE(messages_.empty())
        << (messages_.empty() ? "" : messages_[0].text.toStdString());
    return w;
  }
};

TEST_F(PaneTest, ShowsTheFirstFunctionAfterAConversionAndAnotherWhenChosen) {
  MainWindow& w = Window();
  EXPECT_EQ(w.Pane->Note->text(), kNoSourceNote);
  EXPECT_FALSE(w.Pane->SaveButton->isEnabled());
  Converted(kTwoFunctions);
  PicturePane& pane = *w.Pane;
  ASSERT_EQ(pane.FunctionList->count(), 2);
  EXPECT_EQ(pane.FunctionList->item(0)->text(), "first  (line 1)");
  EXPECT_EQ(pane.FunctionList->item(1)->text(), "second  (line 7)");
  EXPECT_EQ(pane.FunctionList->currentRow(), 0);
  // ShownSvg is the SVG text itself, so ">" appears escaped as &gt;.
  EXPECT_NE(pane.ShownSvg().find("n &gt; 0"), std::string::npos);
  EXPECT_TRUE(pane.Picture->renderer()->isValid());
  EXPECT_TRUE(pane.SaveButton->isEnabled());

  // Choosing a row redraws the pane with that function alone.
  pane.FunctionList->setCurrentRow(1);
  EXPECT_NE(pane.ShownSvg().find("step();"), std::string::npos);
  EXPECT_EQ(pane.ShownSvg().find("n &gt; 0"), std::string::npos);

  // Zoom steps by a quarter, and the widget follows the zoom.
  const double start = pane.Zoom();
  const QSize units = pane.Picture->renderer()->defaultSize();
  pane.ZoomIn();
  EXPECT_DOUBLE_EQ(pane.Zoom(), start * 1.25);
  // The widget's width is the SVG's default size times the zoom, rounded; the label shows the zoom
  // as a whole percentage, e.g. a zoom of 1.25 shows 125%.
  EXPECT_EQ(pane.Picture->width(), std::lround(units.width() * pane.Zoom()));
  EXPECT_EQ(pane.ZoomLabel->text(),
            QString::number(std::lround(pane.Zoom() * 100)) + "%");
  pane.ZoomOut();
  EXPECT_DOUBLE_EQ(pane.Zoom(), start);
  pane.FitToView();
  // Fitting scales the picture to the visible area; one pixel over the viewport's height is
  // tolerated.
  EXPECT_LE(pane.Picture->height(), pane.PictureArea->viewport()->height() + 1);
}

TEST_F(PaneTest, ASourceWithoutPicturesSaysWhy) {
  // A declaration with no body gives an empty list and a note instead of a picture.
  MainWindow& w = Converted("int x = 1;\n");
  EXPECT_EQ(w.Pane->FunctionList->count(), 0);
  EXPECT_EQ(w.Pane->Note->text(),
            "No function bodies in the clipboard's text.");
  Converted("void open_(void)\n{\n  if (x) {\n");
  ASSERT_EQ(w.Pane->FunctionList->count(), 1);
  EXPECT_EQ(w.Pane->Note->text(),
            "open_: the body never closes, so it has no picture");
  EXPECT_FALSE(w.Pane->SaveButton->isEnabled());
  // A conversion that fails leaves no picture of the source before it.
  Converted(kTwoFunctions);
  // From here every call to the fake service throws, so the next conversion fails.
  service_->fail = [] { throw Exception("the service is gone"); };
  clipboard_ = "int f(void)\n{\n  return 2;\n}\n";
  w.ConvertClipboard();
  EXPECT_EQ(w.Pane->FunctionList->count(), 0);
  // The two functions of the earlier conversion must be cleared, not left on show, after the
  // failed one.
  EXPECT_TRUE(w.Pane->ShownSvg().empty());
}

TEST_F(PaneTest, SavesInTheFormatItsSuffixNames) {
  MainWindow& w = Converted(kTwoFunctions);
  PicturePane& pane = *w.Pane;
  struct Case {
    const char* name;
    std::string_view magic;
  } cases[] = {
      {"one.svg", "<svg"}, {"two.PNG", "\x89PNG"}, {"three.pdf", "%PDF-"}};
  for (const Case& c : cases) {
    const QString path = QString::fromStdString(work_dir_ + c.name);
    // Each SavePicture takes one queued answer from save_answers_, so queuing the path first
    // stands in for the user choosing it.
    save_answers_.push_back(path);
    pane.SavePicture();
    ASSERT_TRUE(messages_.empty()) << messages_[0].text.toStdString();
    const std::string bytes = ReadBytes(work_dir_ + c.name);
    EXPECT_NE(bytes.find(c.magic), std::string::npos) << c.name;
    // The format's signature must lie within the first 64 bytes, i.e. near the start of the file.
    EXPECT_LT(bytes.find(c.magic), 64u) << c.name;
    EXPECT_EQ(w.StatusLine->toolTip(), "Saved: " + path);
  }
  // The dialog offers the function's own name, in the folder and format of
  // the last save, with every format to choose from.
  ASSERT_EQ(save_calls_.size(), 3u);
  // The second and third dialogs suggest the current function's name in work_dir_ with the
  // previous save's suffix: first.svg after one.svg, then first.png, in lower case, after two.PNG.
  EXPECT_EQ(save_calls_[1].first,
            QString::fromStdString(work_dir_ + "first.svg"));
  EXPECT_EQ(save_calls_[2].first,
            QString::fromStdString(work_dir_ + "first.png"));
  EXPECT_EQ(save_calls_[0].second, kSaveFilter);

  // Cancel writes nothing; a suffix of no picture format and a folder that
  // cannot be written are said, and nothing is written.
  save_answers_.push_back(std::nullopt);
  pane.SavePicture();
  EXPECT_TRUE(messages_.empty());
  const QString html = QString::fromStdString(work_dir_ + "page.html");
  save_answers_.push_back(html);
  pane.SavePicture();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
  EXPECT_EQ(messages_[0].text, kUnknownFormatMessage + html);
  const QString lost = QString::fromStdString(work_dir_ + "no/such/x.svg");
  save_answers_.push_back(lost);
  pane.SavePicture();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(messages_[1].text.startsWith(lost + " was not saved: "))
      << messages_[1].text.toStdString();
  // Only the three good saves left files; the html and missing-folder attempts wrote nothing.
  EXPECT_EQ(Entries(work_dir_),
            (std::vector<std::string>{"one.svg", "three.pdf", "two.PNG"}));
}

TEST_F(PaneTest, AViewerThatFailsLaterIsSaid) {
  // ShowDiagram hands the fake open_file a callback, kept in viewer_failures_; calling it later
  // stands for a viewer that fails after it was started.
  Window().ShowDiagram();
  ASSERT_EQ(viewer_failures_.size(), 1u);
  viewer_failures_[0]("xdg-open: no method available for opening 'x.ns.txt'");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Warning);
  EXPECT_EQ(messages_[0].text,
            QString(kViewerFailedMessage) +
                QString::fromStdString(output_dir_ + "x.ns.txt") +
                ".\n\nxdg-open: no method available for opening 'x.ns.txt'");
}

// A real launcher: its exit status and last words reach the callback, on
// the event loop, only when it fails.
TEST(DesktopViewerTest, ALauncherThatFailsIsHeard) {
  // Makes sure the one QApplication exists before an event loop is run below.
  TestApp();
  const std::string dir = MainWindowTest::MakeTempDir();
  // The second script writes four lines to stderr and exits 3, and only its last three are
  // expected back; the third kills itself, so it fails with no words at all.
  struct Case {
    const char* script;
    bool fails;
    QString why;
  } cases[] = {
      {"#!/bin/sh\nexit 0\n", false, ""},
      {"#!/bin/sh\necho one >&2\necho two >&2\necho three >&2\necho "
       "\"no viewer for $1\" >&2\nexit 3\n",
       true, "two\nthree\nno viewer for /a b.txt"},
      {"#!/bin/sh\nkill -9 $$\n", true, ""},
  };
  for (const Case& c : cases) {
    const std::string launcher = dir + "/launcher";
    WriteBytes(launcher, c.script);
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    std::optional<QString> heard;
    QEventLoop loop;
    // The 3-second timer ends the wait if the callback never comes, so a missing report fails the
    // assertion below instead of hanging the test.
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    ASSERT_TRUE(OpenWithLauncher(QString::fromStdString(launcher), "/a b.txt",
                                 [&](const QString& why) {
                                   heard = why;
                                   loop.quit();
                                 }));
    if (c.fails) {
      loop.exec();
      ASSERT_TRUE(heard.has_value()) << c.script;
      EXPECT_EQ(*heard, c.why);
    } else {
      // A launcher that succeeds must call nothing; 300 ms on the loop gives a late callback the
      // chance to show up.
      QTimer::singleShot(300, &loop, &QEventLoop::quit);
      loop.exec();
      EXPECT_FALSE(heard.has_value()) << c.script;
    }
  }
  // A launcher that does not exist is reported at once through the false return, so no callback is
  // given.
  EXPECT_FALSE(OpenWithLauncher(QString::fromStdString(dir + "/missing"), "/a",
                                nullptr));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qvb
