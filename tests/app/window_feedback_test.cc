// What the window tells its user besides the message boxes: the status
// line, the Open dialog's choices, the viewer that is missing, its command
// line; and pictures of it for a person to look at.
#include <stdio.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStringList>

#include "app/window_arguments.h"
#include "tests/app/window_fixture.h"

namespace qvb {
namespace {

// Two functions with the shapes a person looks for in the pane.
constexpr char kTwoQueueFunctions[] =
    "int queue_pop(struct queue *q, int *value)\n{\n"
    "  if (q->count == 0)\n    return -1;\n"
    "  *value = q->items[q->head];\n"
    "  q->head = (q->head + 1) % QUEUE_SIZE;\n  q->count--;\n"
    "  return 0;\n}\n\n"
    "void queue_drop_negative(struct queue *q)\n{\n  int kept = 0;\n"
    "  for (int i = 0; i < q->count; i++) {\n"
    "    switch (q->items[i] > 0) {\n    case 1: kept++; break;\n"
    "    default: q->items[i] = 0;\n    }\n  }\n"
    "  q->count = kept;\n}\n";

class FeedbackTest : public MainWindowTest {};

TEST_F(FeedbackTest, TheStatusLineSaysWhatHappened) {
  MainWindow& f = Window();
  EXPECT_EQ(f.StatusLine->text(), "");

  f.SourcePathEdit->setText("  ");
  f.ConvertFile();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, kEmptyFieldMessage);
  EXPECT_EQ(f.StatusLine->text(), "");

  f.SourcePathEdit->setText("missing.c");
  f.ConvertFile();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[1].text, "File not found!");
  EXPECT_EQ(f.StatusLine->toolTip(), "Not found: missing.c");

  clipboard_ = "int f(void)\n{\n  return 1;\n}\n";
  f.ConvertClipboard();
  EXPECT_EQ(messages_.size(), 2u);
  const QString done =
      QString::fromStdString("Done: " + output_dir_ + "x.ns.txt");
  EXPECT_EQ(f.StatusLine->toolTip(), done);
  // Elided in the middle when it does not fit, the file's name kept.
  EXPECT_TRUE(f.StatusLine->text() == done ||
              f.StatusLine->text().contains(QChar(0x2026)))
      << f.StatusLine->text().toStdString();
  EXPECT_TRUE(f.StatusLine->text().endsWith("x.ns.txt"));
  EXPECT_LE(f.StatusLine->fontMetrics().horizontalAdvance(f.StatusLine->text()),
            f.StatusLine->width());

  // A long chosen path keeps its end: …/examples/parser.c
  const QString chosen =
      "/home/someone/projects/" + QString(60, 'p') + "/examples/parser.c";
  dialog_answers_ = {chosen};
  f.ChooseSourceFile();
  EXPECT_TRUE(f.StatusLine->text().startsWith("/home"));
  EXPECT_TRUE(f.StatusLine->text().endsWith(QString(QChar(0x2026)) +
                                            "/examples/parser.c") ||
              f.StatusLine->text().endsWith("/examples/parser.c"));
  EXPECT_TRUE(f.StatusLine->text().contains(QChar(0x2026)));
}

TEST_F(FeedbackTest, ShowWithoutAViewerSaysWhereTheDiagramIs) {
  viewer_found_ = false;
  Window().ShowDiagram();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Information);
  EXPECT_EQ(messages_[0].text,
            QString(kNoViewerMessage) +
                QString::fromStdString(output_dir_ + "x.ns.txt"));
}

TEST_F(FeedbackTest, CommandLine) {
  EXPECT_EQ(ParseWindowArguments({"Qvb31E1"}).file, "");
  EXPECT_EQ(ParseWindowArguments({"Qvb31E1", "examples/parser.c"}).file,
            "examples/parser.c");
  struct Case {
    const char* flag;
    const char* expected;
  } cases[] = {{"--help", "FILE"}, {"--version", "0."}};
  for (const Case& c : cases) {
    // A platform that cannot be loaded stands for a machine without a
    // display: the answer must not need one.
    const std::string command = std::string("QT_QPA_PLATFORM=no-display ") +
                                QVB31E1_BINARY + " " + c.flag + " 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buf[4096];
    for (size_t got; (got = fread(buf, 1, sizeof buf, out)) > 0;) {
      text.append(buf, got);
    }
    const int status = ::pclose(out);
    EXPECT_EQ(status, 0) << c.flag;
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.flag << text;
  }
}

// The window as first shown and after a conversion, as PNG files in the
// build folder for a person to look at; here only checked to hold a
// drawing and to differ where the status line stands.
TEST_F(FeedbackTest, Screenshots) {
  MainWindow& f = Window();
  f.show();
  const QImage first = f.grab().toImage();
  clipboard_ = kTwoQueueFunctions;
  f.ConvertClipboard();
  const QImage done = f.grab().toImage();
  QDir().mkpath(QVB_SCREENSHOT_DIR);
  EXPECT_TRUE(first.save(QVB_SCREENSHOT_DIR "/main-window.png"));
  EXPECT_TRUE(done.save(QVB_SCREENSHOT_DIR "/after-conversion.png"));
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), done.size());
  int colours = 0;
  for (int y = 0; y < first.height() && colours == 0; y += 3) {
    for (int x = 0; x < first.width(); x += 3) {
      if (first.pixel(x, y) != first.pixel(0, 0)) ++colours;
    }
  }
  EXPECT_GT(colours, 0);
  const QRect status = f.StatusLine->geometry();
  EXPECT_NE(first.copy(status), done.copy(status));
}

}  // namespace
}  // namespace qvb
