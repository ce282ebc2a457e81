/*
 * Keeps a map from macro names to entries, filled from -D and -U option arguments and from #define
 * and #undef directive text. The option and directive readers check and split their text, then
 * hand the name to Define, DefineFunctionLike, Undefine or MakeUnknown. Each of these resets the
 * entry before setting its one field. When unlisted names are unknown, Undefine keeps an entry
 * marked undefined rather than erasing it, so Find can tell a name known not to be defined from
 * one never listed. An Undefine made before SetUnlistedUnknown(true) leaves no entry, so that name
 * later reads as unknown.
 */
#include "lex/macro_table.h"

#include <string>
#include <vector>

#include "lex/directive_tokens.h"
#include "lex/unit_classes.h"
#include "platform/errors.h"

namespace qvb {
namespace {

// The leading units of `text` that IsWordUnit takes.
size_t WordLength(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && IsWordUnit(text[n])) ++n;
  return n;
}

bool IsMacroName(std::string_view text) {
  // Empty text and a leading digit both fail, so "1X" is refused and "X_1" is taken.
  return !text.empty() && !IsDigitUnit(text[0]) &&
         WordLength(text) == text.size();
}

// The definition a -D argument gives: the text after its name and
// parameters. Throws for an argument compilers would refuse.
std::string_view OptionBody(std::string_view argument, size_t after_name,
                            bool* function_like) {
  auto fail = [argument](std::string_view why) {
    throw Exception("invalid -D argument \"" + std::string(argument) +
                    "\": " + std::string(why));
  };
  size_t at = after_name;
  *function_like = at < argument.size() && argument[at] == '(';
  if (*function_like) {
    // The parameters are not checked: everything up to the first ")" is skipped, so "F(a,b)=a"
    // leaves `at` on "=" and the body is "a".
    at = argument.find(')', at);
    if (at == std::string_view::npos) fail("its parameter list has no \")\"");
    ++at;
  }
  // "FOO" ends at its name and defines FOO as "1", while "FOO=" returns the empty text after "=".
  if (at == argument.size()) return "1";
  if (argument[at] != '=') {
    fail(*function_like ? "\"=\" must follow its parameter list"
                        : "\"=\" or \"(\" must follow the macro name");
  }
  return argument.substr(at + 1);
}

}  // namespace

void MacroTable::Define(std::string_view name, std::string_view replacement) {
  Entry& entry = macros_[std::string(name)];
  // The reset drops any earlier unknown, function-like or undefined state.
  entry = Entry();
  entry.macro.replacement.assign(replacement);
}

void MacroTable::DefineFunctionLike(std::string_view name) {
  Entry& entry = macros_[std::string(name)];
  entry = Entry();
  entry.macro.function_like = true;
}

void MacroTable::Undefine(std::string_view name) {
  // Here a missing entry already means not defined, so erasing is enough.
  if (!unlisted_unknown_) {
    const auto it = macros_.find(name);
    if (it != macros_.end()) macros_.erase(it);
    return;
  }
  // Known not to be defined, which a name not listed no longer says.
  Entry& entry = macros_[std::string(name)];
  entry = Entry();
  entry.undefined = true;
}

void MacroTable::SetUnlistedUnknown(bool unknown) {
  unlisted_unknown_ = unknown;
}

void MacroTable::ApplyDefineOption(std::string_view argument) {
  const size_t name_length = WordLength(argument);
  const std::string_view name = argument.substr(0, name_length);
  if (!IsMacroName(name)) {
    throw Exception("invalid -D argument \"" + std::string(argument) +
                    "\": it does not begin with a macro name");
  }
  bool function_like = false;
  const std::string_view body =
      OptionBody(argument, name_length, &function_like);
  if (function_like) {
    DefineFunctionLike(name);
  } else {
    Define(name, body);
  }
}

void MacroTable::ApplyUndefineOption(std::string_view argument) {
  if (!IsMacroName(argument)) {
    throw Exception("invalid -U argument \"" + std::string(argument) +
                    "\": it is not a macro name");
  }
  Undefine(argument);
}

void MacroTable::MakeUnknown(std::string_view name) {
  Entry& entry = macros_[std::string(name)];
  entry = Entry();
  entry.macro.unknown = true;
}

void MacroTable::ApplyDirective(std::string_view directive) {
  Apply(directive, false);
}

void MacroTable::ApplyDirectiveAsUnknown(std::string_view directive) {
  Apply(directive, true);
}

void MacroTable::Apply(std::string_view directive, bool as_unknown) {
  // "%:" takes two units and "#" one; text starting with neither changes nothing.
  const size_t hash = directive.starts_with("%:") ? 2 : 1;
  if (hash == 1 && !directive.starts_with('#')) return;
  // Only the directive's name and the macro name are needed; the rest may
  // be cut short.
  std::vector<DirectiveToken> tokens;
  TokenizeDirective(directive.substr(hash), 2, &tokens);
  if (tokens.size() < 2 || tokens[1].kind != DirectiveTokenKind::kIdentifier) {
    return;
  }
  const std::string_view keyword = tokens[0].text;
  const std::string_view name = tokens[1].text;
  // `rest` starts right after the name, so "#define F(x)" is function-like while "#define F (x)"
  // defines F as " (x)".
  const std::string_view rest =
      directive.substr(name.data() + name.size() - directive.data());
  // As unknown, #define and #undef both end the same way, whatever follows the name.
  if (as_unknown && (keyword == "undef" || keyword == "define")) {
    MakeUnknown(name);
  } else if (keyword == "undef") {
    Undefine(name);
  } else if (keyword == "define" && rest.starts_with('(')) {
    DefineFunctionLike(name);
  } else if (keyword == "define") {
    Define(name, rest);
  }
}

const MacroTable::Macro* MacroTable::Find(std::string_view name) const {
  // One shared value for every unlisted name, so the returned pointer never dangles.
  static const Macro kUnknown = [] {
    Macro m;
    m.unknown = true;
    return m;
  }();
  const auto it = macros_.find(name);
  if (it == macros_.end()) return unlisted_unknown_ ? &kUnknown : nullptr;
  // An entry marked undefined reads as not defined, even while unlisted names are unknown.
  return it->second.undefined ? nullptr : &it->second.macro;
}

}  // namespace qvb
