/*
 * Checks SourceLexer token by token. Tokens prints each token as its kind label, adding its bytes
 * when it has visible text, and asserts that the tokens cover the input end to end with no gap or
 * overlap. Table cases cover literals with prefixes, escapes, digit separators and raw strings,
 * then comments, directives, splices, line-end forms and digraph braces. Further tests check line
 * counting when lexing stops partway through a text and starting a lexer with code already on its
 * line. They also check that the char16_t lexer gives the same kinds and offsets as the byte
 * lexer.
 */
#include "lex/source_lexer.h"

#include <string>

#include "gtest/gtest.h"

namespace qvb {
namespace {

// Short labels keep the expected strings in the case tables compact. "?" is returned only for a
// kind value the switch does not list.
const char* KindName(SourceTokenKind kind) {
  switch (kind) {
    case SourceTokenKind::kEnd:
      return "end";
    case SourceTokenKind::kCode:
      return "code";
    case SourceTokenKind::kOpenBrace:
      return "open";
    case SourceTokenKind::kCloseBrace:
      return "close";
    case SourceTokenKind::kLineEnd:
      return "eol";
    case SourceTokenKind::kSplice:
      return "splice";
    case SourceTokenKind::kString:
      return "str";
    case SourceTokenKind::kChar:
      return "chr";
    case SourceTokenKind::kRawString:
      return "raw";
    case SourceTokenKind::kLineComment:
      return "line";
    case SourceTokenKind::kBlockComment:
      return "block";
    case SourceTokenKind::kDirective:
      return "dir";
  }
  return "?";
}

// The tokens of `text` as "kind[bytes]" joined by spaces; line ends and
// blank-only code are given by kind alone.
std::string Tokens(const std::string& text) {
  SourceLexer lexer(text);
  std::string out;
  // covered holds the end of the previous token. Each new token must begin exactly there, so any
  // gap or overlap fails the check on the first token that shows it.
  size_t covered = 0;
  for (SourceToken t = lexer.Next(); t.kind != SourceTokenKind::kEnd;
       t = lexer.Next()) {
    EXPECT_EQ(t.begin, covered) << "every byte belongs to one token";
    covered = t.end;
    const std::string bytes = text.substr(t.begin, t.end - t.begin);
    if (!out.empty()) out += ' ';
    out += KindName(t.kind);
    // Structural tokens (line ends, splices and both braces) and tokens made only of spaces and
    // tabs print their kind alone. A bare "code" in a case therefore marks blank-only code, such
    // as the blanks before a block comment.
    if (t.kind != SourceTokenKind::kLineEnd &&
        t.kind != SourceTokenKind::kSplice &&
        t.kind != SourceTokenKind::kOpenBrace &&
        t.kind != SourceTokenKind::kCloseBrace &&
        bytes.find_first_not_of(" \t") != std::string::npos) {
      out += '[' + bytes + ']';
    }
  }
  // The last token must end at text.size(), so trailing bytes that no token covers fail here.
  EXPECT_EQ(covered, text.size());
  return out;
}

// An even run of backslashes leaves the closing quote unescaped. A stray apostrophe opens a
// character literal that ends at the line end. An apostrophe inside a number is a digit separator,
// but after "0" and before "|" it opens a literal. A raw string whose delimiter never reaches a
// paren is lexed as an ordinary string.
TEST(SourceLexerTest, Literals) {
  struct Case {
    const char* name;
    std::string text;
    std::string tokens;
  } cases[] = {
      {"escaped quote", R"(s = "a\"}";)", R"(code[s = ] str["a\"}"] code[;])"},
      {"even backslash run ends the string", R"(puts("x\\"); }{)",
       R"(code[puts(] str["x\\"] code[); ] close open)"},
      {"a string ending in three escaped backslashes", R"("\\\\\\" x)",
       R"(str["\\\\\\"] code[ x])"},
      {"braces and quotes in character literals",
       R"(c == '{' || c == '}' || c == '"' || c == '\'' || c == '\"')",
       R"(code[c == ] chr['{'] code[ || c == ] chr['}'] code[ || c == ] )"
       R"(chr['"'] code[ || c == ] chr['\''] code[ || c == ] chr['\"'])"},
      {"string ends at an unescaped line end", "s = \"open {\nx;",
       "code[s = ] str[\"open {] eol code[x;]"},
      {"stray apostrophe costs the rest of its line only", "don't {\nf() {",
       "code[don] chr['t {] eol code[f() ] open"},
      {"escaped line end continues a string", "\"a\\\nb\" x",
       "str[\"a\\\nb\"] code[ x]"},
      {"prefixes belong to the literal", "L\"w\" u8\"u\" U'c' x+u\"v\"",
       "str[L\"w\"] code str[u8\"u\"] code chr[U'c'] code[ x+] "
       "str[u\"v\"]"},
      {"a name ending like a prefix is no prefix", "xL\"a\"",
       "code[xL] str[\"a\"]"},
      {"digit separators", "n = 1'000'000 + 0x7FFF'FFFF + .5'5; c = 'x';",
       "code[n = 1'000'000 + 0x7FFF'FFFF + .5'5; c = ] chr['x'] code[;]"},
      {"an apostrophe before no digit or letter opens a literal",
       "x = 0'|'; y = 1'", "code[x = 0] chr['|'] code[; y = 1] chr[']"},
      {"raw string over lines", "R\"d(a\"}\n)\"b)d\" x",
       "raw[R\"d(a\"}\n)\"b)d\"] code[ x]"},
      {"raw string without a delimiter's paren is a string", "R\"a b(\" x",
       "str[R\"a b(\"] code[ x]"},
      {"raw string that never closes runs to the end", "u8R\"(x\n}\n",
       "raw[u8R\"(x\n}\n]"},
  };
  // Each failure names its case, since one test loops over many inputs.
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.name;
}

// A "#" opens a directive only when nothing but blanks and comments comes before it on its line,
// and a lone CR starts such a line. The directive then runs on through splices and through block
// comments that span lines, and it takes in its trailing line comment. "<%" and "%>" count as
// braces, and "%:" counts as "#".
TEST(SourceLexerTest, CommentsDirectivesAndLineEnds) {
  struct Case {
    const char* name;
    std::string text;
    std::string tokens;
  } cases[] = {
      {"line comment stops at the line end", "a; // c {\nb",
       "code[a; ] line[// c {] eol code[b]"},
      {"escaped line end continues a line comment", "// c \\\n{ x\ny",
       "line[// c \\\n{ x] eol code[y]"},
      {"block comment", "a/*x\n}*/b", "code[a] block[/*x\n}*/] code[b]"},
      {"the opener's star never closes", "/*/ b */c",
       "block[/*/ b */] code[c]"},
      {"shortest block comment", "/**/c", "block[/**/] code[c]"},
      {"open block comment runs to the end", "/* {", "block[/* {]"},
      {"slash alone is code", "a / b", "code[a / b]"},
      {"directive at the start of a line", "#if A\nx",
       "dir[#if A] eol code[x]"},
      {"directive after blanks and a comment", "  /* c */ #define X {\n",
       "code block[/* c */] code dir[#define X {] eol"},
      {"# after code is code", "a # b\n", "code[a # b] eol"},
      {"directive continues after a backslash", "#define A \\\n  {\nb",
       "dir[#define A \\\n  {] eol code[b]"},
      {"directive goes on through a comment over lines",
       "#define A 1 /* it's\n { */\nb",
       "dir[#define A 1 /* it's\n { */] eol code[b]"},
      {"directive ends with its line comment", "#endif // x {\nb",
       "dir[#endif // x {] eol code[b]"},
      {"stray apostrophe in a directive", "#error don't\n{",
       "dir[#error don't] eol open"},
      {"digit separators in a directive", "#if 1'0'0 > 0'|'/*\n*/\n{",
       "dir[#if 1'0'0 > 0'|'/*\n*/] eol open"},
      {"splice outside a directive", "a \\\n#b", "code[a ] splice code[#b]"},
      {"line ends: LF, CR LF and a lone CR", "a\nb\r\nc\rd",
       "code[a] eol code[b] eol code[c] eol code[d]"},
      {"a lone CR starts a new line for directives", "x\r#if 1\r",
       "code[x] eol dir[#if 1] eol"},
      {"digraph braces", "f() <% a<%b; %>c%>",
       "code[f() ] open code[ a] open code[b; ] close code[c] close"},
      {"percent and less-than alone are code", "a % b < c %= 2 <= 3",
       "code[a % b < c %= 2 <= 3]"},
      {"a word after a digit separator in a directive goes on with the "
       "number, as in code",
       "#x 1'U'M /*\n*/\n", "dir[#x 1'U'M /*\n*/] eol"},
      {"and after a point", "#x 1.U'M /*\n*/\n", "dir[#x 1.U'M /*\n*/] eol"},
      {"digraph directive at the start of a line", "  %:if A\nx %: y",
       "code dir[%:if A] eol code[x %: y]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.name;
}

TEST(SourceLexerTest, CountsLinesAndResumesMidText) {
  const std::string text = "a\r\nb\rc\n/* x\r\n y */ \"s\\\n\" R\"(\n)\"\nz";
  SourceLexer lexer(text);
  while (lexer.position() < text.find('z')) lexer.Next();
  // Lines count from 1, so standing on "z" after seven line ends gives 8. The line ends inside the
  // block comment, the spliced string and the raw string all count.
  EXPECT_EQ(lexer.line(), 8);
  EXPECT_EQ(CountLineEnds(text), 7);

  // Right after a `{` code stands on the line: a `#` starts no directive.
  SourceLexer body("{ #x\n#y", 1, /*line_has_code=*/true);
  // Because the line already has code, "{ #x" is one code token. After the line end, "#y" opens a
  // fresh line and so is a directive.
  EXPECT_EQ(body.Next().kind, SourceTokenKind::kCode);
  EXPECT_EQ(body.Next().kind, SourceTokenKind::kLineEnd);
  EXPECT_EQ(body.Next().kind, SourceTokenKind::kDirective);
  EXPECT_EQ(body.Next().kind, SourceTokenKind::kEnd);
  // Past the end, Next keeps returning kEnd, so further calls are allowed.
  EXPECT_EQ(body.Next().kind, SourceTokenKind::kEnd);
}

// The engine reads bodies widened to 16-bit units: the same text gives the
// same tokens at the same offsets, and a unit past Latin-1 is a word unit.
TEST(SourceLexerTest, ReadsWidenedTextAsItReadsBytes) {
  // Between them the texts use digraphs, escapes, raw strings, directives, splices and CR LF, so
  // that each lexing path runs in both widths.
  const std::string kTexts[] = {
      "f() <% s = \"a\\\"b\"; c = '\\''; n = 1'000; %>\n",
      "  #if A /* x\n y */ B\nx = u8R\"d(q)\")d\"; // c \\\n d\r\n",
      "it's \"open\nR\"(raw\n)\" %:x\n%:define Y\\\n 1\n",
  };
  for (const std::string& text : kTexts) {
    // These texts are ASCII, so widening keeps every unit at the same offset, and token boundaries
    // must match one for one.
    const std::u16string wide(text.begin(), text.end());
    SourceLexer bytes(text);
    BasicSourceLexer<char16_t> units(wide);
    // Both lexers advance in lockstep. The loop stops on kEnd only after the unit lexer has been
    // checked to agree.
    for (SourceToken b = bytes.Next(), u = units.Next();;
         b = bytes.Next(), u = units.Next()) {
      ASSERT_EQ(b.kind, u.kind) << text << " at " << b.begin;
      ASSERT_EQ(b.begin, u.begin) << text;
      ASSERT_EQ(b.end, u.end) << text;
      if (b.kind == SourceTokenKind::kEnd) break;
    }
    EXPECT_EQ(bytes.line(), units.line()) << text;
  }
  // U+4E2D U+6587 before a quote: a word, then the literal on its own.
  BasicSourceLexer<char16_t> cjk(u"\u4E2D\u6587\"s\" #");
  // Both CJK units are word units, so they form one code token ending at offset 2, and the quote
  // that follows still starts a string literal of its own.
  SourceToken t = cjk.Next();
  EXPECT_EQ(t.kind, SourceTokenKind::kCode);
  EXPECT_EQ(t.end, 2u);
  EXPECT_EQ(cjk.Next().kind, SourceTokenKind::kString);
}

}  // namespace
}  // namespace qvb
