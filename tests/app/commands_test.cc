// The five commands of the main window, driven through their handlers.
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/output_dir.h"
#include "client/soap_body_converter.h"
#include "client/soap_client.h"
#include "pipeline/conversion_run.h"
#include "platform/errors.h"
#include "server/embedded_service.h"
#include "tests/app/window_fixture.h"

namespace qvb {
namespace {

using std::string_literals::operator""s;

// Adds two views that the tests compare against. The first is the enabled state of the two convert
// buttons as a pair (file, clipboard). The second is the bytes of x.ns.txt in the output folder.
class CommandsTest : public MainWindowTest {
 public:
  std::pair<bool, bool> Buttons() {
    return {Window().ConvertFileButton->isEnabled(),
            Window().ConvertClipboardButton->isEnabled()};
  }
  std::string Diagram() { return ReadBytes(output_dir_ + "x.ns.txt"); }
};

// In each case the command must end in exactly one message, and nothing else may happen: no output
// file, no change in the work folder, both buttons enabled, and no body sent to the service.
TEST_F(CommandsTest, MessagesEndTheCommandAndNothingElseHappens) {
  struct Case {
    const char* what;
    std::function<void(CommandsTest&)> setup;
    void (MainWindow::*command)();
    ShownMessage message;
    // Only the empty-clipboard case reads the clipboard, once; the connectivity failure stops
    // Clip->VoNS before any read.
    int clipboard_reads;
  } cases[] = {
      {"no internet, C->VoNS",
       [](CommandsTest& t) {
         // An empty answer map makes every probe fail, which the window reports as no internet
         // connection.
         t.probe_answers_ = {};
         WriteBytes(t.work_dir_ + "c1.c", "int a;\n");
       },
       &MainWindow::ConvertFile,
       {QMessageBox::NoIcon, kTitle, "Internet not connected! "},
       0},
      {"no internet, Clip->VoNS",
       [](CommandsTest& t) {
         t.probe_answers_ = {};
         t.clipboard_ = "int a;";
       },
       &MainWindow::ConvertClipboard,
       {QMessageBox::NoIcon, kTitle, "Internet not connected! "},
       0},
      {"missing file",
       [](CommandsTest& t) { t.Window().SourcePathEdit->setText("missing.c"); },
       &MainWindow::ConvertFile,
       {QMessageBox::NoIcon, kTitle, "File not found!"},
       0},
      {"a directory",
       [](CommandsTest& t) {
         std::filesystem::create_directory(t.work_dir_ + "dir.c");
         t.Window().SourcePathEdit->setText(
             QString::fromStdString(t.work_dir_ + "dir.c"));
       },
       &MainWindow::ConvertFile,
       {QMessageBox::NoIcon, kTitle, "File not found!"},
       0},
      {"nothing on the clipboard",
       [](CommandsTest&) {},
       &MainWindow::ConvertClipboard,
       {QMessageBox::Information, "Information",
        "There is no text on the Clipboard"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Shared state is reset before setup, so each case starts with one reachable probe URL, no
    // messages and no clipboard text.
    window_.reset();
    messages_.clear();
    clipboard_reads_ = 0;
    clipboard_.reset();
    probe_answers_ = {{"http://127.0.0.1:1/ ", true}};
    c.setup(*this);
    // Taken after setup, so a folder a case creates itself, as in the directory case, is not
    // counted against the command.
    std::vector<std::string> work_before = Entries(work_dir_);
    (Window().*c.command)();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, c.message.icon);
    EXPECT_EQ(messages_[0].title, c.message.title);
    EXPECT_EQ(messages_[0].text, c.message.text);
    EXPECT_EQ(clipboard_reads_, c.clipboard_reads);
    EXPECT_EQ(Entries(output_dir_), std::vector<std::string>{});
    EXPECT_EQ(Entries(work_dir_), work_before);
    EXPECT_EQ(Buttons(), std::make_pair(true, true));
    EXPECT_TRUE(service_->bodies.empty());
  }
}

// Probe answers map each URL to whether it is reachable. A failing first URL must not end the run.
TEST_F(CommandsTest, SecondProbeUrlIsTriedWhenTheFirstFails) {
  probe_answers_ = {{"http://127.0.0.1:1/ ", false},
                    {"http://127.0.0.1:2/ ", true}};
  WriteBytes(output_dir_ + "c1.c", "int a;\r\n");  // the field's default
  Window().ConvertFile();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(probed_, (std::vector<std::string>{"http://127.0.0.1:1/ ",
                                               "http://127.0.0.1:2/ "}));
  // In the default mode the diagram is the source bytes behind the UTF-8 byte order mark.
  EXPECT_EQ(Diagram(), "\xEF\xBB\xBFint a;\r\n"s);
  // After a file conversion only Clip->VoNS stays enabled.
  EXPECT_EQ(Buttons(), std::make_pair(false, true));

  probed_.clear();
  // With the first URL answering, probing stops there: one probe, even though the command then
  // ends in a message.
  probe_answers_["http://127.0.0.1:1/ "] = true;
  Window().ConvertClipboard();  // no clipboard text: a message, after one probe
  EXPECT_EQ(probed_, std::vector<std::string>{"http://127.0.0.1:1/ "});
}

// Pins the exact bytes written to c1.c: every line end becomes CR LF, a missing final line end is
// added, and one more CR LF follows. For example, "int a;" gives "int a;\r\n\r\n", and empty text
// gives only "\r\n".
TEST_F(CommandsTest, ClipboardCopyBytes) {
  struct Case {
    const char* what;
    TextMode mode;
    QString text;
    std::string copy;
  } cases[] = {
      {"one line without a break", TextMode::Utf8Mode, "int a;",
       "int a;\r\n\r\n"},
      {"two lines ending in a break", TextMode::Utf8Mode, "int a;\nint b;\n",
       "int a;\r\nint b;\r\n\r\n"},
      {"CR LF and lone CR breaks", TextMode::Utf8Mode, "a\r\nb\rc",
       "a\r\nb\r\nc\r\n\r\n"},
      {"empty text", TextMode::Utf8Mode, "", "\r\n"},
      {"UTF-8 in Utf8Mode", TextMode::Utf8Mode, QString::fromUtf8("/* 中 */"),
       "/* \xE4\xB8\xAD */\r\n\r\n"},
      {"GBK in GbMode", TextMode::GbMode, QString::fromUtf8("/* 中 */"),
       "/* \xD6\xD0 */\r\n\r\n"},
      {"a line longer than 4096 bytes stays whole", TextMode::Utf8Mode,
       QString(5000, 'x'), std::string(5000, 'x') + "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_.reset();
    mode_ = c.mode;
    clipboard_ = c.text;
    Window().ConvertClipboard();
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(ReadBytes(output_dir_ + "c1.c"), c.copy);
    // The run's source is the copy in the output folder, not anything in the work folder.
    EXPECT_EQ(Window().State().source_path, output_dir_ + "c1.c");
    // The text control keeps the text, with its line ends as LF.
    EXPECT_EQ(Window().ClipboardHolder->toPlainText(),
              QString(c.text).replace("\r\n", "\n").replace('\r', '\n'));
    // After Clip->VoNS only C->VoNS stays enabled, the reverse of a file conversion.
    EXPECT_EQ(Buttons(), std::make_pair(true, false));
    // The copy is what was converted.
    std::string bom = c.mode == TextMode::Utf8Mode ? "\xEF\xBB\xBF" : "";
    // The diagram holds the copy's bytes, behind the UTF-8 mark in Utf8Mode only.
    EXPECT_EQ(Diagram(), bom + c.copy);
  }
}

// Clip->VoNS leaves c1.c in the path field, so C->VoNS then converts the same copy: the diagrams
// match, the service has seen two bodies, and both buttons end disabled.
TEST_F(CommandsTest, EditDefaultConvertsTheClipboardCopy) {
  clipboard_ = "int f(void)\n{\n  return 1;\n}\n";
  Window().ConvertClipboard();
  std::string from_clipboard = Diagram();
  std::filesystem::remove(output_dir_ + "x.ns.txt");
  ASSERT_EQ(Window().SourcePathEdit->text(), "c1.c");
  Window().ConvertFile();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(Diagram(), from_clipboard);
  EXPECT_EQ(service_->bodies.size(), 2u);
  EXPECT_EQ(Buttons(), std::make_pair(false, false));
}

// The copy goes beside x.ns.txt: a user's c1.c in the current folder
// stays as it was, and a current folder that takes no file is no matter.
TEST_F(CommandsTest, TheClipboardCopyStaysBesideTheDiagram) {
  WriteBytes(work_dir_ + "c1.c", "the user's own");
  clipboard_ = "int a;";
  Window().ConvertClipboard();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(ReadBytes(work_dir_ + "c1.c"), "the user's own");
  EXPECT_EQ(ReadBytes(output_dir_ + "c1.c"), "int a;\r\n\r\n");
  // The work folder holds only the user's file, so neither the copy nor the diagram was written
  // there.
  EXPECT_EQ(Entries(work_dir_), std::vector<std::string>{"c1.c"});

  // /proc takes no file, whoever asks.
  ASSERT_EQ(chdir("/proc"), 0);
  // A new window with /proc as the current folder; the copy still lands in output_dir_.
  window_.reset();
  clipboard_ = "int b;";
  Window().ConvertClipboard();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(ReadBytes(output_dir_ + "c1.c"), "int b;\r\n\r\n");
  // Restores the current folder so later checks resolve relative paths against work_dir_.
  EXPECT_EQ(chdir(work_dir_.c_str()), 0);
}

// Walks one window through a sequence of commands and checks the button pair after each. A
// conversion turns off its own button, Open and Show turn both back on, a message leaves them as
// they were, and a failed conversion leaves its button on.
TEST_F(CommandsTest, EnabledStatesFollowTheCommands) {
  WriteBytes(work_dir_ + "c1.c", "int a;\n");
  clipboard_ = "int b;";
  // One cancelled answer for each of the two Open steps below.
  dialog_answers_ = {std::nullopt, std::nullopt};
  MainWindow& f = Window();
  // "VoNS->Show" moves the current directory; keep naming the same file.
  f.SourcePathEdit->setText(QString::fromStdString(work_dir_ + "c1.c"));
  struct Step {
    const char* what;
    std::function<void()> act;
    std::pair<bool, bool> buttons;
  } steps[] = {
      {"created", [] {}, {true, true}},
      {"C->VoNS", [&] { f.ConvertFile(); }, {false, true}},
      {"Clip->VoNS", [&] { f.ConvertClipboard(); }, {false, false}},
      {"Open, cancelled",
       [&] {
         f.ChooseSourceFile();
         // With no earlier choice, a cancel empties the field (see OpenThenCancel), so the path is
         // set again for the next conversion.
         f.SourcePathEdit->setText(QString::fromStdString(work_dir_ + "c1.c"));
       },
       {true, true}},
      {"Clip->VoNS", [&] { f.ConvertClipboard(); }, {true, false}},
      {"VoNS->Show", [&] { f.ShowDiagram(); }, {true, true}},
      {"C->VoNS", [&] { f.ConvertFile(); }, {false, true}},
      {"Clip->VoNS at a message",
       [&] {
         // No reachable URL: the command ends in a message, and the buttons stay as the previous
         // step left them.
         probe_answers_ = {};
         f.ConvertClipboard();
         probe_answers_ = {{"http://127.0.0.1:1/ ", true}};
       },
       {false, true}},
      {"Open, cancelled", [&] { f.ChooseSourceFile(); }, {true, true}},
      {"C->VoNS failing",
       [&] {
         f.SourcePathEdit->setText(QString::fromStdString(work_dir_ + "f.c"));
         WriteBytes(work_dir_ + "f.c", "int f(void) { return 1; }\n");
         // The service hook throws for the body, so the run fails; the box shows the text with a
         // full stop added.
         service_->fail = [] { throw ServiceError("Internal Server Error"); };
         f.ConvertFile();
         ASSERT_FALSE(messages_.empty());
         EXPECT_EQ(messages_.back().text, "Internal Server Error.");
       },
       {true, true}},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(Buttons(), s.buttons) << s.what;
  }
  // The other three buttons are still enabled after every step.
  EXPECT_TRUE(f.OpenButton->isEnabled());
  EXPECT_TRUE(f.CloseButton->isEnabled());
  EXPECT_TRUE(f.ShowDiagramButton->isEnabled());
}

// Runs each failure through both commands. A service error appears as a critical box, with a full
// stop added unless the text already ends in one; SilentStop shows nothing. Both buttons stay
// enabled.
TEST_F(CommandsTest, FailuresShowTheErrorBoxAndLeaveTheButtonEnabled) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    std::vector<ShownMessage> shown;
  } cases[] = {
      {"service error",
       [] { throw ServiceError("Internal Server Error (500) - URL: x"); },
       {{QMessageBox::Critical, kTitle,
         "Internal Server Error (500) - URL: x."}}},
      {"message ending in a full stop",
       [] { throw ServiceError("The answer held no response element."); },
       {{QMessageBox::Critical, kTitle,
         "The answer held no response element."}}},
      {"silent stop", [] { throw SilentStop(); }, {}},
  };
  WriteBytes(work_dir_ + "f.c", "int f(void)\n{\n  return 1;\n}\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_.reset();
    messages_.clear();
    service_->fail = c.fail;
    Window().SourcePathEdit->setText("f.c");
    Window().ConvertFile();
    ASSERT_EQ(messages_.size(), c.shown.size());
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(messages_[i].icon, c.shown[i].icon);
      EXPECT_EQ(messages_[i].title, c.shown[i].title);
      EXPECT_EQ(messages_[i].text, c.shown[i].text);
    }
    EXPECT_EQ(Buttons(), std::make_pair(true, true));
    // Clip->VoNS fails the same way and stays enabled too.
    messages_.clear();
    clipboard_ = "int g(void) { return 2; }";
    Window().ConvertClipboard();
    // For the clipboard path only the number of messages is compared.
    EXPECT_EQ(messages_.size(), c.shown.size());
    EXPECT_EQ(Buttons(), std::make_pair(true, true));
  }
}

// In GbMode the source is first copied to x_ansi.C in the output folder. With that folder missing
// the copy cannot be created, and the error names the path and the system's reason.
TEST_F(CommandsTest, UnwritableProgramDirInGbModeReachesTheErrorBox) {
  mode_ = TextMode::GbMode;
  std::string missing = output_dir_ + "gone/";
  output_dir_ = missing;
  WriteBytes(work_dir_ + "u.c", "/* \xE4\xB8\xAD */\n");
  Window().SourcePathEdit->setText("u.c");
  Window().ConvertFile();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
  EXPECT_EQ(
      messages_[0].text.toStdString(),
      "cannot create " + missing + "x_ansi.C: No such file or directory.");
  // The source path is already switched to the copy when its creation fails.
  EXPECT_EQ(Window().State().source_path, missing + "x_ansi.C");
  EXPECT_EQ(Buttons(), std::make_pair(true, true));
}

// A UTF-16 source with its mark is read through a UTF-8 copy, in GbMode
// re-encoded from there.
TEST_F(CommandsTest, Utf16SourcesAreReadAsTheirUtf8Text) {
  // "/* 中文 */" CR LF "int a;" CR LF, little-endian after its mark.
  const std::string utf16 =
      "\xFF\xFE/\0*\0 \0-N\x87\x65 \0*\0/\0\r\0\n\0i\0n\0t\0 \0a\0;\0\r\0\n\0"s;
  WriteBytes(work_dir_ + "w.c", utf16);
  struct Case {
    TextMode mode;
    std::string source_path;
    std::string diagram;
  } cases[] = {
      {TextMode::GbMode, output_dir_ + "x_ansi.C",
       "/* \xD6\xD0\xCE\xC4 */\r\nint a;\r\n\r\n"},
      {TextMode::Utf8Mode, output_dir_ + "x_utf8.C",
       "\xEF\xBB\xBF/* \xE4\xB8\xAD\xE6\x96\x87 */\r\nint a;\r\n"},
  };
  // GbMode reads through x_ansi.C and writes no mark; Utf8Mode reads through x_utf8.C and writes
  // the mark first. Only the GbMode diagram ends with an extra CR LF.
  for (const Case& c : cases) {
    window_.reset();
    mode_ = c.mode;
    Window().SourcePathEdit->setText("w.c");
    Window().ConvertFile();
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(Window().State().source_path, c.source_path);
    EXPECT_EQ(Diagram(), c.diagram);
  }
}

// A UTF-8 source is copied to x_ansi.C in GbMode. Utf8Mode reads u.c itself, so its diagram is the
// source behind the mark.
TEST_F(CommandsTest, GbModeReadsUtf8ThroughTheCopyUtf8ModeReadsItUnchanged) {
  std::string source = "/* \xE4\xB8\xAD\xE6\x96\x87 */\r\nint a;\r\n";
  WriteBytes(work_dir_ + "u.c", source);
  struct Case {
    TextMode mode;
    std::string source_path;
    std::string diagram;
  } cases[] = {
      {TextMode::GbMode, output_dir_ + "x_ansi.C",
       "/* \xD6\xD0\xCE\xC4 */\r\nint a;\r\n\r\n"},
      {TextMode::Utf8Mode, "u.c", "\xEF\xBB\xBF" + source},
  };
  for (const Case& c : cases) {
    window_.reset();
    mode_ = c.mode;
    Window().SourcePathEdit->setText("u.c");
    Window().ConvertFile();
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(Window().State().source_path, c.source_path);
    EXPECT_EQ(Diagram(), c.diagram);
  }
}

// dialog_answers_ are used one per ChooseSourceFile call, and nullopt means cancel. A cancel
// before any choice leaves the field empty, while a later cancel restores the last choice over
// anything typed since. Every call opens the dialog in the output folder with the same filter.
TEST_F(CommandsTest, OpenThenCancel) {
  MainWindow& f = Window();
  dialog_answers_ = {std::nullopt, "/src/a.c", std::nullopt};
  f.ChooseSourceFile();  // cancel at first use
  EXPECT_EQ(f.SourcePathEdit->text(), "");
  f.ChooseSourceFile();  // a choice
  EXPECT_EQ(f.SourcePathEdit->text(), "/src/a.c");
  f.SourcePathEdit->setText("typed meanwhile.c");
  f.ChooseSourceFile();  // cancel puts the last choice back
  EXPECT_EQ(f.SourcePathEdit->text(), "/src/a.c");
  EXPECT_EQ(f.ChosenPath(), "/src/a.c");
  ASSERT_EQ(dialog_calls_.size(), 3u);
  for (const auto& [dir, filter] : dialog_calls_) {
    EXPECT_EQ(dir.toStdString(), output_dir_);
    EXPECT_EQ(filter,
              "Source files (*.c *.cpp *.cc *.cxx *.h *.hpp);;All files (*)");
  }
  EXPECT_EQ(Buttons(), std::make_pair(true, true));
  EXPECT_TRUE(messages_.empty());
}

// Show opens x.ns.txt in the output folder even though nothing has been converted yet, makes that
// folder current, and turns both convert buttons back on.
TEST_F(CommandsTest, ShowOpensTheDiagramFromTheProgramDirectory) {
  MainWindow& f = Window();
  f.ConvertFileButton->setEnabled(false);
  f.ConvertClipboardButton->setEnabled(false);
  f.ShowDiagram();  // before any conversion: nothing is reported
  EXPECT_EQ(opened_, std::vector<QString>{
                         QString::fromStdString(output_dir_ + "x.ns.txt")});
  EXPECT_EQ(dirs_set_, std::vector<std::string>{output_dir_});
  // The folder becomes the process's current directory, compared with the trailing slash that
  // output_dir_ keeps.
  EXPECT_EQ(std::filesystem::current_path().string() + "/", output_dir_);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(Buttons(), std::make_pair(true, true));
  // Relative paths now resolve against the program directory.
  clipboard_ = "int a;";
  f.ConvertClipboard();
  EXPECT_EQ(ReadBytes(output_dir_ + "c1.c"), "int a;\r\n\r\n");
}

// OutputDir is given a program folder that takes no file, so it falls back to a subfolder of the
// data folder named by XDG_DATA_HOME.
TEST_F(CommandsTest, ProgramDirThatCannotBeWrittenSendsOutputsToTheDataFolder) {
  // Installed where its users cannot write: /proc takes no file, whoever
  // asks. The program's outputs go to the user's own data folder.
  setenv("XDG_DATA_HOME", (work_dir_ + "data").c_str(), 1);
  const std::string data = OutputDir("/proc/self/");
  // Unset at once so the setting does not reach later tests.
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(data, work_dir_ + "data/quorvimble/");
  output_dir_ = data;
  mode_ = TextMode::GbMode;
  WriteBytes(work_dir_ + "u.c", "int f(void) { /* \xE4\xB8\xAD */ }\n");
  Window().SourcePathEdit->setText("u.c");
  Window().ConvertFile();
  EXPECT_TRUE(messages_.empty()) << messages_[0].text.toStdString();
  // The GbMode copy and the diagram are the only files in the data folder.
  EXPECT_EQ(Entries(data), (std::vector<std::string>{"x.ns.txt", "x_ansi.C"}));
  Window().ShowDiagram();
  EXPECT_EQ(opened_,
            std::vector<QString>{QString::fromStdString(data + "x.ns.txt")});
}

// The file exists but reading it fails with EIO, so the message gives the path and the system's
// text for that error.
TEST_F(CommandsTest, ASourceThatCannotBeReadIsNamedInTheErrorBox) {
  // It exists, so the fixed "File not found!" does not apply; the read
  // fails, and the error box names the path and the reason.
  Window().SourcePathEdit->setText("/proc/self/mem");
  Window().ConvertFile();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
  EXPECT_EQ(messages_[0].text.toStdString(),
            "cannot read /proc/self/mem: Input/output error.");
}

// The service hook runs once per body, here once for each function of two.c, and records whether
// the wait cursor is set at that moment. Afterwards no override cursor may remain, whether the run
// succeeded or failed.
TEST_F(CommandsTest, TheCursorIsBusyWhileAConversionRuns) {
  std::vector<bool> busy;
  service_->fail = [&] {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    busy.push_back(cursor != nullptr && cursor->shape() == Qt::WaitCursor);
  };
  WriteBytes(work_dir_ + "two.c",
             "int a(void) { x(); }\nint b(void) { y(); }\n");
  Window().SourcePathEdit->setText("two.c");
  Window().ConvertFile();
  EXPECT_EQ(busy, (std::vector<bool>{true, true}));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // Also when the run fails.
  service_->fail = [] { throw ServiceError("down"); };
  Window().ConvertFile();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text.toStdString(), "down.");
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// With an output folder that does not exist, Show still opens the diagram path once, shows no
// message and turns the buttons back on.
TEST_F(CommandsTest, ShowGoesOnWhenTheDirectoryCannotBeEntered) {
  output_dir_ += "gone/";
  MainWindow& f = Window();
  f.ConvertFileButton->setEnabled(false);
  f.ShowDiagram();
  EXPECT_EQ(opened_.size(), 1u);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(Buttons(), std::make_pair(true, true));
}

// An exception from building the probe URL list reaches the error box with a full stop added.
TEST_F(CommandsTest, ProbeUrlFailureReachesTheErrorBox) {
  WindowSeams seams = Seams();
  seams.probe_urls = []() -> std::vector<std::string> {
    throw UsageError("VONS_SERVICE: bad port in \"h:x\"");
  };
  // A separate window built from altered seams, so the fixture's own window keeps its usual probe
  // list.
  MainWindow window(std::move(seams));
  window.ConvertFile();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "VONS_SERVICE: bad port in \"h:x\".");
}

TEST_F(CommandsTest, CloseClosesTheWindow) {
  Window().show();
  ASSERT_TRUE(Window().isVisible());
  Window().CloseButton->click();
  EXPECT_FALSE(Window().isVisible());
}

// The whole road: a real source file, the window's button, the embedded
// conversion server over real HTTP, and x.ns.txt in the program directory.
TEST_F(CommandsTest, ConvertsARealFixtureThroughTheEmbeddedService) {
  // One embedded server serves both modes; each mode gets a window whose service client reaches it
  // over real HTTP.
  EmbeddedService embedded;
  for (TextMode mode : {TextMode::Utf8Mode, TextMode::GbMode}) {
    SCOPED_TRACE(mode == TextMode::GbMode ? "GbMode" : "Utf8Mode");
    window_.reset();
    mode_ = mode;
    WindowSeams seams = Seams();
    seams.new_service_client = SoapClientFactory(embedded.Address());
    MainWindow window(std::move(seams));
    for (const char* fixture : {"sum.c", "chinese.c"}) {
      SCOPED_TRACE(fixture);
      std::string path = std::string(QVB_APP_FIXTURES) + "/" + fixture;
      window.SourcePathEdit->setText(QString::fromStdString(path));
      window.ConvertFile();
      ASSERT_TRUE(messages_.empty()) << messages_[0].text.toStdString();
      EXPECT_FALSE(window.ConvertFileButton->isEnabled());
      std::string diagram = Diagram();

      // The same source through the pipeline directly, without the window.
      RunState direct;
      direct.text_mode = mode;
      direct.diagram_path = work_dir_ + "direct.ns.txt";
      // Uses the source path the window ended with, so in GbMode the direct run reads the window's
      // x_ansi.C copy; the two diagrams must be byte-equal.
      direct.source_path = window.State().source_path;
      SoapBodyConverter converter(SoapClientFactory(embedded.Address()));
      direct.converter = &converter;
      OpenSourceFile(direct);
      ConvertSource(direct);
      EXPECT_EQ(diagram, ReadBytes(direct.diagram_path));

      // Each mode draws the corner in its own encoding, and only Utf8Mode starts the diagram with
      // the mark.
      const std::string top_left =
          mode == TextMode::GbMode ? "\xA9\xB0" : "\xE2\x94\x8C";
      EXPECT_NE(diagram.find(top_left), std::string::npos);
      EXPECT_EQ(diagram.rfind("\xEF\xBB\xBF", 0) == 0,
                mode == TextMode::Utf8Mode);
      if (std::string(fixture) == "sum.c") {
        EXPECT_NE(diagram.find("/* Sum of the first n numbers. */\r\n"
                               "#include <stdio.h>\r\n"),
                  std::string::npos);
        EXPECT_NE(diagram.find("int sum(int n)"), std::string::npos);
        EXPECT_NE(diagram.find("return s;"), std::string::npos);
      } else {
        const std::string comment = mode == TextMode::GbMode
                                        ? "/* \xD6\xD0\xCE\xC4 */"
                                        : "/* \xE4\xB8\xAD\xE6\x96\x87 */";
        EXPECT_NE(diagram.find(comment), std::string::npos);
        // In GbMode the chinese fixture is converted through the x_ansi.C copy; in Utf8Mode the
        // fixture path itself stays the source.
        EXPECT_EQ(window.State().source_path,
                  mode == TextMode::GbMode ? output_dir_ + "x_ansi.C" : path);
      }
      // Show turns C->VoNS back on for the next fixture.
      window.ShowDiagram();
      EXPECT_TRUE(window.ConvertFileButton->isEnabled());
    }
  }
}

}  // namespace
}  // namespace qvb
