// Where `vons convert -o` writes, run as the real binary: what is not a
// regular file is written into and never replaced, and a run that a signal
// ends leaves no temporary file behind.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "process.h"
#include "testing/files.h"
#include "vons_fixture.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

const std::string kQueue = std::string(QVB_EXAMPLES) + "/queue.c";

// Collects, on a thread of its own, what is written into a FIFO until its
// writers are done. Its end is open for reading from the start, so a
// writer never waits for it.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path)
      : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {
    thread_ = std::thread([this] { Run(); });
  }
  // What was written. A writer opened and closed here first ends the wait
  // of a run that never opened the FIFO.
  std::string Finish() {
    const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    thread_.join();
    ::close(fd_);
    return bytes_;
  }

 private:
  void Run() {
    char buf[1 << 12];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return;
      const ssize_t got = ::read(fd_, buf, sizeof buf);
      if (got > 0) bytes_.append(buf, static_cast<size_t>(got));
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
  }

  std::string path_;
  int fd_;
  std::string bytes_;
  std::thread thread_;
};

int EntriesIn(const std::string& dir) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    (void)entry;
    ++n;
  }
  return n;
}

TEST_F(VonsTest, OutputsThatAreNotFilesAreWrittenInto) {
  ProcessResult plain = Vons({"convert", kQueue, "-o", dir_ + "plain.txt"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  const std::string expected = temp_.Read("plain.txt");

  const std::string fifo = dir_ + "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(fifo.c_str(), (dir_ + "to-fifo").c_str()), 0);
  for (const std::string& target : {fifo, dir_ + "to-fifo"}) {
    FifoReader reader(fifo);
    ProcessResult r = Vons({"convert", kQueue, "-o", target});
    EXPECT_EQ(reader.Finish(), expected) << target;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
  }

  ASSERT_EQ(::symlink("/dev/null", (dir_ + "null").c_str()), 0);
  ProcessResult null = Vons({"convert", kQueue, "-o", dir_ + "null"});
  EXPECT_EQ(null.exit_code, 0) << null.err;
  EXPECT_TRUE(fs::is_symlink(dir_ + "null"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // Pictures take the same road.
  ProcessResult pdf =
      Vons({"convert", kQueue, "--format", "pdf", "-o", dir_ + "null"});
  EXPECT_EQ(pdf.exit_code, 0) << pdf.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(EntriesIn(dir_), 4);  // plain.txt fifo to-fifo null

  // /dev/stdout is written through, even onto a regular file: the file
  // the shell opened keeps its identity.
  const std::string out = temp_.Write("out.txt", "old");
  struct stat before, after;
  ASSERT_EQ(::stat(out.c_str(), &before), 0);
  ProcessResult through = RunProcess(
      {"/bin/sh", "-c",
       kVons + " convert '" + kQueue + "' -o /dev/stdout >'" + out + "'"},
      {{"VONS_SERVICE", std::nullopt},
       {"LC_ALL", std::nullopt},
       {"LC_CTYPE", std::nullopt},
       {"LANG", "C.UTF-8"}});
  EXPECT_EQ(through.exit_code, 0) << through.err;
  EXPECT_EQ(temp_.Read("out.txt"), expected);
  ASSERT_EQ(::stat(out.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(VonsTest, AFullDeviceFailsNamingThePath) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(::symlink("/dev/full", (dir_ + "full").c_str()), 0);
  for (const std::string& target : {std::string("/dev/full"), dir_ + "full"}) {
    ProcessResult r = Vons({"convert", kQueue, "-o", target});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "vons: cannot write " + target + ": No space left on device\n");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
  EXPECT_EQ(EntriesIn(dir_), 1);  // full
}

// A file that cannot grow (the disk full, or the file size limit reached,
// as here) fails the write; the message names the output as the user
// named it, never the temporary file it was being written as.
TEST_F(VonsTest, AFailedWriteNamesTheOutputNotItsTemporaryFile) {
  const std::string src = dir_ + "src";
  fs::create_directory(src);
  std::string big;
  for (int i = 0; i < 200; ++i) {
    big += "int f" + std::to_string(i) + "(int x) { return x; }\n";
  }
  std::ofstream(src + "/big.c") << big;
  const std::string out = dir_ + "out";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{src + "/big.c", "-o", out + ".txt"},
       "vons: cannot write " + out + ".txt: File too large\n"},
      {{src + "/big.c", "--format", "pdf", "-o", out + ".pdf"},
       "vons: cannot write " + out + ".pdf: File too large\n"},
      {{src, "-o", out},
       "vons: " + src + "/big.c: cannot write " + out +
           "/big.c.ns.txt: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    // SIGXFSZ ignored, as the shell leaves it across exec: the write then
    // fails with EFBIG instead of ending the process.
    std::string command =
        "trap '' XFSZ; exec prlimit --fsize=3000 " + kVons + " convert";
    for (const std::string& arg : c.args) command += " '" + arg + "'";
    ProcessResult r =
        RunProcess({"/bin/sh", "-c", command}, {{"VONS_SERVICE", std::nullopt},
                                                {"LANG", "C.UTF-8"},
                                                {"LC_ALL", std::nullopt}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find(".vons-"),
              std::string::npos)
        << entry.path();
  }
}

// A loopback listener that takes requests and never answers them.
class SilentServer {
 public:
  SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  // Waits for a connection that brings a whole request head, and keeps it
  // open; connections that close before are let go. False when accepting
  // fails.
  bool TakeRequest() {
    for (;;) {
      const int conn = ::accept(fd_, nullptr, nullptr);
      if (conn < 0) return false;
      std::string head;
      char buf[1 << 12];
      ssize_t got;
      while (head.find("\r\n\r\n") == std::string::npos &&
             (got = ::read(conn, buf, sizeof buf)) > 0) {
        head.append(buf, static_cast<size_t>(got));
      }
      if (head.find("\r\n\r\n") != std::string::npos) {
        held_.push_back(conn);
        return true;
      }
      ::close(conn);
    }
  }
  void Release() {
    for (int conn : held_) ::close(conn);
    held_.clear();
  }

 private:
  int fd_;
  int port_ = 0;
  std::vector<int> held_;
};

// SIGTERM or SIGINT in the middle of a run, while a body waits for its
// diagram, removes the output's temporary file and the private folder,
// and the signal still ends the process.
TEST_F(VonsTest, InterruptedRunsLeaveNoTemporaryFiles) {
  SilentServer server;
  const std::string tmp = dir_ + "tmp";
  const std::string out = dir_ + "out";
  fs::create_directory(tmp);
  fs::create_directory(out);
  for (const std::vector<std::string>& inputs :
       {std::vector<std::string>{kQueue},
        std::vector<std::string>{kQueue, kQueue + "/../parser.c"}}) {
    for (int signal_number : {SIGTERM, SIGINT}) {
      std::vector<std::string> args = {kVons, "convert"};
      args.insert(args.end(), inputs.begin(), inputs.end());
      args.insert(args.end(),
                  {"-o", inputs.size() == 1 ? out + "/queue.ns.txt" : out});
      RunningProcess vons(args, {{"VONS_SERVICE", server.address()},
                                 {"TMPDIR", tmp},
                                 {"LANG", "C.UTF-8"},
                                 {"LC_ALL", std::nullopt}});
      ASSERT_TRUE(server.TakeRequest());
      EXPECT_GE(EntriesIn(out), 1);
      EXPECT_GE(EntriesIn(tmp), 1);
      vons.Signal(signal_number);
      EXPECT_EQ(vons.Wait(60000), -1) << signal_number;  // ended by it
      server.Release();
      EXPECT_EQ(EntriesIn(tmp), 0) << signal_number;
      for (const auto& entry : fs::recursive_directory_iterator(out)) {
        EXPECT_EQ(entry.path().filename().string().find(".vons-"),
                  std::string::npos)
            << entry.path();
      }
    }
  }
}

}  // namespace
}  // namespace qvb
