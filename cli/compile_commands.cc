/*
 * Reads a compilation database and replays its macro arguments. Load reads a JSON array and, for
 * each entry, takes its "arguments" or splits its "command" string. It keeps the -D, -U, -include
 * and -imacros words in order, keyed by the file's absolute normalised path. MacrosOf finds an
 * entry by normalising against the current directory. ApplyMacroArguments applies a list to a
 * MacroTable, reading any included file's directives through ActiveBranches.
 */
#include "cli/compile_commands.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "pipeline/active_branches.h"
#include "platform/errors.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const std::string& path) {
  // Binary, so the bytes come back unchanged; errno is passed on when opening fails.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw IoError("cannot open", path, errno);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw IoError("cannot read", path, errno);
  return bytes.str();
}

// `path` absolute (against `base` when relative) and without `.` and `..`.
std::string Normal(const std::string& path, const fs::path& base) {
  // Purely lexical: symbolic links are not resolved. Example: "src/../a.c" against "/b" gives
  // "/b/a.c".
  fs::path p(path);
  if (p.is_relative()) p = base / p;
  return p.lexically_normal().string();
}

// The arguments of one command that bear on macros, in order. `directory`
// resolves relative -include files.
std::vector<MacroArgument> MacroArgumentsOf(
    const std::vector<std::string>& words, const fs::path& directory) {
  std::vector<MacroArgument> out;
  using Kind = MacroArgument::Kind;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // "-DX=1" gives "X=1". A bare "-D" takes the next word and moves `i` past it. A final "-D"
    // with nothing after gives nothing and is skipped.
    auto value = [&](size_t prefix) -> std::optional<std::string> {
      if (w.size() > prefix) return w.substr(prefix);
      if (i + 1 < words.size()) return words[++i];
      return std::nullopt;
    };
    std::optional<std::string> v;
    if (w.rfind("-D", 0) == 0 && (v = value(2))) {
      out.push_back({Kind::kDefine, *v});
    } else if (w.rfind("-U", 0) == 0 && (v = value(2))) {
      out.push_back({Kind::kUndefine, *v});
    } else if ((w == "-include" || w == "-imacros") && (v = value(w.size()))) {
      out.push_back({Kind::kInclude, Normal(*v, directory)});
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> SplitCommand(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  // `in_word` is set before quotes are read, so `''` gives an empty word.
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\'') {
      // An unclosed quote takes the rest of the command.
      const size_t end = command.find('\'', i + 1);
      word +=
          command.substr(i + 1, end == std::string::npos ? end : end - i - 1);
      i = end == std::string::npos ? command.size() : end;
    } else if (c == '"') {
      // The loop stops on the closing quote; the outer `++i` steps past it.
      for (++i; i < command.size() && command[i] != '"'; ++i) {
        if (command[i] == '\\' && i + 1 < command.size() &&
            (command[i + 1] == '"' || command[i + 1] == '\\')) {
          ++i;
        }
        word += command[i];
      }
    } else if (c == '\\' && i + 1 < command.size()) {
      word += command[++i];
    } else {
      word += c;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

CompileCommands CompileCommands::Load(const std::string& path) {
  struct stat st;
  std::string file = path;
  // A folder is read as its compile_commands.json.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    file = (fs::path(path) / "compile_commands.json").string();
  }
  const std::string text = ReadWhole(file);
  auto fail = [&file](const std::string& why) -> Exception {
    return Exception(file + ": " + why);
  };
  nlohmann::json entries;
  try {
    entries = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw fail(std::string("not JSON: ") + e.what());
  }
  if (!entries.is_array()) throw fail("not an array of compile commands");
  CompileCommands commands;
  for (size_t n = 0; n < entries.size(); ++n) {
    const nlohmann::json& e = entries[n];
    // Entries are counted from 1 in messages.
    const std::string where = "entry " + std::to_string(n + 1);
    if (!e.is_object() || !e.contains("directory") || !e.contains("file") ||
        !e["directory"].is_string() || !e["file"].is_string()) {
      throw fail(where + " has no \"directory\" and \"file\"");
    }
    std::vector<std::string> words;
    // When both are present, "arguments" is used.
    if (e.contains("arguments") && e["arguments"].is_array()) {
      for (const nlohmann::json& a : e["arguments"]) {
        if (!a.is_string()) throw fail(where + " has an argument not a string");
        words.push_back(a.get<std::string>());
      }
    } else if (e.contains("command") && e["command"].is_string()) {
      words = SplitCommand(e["command"].get<std::string>());
    } else {
      throw fail(where + " has neither \"arguments\" nor \"command\"");
    }
    // The directory is made absolute against the current directory, and the file against the
    // directory, which is how MacrosOf finds it.
    const fs::path directory =
        Normal(e["directory"].get<std::string>(), fs::current_path());
    // A later entry for the same file replaces an earlier one.
    commands.entries_[Normal(e["file"].get<std::string>(), directory)] =
        MacroArgumentsOf(words, directory);
  }
  return commands;
}

std::optional<std::vector<MacroArgument>> CompileCommands::MacrosOf(
    const std::string& source) const {
  // A relative `source` is taken from the current directory, as the database's directories were.
  const auto it = entries_.find(Normal(source, fs::current_path()));
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void ApplyMacroArguments(const std::vector<MacroArgument>& arguments,
                         MacroTable& macros) {
  for (const MacroArgument& a : arguments) {
    switch (a.kind) {
      case MacroArgument::Kind::kDefine:
        macros.ApplyDefineOption(a.value);
        break;
      case MacroArgument::Kind::kUndefine:
        macros.ApplyUndefineOption(a.value);
        break;
      case MacroArgument::Kind::kInclude: {
        // The header is read starting from the table built so far, and the table it ends with
        // replaces `macros`.
        ActiveBranches header(std::move(macros));
        header.ReadFile(ReadWhole(a.value));
        macros = header.macros();
        break;
      }
    }
  }
}

}  // namespace qvb
