#include "engine/fall_through.h"

#include <string>
#include <vector>

namespace qvb {
namespace {

enum class DirectiveRole { kOther, kOpen, kNext, kClose };

DirectiveRole RoleOf(std::u16string_view line) {
  size_t i = 1;  // past the `#`
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
  size_t w = i;
  while (i < line.size() && line[i] >= u'a' && line[i] <= u'z') ++i;
  std::u16string_view word = line.substr(w, i - w);
  if (word == u"if" || word == u"ifdef" || word == u"ifndef") {
    return DirectiveRole::kOpen;
  }
  if (word == u"else" || word == u"elif" || word == u"elifdef" ||
      word == u"elifndef") {
    return DirectiveRole::kNext;
  }
  return word == u"endif" ? DirectiveRole::kClose : DirectiveRole::kOther;
}

std::u16string_view SpellingOf(std::u16string_view body, Span s) {
  return body.substr(s.begin, s.end - s.begin);
}

bool Runs(const Node* n) { return !n->is_directive && !n->untaken; }

// The index of the last child of `seq` that runs, or -1.
int LastTaken(const Node* seq) {
  for (size_t k = seq->children.size(); k-- > 0;) {
    if (Runs(seq->children[k])) return static_cast<int>(k);
  }
  return -1;
}

bool IsWordUnit(char16_t c) {
  return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         (c >= u'0' && c <= u'9');
}

bool StartsWithWord(std::u16string_view text, std::u16string_view word) {
  return text.starts_with(word) &&
         (text.size() == word.size() || !IsWordUnit(text[word.size()]));
}

bool IsSwitch(std::u16string_view body, const Node* n) {
  return n->kind == NodeKind::kMulti &&
         StartsWithWord(SpellingOf(body, n->text), u"switch");
}

bool IsLoop(std::u16string_view body, const Node* n) {
  if (n->kind == NodeKind::kDoWhile) return true;
  if (n->kind != NodeKind::kHeaded) return false;
  const std::u16string_view h = SpellingOf(body, n->text);
  return StartsWithWord(h, u"for") || StartsWithWord(h, u"while");
}

// `for (;;)`, `while (1)`, `while (true)`, or a do-while's `while (1);`.
bool IsEndless(std::u16string_view header) {
  std::u16string h;
  for (char16_t c : header) {
    if (c != u' ' && c != u'\t' && c != u'\n') h += c;
  }
  if (h.ends_with(u");")) h.pop_back();
  return h == u"for(;;)" || h == u"while(1)" || h == u"while(true)";
}

// The jumps that leave a loop or switch to go on after it.
struct Exits {
  bool breaks = true;
  bool continues = false;  // a do-while's condition may end it then
};

// Whether a statement within `n` leaves the loop or switch that holds `n`
// by one of `exits`, or by a `goto`, which may go anywhere. An inner loop
// takes its own breaks and continues, an inner switch its breaks.
bool Escapes(std::u16string_view body, const Node* n, Exits exits) {
  if (n->untaken || n->is_directive) return false;
  if (n->kind == NodeKind::kText || n->kind == NodeKind::kNested) {
    if (!n->is_jump) return false;
    const std::u16string_view t = SpellingOf(body, n->text);
    return StartsWithWord(t, u"goto") ||
           (exits.breaks && StartsWithWord(t, u"break")) ||
           (exits.continues && StartsWithWord(t, u"continue"));
  }
  if (IsLoop(body, n)) exits = {false, false};
  if (IsSwitch(body, n)) exits.breaks = false;
  for (const Node* c : n->children) {
    if (Escapes(body, c, exits)) return true;
  }
  for (const Group& g : n->groups) {
    if ((g.breaks && exits.breaks) || Escapes(body, g.body, exits)) {
      return true;
    }
  }
  return false;
}

bool CompletesNormally(std::u16string_view body, const Node* n);

bool IsHandler(std::u16string_view body, const Node* n) {
  if (n->kind != NodeKind::kHeaded) return false;
  const std::u16string_view h = SpellingOf(body, n->text);
  return StartsWithWord(h, u"catch") || StartsWithWord(h, u"__except") ||
         StartsWithWord(h, u"__finally");
}

// The item at `last` of `seq`, with the try block before it when it is the
// last handler of one: the whole completes when any of their bodies does.
bool ItemCompletes(std::u16string_view body, const Node* seq, int last) {
  const Node* item = seq->children[last];
  if (!IsHandler(body, item)) return CompletesNormally(body, item);
  for (int k = last; k >= 0; --k) {
    const Node* c = seq->children[k];
    if (c->kind != NodeKind::kHeaded) return true;  // not a try after all
    if (StartsWithWord(SpellingOf(body, c->text), u"__finally")) return true;
    if (CompletesNormally(body, c->children[0])) return true;
    if (!IsHandler(body, c)) return false;  // the try block itself
  }
  return true;
}

bool SwitchCompletes(std::u16string_view body, const Node* n) {
  // Without a default label the value may match no case.
  bool has_default = false;
  for (const Group& g : n->groups) {
    for (Span l : g.labels) {
      has_default =
          has_default || StartsWithWord(SpellingOf(body, l), u"default");
    }
  }
  if (!has_default || n->groups.empty()) return true;
  for (const Group& g : n->groups) {
    if (g.breaks || Escapes(body, g.body, {true, false})) return true;
  }
  return CompletesNormally(body, n->groups.back().body);
}

bool CompletesNormally(std::u16string_view body, const Node* n) {
  switch (n->kind) {
    case NodeKind::kText:
    case NodeKind::kNested:
      return !n->is_jump;
    case NodeKind::kSequence: {
      int last = LastTaken(n);
      return last < 0 || ItemCompletes(body, n, last);
    }
    case NodeKind::kIf:
      return CompletesNormally(body, n->children[0]) ||
             CompletesNormally(body, n->children[1]);
    case NodeKind::kMulti: {
      if (IsSwitch(body, n)) return SwitchCompletes(body, n);
      // A chain of `if`s ends in `else` when it has one.
      if (!SpellingOf(body, n->text).starts_with(u"if") || n->groups.empty() ||
          n->groups.back().labels.empty() ||
          SpellingOf(body, n->groups.back().labels.back()) != u"else") {
        return true;
      }
      for (const Group& g : n->groups) {
        if (CompletesNormally(body, g.body)) return true;
      }
      return false;
    }
    case NodeKind::kHeaded:
      // An endless loop ends only by a jump out of it.
      if (IsLoop(body, n) && IsEndless(SpellingOf(body, n->text))) {
        return Escapes(body, n->children[0], {true, false});
      }
      return true;
    case NodeKind::kDoWhile:
      if (IsEndless(SpellingOf(body, n->tail))) {
        return Escapes(body, n->children[0], {true, false});
      }
      return CompletesNormally(body, n->children[0]) ||
             Escapes(body, n->children[0], {true, true});
    default:
      return true;
  }
}

}  // namespace

bool SaysFallThrough(std::u16string_view statement) {
  std::string squeezed;
  for (char16_t c : statement) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'_') continue;
    if (c >= 0x80) return false;
    char a = static_cast<char>(c);
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    squeezed.push_back(a);
  }
  if (squeezed.ends_with(";")) squeezed.pop_back();
  for (const char* attribute :
       {"[[fallthrough]]", "[[gnu::fallthrough]]", "[[clang::fallthrough]]",
        "attribute((fallthrough))"}) {
    if (squeezed == attribute) return true;
  }
  if (squeezed.ends_with("()")) squeezed.resize(squeezed.size() - 2);
  for (char a : squeezed) {
    if (!((a >= 'a' && a <= 'z') || (a >= '0' && a <= '9'))) return false;
  }
  return squeezed.ends_with("fallthrough") || squeezed.ends_with("fallthru");
}

bool LeavesConditionalOpen(std::u16string_view body, const Node* seq,
                           size_t count) {
  int open = 0;
  for (size_t k = 0; k < count; ++k) {
    const Node* c = seq->children[k];
    if (!c->is_directive) continue;
    switch (RoleOf(SpellingOf(body, c->text))) {
      case DirectiveRole::kOpen:
        ++open;
        break;
      case DirectiveRole::kNext:
        if (open == 0) return true;  // a branch of a conditional begun above
        break;
      case DirectiveRole::kClose:
        if (open > 0) --open;
        break;
      case DirectiveRole::kOther:
        break;
    }
  }
  return open > 0;
}

void FinishCaseGroups(std::u16string_view body, Node* n) {
  for (size_t g = 0; g < n->groups.size(); ++g) {
    Node* seq = n->groups[g].body;
    std::vector<Node*>& items = seq->children;
    int last = LastTaken(seq);
    bool completes = true;
    if (last >= 0) {
      const Node* item = items[last];
      completes = ItemCompletes(body, seq, last) &&
                  !(item->kind == NodeKind::kText &&
                    SaysFallThrough(SpellingOf(body, item->text)));
      if (item->kind == NodeKind::kText && item->is_break &&
          !LeavesConditionalOpen(body, seq, last)) {
        items.erase(items.begin() + last);
        n->groups[g].breaks = true;
      }
    }
    // A group without a label of its own (the cases of an X-macro list)
    // says nothing of where its control goes.
    n->groups[g].falls_through =
        completes && g + 1 < n->groups.size() && !n->groups[g].labels.empty();
  }
}

}  // namespace qvb
