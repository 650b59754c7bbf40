/*
 * Feeds short texts to CParser and compares the resulting tokens, their lines, columns and
 * offsets, and the escaping of strings. A tokenizer is first given its separators, comments and
 * escape mode, by hand or through the ready-made ST and IL settings, and then parses; a new parse
 * replaces the earlier tokens. Plain separators vanish between words, while token separators come
 * out as tokens. Parse answers false on null and on an open quote or comment, but tokens cut
 * before the open end can still be read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Parser.h"

namespace {

// Copies the texts out, so the result stays valid after the parser it came from is gone, as in ST
// and IL below.
std::vector<std::wstring> Tokens(const CParser& p) {
  std::vector<std::wstring> out;
  for (int i = 0; i < p.GetTokenCount(); ++i) out.push_back(p.GetToken(i).str());
  return out;
}

std::vector<std::wstring> ST(const wchar_t* text) {
  CParser p(nullptr, 0, L'\'', L'\\', nullptr);
  CParser::CreateSTtokenizer(&p, true, true);
  EXPECT_TRUE(p.Parse(text)) << text;
  return Tokens(p);
}

std::vector<std::wstring> IL(const wchar_t* text) {
  CParser p(nullptr, 0, L'\'', L'\\', nullptr);
  CParser::CreateILtokenizer(&p);
  EXPECT_TRUE(p.Parse(text)) << text;
  return Tokens(p);
}

using V = std::vector<std::wstring>;

}  // namespace

TEST(ParserTokenizer, TokenSeparatorsAreTokensOfTheirOwn) {
  CParser p(nullptr, 0, L'\'', L'\\', nullptr);
  p.AddTokSep(L":");
  p.AddTokSep(L"#");
  ASSERT_TRUE(p.Parse(L"P:MAIN:PRG#12"));
  EXPECT_EQ(Tokens(p), (V{L"P", L":", L"MAIN", L":", L"PRG", L"#", L"12"}));
}

TEST(ParserTokenizer, LongestSeparatorWinsAndWordsAreTokensToo) {
  CParser p;
  p.SetSeps(L" ");
  p.AddTokSep(L":");
  p.AddTokSep(L":=");
  p.AddTokSep(L"#defvar");
  p.AddTokSep(L"#");
  // ":" was added before ":=" but "#defvar" before "#", so length decides and not the order of
  // adding; x#y falls back to "#".
  ASSERT_TRUE(p.Parse(L"a:=b:c #defvar x#y"));
  EXPECT_EQ(Tokens(p), (V{L"a", L":=", L"b", L":", L"c", L"#defvar", L"x", L"#", L"y"}));
}

TEST(ParserTokenizer, StructuredTextBoundaries) {
  // In structured text line breaks and comments leave no token. A single dot stays inside a word,
  // as in %IX0.1, but ".." cuts 1..10 into three tokens, and a minus sign is a token even directly
  // before a digit.
  struct Case {
    const wchar_t* text;
    V tokens;
  } cases[] = {
      {L"x:=a<=b**2;", {L"x", L":=", L"a", L"<=", L"b", L"**", L"2", L";"}},
      {L"IF a<>b THEN c:=-1; END_IF;", {L"IF", L"a", L"<>", L"b", L"THEN", L"c", L":=", L"-", L"1", L";", L"END_IF", L";"}},
      {L"fb(IN:=x, Q=>y);", {L"fb", L"(", L"IN", L":=", L"x", L",", L"Q", L"=>", L"y", L")", L";"}},
      {L"i?=j", {L"i", L"?=", L"j"}},
      {L"a&b?c", {L"a", L"&", L"b", L"?", L"c"}},
      // A sign after a typed-constant prefix, inside a real's exponent and in dates is a token.
      {L"INT#-5 INT#5", {L"INT#", L"-", L"5", L"INT#5"}},
      {L"1.5E-3 1.5E3", {L"1.5E", L"-", L"3", L"1.5E3"}},
      {L"D#2020-01-05", {L"D#2020", L"-", L"01", L"-", L"05"}},
      {L"TOD#12:30:00", {L"TOD#12", L":", L"30", L":", L"00"}},
      {L"T#1h2m3s", {L"T#1h2m3s"}},
      {L"CASE x OF 1..10:", {L"CASE", L"x", L"OF", L"1", L"..", L"10", L":"}},
      // Member paths after "]" arrive as one token beginning with "." or "^.".
      {L"a[1].b.c := p^.x;", {L"a", L"[", L"1", L"]", L".b.c", L":=", L"p^.x", L";"}},
      {L"a[1]^.b a[2]^", {L"a", L"[", L"1", L"]", L"^.b", L"a", L"[", L"2", L"]", L"^"}},
      {L"s := 'it$'s a:=b' ;", {L"s", L":=", L"'it$'s a:=b'", L";"}},
      {L"w := \"wide (* no comment *)\";", {L"w", L":=", L"\"wide (* no comment *)\"", L";"}},
      {L"STRING#'x y'", {L"STRING#'x y'"}},
      {L"a (* comment\n over lines *) b // rest of line\nc", {L"a", L"b", L"c"}},
      {L"{IL} LD a {IL}", {L"{IL}", L"LD", L"a", L"{IL}"}},
      {L"%IX0.1 __POU__ 16#FF", {L"%IX0.1", L"__POU__", L"16#FF"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ST(c.text), c.tokens) << c.text;
}

TEST(ParserTokenizer, InstructionListBoundaries) {
  // Unlike in structured text, line breaks are tokens here and "]^" is one token, so the member
  // path after it begins with ".c".
  EXPECT_EQ(IL(L"lbl: LD a (* c *)\n\tST b[1,2]^.c\n"),
            (V{L"lbl", L":", L"LD", L"a", L"\n", L"ST", L"b", L"[", L"1", L",", L"2", L"]^", L".c", L"\n"}));
  // The minus sign does not cut in instruction lists: the date stays whole up to its first colon.
  EXPECT_EQ(IL(L"LD DT#2020-01-01-12:30:00"), (V{L"LD", L"DT#2020-01-01-12", L":", L"30", L":", L"00"}));
  EXPECT_EQ(IL(L"ADD -5\r\n{SRC:\"Prog/Act\"}"), (V{L"ADD", L"-5", L"\n", L"{", L"SRC", L":", L"\"Prog/Act\"", L"}"}));
  EXPECT_EQ(IL(L"VAR x : INT := 5; END_VAR"), (V{L"VAR", L"x", L":", L"INT", L":=", L"5", L";", L"END_VAR"}));
  EXPECT_EQ(IL(L"a : ARRAY[0..9] OF INT;"), (V{L"a", L":", L"ARRAY", L"[", L"0", L"..", L"9", L"]", L"OF", L"INT", L";"}));
}

// Characters that begin a separator or a comment of two characters are told
// by the character after them, within a word, at its end and at the text's.
TEST(ParserTokenizer, CharactersThatBeginTwoCharacterSeparators) {
  struct Case {
    const wchar_t* text;
    V tokens;
  } il[] = {
      {L"a.b..c.", {L"a.b", L"..", L"c."}},
      {L".x ..y...", {L".x", L"..", L"y", L"..", L"."}},
      {L"x:y:=z:", {L"x", L":", L"y", L":=", L"z", L":"}},
      {L"a(*c*)b(c(*", {L"a", L"b", L"(", L"c"}},
      {L"a]^b]c]", {L"a", L"]^", L"b", L"]", L"c", L"]"}},
      {L"(*x*):=(", {L":=", L"("}},
      {L"p.'q.r'.s:", {L"p.'q.r'.s", L":"}},
      {L"a.\nb:\n:", {L"a.", L"\n", L"b", L":", L"\n", L":"}},
  };
  for (const Case& c : il) {
    CParser p(nullptr, 0, L'\'', L'\\', nullptr);
    CParser::CreateILtokenizer(&p);
    // An open comment at the end fails the cut; its tokens are kept.
    const bool closed = p.Parse(c.text);
    // The search starts at the last two characters, so it finds just a "(*" that ends the text. In
    // "a(*c*)b(c(*" it starts at 9 of 11 and matches, so the parse must fail; the closed comment
    // at 1 is not seen.
    EXPECT_EQ(closed, std::wstring(c.text).find(L"(*", std::wstring(c.text).size() - 2) == std::wstring::npos) << c.text;
    EXPECT_EQ(Tokens(p), c.tokens) << c.text;
  }
  const Case st[] = {
      {L"a**b*c<>d<e<=f>g>=h", {L"a", L"**", L"b", L"*", L"c", L"<>", L"d", L"<", L"e", L"<=", L"f", L">", L"g", L">=", L"h"}},
      {L"a//b\nc/d(*e*)?=f?", {L"a", L"c", L"/", L"d", L"?=", L"f", L"?"}},
      {L"x:=y.z..w=>v", {L"x", L":=", L"y.z", L"..", L"w", L"=>", L"v"}},
  };
  for (const Case& c : st) EXPECT_EQ(ST(c.text), c.tokens) << c.text;
  // A character that begins a longer separator too is matched against the list.
  CParser p;
  p.SetSeps(L" ");
  p.AddTokSep(L".");
  p.AddTokSep(L".:.");
  p.AddTokSep(L":");
  // At the first dot ".:." matches whole. After c the text goes on with ".:d", which does not
  // match it, so the dot and the colon come out singly.
  ASSERT_TRUE(p.Parse(L"a.:.b.c.:d"));
  EXPECT_EQ(Tokens(p), (V{L"a", L".:.", L"b", L".", L"c", L".", L":", L"d"}));
}

TEST(ParserTokenizer, PositionsCountLinesColumnsAndOffsets) {
  CParser p;
  CParser::CreateILtokenizer(&p);
  // "(* x\n *)" spans a line; the quoted text spans another one.
  ASSERT_TRUE(p.Parse(L"LD a\n(* x\n *) ST 'p\nq' b"));
  ASSERT_EQ(p.GetTokenCount(), 6);
  EXPECT_EQ(p.GetToken(2).str(), L"\n");
  EXPECT_EQ(p.GetLine(2), 0);
  EXPECT_EQ(p.GetStart(2), 4);
  EXPECT_EQ(p.GetToken(3).str(), L"ST");
  EXPECT_EQ(p.GetLine(3), 2);
  EXPECT_EQ(p.GetTokenPos(3).col, 4);
  EXPECT_EQ(p.GetStart(3), 14);
  EXPECT_EQ(p.GetEnd(3), 16);
  EXPECT_EQ(p.GetToken(4).str(), L"'p\nq'");
  EXPECT_EQ(p.GetLine(4), 2);
  EXPECT_EQ(p.GetToken(5).str(), L"b");
  EXPECT_EQ(p.GetLine(5), 3);
  EXPECT_EQ(p.GetTokenPos(5).col, 3);
  EXPECT_EQ(p.GetEndLine(), 3);
  // Offsets are wchar_t units: text before a token is reproduced exactly.
  EXPECT_EQ(p.GetSourceText().Mid(p.GetStart(4), p.GetEnd(4) - p.GetStart(4)), p.GetToken(4));
}

TEST(ParserTokenizer, UnclosedStringOrCommentFailsButKeepsTokens) {
  CParser p;
  CParser::CreateSTtokenizer(&p, true, true);
  EXPECT_FALSE(p.Parse(L"x := 'abc"));
  // The open string is kept as a token up to the end of the text, whereas an open comment leaves
  // none.
  EXPECT_EQ(Tokens(p), (V{L"x", L":=", L"'abc"}));
  EXPECT_FALSE(p.Parse(L"x (* open"));
  EXPECT_EQ(Tokens(p), (V{L"x"}));
  EXPECT_FALSE(p.Parse(nullptr));
  EXPECT_EQ(p.GetTokenCount(), 0);
  EXPECT_TRUE(p.Parse(L""));
  EXPECT_EQ(p.GetTokenCount(), 0);
  // An IEC escaped quote at the very end leaves the string open.
  EXPECT_FALSE(p.Parse(L"'abc$'"));
}

TEST(ParserTokenizer, EscapeModes) {
  CParser p(nullptr, 0, L'\'', L'\\', nullptr);
  p.SetSeps(L" ");
  p.SetEscapeMode(CParser::ESC_CHAR);
  ASSERT_TRUE(p.Parse(L"'a\\'b' c"));
  EXPECT_EQ(Tokens(p), (V{L"'a\\'b'", L"c"}));
  p.SetEscapeMode(CParser::ESC_NONE);
  // Without escapes the dollar is an ordinary character and the next quote closes the string; in
  // IEC mode this text would stay open.
  ASSERT_TRUE(p.Parse(L"'a$' b"));
  EXPECT_EQ(Tokens(p), (V{L"'a$'", L"b"}));
}

TEST(ParserTokenizer, NestedCommentsOnlyWithTheOption) {
  CParser p;
  p.SetSeps(L" ");
  p.AddComm(L"(*", L"*)");
  ASSERT_TRUE(p.Parse(L"a (* x (* y *) b *) c"));
  // The first "*)" ends the comment, so the second is left over as a plain word.
  EXPECT_EQ(Tokens(p), (V{L"a", L"b", L"*)", L"c"}));
  // Only the options change; the separator and the comment pair set before stay in force. Now each
  // "(*" needs its own "*)", so b falls inside the comment.
  p.SetOptions(CParser::TOK_OPT_NESTED_COMMENTS | 3);
  EXPECT_EQ(p.GetOptions(), 7);
  ASSERT_TRUE(p.Parse(L"a (* x (* y *) b *) c"));
  EXPECT_EQ(Tokens(p), (V{L"a", L"c"}));
}

TEST(ParserTokenizer, CharactersAboveAsciiInWordsAndSeparators) {
  CParser p;
  p.SetSeps(L" \u00A0");
  p.AddTokSep(L"\u2192");
  ASSERT_TRUE(p.Parse(L"Motor_\u00E4\u2192x\u00A0\u20ACy"));
  EXPECT_EQ(Tokens(p), (V{L"Motor_\u00E4", L"\u2192", L"x", L"\u20ACy"}));
}

TEST(ParserTokenizer, ModifyLineAndRemoveTokenKeepArraysAligned) {
  CParser p;
  p.SetSeps(L" \n");
  ASSERT_TRUE(p.Parse(L"a b\nc d"));
  p.ModifyLine(2, 40);
  p.RemoveToken(1);
  p.RemoveToken(99);  // out of range: ignored
  p.ModifyLine(-1, 3);
  EXPECT_EQ(Tokens(p), (V{L"a", L"c", L"d"}));
  EXPECT_EQ(p.GetLine(1), 40);
  EXPECT_EQ(p.GetLine(2), 1);
  EXPECT_EQ(p.GetStart(2), 6);
}

TEST(ParserTokenizer, EscapingForIecStrings) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"abc", L"abc"},
      {L"it's", L"it$'s"},
      {L"it$'s", L"it$'s"},        // already escaped: unchanged
      {L"100$", L"100$$"},         // lone dollar
      {L"a$$b", L"a$$b"},
      {L"l1\nl2\t\r", L"l1$Nl2$T$R"},
      {L"$0A and $N", L"$0A and $N"},
      {L"x\x01y", L"x$01y"},
      {L"say \"hi\"", L"say \"hi\""},
  };
  // Pairs such as $', $$, $N and $0A count as escaped already and are left alone. The control
  // character 1 has no letter form and becomes two hex digits, and a double quote stays as it is.
  for (const Case& c : cases) EXPECT_EQ(CParser::EscapeStringIEC(c.in).str(), c.out) << c.in;

  CParser p(nullptr, 0, L'\'', L'\\', nullptr);
  p.SetEscapeMode(CParser::ESC_CHAR);
  EXPECT_FALSE(p.StringNeedsEscaping(L"Motor_1"));
  EXPECT_TRUE(p.StringNeedsEscaping(L"'quoted'"));
  EXPECT_TRUE(p.StringNeedsEscaping(L"a\\b"));
  EXPECT_TRUE(p.StringNeedsEscaping(L"a$b"));
  EXPECT_TRUE(p.StringNeedsEscaping(L"a\nb"));
  // With ESC_NONE the backslash is an ordinary character, so the text that needed escaping above
  // no longer does.
  p.SetEscapeMode(CParser::ESC_NONE);
  EXPECT_FALSE(p.StringNeedsEscaping(L"a\\b"));
}

// A tokenizer as made takes the ST settings worked out once for the process;
// one that was used before has them built again. Both cut every text into
// the same tokens at the same places, in each form, and the first keeps its
// own escape, escape mode and options.
TEST(ParserTokenizer, FreshAndUsedSTTokenizersCutAlike) {
  const wchar_t* const texts[] = {
      L"x := a ** 2 <= b; // rest {IL} (* c *)\n",
      L"IF a<>b THEN y := 'it$'s' + \"w\\\"x\"; END_IF",
      L"(* (* nested *) still *) z := t#1s..5?=q=>r&s",
      L"v := caf\u00e9 \u20ac 1; {IL}LD x{IL}",
      L"a[1..2] := b / c - d * e, f > g < h = i ? j",
      L"s := 'open",
  };
  struct Form {
    bool ilMarks;
    bool lineComments;
    wchar_t quote;
    int escapeMode;
    int options;
  };
  const Form forms[] = {
      {true, true, L'\'', CParser::ESC_IEC, 3},
      {true, false, 0, CParser::ESC_CHAR, 7},
      {false, true, L'\'', CParser::ESC_NONE, 0},
      {false, false, L'"', CParser::ESC_IEC, 4},
  };
  for (const Form& f : forms) {
    // One fresh tokenizer serves all texts of a form. Mode and options are set first, to show that
    // CreateSTtokenizer leaves them alone.
    CParser fresh(nullptr, 0, f.quote, L'\\', nullptr);
    fresh.SetEscapeMode(f.escapeMode);
    fresh.SetOptions(f.options);
    CParser::CreateSTtokenizer(&fresh, f.ilMarks, f.lineComments);
    EXPECT_EQ(fresh.GetEscapeMode(), f.escapeMode);
    EXPECT_EQ(fresh.GetOptions(), f.options);
    for (const wchar_t* text : texts) {
      CParser used(nullptr, 0, f.quote, L'\\', nullptr);
      used.SetEscapeMode(f.escapeMode);
      used.SetOptions(f.options);
      // This parse is what makes the tokenizer a used one; without it both would be set up the
      // same way and the comparison would show nothing.
      used.Parse(L"LD x");
      CParser::CreateSTtokenizer(&used, f.ilMarks, f.lineComments);
      const bool freshOk = fresh.Parse(text);
      // The text with the open quote fails in some forms, so the two results must agree but need
      // not be true.
      EXPECT_EQ(freshOk, used.Parse(text)) << text;
      ASSERT_EQ(Tokens(fresh), Tokens(used)) << text << " " << f.ilMarks << f.lineComments << f.escapeMode;
      for (int i = 0; i < fresh.GetTokenCount(); ++i) {
        EXPECT_EQ(fresh.GetStart(i), used.GetStart(i)) << text << " " << i;
        EXPECT_EQ(fresh.GetLine(i), used.GetLine(i)) << text << " " << i;
      }
      EXPECT_EQ(fresh.StringNeedsEscaping(L"a\\b"), used.StringNeedsEscaping(L"a\\b"));
    }
  }
  // The forms differ where their options say.
  EXPECT_EQ(ST(L"a // b\n"), (V{L"a"}));
  CParser plain(nullptr, 0, L'\'', L'\\', nullptr);
  CParser::CreateSTtokenizer(&plain, false, false);
  // Without line comments "//" is two "/" tokens and the rest of the line is cut as usual.
  ASSERT_TRUE(plain.Parse(L"a // b {IL}"));
  EXPECT_EQ(Tokens(plain), (V{L"a", L"/", L"/", L"b", L"{IL}"}));
}
