// A main window over a fake desktop: recorded message boxes, a scripted
// clipboard, probe, viewer and file dialogs, and private folders for the
// program directory and the current directory.
#ifndef QVB_TESTS_APP_WINDOW_FIXTURE_H_
#define QVB_TESTS_APP_WINDOW_FIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "client/service_client.h"

namespace qvb {

// The one QApplication of the test program (offscreen).
inline QApplication* TestApp() {
  // argc and argv are static because QApplication keeps references to them for as long as it
  // lives.
  static int argc = 1;
  static char name[] = "app_test";
  static char* argv[] = {name, nullptr};
  // The lambda runs only on the first call; every later call returns the same application, which
  // is never deleted.
  static QApplication* app = [] {
    // The final 0 keeps a QT_QPA_PLATFORM that is already set; otherwise the offscreen platform
    // lets windows run without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return app;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a folder, sorted.
inline std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct ShownMessage {
  QMessageBox::Icon icon;
  QString title;
  QString text;
};

// A service that answers every body with a two-row box, or fails.
class FakeService : public ServiceClient {
 public:
  // ┌─┐ / └─┘ in the box codes of code page 437.
  static constexpr char16_t kAnswer[] = u"\u00DA\u00C4\u00BF\u00C0\u00C4\u00D9";
  // Records each body it is asked to convert, runs fail when a test has set it so the call can
  // throw, and otherwise returns the fixed answer.
  std::u16string CtoVoNS(const std::u16string& s_in) override {
    bodies.push_back(s_in);
    if (fail) fail();
    return kAnswer;
  }
  std::vector<std::u16string> bodies;
  std::function<void()> fail;
};

class MainWindowTest : public ::testing::Test {
 public:
  static constexpr char kTitle[] = "Qvb31e1";

  // Each test gets two fresh folders: output_dir_ for what the window writes, and work_dir_ as the
  // current directory, which the destructor restores before removing both.
  MainWindowTest() {
    TestApp();
    output_dir_ = MakeTempDir() + "/";
    work_dir_ = MakeTempDir() + "/";
    char* old = getcwd(nullptr, 0);
    old_cwd_ = old;
    free(old);
    EXPECT_EQ(chdir(work_dir_.c_str()), 0);
    // Both probe URLs answer true, so the window starts out connected; a test changes
    // probe_answers_ to make it otherwise.
    probe_answers_ = {{"http://127.0.0.1:1/ ", true},
                      {"http://127.0.0.1:2/ ", true}};
  }
  ~MainWindowTest() override {
    // The window is destroyed first, while the folders and fake state it refers to still exist.
    window_.reset();
    EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    std::filesystem::remove_all(output_dir_);
    std::filesystem::remove_all(work_dir_);
  }

  static std::string MakeTempDir() {
    char tmpl[] = "/tmp/qvb_app_XXXXXX";
    // mkdtemp replaces the X's with a unique suffix and creates the folder.
    return mkdtemp(tmpl);
  }

  WindowSeams Seams() {
    WindowSeams s;
    s.show_message = [this](QMessageBox::Icon icon, const QString& title,
                            const QString& text) {
      messages_.push_back({icon, title, text});
    };
    s.clipboard_text = [this] {
      ++clipboard_reads_;
      return clipboard_;
    };
    s.probe_urls = [] {
      return std::vector<std::string>{"http://127.0.0.1:1/ ",
                                      "http://127.0.0.1:2/ "};
    };
    s.probe = [this](const std::string& url) {
      probed_.push_back(url);
      // operator[] inserts false for a URL the test did not script, so such a URL counts as
      // unreachable.
      return probe_answers_[url];
    };
    s.open_file = [this](const QString& path, ViewerFailed failed) {
      opened_.push_back(path);
      viewer_failures_.push_back(std::move(failed));
      return viewer_found_;
    };
    s.choose_file = [this](QWidget*, const QString& dir,
                           const QString& filter) {
      dialog_calls_.push_back({dir, filter});
      // Each dialog call takes the next queued answer, so a test queues one answer for every
      // dialog it expects.
      std::optional<QString> answer = dialog_answers_.front();
      dialog_answers_.pop_front();
      return answer;
    };
    s.choose_save_file = [this](QWidget*, const QString& suggested,
                                const QString& filter) {
      save_calls_.push_back({suggested, filter});
      std::optional<QString> answer = save_answers_.front();
      save_answers_.pop_front();
      return answer;
    };
    // Every request for a client yields the same FakeService, so its bodies and fail carry over
    // across conversions.
    s.new_service_client = [this] { return service_; };
    s.output_dir = [this] { return output_dir_; };
    s.set_current_dir = [this](const std::string& dir) {
      dirs_set_.push_back(dir);
      return chdir(dir.c_str()) == 0;
    };
    s.application_title = kTitle;
    // mode_ is copied when the seams are built, so a test must set it before its first Window()
    // call.
    s.text_mode = mode_;
    s.pixels_per_inch = 120;
    return s;
  }

  MainWindow& Window() {
    // Built on first use so a test can adjust fields such as mode_ beforehand; later calls return
    // the same window.
    if (!window_) window_ = std::make_unique<MainWindow>(Seams());
    return *window_;
  }

  std::string output_dir_;
  std::string work_dir_;
  std::string old_cwd_;
  TextMode mode_ = TextMode::Utf8Mode;
  std::vector<ShownMessage> messages_;
  std::optional<QString> clipboard_;
  int clipboard_reads_ = 0;
  std::map<std::string, bool> probe_answers_;
  std::vector<std::string> probed_;
  std::vector<QString> opened_;
  bool viewer_found_ = true;  // what open_file answers
  // What each open_file was told to call when the viewer fails later.
  std::vector<ViewerFailed> viewer_failures_;
  std::deque<std::optional<QString>> dialog_answers_;
  std::vector<std::pair<QString, QString>> dialog_calls_;
  // The save dialog's answers, and what it was shown (path, filter).
  std::deque<std::optional<QString>> save_answers_;
  std::vector<std::pair<QString, QString>> save_calls_;
  std::vector<std::string> dirs_set_;
  std::shared_ptr<FakeService> service_ = std::make_shared<FakeService>();
  std::unique_ptr<MainWindow> window_;
};

}  // namespace qvb

#endif  // QVB_TESTS_APP_WINDOW_FIXTURE_H_
