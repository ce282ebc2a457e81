// The macros known to be defined at a point of one source file: those the
// command line defines (-D, -U) and the file's own #define and #undef
// directives up to that point. Conditions are evaluated against it (see
// lex/preprocessor_condition.h).
//
// A name the table does not hold is not defined, as the preprocessor reads
// any identifier nobody defined; so macros that come from headers or from
// the compiler itself are known only when the caller enters them. Without
// the build's flags the caller may rather have such names unknown
// (SetUnlistedUnknown).
#ifndef QVB_LEX_MACRO_TABLE_H_
#define QVB_LEX_MACRO_TABLE_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace qvb {

class MacroTable {
 public:
  struct Macro {
    // A function-like macro's replacement is never used: a condition that
    // calls one is not evaluated.
    bool function_like = false;
    // Neither known to be defined nor known not to be: a #define or #undef
    // under a condition nobody could evaluate. A condition naming it, or
    // asking whether it is defined, is not evaluated either.
    bool unknown = false;
    // The text after the name as written, comments and escaped line ends
    // included.
    std::string replacement;
  };

  // `name` must be an identifier (a unit IsWordUnit takes, not a digit,
  // then more such units); Define and DefineFunctionLike replace an earlier
  // definition, Undefine forgets one.
  void Define(std::string_view name, std::string_view replacement);
  void DefineFunctionLike(std::string_view name);
  void Undefine(std::string_view name);
  // Makes `name` unknown (see Macro::unknown).
  void MakeUnknown(std::string_view name);

  // Applies the argument of a -D option as compilers read it: `NAME` defines
  // NAME as 1, `NAME=` as nothing, `NAME=VALUE` as VALUE, and
  // `NAME(params)` or `NAME(params)=body` a function-like NAME. Throws
  // qvb::Exception naming `argument` when it does not begin with a macro
  // name or has no `=` where one must be.
  void ApplyDefineOption(std::string_view argument);

  // Applies the argument of a -U option: a macro name, else throws
  // qvb::Exception naming `argument`.
  void ApplyUndefineOption(std::string_view argument);

  // Applies `directive`, the text of a directive from its `#` or `%:` up to
  // its line end (comments and escaped line ends may stand anywhere between
  // its words), when it is a #define or an #undef. A `(` right after the
  // defined name makes a function-like macro. Every other directive, and a
  // #define or #undef without a valid name, changes nothing.
  void ApplyDirective(std::string_view directive);
  // Makes the name a #define or #undef `directive` names unknown; any
  // other directive changes nothing.
  void ApplyDirectiveAsUnknown(std::string_view directive);

  // The definition of `name`, or null when it is not defined. The pointer
  // stays valid until the table next changes.
  const Macro* Find(std::string_view name) const;

  // With `unknown`, a name nobody defined or undefined is unknown rather
  // than not defined: for reading a file without the build's flags, where
  // a macro may well come from a header or the compiler. Off at first.
  void SetUnlistedUnknown(bool unknown);

 private:
  void Apply(std::string_view directive, bool as_unknown);

  struct Entry {
    Macro macro;
    bool undefined = false;  // known not to be defined
  };
  std::map<std::string, Entry, std::less<>> macros_;
  bool unlisted_unknown_ = false;
};

}  // namespace qvb

#endif  // QVB_LEX_MACRO_TABLE_H_
