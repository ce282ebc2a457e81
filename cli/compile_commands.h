// A build's compilation database, compile_commands.json as CMake and Bear
// write it, read for what each source's own command defines: its -D, -U,
// -include and -imacros, in order.
#ifndef QVB_CLI_COMPILE_COMMANDS_H_
#define QVB_CLI_COMPILE_COMMANDS_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lex/macro_table.h"

namespace qvb {

// One argument of a command that bears on macros.
struct MacroArgument {
  enum class Kind {
    kDefine,    // -D NAME[=VALUE]
    kUndefine,  // -U NAME
    kInclude,   // -include FILE or -imacros FILE: its #define and #undef
  };
  Kind kind;
  // The macro argument, or for kInclude the file's path as the command
  // would find it (relative ones taken from the entry's directory).
  std::string value;
};

class CompileCommands {
 public:
  // Reads `path`: a compile_commands.json, or a folder holding one. Throws
  // IoError when it cannot be read and Exception, naming the file, when it
  // is not a JSON array of objects each with a "directory", a "file" and
  // an "arguments" array or a "command" string.
  static CompileCommands Load(const std::string& path);

  // The macro arguments of the entry for `source` (matched by its path
  // made absolute and free of `.` and `..`; the last entry for it wins),
  // or nothing when the database has none.
  std::optional<std::vector<MacroArgument>> MacrosOf(
      const std::string& source) const;

 private:
  std::map<std::string, std::vector<MacroArgument>> entries_;
};

// The words of a "command" string as a POSIX shell splits them: blanks
// separate, single quotes keep everything, double quotes keep all but
// `\"` and `\\`, a backslash outside quotes keeps the next character.
std::vector<std::string> SplitCommand(const std::string& command);

// Applies `arguments` to `macros` in order. An -include or -imacros file
// is read for its #define and #undef directives at the top (its own
// #include lines are not followed); one that cannot be read throws
// IoError. A bad -D or -U throws Exception naming it.
void ApplyMacroArguments(const std::vector<MacroArgument>& arguments,
                         MacroTable& macros);

}  // namespace qvb

#endif  // QVB_CLI_COMPILE_COMMANDS_H_
