/*
 * Parses and runs `vons` with CLI11. A table of three subcommands, convert, list and serve, holds
 * for each one a function that declares its options and a function that runs it. The options are
 * bound to locals of RunVons that the lambdas capture by reference. Convert keeps several options
 * as raw text. After parsing, TakeFormatOptions checks them, and then TakeMacroOptions does, which
 * depends on the picture format already chosen. `help`, and a first word that names no command,
 * are handled before the parser. The run that follows turns each kind of exception into one of the
 * three exit codes.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/compile_commands.h"
#include "cli/convert_command.h"
#include "cli/convert_report.h"
#include "cli/list_command.h"
#include "cli/picture_command.h"
#include "cli/tree_report.h"
#include "engine/diagram_engine.h"
#include "lex/macro_table.h"
#include "picture/png_picture.h"
#include "platform/errors.h"
#include "server/serve_command.h"

#ifndef QVB_VERSION
// Used when the build supplies no QVB_VERSION.
#define QVB_VERSION "0.0.0"
#endif

namespace qvb {
namespace {

// Collects the convert options. Those that need checking are kept as the text typed, so a usage
// message can quote the value back.
struct ConvertArgs {
  ConvertOptions options;
  // Kept so that a given but empty `-o` can be told apart from no `-o` at all.
  CLI::Option* output_option = nullptr;
  bool gb = false;
  bool utf8 = false;
  // "text" means no picture format is set.
  std::string format = "text";
  std::string width;
  std::string labels;
  std::string style;
  std::string paper;
  std::string scale;
  std::string line;
  bool combined = false;
  std::string compile_commands;
};

// Reads a whole number in [low, high] from `text`; nothing when it is not
// one.
std::optional<long> WholeNumber(const std::string& text, long low, long high) {
  // Accepts only unsigned decimal digits, so signs, blanks and "1e3" fail. At most nine digits
  // keeps `v` under 10^9, so `v * 10` cannot overflow a long. Example: "120" gives 1, 12, 120, and
  // is then checked against the range.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return std::nullopt;
  return v;
}

// Checks the picture and layout options and puts them into args.options.
void TakeFormatOptions(ConvertArgs& args) {
  ConvertOptions& o = args.options;
  // Other words go through ParsePictureFormat; an unknown one leaves `o.picture` empty.
  if (args.format != "text") {
    o.picture = ParsePictureFormat(args.format);
    if (!o.picture) {
      throw UsageError("unknown format '" + args.format +
                       "' (choose text, svg, png, pdf, html or tex)");
    }
  }
  if (!args.width.empty()) {
    const auto w = WholeNumber(args.width, kMinDiagramWidth, kMaxDiagramWidth);
    if (!w) {
      throw UsageError("--width must be a whole number of columns from " +
                       std::to_string(kMinDiagramWidth) + " to " +
                       std::to_string(kMaxDiagramWidth) + ", not '" +
                       args.width + "'");
    }
    o.width = static_cast<int>(*w);
  }
  if (!args.line.empty()) {
    // The upper bound is the largest nine-digit number, the most WholeNumber reads.
    const auto line = WholeNumber(args.line, 1, 999'999'999);
    if (!line) {
      throw UsageError("--line must be a line number, from 1, not '" +
                       args.line + "'");
    }
    // With several inputs or a folder there is no single file whose line could be meant.
    if (IsTreeConversion(o)) {
      throw UsageError("--line chooses a function of one file, not of " +
                       std::to_string(o.inputs.size()) + " paths or a folder");
    }
    o.line = static_cast<int>(*line);
  }
  // Each option's value is checked first and its fit with --format second, so a misspelt value is
  // reported even when the format is also wrong.
  if (!args.labels.empty()) {
    if (args.labels == "de") {
      o.labels = IfLabels::kGerman;
    } else if (args.labels == "en") {
      o.labels = IfLabels::kEnglish;
    } else {
      throw UsageError("--labels must be de or en, not '" + args.labels + "'");
    }
    if (!o.picture) {
      throw UsageError(
          "--labels is for pictures; add --format svg, png, "
          "pdf, html or tex");
    }
  }
  if (!args.style.empty()) {
    const std::optional<PictureStyle> style = ParsePictureStyle(args.style);
    if (!style) {
      throw UsageError("--style must be din or rows, not '" + args.style + "'");
    }
    if (!o.picture) {
      throw UsageError(
          "--style is for pictures; the text diagram has one form. Add "
          "--format svg, png, pdf or html");
    }
    o.style = *style;
  }
  if (!args.paper.empty()) {
    const std::optional<Paper> paper = ParsePaper(args.paper);
    if (!paper) {
      throw UsageError("--paper must be a4, letter or fit, not '" + args.paper +
                       "'");
    }
    // Also rejected when no --format is given, since `o.picture` is then empty.
    if (o.picture != PictureFormat::kPdf) {
      throw UsageError("--paper is for --format pdf");
    }
    o.paper = *paper;
  }
  if (args.combined) {
    // Only the pdf format is required here.
    if (o.picture != PictureFormat::kPdf) {
      throw UsageError("--combined is for --format pdf over a tree");
    }
    o.combined = true;
  }
  if (!args.scale.empty()) {
    char* end = nullptr;
    // `end` must reach the end of the text, so "2x" fails. The comparisons are negated so that a
    // NaN that strtod reads from "nan" fails both and is rejected. Example: "0.5" lies in the
    // range and is accepted; "10" exceeds the upper limit.
    const double v = std::strtod(args.scale.c_str(), &end);
    if (end != args.scale.c_str() + args.scale.size() || !(v >= kMinPngScale) ||
        !(v <= kMaxPngScale)) {
      throw UsageError("--scale must be a number from 0.25 to 8, not '" +
                       args.scale + "'");
    }
    if (o.picture != PictureFormat::kPng) {
      throw UsageError("--scale is for --format png");
    }
    o.scale = v;
  }
}

// -D, -U and --compile-commands are for --active-only.
void TakeMacroOptions(ConvertArgs& args) {
  // Needs `o.picture` and `o.active_only` set, so it runs after TakeFormatOptions.
  ConvertOptions& o = args.options;
  // Pictures grey out what is not compiled; text keeps its rows unless
  // --active-only leaves them out.
  if (!o.active_only && !o.picture &&
      (!o.macro_arguments.empty() || !args.compile_commands.empty())) {
    throw UsageError(
        "-D, -U and --compile-commands choose the branches --active-only "
        "draws (and pictures grey out); add --active-only or --format");
  }
  try {
    // A throwaway table. Applying the -D and -U arguments here surfaces a bad one now, as a usage
    // error.
    MacroTable check;
    ApplyMacroArguments(o.macro_arguments, check);
    if (!args.compile_commands.empty()) {
      // Loaded once and shared as const by every copy of the options.
      o.compile_commands = std::make_shared<const CompileCommands>(
          CompileCommands::Load(args.compile_commands));
    }
  } catch (const Exception& e) {
    // Both a bad -D or -U and a database that Load rejects with Exception end as exit code
    // kExitUsage.
    throw UsageError(e.what());
  }
}

// `threads` 0 means one per core, per the option's help; the host defaults to loopback.
struct ServeArgs {
  std::string host = "127.0.0.1";
  int port = 8080;
  int threads = 0;
  std::vector<std::string> trusted_proxies;
};

// One row per subcommand: its name, what it does, how its options are
// declared and what runs it.
struct Subcommand {
  // The subcommand's word on the command line.
  const char* name;
  const char* description;
  // Called once, on the subcommand's own CLI::App, before parsing.
  std::function<void(CLI::App&)> declare;
  // Called only for the subcommand that was parsed; it returns the exit code.
  std::function<int(Console&)> run;
};

}  // namespace

int RunVons(int argc, const char* const* argv, Console console) {
  // Every option is bound to these locals, which outlive `table` and its lambdas.
  ConvertArgs convert;
  std::vector<std::string> list_paths;
  bool list_json = false;
  ServeArgs serve;

  const std::vector<Subcommand> table = {
      {"convert", "Turn every function body of a C or C++ file into a diagram",
       [&](CLI::App& app) {
         app.add_option("PATH", convert.options.inputs,
                        "source files and folders (walked for .c .cc .cpp "
                        ".cxx .h .hh .hpp .hxx), or - for standard input")
             ->required();
         // The Option is kept so the run can ask whether `-o` was given at all.
         convert.output_option = app.add_option(
             "-o,--output", convert.options.output,
             "write the diagram file here (with the byte-order mark of "
             "UTF-8 mode); - for standard output, the default. For several "
             "files or a folder: the folder for the diagram files, "
             "a/b.c becoming a/b.c.ns.txt");
         app.add_option("--function", convert.options.functions,
                        "convert only the functions of this name (repeat "
                        "for more); with one file and no -o, show only "
                        "their diagrams")
             ->take_all();
         auto* gb = app.add_flag("--gb", convert.gb,
                                 "GB2312 box glyphs; UTF-8 sources are "
                                 "re-encoded to code page 936 first");
         auto* utf8 = app.add_flag("--utf8", convert.utf8, "UTF-8 box glyphs");
         // Giving both flags is a parse error, exit kExitUsage.
         gb->excludes(utf8);
         app.add_option("--format", convert.format,
                        "text (the default): the diagram file; svg, png: "
                        "one picture per function (into the folder -o, "
                        "or the only one to standard output); pdf: a "
                        "document with a page per function; html: a page "
                        "with diagrams beside their source (over a tree "
                        "also index.html); tex: a LaTeX document (struktex)");
         app.add_option("--line", convert.line,
                        "only the function whose declaration or body holds "
                        "this line (of one file; for editors, which send "
                        "the buffer as - )");
         app.add_option("--name-as", convert.options.name_as,
                        "the name messages and documents give the input "
                        "(an editor's unsaved buffer read from -)");
         app.add_option("--width", convert.width,
                        "the diagram's width in columns, frame included "
                        "(default 100)");
         app.add_option("--labels", convert.labels,
                        "the if's marks in pictures: de (ja/nein) or en "
                        "(yes/no); default T/F");
         app.add_option("--style", convert.style,
                        "how pictures draw: din (the default), the "
                        "standard's form with cases side by side, else-if "
                        "as nested ifs, foot-tested and endless loops; or "
                        "rows, box for box as the text diagram");
         app.add_option("--paper", convert.paper,
                        "the pages of a pdf: a4 (the default) or letter, "
                        "diagrams cut between rows across pages, or fit: "
                        "a page per diagram as large as it needs");
         app.add_flag("--combined", convert.combined,
                      "with --format pdf over several files or a folder: "
                      "also OUT/all.pdf, every file's diagrams in one "
                      "document for printing, a bookmark per file");
         app.add_option("--scale", convert.scale,
                        "pixels per picture unit for png (default 2)");
         app.add_flag("--active-only", convert.options.active_only,
                      "draw only the branches of #if, #ifdef and their kin "
                      "that are compiled, as far as -D, -U and the file's "
                      "own #define and #undef tell; the others, with "
                      "their directives, are left out");
         // With trigger_on_parse, the callback runs as each -D is read, so -D and -U land in
         // `macro_arguments` in command-line order. A later -U can then undo an earlier -D.
         app.add_option_function<std::string>(
                "-D",
                [&](const std::string& v) {
                  convert.options.macro_arguments.push_back(
                      {MacroArgument::Kind::kDefine, v});
                },
                "NAME[=VALUE]: a macro the build defines (repeatable; "
                "with --active-only)")
             ->trigger_on_parse()
             ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
         app.add_option_function<std::string>(
                "-U",
                [&](const std::string& v) {
                  convert.options.macro_arguments.push_back(
                      {MacroArgument::Kind::kUndefine, v});
                },
                "NAME: a macro the build does not define (repeatable; "
                "with --active-only)")
             ->trigger_on_parse()
             ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
         app.add_option("--compile-commands", convert.compile_commands,
                        "the build's compile_commands.json, or the folder "
                        "holding it: each file takes the -D, -U and "
                        "-include of its own entry, before the command "
                        "line's (with --active-only)");
       },
       [&](Console& c) {
         // `-o ""` counts as given but leaves the output empty.
         if (convert.output_option->count() > 0 &&
             convert.options.output.empty()) {
           throw UsageError("-o needs a file name, or - for standard output");
         }
         // The flags exclude each other, so at most one of these lines sets the mode.
         if (convert.gb) convert.options.mode = TextMode::GbMode;
         if (convert.utf8) convert.options.mode = TextMode::Utf8Mode;
         TakeFormatOptions(convert);
         TakeMacroOptions(convert);
         // A picture format goes to the picture commands, for one file or a tree.
         if (convert.options.picture) {
           if (IsTreeConversion(convert.options)) {
             TreeReport report(c.err, c.err_is_terminal);
             const int failed = RunPictureTreeCommand(convert.options, &report);
             // The count of failed conversions becomes the exit code, 0 giving kExitDone.
             return failed == 0 ? kExitDone : kExitFailed;
           }
           const std::string& input = convert.options.inputs.at(0);
           // Standard input is named "<stdin>" in the report.
           ConvertReport report(c.err, input == "-" ? "<stdin>" : input,
                                c.err_is_terminal);
           const int failed =
               RunPictureCommand(convert.options, c.in, c.out, &report);
           return failed == 0 ? kExitDone : kExitFailed;
         }
         if (IsTreeConversion(convert.options)) {
           TreeReport report(c.err, c.err_is_terminal);
           const int failed = RunTreeCommand(convert.options, &report);
           return failed == 0 ? kExitDone : kExitFailed;
         }
         const std::string& input = convert.options.inputs.at(0);
         ConvertReport report(c.err, input == "-" ? "<stdin>" : input,
                              c.err_is_terminal);
         // It returns no count; a failure comes as an exception to the catches in RunVons.
         RunConvertCommand(convert.options, c.in, c.out, &report);
         return kExitDone;
       }},
      {"list",
       "Print every function of C or C++ files, one per line as "
       "FILE:LINE: NAME (LINE: where its declaration starts; NAME as "
       "written, e.g. A::~A)",
       [&](CLI::App& app) {
         app.add_option("FILE", list_paths, "source files")->required();
         app.add_flag("--json", list_json,
                      "one JSON array: per function its file, name, and the "
                      "line and column where its declaration starts and its "
                      "body opens and closes");
       },
       [&](Console& c) {
         // `--json` only chooses the output form; both commands return a count of failures.
         const int failed = list_json
                                ? RunListJsonCommand(list_paths, c.out, c.err)
                                : RunListCommand(list_paths, c.out, c.err);
         return failed == 0 ? kExitDone : kExitFailed;
       }},
      {"serve", "Run the conversion service until SIGINT or SIGTERM",
       [&](CLI::App& app) {
         app.add_option("--host", serve.host, "address to listen on")
             ->capture_default_str();
         app.add_option("--port", serve.port, "port to listen on")
             ->capture_default_str()
             ->check(CLI::Range(0, 65535));
         app.add_option("--threads", serve.threads,
                        "drawing threads (0: one per core)")
             ->capture_default_str()
             ->check(CLI::NonNegativeNumber);
         app.add_option("--trusted-proxy", serve.trusted_proxies,
                        "a proxy (ADDRESS or ADDRESS/BITS, repeatable) whose "
                        "X-Forwarded-For names the client in the log "
                        "(default: loopback)");
       },
       [&](Console& c) {
         // With no --trusted-proxy given, a default-constructed set is used, loopback per the
         // option's help.
         const TrustedProxies trusted =
             serve.trusted_proxies.empty()
                 ? TrustedProxies()
                 : TrustedProxies::Parse(serve.trusted_proxies);
         return RunServeCommand(serve.host, serve.port, serve.threads, c.err,
                                trusted);
       }},
  };

  CLI::App app("Quorvimble: C and C++ functions as Nassi-Shneiderman diagrams",
               "vons");
  app.set_version_flag("--version", std::string("vons ") + QVB_VERSION);
  // Exactly one subcommand must be named.
  app.require_subcommand(1);
  std::vector<CLI::App*> parsed_commands;
  // `parsed_commands[i]` stays paired with `table[i]`, which the run loop depends on.
  for (const Subcommand& sub : table) {
    CLI::App* command = app.add_subcommand(sub.name, sub.description);
    sub.declare(*command);
    parsed_commands.push_back(command);
  }

  // Help and version go to standard output like everything else, checked.
  auto print = [&](const std::string& text) {
    try {
      console.out.Write(text.data(), text.size());
      return kExitDone;
    } catch (const IoError& e) {
      if (e.error_number() != EPIPE)
        console.err << "vons: " << e.what() << "\n";
      return kExitFailed;
    }
  };
  auto command_named = [&](std::string_view name) -> CLI::App* {
    for (CLI::App* command : parsed_commands) {
      if (command->get_name() == name) return command;
    }
    return nullptr;
  };
  // `vons help [COMMAND]`, and a word that names no command, are read
  // before the parser, which would only say that a command is required.
  if (argc >= 2 && argv[1][0] != '-') {
    const std::string word = argv[1];
    // "help convert" asks for "convert"; a bare "help", or any other word, asks for itself.
    const std::string asked = word == "help" && argc >= 3 ? argv[2] : word;
    CLI::App* command = command_named(asked);
    // A bare `vons help` passes and prints the top-level help. `vons help nosuch` reports
    // 'nosuch'; words after the asked one are ignored.
    if (command == nullptr && !(word == "help" && argc == 2)) {
      console.err << "vons: unknown command '" << asked << "'\n"
                  << "Run 'vons --help' for usage.\n";
      return kExitUsage;
    }
    // A known command word falls through to the parser.
    if (word == "help") {
      return print(command ? command->help("vons") : app.help());
    }
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 formats the help or version text into `text`, which then goes out through the checked
    // writer.
    if (e.get_exit_code() == 0) {  // --help, --help-all, --version
      std::ostringstream text;
      app.exit(e, text, console.err);
      return print(text.str());
    }
    console.err << "vons: " << e.what() << "\n"
                << "Run 'vons --help' for usage.\n";
    return kExitUsage;
  }

  // Finds the one subcommand CLI11 marked as parsed and runs it.
  for (size_t i = 0; i < table.size(); ++i) {
    if (!parsed_commands[i]->parsed()) continue;
    try {
      return table[i].run(console);
    } catch (const UsageError& e) {
      console.err << "vons: " << e.what() << "\n";
      return kExitUsage;
    } catch (const SilentStop&) {
      return kExitFailed;
    } catch (const IoError& e) {
      // The reader of standard output went away (`vons convert x.c |
      // head`): nobody is left to tell.
      if (e.error_number() != EPIPE)
        console.err << "vons: " << e.what() << "\n";
      return kExitFailed;
    } catch (const std::exception& e) {
      console.err << "vons: " << e.what() << "\n";
      return kExitFailed;
    }
  }
  // Reached only when no entry of the table was parsed.
  return kExitUsage;
}

}  // namespace qvb
