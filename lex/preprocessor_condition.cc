#include "lex/preprocessor_condition.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "lex/directive_tokens.h"

namespace qvb {
namespace {

// Bounds that keep hostile text cheap: real conditions stay far below them.
// Each level of nesting costs a handful of stack frames.
constexpr int kMaxNesting = 128;
constexpr size_t kMaxTokens = size_t{1} << 16;
constexpr int kMaxReplacementDepth = 64;
constexpr size_t kMaxReplacements = 4096;

using Token = DirectiveToken;
using TokenKind = DirectiveTokenKind;

// False past kMaxTokens as well as for a literal cut short.
bool Tokenize(std::string_view text, std::vector<Token>* out) {
  return TokenizeDirective(text, kMaxTokens, out);
}

// The probes compilers answer in conditions. Each reports itself as
// defined, and what it answers depends on the compiler and the headers.
bool IsProbe(std::string_view name) {
  for (const std::string_view probe :
       {"__has_include", "__has_include_next", "__has_attribute",
        "__has_cpp_attribute", "__has_c_attribute", "__has_builtin",
        "__has_feature", "__has_extension", "__has_warning", "__has_embed",
        "__has_declspec_attribute", "__is_identifier"}) {
    if (name == probe) return true;
  }
  return false;
}

// The operator a C++ alternative token spells, or empty. They are no
// macros in C++, and in C <iso646.h> defines them to the same operators.
std::string_view AlternativeOperator(std::string_view name) {
  static constexpr std::string_view kAlternatives[][2] = {
      {"and", "&&"},  {"or", "||"}, {"not", "!"},   {"bitand", "&"},
      {"bitor", "|"}, {"xor", "^"}, {"compl", "~"}, {"not_eq", "!="},
  };
  for (const auto& alternative : kAlternatives) {
    if (name == alternative[0]) return alternative[1];
  }
  return {};
}

bool IsPunctuator(const std::vector<Token>& tokens, size_t i,
                  std::string_view text) {
  return i < tokens.size() && tokens[i].kind == TokenKind::kPunctuator &&
         tokens[i].text == text;
}

// Macro replacement of a condition's tokens: object-like macros replaced
// and rescanned, `defined` answered, and each part that cannot be
// evaluated reduced to one kOpaque token.
class Expander {
 public:
  explicit Expander(const MacroTable& macros) : macros_(macros) {}

  // Appends the replacement of `in` to `out`; false when `in` is malformed
  // or past the limits.
  bool Expand(const std::vector<Token>& in, int depth, std::vector<Token>* out);

 private:
  // Reads `defined X` or `defined ( X )` at `*i`, leaving `*i` on its
  // last token.
  bool ReadDefined(const std::vector<Token>& in, size_t* i,
                   std::vector<Token>* out) const;
  // Replaces the object-like macro `name`.
  bool Replace(std::string_view name, const MacroTable::Macro& macro, int depth,
               std::vector<Token>* out);
  bool IsBeingReplaced(std::string_view name) const;

  const MacroTable& macros_;
  std::vector<std::string_view> being_replaced_;
  size_t replacements_ = 0;
};

// The index of the `)` that closes the `(` at `open`, or npos.
size_t ClosingParenthesis(const std::vector<Token>& tokens, size_t open) {
  size_t level = 0;
  for (size_t i = open; i < tokens.size(); ++i) {
    if (IsPunctuator(tokens, i, "(")) ++level;
    if (IsPunctuator(tokens, i, ")") && --level == 0) return i;
  }
  return std::string_view::npos;
}

bool Expander::Expand(const std::vector<Token>& in, int depth,
                      std::vector<Token>* out) {
  for (size_t i = 0; i < in.size(); ++i) {
    if (out->size() >= kMaxTokens) return false;
    const Token& token = in[i];
    if (token.kind != TokenKind::kIdentifier) {
      out->push_back(token);
      continue;
    }
    if (token.text == "defined") {
      if (!ReadDefined(in, &i, out)) return false;
      continue;
    }
    const std::string_view alternative = AlternativeOperator(token.text);
    if (!alternative.empty()) {
      out->push_back({TokenKind::kPunctuator, alternative});
      continue;
    }
    const MacroTable::Macro* macro = macros_.Find(token.text);
    if (macro != nullptr && !macro->function_like && !macro->unknown) {
      if (IsBeingReplaced(token.text)) {
        out->push_back(token);  // left alone, so it reads as 0
      } else if (!Replace(token.text, *macro, depth, out)) {
        return false;
      }
      continue;
    }
    const bool called = IsPunctuator(in, i + 1, "(");
    if (macro != nullptr || IsProbe(token.text) || called) {
      if (called) i = ClosingParenthesis(in, i + 1);
      if (i == std::string_view::npos) return false;
      out->push_back({TokenKind::kOpaque, token.text});
    } else if (token.text == "true" || token.text == "false") {
      out->push_back({TokenKind::kNumber, token.text == "true" ? "1" : "0"});
    } else {
      out->push_back(token);
    }
  }
  return true;
}

bool Expander::ReadDefined(const std::vector<Token>& in, size_t* i,
                           std::vector<Token>* out) const {
  const bool parenthesized = IsPunctuator(in, *i + 1, "(");
  const size_t name = *i + (parenthesized ? 2 : 1);
  if (name >= in.size() || in[name].kind != TokenKind::kIdentifier) {
    return false;
  }
  if (parenthesized && !IsPunctuator(in, name + 1, ")")) return false;
  *i = parenthesized ? name + 1 : name;
  const MacroTable::Macro* macro = macros_.Find(in[name].text);
  if (IsProbe(in[name].text) || (macro != nullptr && macro->unknown)) {
    out->push_back({TokenKind::kOpaque, in[name].text});
  } else {
    const bool defined = macro != nullptr;
    out->push_back({TokenKind::kNumber, defined ? "1" : "0"});
  }
  return true;
}

bool Expander::Replace(std::string_view name, const MacroTable::Macro& macro,
                       int depth, std::vector<Token>* out) {
  if (depth >= kMaxReplacementDepth || ++replacements_ > kMaxReplacements) {
    return false;
  }
  std::vector<Token> replacement;
  if (!Tokenize(macro.replacement, &replacement)) return false;
  being_replaced_.push_back(name);
  const bool ok = Expand(replacement, depth + 1, out);
  being_replaced_.pop_back();
  return ok;
}

bool Expander::IsBeingReplaced(std::string_view name) const {
  for (const std::string_view replaced : being_replaced_) {
    if (replaced == name) return true;
  }
  return false;
}

// A value of the condition. The arithmetic runs on the bits as uintmax_t,
// so that signed overflow wraps around instead of being undefined.
struct Value {
  uintmax_t bits = 0;
  bool is_unsigned = false;
  // False when the value is known but not whether its type is signed: the
  // other arm of a ?: that cannot be evaluated decides that.
  bool sign_known = true;
  bool known = true;
};

Value Unknown() { return Value{0, false, true, false}; }
Value Of(uintmax_t bits, bool is_unsigned) { return Value{bits, is_unsigned}; }
Value Truth(bool truth) { return Of(truth ? 1 : 0, false); }

intmax_t AsSigned(uintmax_t bits) { return static_cast<intmax_t>(bits); }

Value Shift(std::string_view op, Value a, Value b) {
  if ((!b.is_unsigned && AsSigned(b.bits) < 0) ||
      b.bits >= std::numeric_limits<uintmax_t>::digits) {
    return Unknown();
  }
  if (op == "<<") return Of(a.bits << b.bits, a.is_unsigned);
  if (a.is_unsigned || AsSigned(a.bits) >= 0) {
    return Of(a.bits >> b.bits, a.is_unsigned);
  }
  return Of(~(~a.bits >> b.bits), false);
}

Value Divide(std::string_view op, Value a, Value b, bool is_unsigned) {
  if (b.bits == 0) return Unknown();
  if (is_unsigned)
    return Of(op == "/" ? a.bits / b.bits : a.bits % b.bits, true);
  const intmax_t x = AsSigned(a.bits);
  const intmax_t y = AsSigned(b.bits);
  if (x == INTMAX_MIN && y == -1) return Unknown();
  return Of(static_cast<uintmax_t>(op == "/" ? x / y : x % y), false);
}

// `a op b` for operands whose types are known, after C's usual arithmetic
// conversions (shifts take the type of their left operand alone).
Value ApplyTyped(std::string_view op, Value a, Value b) {
  if (op == "<<" || op == ">>") return Shift(op, a, b);
  const bool u = a.is_unsigned || b.is_unsigned;
  if (op == "/" || op == "%") return Divide(op, a, b, u);
  const uintmax_t x = a.bits;
  const uintmax_t y = b.bits;
  const auto less = [u](uintmax_t l, uintmax_t r) {
    return u ? l < r : AsSigned(l) < AsSigned(r);
  };
  if (op == "*") return Of(x * y, u);
  if (op == "+") return Of(x + y, u);
  if (op == "-") return Of(x - y, u);
  if (op == "&") return Of(x & y, u);
  if (op == "^") return Of(x ^ y, u);
  if (op == "|") return Of(x | y, u);
  if (op == "<") return Truth(less(x, y));
  if (op == ">") return Truth(less(y, x));
  if (op == "<=") return Truth(!less(y, x));
  if (op == ">=") return Truth(!less(x, y));
  if (op == "==") return Truth(x == y);
  return Truth(x != y);  // "!="
}

Value WithSignIfUnknown(Value v, bool is_unsigned) {
  if (!v.sign_known) v.is_unsigned = is_unsigned;
  return v;
}

Value ApplyBinary(std::string_view op, Value a, Value b) {
  const bool a_zero = a.known && a.bits == 0;
  const bool b_zero = b.known && b.bits == 0;
  if (op == "&&") {
    if (a_zero || b_zero) return Truth(false);
    return a.known && b.known ? Truth(true) : Unknown();
  }
  if (op == "||") {
    if ((a.known && !a_zero) || (b.known && !b_zero)) return Truth(true);
    return a.known && b.known ? Truth(false) : Unknown();
  }
  if (!a.known || !b.known) return Unknown();
  if (a.sign_known && b.sign_known) return ApplyTyped(op, a, b);
  // Known only when either signedness gives the same bits.
  Value as_signed =
      ApplyTyped(op, WithSignIfUnknown(a, false), WithSignIfUnknown(b, false));
  const Value as_unsigned =
      ApplyTyped(op, WithSignIfUnknown(a, true), WithSignIfUnknown(b, true));
  if (!as_signed.known || !as_unsigned.known ||
      as_signed.bits != as_unsigned.bits) {
    return Unknown();
  }
  as_signed.sign_known = as_signed.is_unsigned == as_unsigned.is_unsigned;
  return as_signed;
}

Value ApplyUnary(std::string_view op, Value v) {
  if (!v.known) return v;
  if (op == "!") return Truth(v.bits == 0);
  if (op == "-") v.bits = 0 - v.bits;
  if (op == "~") v.bits = ~v.bits;
  return v;
}

// `condition ? x : y`, whose type is unsigned when either arm's is.
Value Choose(Value condition, Value x, Value y) {
  if (!condition.known) return Unknown();
  Value chosen = condition.bits != 0 ? x : y;
  const Value& other = condition.bits != 0 ? y : x;
  if (!chosen.known) return chosen;
  const bool other_sign_known = other.known && other.sign_known;
  if ((chosen.sign_known && chosen.is_unsigned) ||
      (other_sign_known && other.is_unsigned)) {
    chosen.is_unsigned = true;
    chosen.sign_known = true;
  } else {
    chosen.sign_known = chosen.sign_known && other_sign_known;
  }
  return chosen;
}

unsigned DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

// Reads the suffix of an integer literal: u, l, ll, z and u with one of
// the others, in either order and either case (but lL).
bool ReadIntegerSuffix(std::string_view suffix, bool* is_unsigned) {
  const auto take = [&suffix](std::string_view lower, std::string_view upper) {
    const bool taken = suffix.starts_with(lower) || suffix.starts_with(upper);
    if (taken) suffix.remove_prefix(lower.size());
    return taken;
  };
  *is_unsigned = take("u", "U");
  if (!take("ll", "LL") && !take("l", "L")) take("z", "Z");
  if (!*is_unsigned) *is_unsigned = take("u", "U");
  return suffix.empty();
}

// The value of the integer literal `text`; false for anything else a
// preprocessing number can be (a floating literal, a bad digit).
bool ReadInteger(std::string_view text, Value* value) {
  unsigned base = 10;
  size_t i = 0;
  if (text.size() > 1 && text[0] == '0') {
    const char x = text[1];
    base = x == 'x' || x == 'X' ? 16 : x == 'b' || x == 'B' ? 2 : 8;
    i = base == 8 ? 0 : 2;
  }
  uintmax_t bits = 0;
  size_t digits = 0;
  for (; i < text.size(); ++i) {
    if (text[i] == '\'') {
      // A separator stands between two digits.
      if (digits == 0 || i + 1 == text.size() ||
          DigitValue(text[i + 1]) >= base) {
        return false;
      }
      continue;
    }
    const unsigned digit = DigitValue(text[i]);
    if (digit >= base) break;
    if (bits > (std::numeric_limits<uintmax_t>::max() - digit) / base) {
      return false;  // too large for any type
    }
    bits = bits * base + digit;
    ++digits;
  }
  bool is_unsigned = false;
  if (digits == 0 || !ReadIntegerSuffix(text.substr(i), &is_unsigned)) {
    return false;
  }
  // A value too large for intmax_t is unsigned, as GCC and Clang read it.
  *value = Of(bits, is_unsigned || AsSigned(bits) < 0);
  return true;
}

// The value of the escape sequence after the backslash at `*at`, moving
// `*at` past it; false for one with no fixed value.
bool ReadEscape(std::string_view body, size_t* at, unsigned* unit) {
  static constexpr std::string_view kSimple =
      "n\nt\tr\r\\\\''\"\"??a\ab\bf\fv\v";
  const char c = body[*at];
  if (c == 'x' || (c >= '0' && c <= '7')) {
    const unsigned base = c == 'x' ? 16 : 8;
    const size_t max_digits = c == 'x' ? std::string_view::npos : 3;
    size_t i = c == 'x' ? *at + 1 : *at;
    const size_t first = i;
    *unit = 0;
    while (i < body.size() && i - first < max_digits &&
           DigitValue(body[i]) < base && *unit < 0x100) {
      *unit = *unit * base + DigitValue(body[i++]);
    }
    *at = i;
    return i > first;
  }
  for (size_t k = 0; k < kSimple.size(); k += 2) {
    if (kSimple[k] == c) {
      *unit = static_cast<unsigned char>(kSimple[k + 1]);
      ++*at;
      return true;
    }
  }
  return false;
}

// The value of the character literal `text`. Only a plain literal of one
// ASCII character has a value every compiler agrees on; the others
// (prefixed, several characters, a byte from 0x80, whose sign follows the
// sign of char) are unknown values.
bool ReadCharacter(std::string_view text, Value* value) {
  if (text.size() < 3 || text.front() != '\'' || text.back() != '\'') {
    *value = Unknown();
    return text.back() == '\'' && text.size() >= 3;
  }
  const std::string_view body = text.substr(1, text.size() - 2);
  size_t at = 1;
  unsigned unit = static_cast<unsigned char>(body[0]);
  if (body[0] == '\\' && (body.size() < 2 || !ReadEscape(body, &at, &unit))) {
    at = 0;
  }
  *value = at == body.size() && unit < 0x80 ? Of(unit, false) : Unknown();
  return true;
}

// The binding strength of the binary operator `token`, 0 for none.
int Precedence(const Token& token) {
  static constexpr std::string_view kLevels[] = {
      "||", "&&", "|", "^", "&", "== !=", "< > <= >=", "<< >>", "+ -", "* / %",
  };
  if (token.kind != TokenKind::kPunctuator) return 0;
  for (int level = 0; level < 10; ++level) {
    const std::string_view ops = kLevels[level];
    for (size_t at = 0; at < ops.size();) {
      size_t end = ops.find(' ', at);
      if (end == std::string_view::npos) end = ops.size();
      if (ops.substr(at, end - at) == token.text) return level + 1;
      at = end + 1;
    }
  }
  return 0;
}

// A recursive descent over the replaced tokens of an #if condition.
class Parser {
 public:
  explicit Parser(const std::vector<Token>& tokens) : tokens_(tokens) {}

  // False when the tokens are no expression, or nest too deep.
  bool ParseAll(Value* value) {
    return Conditional(0, value) && at_ == tokens_.size();
  }

 private:
  bool Conditional(int depth, Value* value);
  bool Binary(int min_precedence, int depth, Value* value);
  bool Unary(int depth, Value* value);
  bool Primary(int depth, Value* value);

  bool Accept(std::string_view punctuator) {
    if (!IsPunctuator(tokens_, at_, punctuator)) return false;
    ++at_;
    return true;
  }

  const std::vector<Token>& tokens_;
  size_t at_ = 0;
};

bool Parser::Conditional(int depth, Value* value) {
  if (depth > kMaxNesting || !Binary(1, depth, value)) return false;
  if (!Accept("?")) return true;
  Value x;
  Value y;
  if (!Conditional(depth + 1, &x) || !Accept(":") ||
      !Conditional(depth + 1, &y)) {
    return false;
  }
  *value = Choose(*value, x, y);
  return true;
}

bool Parser::Binary(int min_precedence, int depth, Value* value) {
  if (!Unary(depth, value)) return false;
  for (;;) {
    if (at_ == tokens_.size()) return true;
    const int precedence = Precedence(tokens_[at_]);
    if (precedence == 0 || precedence < min_precedence) return true;
    const std::string_view op = tokens_[at_++].text;
    Value right;
    if (!Binary(precedence + 1, depth, &right)) return false;
    *value = ApplyBinary(op, *value, right);
  }
}

bool Parser::Unary(int depth, Value* value) {
  if (depth > kMaxNesting) return false;
  for (const std::string_view op : {"+", "-", "~", "!"}) {
    if (Accept(op)) {
      if (!Unary(depth + 1, value)) return false;
      *value = ApplyUnary(op, *value);
      return true;
    }
  }
  return Primary(depth, value);
}

bool Parser::Primary(int depth, Value* value) {
  if (at_ == tokens_.size()) return false;
  const Token& token = tokens_[at_++];
  switch (token.kind) {
    case TokenKind::kNumber:
      return ReadInteger(token.text, value);
    case TokenKind::kCharacter:
      return ReadCharacter(token.text, value);
    case TokenKind::kIdentifier:
      *value = Of(0, false);  // no macro, or one left alone
      return true;
    case TokenKind::kOpaque:
      *value = Unknown();
      return true;
    case TokenKind::kPunctuator:
      return token.text == "(" && Conditional(depth + 1, value) && Accept(")");
    case TokenKind::kString:
      break;
  }
  return false;
}

ConditionValue FromTruth(bool truth) {
  return truth ? ConditionValue::kTrue : ConditionValue::kFalse;
}

// #ifdef and its kin, with `tokens` after the directive's name.
ConditionValue EvaluateDefined(const std::vector<Token>& tokens, bool negated,
                               const MacroTable& macros) {
  if (tokens.size() < 2 || tokens[1].kind != TokenKind::kIdentifier ||
      IsProbe(tokens[1].text)) {
    return ConditionValue::kUnknown;
  }
  const MacroTable::Macro* macro = macros.Find(tokens[1].text);
  if (macro != nullptr && macro->unknown) return ConditionValue::kUnknown;
  return FromTruth((macro != nullptr) != negated);
}

ConditionValue EvaluateExpression(const std::vector<Token>& tokens,
                                  const MacroTable& macros) {
  const std::vector<Token> condition(tokens.begin() + 1, tokens.end());
  std::vector<Token> replaced;
  Value value;
  if (!Expander(macros).Expand(condition, 0, &replaced) ||
      !Parser(replaced).ParseAll(&value) || !value.known) {
    return ConditionValue::kUnknown;
  }
  return FromTruth(value.bits != 0);
}

}  // namespace

ConditionValue EvaluateCondition(std::string_view directive,
                                 const MacroTable& macros) {
  const size_t hash = directive.starts_with("%:") ? 2 : 1;
  std::vector<Token> tokens;
  if ((hash == 1 && !directive.starts_with('#')) ||
      !Tokenize(directive.substr(hash), &tokens) || tokens.empty() ||
      tokens[0].kind != TokenKind::kIdentifier) {
    return ConditionValue::kUnknown;
  }
  const std::string_view name = tokens[0].text;
  if (name == "if" || name == "elif") {
    return EvaluateExpression(tokens, macros);
  }
  if (name == "ifdef" || name == "elifdef") {
    return EvaluateDefined(tokens, false, macros);
  }
  if (name == "ifndef" || name == "elifndef") {
    return EvaluateDefined(tokens, true, macros);
  }
  return ConditionValue::kUnknown;
}

}  // namespace qvb
