#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/convert_command.h"
#include "platform/errors.h"
#include "server/serve_command.h"

#ifndef QVB_VERSION
#define QVB_VERSION "0.0.0"
#endif

namespace qvb {
namespace {

// What `vons convert` tells on standard error: a line for every function
// body that never closes, whatever stderr is, and, when stderr is a
// terminal, the functions done and bytes read on one line that rewrites
// itself, at most a few times a second so that the terminal never slows
// the run.
class ConvertReport : public RunObserver {
 public:
  ConvertReport(std::ostream& err, std::string file, bool progress)
      : err_(err), file_(std::move(file)), progress_(progress) {}
  // The last count is shown too, however soon it came.
  ~ConvertReport() override {
    if (!shown_) return;
    Show();
    err_ << "\n" << std::flush;
  }
  void OnFunctionDone(int functions_done, uint64_t bytes_read) override {
    functions_done_ = functions_done;
    bytes_read_ = bytes_read;
    if (!progress_) return;
    auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    shown_ = true;
    Show();
  }
  void OnBodyNotClosed(int header_line) override {
    if (shown_) err_ << "\r\033[K";  // the progress line goes first
    err_ << "vons: " << file_ << ":" << header_line
         << ": function body not closed\n";
    if (shown_) Show();
    err_ << std::flush;
  }

 private:
  void Show() {
    err_ << "\r" << functions_done_ << " functions done, " << bytes_read_
         << " bytes read" << std::flush;
  }

  std::ostream& err_;
  std::string file_;
  bool progress_;
  bool shown_ = false;
  int functions_done_ = 0;
  uint64_t bytes_read_ = 0;
  std::chrono::steady_clock::time_point last_;
};

struct ConvertArgs {
  ConvertOptions options;
  bool gb = false;
  bool utf8 = false;
};

struct ServeArgs {
  std::string host = "127.0.0.1";
  int port = 8080;
  int threads = 0;
};

// One row per subcommand: its name, what it does, how its options are
// declared and what runs it.
struct Subcommand {
  const char* name;
  const char* description;
  std::function<void(CLI::App&)> declare;
  std::function<int(Console&)> run;
};

}  // namespace

int RunVons(int argc, const char* const* argv, Console console) {
  ConvertArgs convert;
  ServeArgs serve;

  const std::vector<Subcommand> table = {
      {"convert", "Turn every function body of a C or C++ file into a diagram",
       [&](CLI::App& app) {
         app.add_option("FILE", convert.options.input,
                        "source file, or - for standard input")
             ->required();
         app.add_option("-o,--output", convert.options.output,
                        "write the diagram file here (with the byte-order "
                        "mark of UTF-8 mode) instead of standard output");
         auto* gb = app.add_flag("--gb", convert.gb,
                                 "GB2312 box glyphs; UTF-8 sources are "
                                 "re-encoded to code page 936 first");
         auto* utf8 = app.add_flag("--utf8", convert.utf8, "UTF-8 box glyphs");
         gb->excludes(utf8);
       },
       [&](Console& c) {
         if (convert.gb) convert.options.mode = TextMode::GbMode;
         if (convert.utf8) convert.options.mode = TextMode::Utf8Mode;
         const std::string& input = convert.options.input;
         ConvertReport report(c.err, input == "-" ? "<stdin>" : input,
                              c.err_is_terminal);
         RunConvertCommand(convert.options, c.in, c.out, &report);
         return kExitDone;
       }},
      {"serve", "Run the conversion service until SIGINT or SIGTERM",
       [&](CLI::App& app) {
         app.add_option("--host", serve.host, "address to listen on")
             ->capture_default_str();
         app.add_option("--port", serve.port, "port to listen on")
             ->capture_default_str()
             ->check(CLI::Range(0, 65535));
         app.add_option("--threads", serve.threads,
                        "worker threads (0: one per core, at least 8)")
             ->capture_default_str()
             ->check(CLI::NonNegativeNumber);
       },
       [&](Console& c) {
         return RunServeCommand(serve.host, serve.port, serve.threads, c.err);
       }},
  };

  CLI::App app("Quorvimble: C and C++ functions as Nassi-Shneiderman diagrams",
               "vons");
  app.set_version_flag("--version", std::string("vons ") + QVB_VERSION);
  app.require_subcommand(1);
  std::vector<CLI::App*> parsed_commands;
  for (const Subcommand& sub : table) {
    CLI::App* command = app.add_subcommand(sub.name, sub.description);
    sub.declare(*command);
    parsed_commands.push_back(command);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e, console.out, console.err);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, console.out, console.err);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, console.out, console.err);
  } catch (const CLI::ParseError& e) {
    console.err << "vons: " << e.what() << "\n"
                << "Run 'vons --help' for usage.\n";
    return kExitUsage;
  }

  for (size_t i = 0; i < table.size(); ++i) {
    if (!parsed_commands[i]->parsed()) continue;
    try {
      return table[i].run(console);
    } catch (const UsageError& e) {
      console.err << "vons: " << e.what() << "\n";
      return kExitUsage;
    } catch (const SilentStop&) {
      return kExitFailed;
    } catch (const std::exception& e) {
      console.err << "vons: " << e.what() << "\n";
      return kExitFailed;
    }
  }
  return kExitUsage;
}

}  // namespace qvb
