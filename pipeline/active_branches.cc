/*
 * Tracks a stack of frames, one per open conditional, as directives are read in source order, and
 * after each directive recomputes dropped_ and uncertain_ from that stack. Directives outside any
 * conditional update the macro table, or mark their macros unknown under an undetermined branch.
 * Filter first reads the source up to a body, then lexes the body's text and keeps the tokens that
 * are compiled, together with the directives whose verdict keeps them. position_ and
 * line_has_code_ carry the read point between calls, which is why calls must move forward through
 * one source. ReadFile uses the same path only for its macros, then resets the read point and the
 * frames.
 */
#include "pipeline/active_branches.h"

#include <utility>

#include "lex/conditional_directive.h"
#include "lex/directive_tokens.h"
#include "lex/preprocessor_condition.h"
#include "lex/source_lexer.h"

namespace qvb {
namespace {

// The directive's name (`if`, `elifdef`, `define`, ...), or empty.
std::string_view NameOf(std::string_view directive) {
  // `%:` is the digraph spelling of `#`, so it takes two bytes to skip instead of one.
  const size_t hash = directive.starts_with("%:") ? 2 : 1;
  std::vector<DirectiveToken> tokens;
  TokenizeDirective(directive.substr(hash), 1, &tokens);
  if (tokens.empty() || tokens[0].kind != DirectiveTokenKind::kIdentifier) {
    return {};
  }
  return tokens[0].text;
}

// Appends `directive` with its `elif` spelt `if`: the branches before it
// are gone, so it opens what is left of its conditional.
void AppendAsIf(std::string_view directive, size_t offset, std::string& out,
                std::vector<size_t>* origins) {
  // Only the first `elif` is touched: its `e` and `l` are skipped, so `#elifdef X` becomes `#ifdef
  // X`. Each kept byte's origin stays its offset in the directive plus `offset`.
  const size_t elif = directive.find("elif");
  for (size_t i = 0; i < directive.size(); ++i) {
    if (elif != std::string_view::npos && (i == elif || i == elif + 1)) {
      continue;
    }
    out += directive[i];
    if (origins) origins->push_back(offset + i);
  }
}

}  // namespace

ActiveBranches::ActiveBranches(MacroTable macros)
    : macros_(std::move(macros)) {}

void ActiveBranches::Recount() {
  dropped_ = uncertain_ = false;
  for (const Frame& f : frames_) {
    // The code is dropped if any open frame drops it, and uncertain if any open frame is
    // undetermined.
    dropped_ = dropped_ || f.kind == FrameKind::kInert ||
               (f.kind == FrameKind::kDecided && !f.taking);
    uncertain_ = uncertain_ || f.kind == FrameKind::kUndetermined;
  }
}

ActiveBranches::Verdict ActiveBranches::Directive(std::string_view directive) {
  const Verdict verdict = ApplyDirective(directive);
  Recount();
  return verdict;
}

ActiveBranches::Verdict ActiveBranches::ApplyDirective(
    std::string_view directive) {
  const ConditionalDirective kind = ClassifyDirective(directive);
  // This is the state before this directive; Recount runs only after it returns.
  const bool dropped = dropped_;
  switch (kind.kind) {
    case Conditional::kIf: {
      if (dropped) {
        // Inside dropped code a nested conditional is never evaluated; its inert frame makes its
        // #else and #endif drop as well.
        frames_.push_back({FrameKind::kInert});
        return Verdict::kDrop;
      }
      const ConditionValue value = EvaluateCondition(directive, macros_);
      if (value == ConditionValue::kUnknown) {
        // The whole conditional stays as written, so this #if and its matching #endif are both
        // kept.
        frames_.push_back({FrameKind::kUndetermined});
        return Verdict::kKeep;
      }
      const bool taken = value == ConditionValue::kTrue;
      frames_.push_back({FrameKind::kDecided, taken, taken});
      return Verdict::kDrop;
    }
    case Conditional::kElse: {
      // One that began before the text read is no business of ours.
      if (frames_.empty()) return dropped ? Verdict::kDrop : Verdict::kKeep;
      Frame& f = frames_.back();
      if (f.kind == FrameKind::kInert) return Verdict::kDrop;
      if (f.kind == FrameKind::kUndetermined) return Verdict::kKeep;
      // Once a branch has been taken, every later #elif or #else starts a branch that is not
      // compiled.
      if (f.taken) {
        f.taking = false;
        return Verdict::kDrop;
      }
      if (NameOf(directive) == "else") {
        f.taking = f.taken = true;
        return Verdict::kDrop;
      }
      const ConditionValue value = EvaluateCondition(directive, macros_);
      if (value == ConditionValue::kUnknown) {
        // The frame turns undetermined, so the #endif that closes it is kept to match the #if this
        // #elif becomes.
        f = {FrameKind::kUndetermined};
        return Verdict::kKeepAsIf;
      }
      f.taking = f.taken = value == ConditionValue::kTrue;
      return Verdict::kDrop;
    }
    case Conditional::kEndif: {
      if (frames_.empty()) return dropped ? Verdict::kDrop : Verdict::kKeep;
      // An #endif is kept only when it closes an undetermined frame, whose #if was kept.
      const FrameKind popped = frames_.back().kind;
      frames_.pop_back();
      return popped == FrameKind::kUndetermined ? Verdict::kKeep
                                                : Verdict::kDrop;
    }
    case Conditional::kNone:
      break;
  }
  if (dropped) return Verdict::kDrop;
  // uncertain_ still describes the state before this directive, which for a non-conditional
  // directive is the state it sits in.
  if (uncertain_) {
    macros_.ApplyDirectiveAsUnknown(directive);
  } else {
    macros_.ApplyDirective(directive);
  }
  return Verdict::kKeep;
}

void ActiveBranches::ReadSource(std::string_view source, size_t end) {
  // Text before position_ has been read already, so its directives are not applied twice.
  if (end <= position_) return;
  SourceLexer lexer(source.substr(0, end), position_, line_has_code_);
  for (SourceToken t = lexer.Next(); t.kind != SourceTokenKind::kEnd;
       t = lexer.Next()) {
    if (t.kind == SourceTokenKind::kDirective) {
      Directive(source.substr(t.begin, t.end - t.begin));
    }
  }
  position_ = end;
}

void ActiveBranches::ReadFile(std::string_view text) {
  position_ = 0;
  line_has_code_ = false;
  ReadSource(text, text.size());
  // Only the macros outlast the file; the next source is read from its own start with no open
  // conditional.
  position_ = 0;
  frames_.clear();
  Recount();
}

std::string ActiveBranches::Filter(
    std::string_view source, size_t body_begin, size_t body_end,
    std::string_view body_text, std::vector<size_t>* origins,
    std::vector<std::pair<size_t, size_t>>* not_compiled) {
  ReadSource(source, body_begin);
  std::string out;
  out.reserve(body_text.size());
  if (origins) origins->clear();
  if (not_compiled) not_compiled->clear();
  // Most bodies hold no directive: where the code is compiled, all of it
  // stays, with nothing to read.
  if (!dropped_ && body_text.find('#') == std::string_view::npos &&
      body_text.find("%:") == std::string_view::npos) {
    if (origins) {
      origins->resize(body_text.size());
      for (size_t i = 0; i < body_text.size(); ++i) (*origins)[i] = i;
    }
    position_ = body_end;
    // The body ends at its closing brace, so the rest of that line follows code, and a `#` there
    // does not start a directive.
    line_has_code_ = true;
    return std::string(body_text);
  }
  auto keep = [&](size_t begin, size_t end) {
    out.append(body_text.substr(begin, end - begin));
    if (origins) {
      for (size_t i = begin; i < end; ++i) origins->push_back(i);
    }
  };
  // A body starts right after its `{`, so code stands on its first line.
  SourceLexer lexer(body_text, 0, /*line_has_code=*/true,
                    SourceForm::kNormalisedBody);
  // The line end right after a directive belongs to it and is kept only with it, so a dropped
  // directive leaves no empty line behind.
  bool after_directive = false;
  bool directive_kept = false;
  for (SourceToken t = lexer.Next(); t.kind != SourceTokenKind::kEnd;
       t = lexer.Next()) {
    if (t.kind == SourceTokenKind::kDirective) {
      const std::string_view text = body_text.substr(t.begin, t.end - t.begin);
      const Verdict verdict = Directive(text);
      after_directive = true;
      directive_kept = verdict != Verdict::kDrop;
      if (verdict == Verdict::kKeep) keep(t.begin, t.end);
      if (verdict == Verdict::kKeepAsIf)
        AppendAsIf(text, t.begin, out, origins);
      continue;
    }
    const bool line_end = t.kind == SourceTokenKind::kLineEnd;
    // The body's last closing brace is kept even in dropped code, so the text stays closed.
    const bool last =
        t.end == body_text.size() && t.kind == SourceTokenKind::kCloseBrace;
    if (line_end && after_directive) {
      if (directive_kept) keep(t.begin, t.end);
    } else if (last || !dropped_) {
      keep(t.begin, t.end);
    } else if (not_compiled) {
      // Adjacent tokens merge into one range: [10,15) followed by [15,16) becomes [10,16).
      if (!not_compiled->empty() && not_compiled->back().second == t.begin) {
        not_compiled->back().second = t.end;
      } else {
        not_compiled->emplace_back(t.begin, t.end);
      }
    }
    after_directive = false;
  }
  position_ = body_end;
  line_has_code_ = true;
  return out;
}

}  // namespace qvb
