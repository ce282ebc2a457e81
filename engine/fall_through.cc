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

bool CompletesNormally(std::u16string_view body, const Node* n) {
  switch (n->kind) {
    case NodeKind::kText:
    case NodeKind::kNested:
      return !n->is_jump;
    case NodeKind::kSequence: {
      int last = LastTaken(n);
      return last < 0 || CompletesNormally(body, n->children[last]);
    }
    case NodeKind::kIf:
      return CompletesNormally(body, n->children[0]) ||
             CompletesNormally(body, n->children[1]);
    case NodeKind::kMulti: {
      // A chain of `if`s ends in `else` when it has one; a switch may
      // leave by any `break`, so it is taken to complete.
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
      completes = CompletesNormally(body, item) &&
                  !(item->kind == NodeKind::kText &&
                    SaysFallThrough(SpellingOf(body, item->text)));
      if (item->kind == NodeKind::kText && item->is_break &&
          !LeavesConditionalOpen(body, seq, last)) {
        items.erase(items.begin() + last);
      }
    }
    n->groups[g].falls_through = completes && g + 1 < n->groups.size();
  }
}

}  // namespace qvb
