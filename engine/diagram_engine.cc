#include "engine/diagram_engine.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>

#include "engine/digraphs.h"
#include "engine/layout.h"
#include "engine/painter.h"
#include "engine/parser.h"
#include "engine/text_wrap.h"
#include "engine/tokenizer.h"

namespace qvb {
namespace {

// Largest diagram drawn with full structure: a few times the body, as for
// flat code, but no more. Deep nesting makes a diagram wide as well as
// tall; past this size the deepest statements are drawn as text rows
// instead, which keeps memory and answer size near the body's, and never
// past what one answer of the service may carry.
int64_t MaxCells(size_t body_units) {
  return std::min(
      kMaxStructuredCells,
      std::max<int64_t>(4'000'000, 12 * static_cast<int64_t>(body_units)));
}

// Depths tried in turn until the diagram fits; the last, the body as one
// wrapped text, is never much larger than the body.
constexpr ParseDepth kDepths[] = {
    ParseDepth::Nested(kMaxNesting), ParseDepth::Nested(256),
    ParseDepth::Nested(48),          ParseDepth::Nested(12),
    ParseDepth::Nested(3),           ParseDepth::Nested(0),
    ParseDepth::StatementsAsText(),  ParseDepth::WholeBodyAsText()};

// The answer when memory runs out: still a well-formed diagram.
constexpr std::u16string_view kTooLarge = u"(body too large to draw)";

std::u16string Fallback() { return NoteDiagram(kTooLarge); }

}  // namespace

std::u16string NoteDiagram(std::u16string_view text) {
  std::u16string out;
  size_t w = text.size() + 2;
  out += char16_t{218};
  out.append(w - 2, char16_t{196});
  out += char16_t{191};
  out += char16_t{179};
  out += text;
  out += char16_t{179};
  out += char16_t{192};
  out.append(w - 2, char16_t{196});
  out += char16_t{217};
  return out;
}

namespace {

// A digraph is spelt with its bracket on the side that faces the text it
// belongs to (`{ `, ` }`), so that spans covering text and bracket cover
// both units; a span that starts at a closing one (a stray `%>` kept as
// text) or ends at an opening one (`<%` ending a row) is widened by the
// unit it would leave out.
void CoverClosingDigraph(Span& s, std::u16string_view body,
                         std::u16string_view spelt) {
  if (s.empty() || s.end > spelt.size()) return;
  const char16_t first = spelt[s.begin];
  if (s.begin > 0 && (first == u'}' || first == u']') &&
      body[s.begin] != first) {
    --s.begin;
  }
  // `%:` first on its line is spelt `# `: a directive row of that `#`
  // alone keeps the `:`.
  if (first == u'#' && body[s.begin] != u'#' && s.end == s.begin + 1 &&
      s.end < spelt.size()) {
    ++s.end;
  }
  const char16_t last = spelt[s.end - 1];
  if (s.end < spelt.size() && (last == u'{' || last == u'[') &&
      body[s.end - 1] != last) {
    ++s.end;
  }
}

void CoverClosingDigraphs(Node* n, std::u16string_view body,
                          std::u16string_view spelt) {
  if (!n) return;
  CoverClosingDigraph(n->text, body, spelt);
  CoverClosingDigraph(n->tail, body, spelt);
  for (Span& a : n->after) CoverClosingDigraph(a, body, spelt);
  for (Node* c : n->children) CoverClosingDigraphs(c, body, spelt);
  for (Group& g : n->groups) {
    for (Span& l : g.labels) CoverClosingDigraph(l, body, spelt);
    CoverClosingDigraphs(g.body, body, spelt);
  }
}

int ClampWidth(int width) {
  return std::clamp(width, kMinDiagramWidth, kMaxDiagramWidth);
}

// The body as one text, without its closing brace.
StatementTree WholeText(std::u16string_view body) {
  StatementTree tree;
  Node* root = tree.Make(NodeKind::kSequence);
  tree.set_root(root);
  uint32_t end = static_cast<uint32_t>(body.size());
  while (end > 0 && IsBlank(body[end - 1])) --end;
  if (end > 0 && body[end - 1] == u'}') --end;
  Node* text = tree.Make(NodeKind::kText);
  text->text = {0, end};
  root->children.push_back(text);
  return tree;
}

// Draws the body at the first depth whose diagram fits; the line and
// block records are filled only when asked for.
// Without `render`, only *drawn is filled: the tree, arranged.
std::u16string Draw(std::u16string_view body_text, int width,
                    std::chrono::milliseconds time_limit,
                    std::vector<PlacedText>* trace, std::vector<Rule>* rules,
                    std::vector<DrawnBlock>* blocks, StatementTree* drawn,
                    bool render = true) {
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  // Offsets are 32-bit; no service accepts a body anywhere near this.
  if (body_text.size() > 0xFFFFFF00u) return Fallback();
  if (body_text.size() > kMaxStructuredUnits) {
    StatementTree tree = WholeText(body_text);
    TextWrapper text(body_text);
    Arrange(tree, text, width);
    std::u16string cells =
        render ? Render(tree, text, trace, rules, blocks) : std::u16string();
    if (drawn) *drawn = std::move(tree);
    return cells;
  }
  std::vector<Token> tokens = Tokenize(body_text);
  // Blocks are found in the body with its digraphs spelt as brackets; the
  // text comes from the body as written.
  std::u16string spelt = SpellDigraphsAsBrackets(body_text, tokens);
  const std::u16string_view shape =
      spelt.empty() ? body_text : std::u16string_view(spelt);
  if (!spelt.empty()) tokens = Tokenize(shape);
  TextWrapper text(body_text);
  // A depth at or above what the body needs gives the tree already
  // tried: skip it, so a body too big at full depth costs few passes.
  int tried_from = std::numeric_limits<int>::max();
  for (const ParseDepth& depth : kDepths) {
    const bool nested = depth.mode == ParseDepth::Mode::kNested;
    if (nested && depth.levels >= tried_from) continue;
    if (depth.mode != ParseDepth::Mode::kWholeBodyAsText &&
        std::chrono::steady_clock::now() >= deadline) {
      continue;
    }
    int levels_needed = -1;
    StatementTree tree = ParseBody(shape, tokens, depth, &levels_needed);
    if (!spelt.empty()) CoverClosingDigraphs(tree.root(), body_text, spelt);
    if (nested && levels_needed >= 0) {
      tried_from = std::min(tried_from, levels_needed);
    }
    int64_t cells = Arrange(tree, text, width);
    if (cells <= MaxCells(body_text.size()) ||
        depth.mode == ParseDepth::Mode::kWholeBodyAsText) {
      // The tree holds spans of the body, not tokens: their memory goes
      // before the diagram's cells are made, which are as large.
      std::vector<Token>().swap(tokens);
      std::u16string().swap(spelt);
      std::u16string cells =
          render ? Render(tree, text, trace, rules, blocks) : std::u16string();
      if (drawn) *drawn = std::move(tree);
      return cells;
    }
  }
  return Fallback();
}

}  // namespace

std::u16string DrawDiagram(std::u16string_view body_text,
                           std::vector<PlacedText>* trace, int width,
                           std::chrono::milliseconds time_limit) {
  try {
    return Draw(body_text, ClampWidth(width), time_limit, trace, nullptr,
                nullptr, nullptr);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  if (trace) trace->clear();
  return Fallback();
}

DiagramLayout LayOutDiagram(std::u16string_view body_text, int width,
                            std::chrono::milliseconds time_limit) {
  DiagramLayout out;
  try {
    out.cells = Draw(body_text, ClampWidth(width), time_limit, &out.texts,
                     &out.rules, &out.blocks, &out.tree);
  } catch (const std::bad_alloc&) {
    out = DiagramLayout();
  } catch (const std::length_error&) {
    out = DiagramLayout();
  }
  if (out.rules.empty()) {
    // The fallback: one row of the engine's own text in a frame.
    out = DiagramLayout();
    out.cells = Fallback();
    out.width = static_cast<int>(kTooLarge.size()) + 2;
    out.height = 3;
    out.texts.push_back({1, 1, 0, 0, kTooLarge});
    out.rules = {{0, 0, 0, out.width - 1},
                 {2, 0, 2, out.width - 1},
                 {0, 0, 2, 0},
                 {0, out.width - 1, 2, out.width - 1}};
    out.blocks.push_back({BlockKind::kRawText, 0, 0, out.width - 1, 2, 0, {}});
    return out;
  }
  const Rule& top = out.rules.front();
  out.width = top.col1 + 1;
  out.height = static_cast<int>(out.cells.size() / out.width);
  return out;
}

StatementTree ArrangeDiagram(std::u16string_view body_text, int width,
                             std::chrono::milliseconds time_limit) {
  StatementTree tree;
  try {
    Draw(body_text, ClampWidth(width), time_limit, nullptr, nullptr, nullptr,
         &tree, /*render=*/false);
  } catch (const std::bad_alloc&) {
    tree = StatementTree();
  } catch (const std::length_error&) {
    tree = StatementTree();
  }
  return tree;
}

}  // namespace qvb
