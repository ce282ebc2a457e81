/*
 * Token-level questions the parsers ask of the token list and the body text. Each scan skips
 * trivia and steps over closed brackets through their partners.
 */
#include "engine/token_view.h"

namespace qvb {

uint32_t TokenView::LabelColon(size_t k, uint32_t end) const {
  for (size_t j = k + 1; j < end; ++j) {
    if (Trivia(j)) continue;
    if (Is(j, u':')) return static_cast<uint32_t>(j);
    if (Is(j, u';') || Is(j, u'{') || Is(j, u'}')) return kNoMatch;
    // Closed brackets are jumped over whole, so in `case (x ? 1 : 2):` the colon inside the
    // parentheses is passed and the last one is returned.
    if (StartsStatement(Kw(j))) return kNoMatch;
    uint32_t m = Partner(j, end);
    if (m != kNoMatch) j = m;
  }
  return kNoMatch;
}

namespace {

// Words that take parentheses inside an expression or a declaration
// (`new (p) T(n);`, `decltype(n) copy(n);`): never a macro call that
// stands as a statement of its own.
bool TakesParenthesesInside(std::u16string_view word) {
  for (std::u16string_view w :
       {u"new", u"decltype", u"sizeof", u"alignof", u"typeof", u"__typeof__",
        u"typeid", u"noexcept", u"alignas", u"_Alignof", u"__attribute__",
        u"__declspec", u"operator"}) {
    if (word == w) return true;
  }
  return false;
}

}  // namespace

bool TokenView::IsMacroCall(size_t a, size_t b) const {
  return b >= a + 3 && t_[a].kind == TokenKind::kIdentifier &&
         Kw(a) == Keyword::kNone && Is(a + 1, u'(') &&
         t_[a + 1].match == b - 1 &&
         !TakesParenthesesInside(Spelling({t_[a].begin, t_[a].end}));
}
bool TokenView::IsUpperName(size_t k) const {
  // Two units or more, only capitals, digits and `_`, and at least one capital: `A1` qualifies,
  // while `X` and `__` do not.
  if (t_[k].kind != TokenKind::kIdentifier || t_[k].end - t_[k].begin < 2) {
    return false;
  }
  bool letter = false;
  for (uint32_t i = t_[k].begin; i < t_[k].end; ++i) {
    char16_t c = s_[i];
    if (c >= u'A' && c <= u'Z') {
      letter = true;
    } else if (!(c == u'_' || (c >= u'0' && c <= u'9'))) {
      return false;
    }
  }
  return letter;
}

bool TokenView::CutByLineEnd(size_t k) const {
  const Token& t = t_[k];
  if (t.kind != TokenKind::kString || t.end >= s_.size() ||
      s_[t.end] != u'\n') {
    return false;
  }
  uint32_t open = t.begin;
  while (open < t.end && s_[open] != u'"') ++open;
  // No closing quote after the opening one means the line end cut the literal short.
  if (t.end < open + 2 || s_[t.end - 1] != u'"') return true;
  uint32_t backslashes = 0;
  for (uint32_t i = t.end - 1; i > open + 1 && s_[i - 1] == u'\\'; --i) {
    ++backslashes;
  }
  // An odd count of backslashes before the last quote escapes it, so `"a\"` was cut and `"a\\"`
  // was not.
  return backslashes % 2 == 1;
}

uint32_t TokenView::UnclosedParenEnd(uint32_t k, uint32_t end) const {
  for (uint32_t j = k + 1; j < end; ++j) {
    if (Trivia(j)) continue;
    // The first `{` outside closed brackets is the answer, except that one right after k gives
    // none.
    if (Is(j, u'{')) return j > k + 1 ? j : kNoMatch;
    if (Is(j, u'}') || StartsStatement(Kw(j))) return kNoMatch;
    uint32_t m = Is(j, u'(') || Is(j, u'[') ? Partner(j, end) : kNoMatch;
    if (m != kNoMatch) j = m;
  }
  return kNoMatch;
}

}  // namespace qvb
