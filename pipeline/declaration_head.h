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

  // The name a parameter list would belong to: a word with the `A::`
  // qualifiers written right before it (`A::B::f`, `A::~A`).
  class QualifiedName {
   public:
    void Add(const HeadToken& token);
    // An operator's name starts afresh at `operator`.
    void Break() { reading_ = after_scope_ = false; }
    void ExtendTo(size_t end) { end_ = end; }
    size_t begin() const { return begin_; }
    size_t end() const { return end_; }

   private:
    size_t begin_ = 0;
    size_t end_ = 0;
    bool reading_ = false;      // the last tokens are a qualified name
    bool after_scope_ = false;  // and the last of them is `::`
  };

  // The parameter list of a template head, `<...>` after `template`.
  class TemplateAngles {
   public:
    void AfterTemplate() { after_template_ = true; }
    // True when `token` belongs to the list, its opening `<` included.
    bool Take(const HeadToken& token);
    // Any other token: a `<` no longer opens a list.
    void Forget() { after_template_ = false; }
    bool open() const { return depth_ > 0; }
    void Abandon() { depth_ = 0; }

   private:
    bool after_template_ = false;  // the last token is `template`
    int depth_ = 0;
  };

  // The tokens of an operator's name after `operator`, up to the
  // parenthesis group of its parameters.
  class OperatorName {
   public:
    void Begin() {
      active_ = true;
      tokens_ = 0;
    }
    bool active() const { return active_; }
    // Whether `token` is the parameter list, which ends the name:
    // `operator()` takes its first, empty group as its name.
    bool EndsAt(const HeadToken& token) const {
      return token.kind == HeadToken::kParens && !(tokens_ == 0 && token.empty);
    }
    void Take() { ++tokens_; }
    void End() { active_ = false; }

   private:
    bool active_ = false;
    int tokens_ = 0;
  };

  // A K&R definition: an identifier list, then declarations of its
  // parameters up to the body. What its head was carries over those
  // declarations.
  struct KnrHead {
    bool pending = false;
    int line = 0;
    size_t offset = 0;
    size_t name_begin = 0;
    size_t name_end = 0;
  };

  // `token` as the head's own grammar reads it, once template lists and
  // operator names have had theirs.
  void AddToHead(const HeadToken& token);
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
  QualifiedName candidate_;
  // The name of the last parameter list's function.
  size_t name_begin_ = 0;
  size_t name_end_ = 0;
  HeadToken::Kind prev_kind_ = HeadToken::kPunct;
  std::string_view prev_text_;
  ClassKey class_key_ = ClassKey::kNone;
  int words_after_class_key_ = 0;
  bool saw_namespace_ = false;
  bool linkage_ = false;  // the last tokens are `extern "..."`
  TemplateAngles angles_;
  OperatorName operator_name_;
  bool params_names_only_ = false;
  bool tokens_after_params_ = false;
  bool saw_try_ = false;
  bool prev_pointer_ = false;  // the last token is a pointer declarator
  // The parameter list follows a pointer declarator: `void (*fp)(int)`
  // declares a variable, whose braces initialise it.
  bool pointer_to_function_ = false;
  bool skip_token_ = false;  // the token just added ended a label
  // The declaration so far may be a K&R identifier list.
  bool knr_candidate_ = false;
  KnrHead knr_;
};

}  // namespace qvb

#endif  // QVB_PIPELINE_DECLARATION_HEAD_H_
