// Statements that hold bodies of their own: a lambda's, or the member
// functions' of a class defined inside the function. Each such body is
// drawn as a diagram of its own inside the statement's cell, so its
// structure shows instead of running on as one paragraph of text.
#include <string_view>

#include "engine/statement_parser.h"

namespace qvb {
namespace {

constexpr uint32_t kNone = kNoMatch;

}  // namespace

void StatementParser::Statement(Node* seq, uint32_t a, uint32_t b, int depth) {
  if (raw_ || b <= a) {
    Text(seq, a, b);
    return;
  }
  const std::vector<uint32_t> opens = FindBodies(a, b);
  if (opens.empty() || Caps(depth + 1)) {
    Text(seq, a, b);
    return;
  }
  Node* n = tree_.Make(NodeKind::kNested);
  n->text = {t_[a].begin, t_[opens[0]].end};
  n->is_jump = IsJumpKeyword(Kw(a));
  const uint32_t saved = pos_;
  for (size_t i = 0; i < opens.size(); ++i) {
    const uint32_t close = t_[opens[i]].match;
    Node* body = tree_.Make(NodeKind::kSequence);
    pos_ = opens[i] + 1;
    ParseSequence(body, close, depth + 1);
    n->children.push_back(body);
    const uint32_t end =
        i + 1 < opens.size() ? t_[opens[i + 1]].end : t_[b - 1].end;
    n->after.push_back({t_[close].begin, end});
  }
  pos_ = saved;
  seq->children.push_back(n);
}

std::vector<uint32_t> StatementParser::FindBodies(uint32_t a,
                                                  uint32_t b) const {
  std::vector<uint32_t> opens;
  uint32_t first_brace = a;
  while (first_brace < b && !Is(first_brace, u'{')) ++first_brace;
  if (first_brace == b) return opens;  // most statements
  // Closing brackets lead back to their openers; the tokens keep only the
  // way forward.
  std::vector<uint32_t> openers(b - a, kNone);
  for (uint32_t k = a; k < b; ++k) {
    if (Is(k, u'(') || Is(k, u'[') || Is(k, u'{')) {
      const uint32_t m = Partner(k, b);
      if (m != kNoMatch) openers[m - a] = k;
    }
  }
  bool head = true;        // no bracket nor `=` yet
  bool class_key = false;  // a class key in the head: a local class
  for (uint32_t k = a; k < b; ++k) {
    if (Trivia(k)) continue;
    const std::u16string_view word = Spelling({t_[k].begin, t_[k].end});
    if (head && (word == u"struct" || word == u"class" || word == u"union")) {
      class_key = true;
    }
    if (Is(k, u'(') || Is(k, u'=') || Is(k, u'[')) head = class_key = false;
    if (!Is(k, u'{')) continue;
    head = false;
    const uint32_t m = Partner(k, b);
    if (m == kNoMatch) continue;
    // An empty body has no structure to show; it stays in the text.
    if (m > k + 1 && (LambdaBody(k, a, openers) || StatementsArgument(k, m))) {
      opens.push_back(k);
    } else if (!class_key) {
      continue;  // an initialiser's braces: lambdas may stand inside
    } else {
      for (uint32_t j = k + 1; j < m; ++j) {
        if (!Is(j, u'{')) continue;
        const uint32_t close = Partner(j, m);
        if (close == kNoMatch) break;
        if (close > j + 1 && MemberBody(j, k, a, openers)) opens.push_back(j);
        j = close;
      }
    }
    class_key = false;
    k = m;
  }
  return opens;
}

bool StatementParser::LambdaBody(uint32_t k, uint32_t a,
                                 const std::vector<uint32_t>& openers) const {
  auto opener = [&](uint32_t p) { return openers[p - a]; };
  auto word = [&](uint32_t p) { return Spelling({t_[p].begin, t_[p].end}); };
  if (k <= a) return false;
  uint32_t p = k - 1;
  // A trailing return type: back to its `->`, over names, template
  // arguments and decltype's parentheses.
  for (uint32_t q = p, steps = 0; q > a && steps < 32; ++steps) {
    if (Is(q, u'>') && Is(q - 1, u'-') && t_[q - 1].end == t_[q].begin) {
      if (q - 1 <= a) return false;
      p = q - 2;
      break;
    }
    if (Is(q, u')') && opener(q) != kNone && opener(q) > a) {
      q = opener(q) - 1;
      continue;
    }
    if (Is(q, u';') || Is(q, u'{') || Is(q, u'}') || Is(q, u'=') ||
        Is(q, u']') || Is(q, u'(') || Trivia(q)) {
      break;
    }
    --q;
  }
  // Specifiers: mutable, constexpr, noexcept(...) and the like.
  while (p > a) {
    const std::u16string_view w = word(p);
    if (w == u"mutable" || w == u"constexpr" || w == u"consteval" ||
        w == u"static" || w == u"noexcept") {
      --p;
    } else if (Is(p, u')') && opener(p) != kNone && opener(p) > a + 1 &&
               word(opener(p) - 1) == u"noexcept") {
      p = opener(p) - 2;
    } else {
      break;
    }
  }
  if (Is(p, u')')) {  // the parameters
    if (opener(p) == kNone || opener(p) <= a) return false;
    p = opener(p) - 1;
    if (Is(p, u'>')) {  // a template lambda's parameters: `[]<class T>`
      int angles = 0;
      for (; p > a; --p) {
        if (Is(p, u'>')) ++angles;
        if (Is(p, u'<') && --angles == 0) break;
      }
      if (p <= a) return false;
      --p;
    }
  }
  if (!Is(p, u']') || opener(p) == kNone) return false;
  const uint32_t intro = opener(p);
  if (intro == a) return true;
  // Not a subscript (`a[i] {`) nor an attribute (`[[x]]`).
  const uint32_t before = intro - 1;
  if (Is(before, u'[') || Is(p - 1, u']')) return false;
  const TokenKind kind = t_[before].kind;
  if (Kw(before) != Keyword::kNone) return true;
  return !(kind == TokenKind::kIdentifier || kind == TokenKind::kNumber ||
           kind == TokenKind::kString || Is(before, u')') || Is(before, u']'));
}

bool StatementParser::StatementsArgument(uint32_t k, uint32_t m) const {
  if (k == 0 || !(Is(k - 1, u'(') || Is(k - 1, u','))) return false;
  for (uint32_t j = k + 1; j < m; ++j) {
    if (Is(j, u';') || StartsStatement(Kw(j)) || HeadsCompound(Kw(j))) {
      return true;
    }
    const uint32_t close =
        Is(j, u'(') || Is(j, u'[') || Is(j, u'{') ? Partner(j, m) : kNoMatch;
    if (close != kNoMatch) j = close;
  }
  return false;
}

bool StatementParser::MemberBody(uint32_t k, uint32_t a, uint32_t start,
                                 const std::vector<uint32_t>& openers) const {
  auto word = [&](uint32_t q) { return Spelling({t_[q].begin, t_[q].end}); };
  uint32_t p = k - 1;
  while (p > a) {
    const std::u16string_view w = word(p);
    if (w == u"const" || w == u"volatile" || w == u"override" ||
        w == u"final" || w == u"noexcept" || Is(p, u'&')) {
      --p;
    } else {
      break;
    }
  }
  if (p <= a || !Is(p, u')')) return false;
  // The parameters, or a constructor's last initialiser: either ends the
  // head of a member function whose body follows.
  uint32_t q = openers[p - start];
  if (q == kNone || q <= a + 1) return false;
  if (t_[q - 1].kind == TokenKind::kIdentifier) {
    return Kw(q - 1) == Keyword::kNone;
  }
  // An operator's name: `operator++`, `operator<<=`, `operator()`.
  if (Is(q - 1, u')') && openers[q - 1 - start] == q - 2) q -= 2;
  for (uint32_t n = 1; n <= 3 && q - n > a; ++n) {
    if (word(q - n) == u"operator") return true;
    if (t_[q - n].kind != TokenKind::kPunct) break;
  }
  return false;
}

}  // namespace qvb
