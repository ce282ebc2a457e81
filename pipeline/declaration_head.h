// Recognises, from the tokens of one declaration at namespace or class
// scope, what the `{` that follows them opens: a function body, a
// namespace or linkage block, a class body, or something that holds no
// function body (an initialiser, an enum, a lambda). A function-try-block's
// `{` opens its function body; its handlers follow that body.
//
// It reads the head the way a compiler's declarator does, but on a few
// tokens of state instead of a grammar: a parameter list is a parenthesis
// group after a name, an operator, another group or a template argument
// list; after it only qualifiers, attributes, macros (UPPER_CASE words),
// a trailing return type, a requires clause or a constructor's
// initialiser list may stand before the body. K&R parameter declarations
// are declarations of their own between the list and the body.
#ifndef QVB_PIPELINE_DECLARATION_HEAD_H_
#define QVB_PIPELINE_DECLARATION_HEAD_H_

#include <string_view>

namespace qvb {

enum class BraceOpens { kFunctionBody, kNamespace, kClassBody, kOther };

// One token of a declaration as the scanner hands it over: parenthesis,
// bracket and brace groups come whole, as one token each.
struct HeadToken {
  enum Kind { kWord, kPunct, kLiteral, kParens, kBrackets, kBraces };
  Kind kind = kWord;
  // kWord (names, keywords, numbers) and kPunct: the bytes; they must
  // outlive the declaration.
  std::string_view text;
  // kParens: one or more names separated by commas, and nothing else.
  bool names_only = false;
  // kParens and kBrackets: nothing inside.
  bool empty = false;
  // kParens: a pointer or reference declarator, `*` or `&` before a name
  // and no parenthesis inside: `(*fp)`, `(&r)`, `(C::*pm)`, `(*t[2])`.
  bool pointer_declarator = false;
  // The source line the token stands on, and its bytes [begin, end) in
  // the source text.
  int line = 0;
  size_t begin = 0;
  size_t end = 0;
};

class DeclarationHead {
 public:
  // The next token of the declaration, never `;`.
  void Add(const HeadToken& token);
  // A `;` ends the declaration.
  void EndDeclaration();
  // What a `{` after the tokens so far opens. A kOther group belongs to
  // the declaration, which goes on after it; for the other kinds the
  // caller starts a new declaration with Reset().
  BraceOpens OpenBrace();
  // Forgets everything: a scope opened or closed, or a body ended.
  void Reset();
  // The line of the declaration's first token (of a K&R definition: of
  // its parameter list's line); 0 before any token.
  int start_line() const { return start_line_; }
  // Where in the source the declaration's first token begins.
  size_t start_offset() const { return start_offset_; }
  // The bytes [name_begin, name_end) of the function's name, as far as the
  // head tells it: a name with the `A::` qualifiers written right before
  // it, or an operator's name; empty when the declarator hides it
  // (`(*f)(int)`).
  size_t name_begin() const { return name_begin_; }
  size_t name_end() const { return name_end_; }
  // After OpenBrace said kFunctionBody: the `try` of a function-try-block
  // stands before the brace (`void f() try {`, `A() try : m_(1) {`).
  bool function_try() const { return saw_try_; }

 private:
  enum class Phase {
    kPrefix,       // specifiers, names, template heads
    kAfterParams,  // right after a parameter list and its qualifiers
    kCtorInit,     // after the `:` of a constructor's initialiser list
    kTrailing,     // after the `->` of a trailing return type
    kRequires,     // after a trailing requires clause began
    kInitialiser,  // after a `=`: nothing here opens a body
    kTryHandlers,  // after a function-try-block: its catch clauses
  };
  enum class ClassKey { kNone, kClass, kEnum };

  void AddWord(std::string_view word);
  void AddPunct(std::string_view punct);
  void AddParens(const HeadToken& group);
  // Forgets the declaration but keeps what K&R parameter declarations
  // carry over to the next one.
  void ResetDeclaration();

  Phase phase_ = Phase::kPrefix;
  bool empty_ = true;
  int start_line_ = 0;
  size_t start_offset_ = 0;
  // The name being read (a word and the `A::` before it) and the name of
  // the last parameter list's function.
  size_t candidate_begin_ = 0;
  size_t candidate_end_ = 0;
  bool in_qualified_name_ = false;
  bool after_scope_ = false;
  size_t name_begin_ = 0;
  size_t name_end_ = 0;
  HeadToken::Kind prev_kind_ = HeadToken::kPunct;
  std::string_view prev_text_;
  ClassKey class_key_ = ClassKey::kNone;
  int words_after_class_key_ = 0;
  bool saw_namespace_ = false;
  bool linkage_ = false;         // the last tokens are `extern "..."`
  bool after_template_ = false;  // the last token is `template`
  int angle_depth_ = 0;          // inside a template parameter list
  bool in_operator_name_ = false;
  int operator_name_tokens_ = 0;
  bool params_names_only_ = false;
  bool tokens_after_params_ = false;
  bool saw_try_ = false;
  bool prev_pointer_ = false;  // the last token is a pointer declarator
  // The parameter list follows a pointer declarator: `void (*fp)(int)`
  // declares a variable, whose braces initialise it.
  bool pointer_to_function_ = false;
  bool skip_token_ = false;  // the token just added ended a label
  // K&R: an identifier list followed by declarations up to `;`.
  bool knr_candidate_ = false;
  bool knr_pending_ = false;
  int knr_line_ = 0;
  size_t knr_offset_ = 0;
  size_t knr_name_begin_ = 0;
  size_t knr_name_end_ = 0;
};

}  // namespace qvb

#endif  // QVB_PIPELINE_DECLARATION_HEAD_H_
