/*
 * Drives DeclarationHead, a small state machine that the scanner feeds one token at a time. Add
 * first lets a template parameter list or an operator's name take the token. Otherwise AddToHead
 * dispatches it by kind to AddWord, AddPunct or AddParens, which move phase_ between the prefix,
 * after-parameters, initialiser-list, trailing-type, requires, initialiser and try-handler states.
 * EndDeclaration on `;` and OpenBrace on `{` read the phase reached. A K&R head survives
 * ResetDeclaration in knr_, so the brace after its parameter declarations still opens a body.
 */
#include "pipeline/declaration_head.h"

#include <algorithm>
#include <initializer_list>

namespace qvb {
namespace {

bool OneOf(std::string_view word, std::initializer_list<std::string_view> set) {
  return std::find(set.begin(), set.end(), word) != set.end();
}

// Words whose parenthesis group is an argument, never a parameter list.
bool TakesNoParameters(std::string_view word) {
  return OneOf(word, {"alignas",     "_Alignas",      "__attribute__",
                      "__attribute", "__declspec",    "decltype",
                      "__decltype",  "noexcept",      "throw",
                      "sizeof",      "alignof",       "_Alignof",
                      "__alignof__", "typeof",        "__typeof__",
                      "__typeof",    "asm",           "__asm",
                      "__asm__",     "requires",      "catch",
                      "explicit",    "static_assert", "_Static_assert",
                      "__pragma",    "_Pragma",       "if",
                      "while",       "for",           "switch",
                      "return",      "_Generic",      "__has_include",
                      "defined"});
}

// Words that may stand between a parameter list and the body.
bool QualifiesFunction(std::string_view word) {
  return OneOf(word, {"const",
                      "volatile",
                      "noexcept",
                      "throw",
                      "override",
                      "final",
                      "mutable",
                      "restrict",
                      "__restrict",
                      "__restrict__",
                      "sealed",
                      "abstract",
                      "__attribute__",
                      "__attribute",
                      "__declspec",
                      "asm",
                      "__asm",
                      "__asm__",
                      "transaction_safe",
                      "transaction_safe_dynamic",
                      "try"});
}

// UPPER_CASE words and reserved `__words` are macros or compiler
// extensions (`__THROW`, `Q_DECL_NOTHROW`, `_GLIBCXX_NOEXCEPT`): they may
// stand after a parameter list without starting a new declaration.
bool IsMacroLike(std::string_view word) {
  // A word of three or more bytes that starts with `__` counts. Otherwise a word needs at least
  // one capital and no lower-case letter: `Q_DECL_NOTHROW` and `A1` count, but `Ab`, `123` and
  // `__` do not.
  if (word.size() > 2 && word[0] == '_' && word[1] == '_') return true;
  bool upper = false;
  for (char c : word) {
    if (c >= 'a' && c <= 'z') return false;
    if (c >= 'A' && c <= 'Z') upper = true;
  }
  return upper;
}

bool IsAccessLabel(std::string_view word) {
  return OneOf(word, {"public", "private", "protected", "signals", "slots",
                      "Q_SIGNALS", "Q_SLOTS"});
}

}  // namespace

// Replaces the whole object with a fresh one, the K&R record included.
void DeclarationHead::Reset() { *this = DeclarationHead(); }

void DeclarationHead::ResetDeclaration() {
  DeclarationHead fresh;
  fresh.knr_ = knr_;
  *this = fresh;
}

void DeclarationHead::EndDeclaration() {
  // A declaration ended by `;` counts only when it had tokens and no `=`.
  const bool declaration = !empty_ && phase_ != Phase::kInitialiser;
  const bool candidate = knr_candidate_ && phase_ != Phase::kInitialiser;
  if (candidate) {
    knr_.line = start_line_;
    knr_.offset = start_offset_;
    knr_.name_begin = name_begin_;
    knr_.name_end = name_end_;
  }
  // A pending K&R head lasts through plain declarations such as `int a;` between `f(a)` and `{`.
  // An empty `;` or one after `=` drops it.
  knr_.pending = candidate || (knr_.pending && declaration);
  ResetDeclaration();
}

void DeclarationHead::QualifiedName::Add(const HeadToken& token) {
  const bool punct = token.kind == HeadToken::kPunct;
  if (token.kind == HeadToken::kWord) {
    // A word starts the name unless it follows `A::`, so `A::B::f` spans from `A` to `f`, while
    // `int f` restarts at `f`.
    if (!(reading_ && after_scope_)) begin_ = token.begin;
    end_ = token.end;
    reading_ = true;
    after_scope_ = false;
  } else if (punct && token.text == "::") {
    // A `::` continues the name only after a word; a leading `::` starts nothing.
    after_scope_ = reading_;
  } else if (punct && token.text == "~") {
    // A destructor's name holds its tilde: `~A`, `A::~A`.
    if (!(reading_ && after_scope_)) begin_ = token.begin;
    reading_ = after_scope_ = true;
  } else {
    // Any other token ends the name, so the next word begins afresh.
    reading_ = after_scope_ = false;
  }
}

bool DeclarationHead::TemplateAngles::Take(const HeadToken& token) {
  const bool punct = token.kind == HeadToken::kPunct;
  // Inside the list every token belongs to it. Nested `<` and `>` move the depth, so `template
  // <class T, int N>` is taken up to the `>` that brings the depth to 0.
  if (depth_ > 0) {
    if (punct && token.text == "<") ++depth_;
    if (punct && token.text == ">") --depth_;
    return true;
  }
  // Only a `<` right after `template` opens a list; in `f<int>` the angles are left to the head.
  if (after_template_ && punct && token.text == "<") {
    after_template_ = false;
    depth_ = 1;
    return true;
  }
  return false;
}

void DeclarationHead::Add(const HeadToken& token) {
  // After a function-try-block's handlers, anything other than `catch`, its parentheses or its
  // braces starts a new declaration.
  if (phase_ == Phase::kTryHandlers) {
    const bool handler =
        token.kind == HeadToken::kParens || token.kind == HeadToken::kBraces ||
        (token.kind == HeadToken::kWord && token.text == "catch");
    if (!handler) Reset();
  }
  if (empty_) {
    empty_ = false;
    start_line_ = token.line;
    start_offset_ = token.begin;
  }
  // Tokens inside an operator's name do not reach the qualified name; instead, they extend its
  // end.
  if (!operator_name_.active()) candidate_.Add(token);
  // This is true only for the literal right after `extern`, so `extern "C" {` is seen as linkage
  // but `extern "C" int` is not.
  linkage_ = token.kind == HeadToken::kLiteral &&
             prev_kind_ == HeadToken::kWord && prev_text_ == "extern";

  if (angles_.Take(token)) {
    // Inside a template head nothing opens or names a function.
  } else if (operator_name_.active()) {
    // The group that ends the name is handled as though it followed the word `operator`, so
    // AddParens takes it as a parameter list.
    if (operator_name_.EndsAt(token)) {
      operator_name_.End();
      prev_kind_ = HeadToken::kWord;
      prev_text_ = "operator";
      AddParens(token);
    } else {
      operator_name_.Take();
      candidate_.ExtendTo(token.end);
    }
  } else {
    angles_.Forget();
    AddToHead(token);
  }
  // The `:` that ended an access label is not kept as the previous token, so after `public:` the
  // head starts from its fresh state.
  if (skip_token_) {
    skip_token_ = false;
    return;
  }
  prev_kind_ = token.kind;
  prev_text_ = token.text;
  prev_pointer_ = token.pointer_declarator;
}

void DeclarationHead::AddToHead(const HeadToken& token) {
  if (phase_ == Phase::kAfterParams) {
    // Only the first token after a list of bare names, as in `f(a, b) int a;`, marks a possible
    // K&R head.
    if (params_names_only_ && !tokens_after_params_) knr_candidate_ = true;
    tokens_after_params_ = true;
  }
  switch (token.kind) {
    case HeadToken::kWord:
      AddWord(token.text);
      break;
    case HeadToken::kPunct:
      AddPunct(token.text);
      break;
    case HeadToken::kLiteral:
      if (phase_ == Phase::kAfterParams) phase_ = Phase::kPrefix;
      break;
    case HeadToken::kParens:
      AddParens(token);
      break;
    case HeadToken::kBrackets:
      break;
    case HeadToken::kBraces:
      // A brace group that follows `) try` is the try block of a function-try-block, so only its
      // handlers may come next.
      if (phase_ == Phase::kAfterParams && saw_try_) {
        phase_ = Phase::kTryHandlers;
      }
      break;
  }
}

void DeclarationHead::AddWord(std::string_view word) {
  const bool opens_head =
      phase_ == Phase::kPrefix || phase_ == Phase::kAfterParams;
  if (word == "namespace") saw_namespace_ = true;
  if (word == "template" && opens_head) {
    angles_.AfterTemplate();
    phase_ = Phase::kPrefix;
    return;
  }
  if (word == "operator" && opens_head) {
    candidate_.Break();
    operator_name_.Begin();
    phase_ = Phase::kPrefix;
    return;
  }
  if (OneOf(word, {"class", "struct", "union", "enum"}) && opens_head) {
    // `enum class E` counts as an enum, whose braces hold no function body.
    const bool enum_class =
        prev_kind_ == HeadToken::kWord && prev_text_ == "enum";
    class_key_ =
        word == "enum" || enum_class ? ClassKey::kEnum : ClassKey::kClass;
    words_after_class_key_ = 0;
    phase_ = Phase::kPrefix;
    return;
  }
  // AddParens uses this count to tell a class's own name from a function name.
  if (class_key_ != ClassKey::kNone) ++words_after_class_key_;
  // `-> int try {` and `requires C try {` keep their phase and only note the `try`.
  if (word == "try" &&
      (phase_ == Phase::kTrailing || phase_ == Phase::kRequires)) {
    saw_try_ = true;
    return;
  }
  // From here on, only the words that directly follow a parameter list matter.
  if (phase_ != Phase::kAfterParams) return;
  if (word == "try") {
    saw_try_ = true;
  } else if (word == "requires") {
    phase_ = Phase::kRequires;
  } else if (!QualifiesFunction(word) && !IsMacroLike(word)) {
    // A type or a name: a new declaration began after a macro call.
    phase_ = Phase::kPrefix;
  }
}

void DeclarationHead::AddPunct(std::string_view punct) {
  // After `=`, nothing in the declaration opens a body, and it can no longer be a K&R head.
  if (punct == "=") {
    phase_ = Phase::kInitialiser;
    knr_candidate_ = false;
    return;
  }
  if (phase_ == Phase::kPrefix) {
    // `public:` or `Q_SLOTS:` ends the declaration so far, and the next token starts a new one.
    if (punct == ":" && prev_kind_ == HeadToken::kWord &&
        IsAccessLabel(prev_text_)) {
      ResetDeclaration();
      skip_token_ = true;
    }
  } else if (phase_ == Phase::kAfterParams) {
    // `:` begins an initialiser list and `->` a trailing return type, while the ref-qualifiers `&`
    // and `&&` keep the phase. Any other punctuation, such as the `,` in `int f(), g;`, goes back
    // to the prefix.
    if (punct == ":") {
      phase_ = Phase::kCtorInit;
    } else if (punct == "->") {
      phase_ = Phase::kTrailing;
    } else if (punct != "&" && punct != "&&") {
      phase_ = Phase::kPrefix;
    }
  }
}

void DeclarationHead::AddParens(const HeadToken& group) {
  // Groups inside an initialiser list, a trailing type, a requires clause or an initialiser never
  // start a parameter list.
  if (phase_ != Phase::kPrefix && phase_ != Phase::kAfterParams) return;
  bool params = false;
  if (prev_kind_ == HeadToken::kWord) {
    // `class EXPORT(x) Name`: the word right after a class key names the
    // class (or is a macro); it is never a function.
    const bool class_name = class_key_ != ClassKey::kNone &&
                            words_after_class_key_ == 1 &&
                            prev_text_ != "operator";
    // In `class EXPORT(x) Name`, `EXPORT` is the only word after the class key, so its group is
    // not taken as parameters.
    params = !TakesNoParameters(prev_text_) && !class_name;
  } else if (prev_kind_ == HeadToken::kParens) {
    params = true;  // `(*name)(args)`, `NAME(x)(args)`
  } else if (prev_kind_ == HeadToken::kPunct && prev_text_ == ">") {
    params = true;  // `f<int>(args)`
  }
  if (!params) return;
  // The name is taken only when a word comes right before the list; `(*fp)(int)` and
  // `NAME(x)(args)` leave it empty.
  if (prev_kind_ == HeadToken::kWord) {
    name_begin_ = candidate_.begin();
    name_end_ = candidate_.end();
  } else {
    name_begin_ = name_end_ = 0;
  }
  phase_ = Phase::kAfterParams;
  pointer_to_function_ = prev_kind_ == HeadToken::kParens && prev_pointer_;
  params_names_only_ = group.names_only;
  tokens_after_params_ = false;
  saw_try_ = false;
}

BraceOpens DeclarationHead::OpenBrace() {
  if (empty_) {
    // No tokens since the last `;`: the brace opens a body only when a K&R head is pending, and
    // that head's start and name are restored.
    if (!knr_.pending) return BraceOpens::kOther;
    start_line_ = knr_.line;
    start_offset_ = knr_.offset;
    name_begin_ = knr_.name_begin;
    name_end_ = knr_.name_end;
    return BraceOpens::kFunctionBody;
  }
  // `extern "C" {` and any declaration that contained `namespace` open a namespace-like block.
  if (linkage_ || saw_namespace_) return BraceOpens::kNamespace;
  if (angles_.open() || operator_name_.active()) {
    // A template parameter list or operator name that never ended: the
    // braces are no body, and what follows is read afresh.
    angles_.Abandon();
    operator_name_.End();
    return BraceOpens::kOther;
  }
  switch (phase_) {
    case Phase::kInitialiser:
    case Phase::kTryHandlers:
      return BraceOpens::kOther;
    case Phase::kAfterParams:
      // `void (*fp)(int) {...}` is a variable's initialiser, not a body.
      return pointer_to_function_ ? BraceOpens::kOther
                                  : BraceOpens::kFunctionBody;
    case Phase::kTrailing:
    case Phase::kRequires:
      return BraceOpens::kFunctionBody;
    case Phase::kCtorInit: {
      // `: a_(x) {` and `: b_{2} {` end in a complete initialiser; in
      // `: b_{` the brace initialises a member.
      const bool complete =
          prev_kind_ == HeadToken::kParens ||
          prev_kind_ == HeadToken::kBraces ||
          (prev_kind_ == HeadToken::kPunct && prev_text_ == "...");
      return complete ? BraceOpens::kFunctionBody : BraceOpens::kOther;
    }
    case Phase::kPrefix:
      // Only `class`, `struct` or `union` in the prefix opens a class body; an enum or any other
      // prefix gives kOther.
      return class_key_ == ClassKey::kClass ? BraceOpens::kClassBody
                                            : BraceOpens::kOther;
  }
  return BraceOpens::kOther;
}

}  // namespace qvb
