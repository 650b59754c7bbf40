// Declaration scanner: token boundaries, typed literals, addresses, numbers,
// strings, comments in both End-Of-Line modes, line bookkeeping and errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestCaseName.h"
#include "parse/ParserDeclState.h"

using parser::DeclScanAll;
using parser::SDeclToken;

namespace {

// Token codes (255 + symbol number).
enum : int {
  // Apart from UNDEF, the values are written out as numbers, so a changed numbering in the grammar
  // shows up here as failing tests. IDENT, for example, is symbol 11: 255 + 11 = 266.
  END = 0, UNDEF = parser::DECL_TOKEN_UNEXPECTED, CARET = 258, REF_TO = 259, ASSIGN = 260, SEMI = 261, COLON = 262, CHAR_STRING = 263,
  CHAR_WSTRING = 264, COMMA = 265, IDENT = 266, SIGNED_IDENT = 267, LBRACKET = 268, LPAREN = 269, RPAREN = 272,
  MINUS = 275, BIN = 278, OCT = 279, HEX = 280, INTNUM = 281, SIGNED_INT = 282, REALNUM = 283, KW_TRUE = 284,
  LC_TRUE = 286, UC_FALSE = 289, ADR = 290, DOT = 291, HASH = 292, DOTDOT = 293, VARINPUT = 294, END_VAR = 299,
  VAR = 308, INT = 310, TIME = 326, DATE = 328, DATE_LIT = 334, TIME_LIT = 336, LTIME_LIT = 337, DT_LIT = 338, LDT_LIT = 339,
  TOD_LIT = 340, LTOD_LIT = 341, C_COMMENT = 342, CPP_COMMENT = 343, IEC_COMMENT = 344, PRAGMA = 345, AT = 346,
  DB_ADDRESS = 347, DB_ALIAS = 348, REL_MAPPING = 349, EOL = 351, PROGRAM = 352
};

// Drops texts and locations, so that a whole token sequence can be compared in one expectation.
std::vector<int> Codes(const std::vector<SDeclToken>& tokens) {
  std::vector<int> codes;
  for (const SDeclToken& t : tokens) codes.push_back(t.code);
  return codes;
}

// With eol false, line feeds and comments yield no tokens; with true they do, which changes the
// expected lists.
std::vector<int> Scan(const char* text, bool eol = false) { return Codes(DeclScanAll(text, eol)); }

}  // namespace

// A keyword must cover the whole word: VARx is longer than VAR, so the scanner gives one IDENT and
// not VAR followed by x.
TEST(ParserDeclScannerTest, KeywordsFoldCaseButNotIdentifiersThatStartWithThem) {
  EXPECT_EQ(Scan("var_input Var_Input VAR_INPUT"), (std::vector<int>{VARINPUT, VARINPUT, VARINPUT, END}));
  EXPECT_EQ(Scan("VAR VARx END_VAR"), (std::vector<int>{VAR, IDENT, END_VAR, END}));
  // The question mark has no code of its own here; it arrives with the same code as ADR.
  EXPECT_EQ(Scan("program ADR adr AT at ?"), (std::vector<int>{PROGRAM, ADR, ADR, AT, AT, ADR, END}));
}

// One input and the codes it must give. A list that ends in END was scanned to the end of the
// text; one that holds just UNDEF stopped at the first piece the scanner could not accept.
struct LexCase {
  const char* text;
  std::vector<int> codes;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as LexCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const LexCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << " -> " << ::testing::PrintToString(c.codes);
}

class ParserDeclScannerCases : public ::testing::TestWithParam<LexCase> {};

TEST_P(ParserDeclScannerCases, SplitsAsSpecified) {
  EXPECT_EQ(Scan(GetParam().text), GetParam().codes) << GetParam().text;
}

// Near misses fall apart into smaller tokens instead of failing. T#5 has no unit, so it becomes
// IDENT, HASH, INTNUM. DATE#2020-1-1 lacks two-digit parts, so each -1 is read as a SIGNED_INT.
// TOD takes three fraction digits, which leaves the 4 of .1234 as an INTNUM of its own. The digit
// 2 is not binary, so 2#2 is three tokens. Test names must be unique within the suite, and
// spelling out blanks keeps "-a" and "- a" apart.
INSTANTIATE_TEST_SUITE_P(
    Literals, ParserDeclScannerCases,
    ::testing::Values(
        // typed-literal prefixes are all upper or all lower case
        LexCase{"Time#1s", {TIME, HASH, INTNUM, IDENT, END}}, LexCase{"TIME#1s", {TIME_LIT, END}},
        LexCase{"time#1s", {TIME_LIT, END}}, LexCase{"T#1h30m", {TIME_LIT, END}}, LexCase{"T#1d_2h", {TIME_LIT, END}},
        LexCase{"T#1.5s", {TIME_LIT, END}}, LexCase{"T#-5s", {TIME_LIT, END}},
        LexCase{"T#5", {IDENT, HASH, INTNUM, END}}, LexCase{"T#10ms", {TIME_LIT, END}},
        LexCase{"LT#5us", {LTIME_LIT, END}}, LexCase{"T#5us", {IDENT, HASH, INTNUM, IDENT, END}},
        LexCase{"D#2020-01-01", {DATE_LIT, END}},
        LexCase{"DATE#2020-1-1", {DATE, HASH, INTNUM, SIGNED_INT, SIGNED_INT, END}},
        LexCase{"DT#2020-01-01-10:20:30", {DT_LIT, END}}, LexCase{"LDT#2020-01-01-10:20:30.1_2_", {LDT_LIT, END}},
        LexCase{"TOD#10:00:00.123", {TOD_LIT, END}}, LexCase{"TOD#10:00:00.1234", {TOD_LIT, INTNUM, END}},
        LexCase{"LTOD#10:00:00.123456789", {LTOD_LIT, END}}, LexCase{"bool#true BOOL#FALSE", {LC_TRUE, UC_FALSE, END}},
        // addresses, relative mappings and aliases
        LexCase{"%IX0.1", {DB_ADDRESS, END}}, LexCase{"%MW1.2", {DB_ADDRESS, END}}, LexCase{"%Q*", {DB_ADDRESS, END}},
        LexCase{"%MW100", {UNDEF}}, LexCase{"%X2", {REL_MAPPING, END}}, LexCase{"%B3.1", {REL_MAPPING, END}},
        LexCase{"abc.1", {DB_ALIAS, END}}, LexCase{"X.1.2", {DB_ALIAS, END}},
        LexCase{"x1.5", {IDENT, DOT, INTNUM, END}},
        // numbers
        LexCase{"1_000", {INTNUM, END}}, LexCase{"16#FF_FF", {HEX, END}}, LexCase{"2#1010_", {BIN, END}},
        LexCase{"8#17", {OCT, END}}, LexCase{"1.5e3_0", {REALNUM, END}}, LexCase{"-2.5", {REALNUM, END}},
        LexCase{"2#2", {INTNUM, HASH, INTNUM, END}}, LexCase{"8#8", {INTNUM, HASH, INTNUM, END}},
        LexCase{"1..5", {INTNUM, DOTDOT, INTNUM, END}}, LexCase{"a -1", {IDENT, SIGNED_INT, END}},
        LexCase{"-a", {SIGNED_IDENT, END}}, LexCase{"- a", {MINUS, IDENT, END}},
        // strings
        LexCase{"'a$41b'", {CHAR_STRING, END}}, LexCase{"\"a$0041\"", {CHAR_WSTRING, END}}, LexCase{"'$G'", {UNDEF}},
        LexCase{"'open", {UNDEF}},
        // REF_TO needs spaces, not tabs
        LexCase{"REF_TO  x", {REF_TO, IDENT, END}}, LexCase{"REF_TO\tx", {IDENT, IDENT, END}},
        // comments are skipped outside End-Of-Line mode
        LexCase{"a (* text *) b // tail\n{ pragma } /* c */", {IDENT, IDENT, END}}, LexCase{"a (* open", {IDENT, END}}),
    [](const ::testing::TestParamInfo<LexCase>& info) {
      // Blanks and tabs are what some cases are about.
      return testcase::Name(info.param.text, testcase::Blanks::Spell);
    });

TEST(ParserDeclScannerTest, TokenTextsAndLocations) {
  // The size check is a lower bound because just the first two tokens matter here; how the quotes
  // on the second line are split is left open.
  const std::vector<SDeclToken> tokens = DeclScanAll("x :\n  'it''", false);
  ASSERT_GE(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].code, IDENT);
  EXPECT_EQ(tokens[0].text, "x");
  // Columns count from 1: x stands in column 1, the blank in 2 and the colon in 3.
  EXPECT_EQ(tokens[0].firstColumn, 1);
  EXPECT_EQ(tokens[1].code, COLON);
  EXPECT_EQ(tokens[1].firstColumn, 3);

  // The literal starts in column 3 after two blanks and is five characters long, the line feed
  // included, so it fills columns 3 to 7. The blank takes 8 and c lands in 9, although it is
  // really the third character of its line.
  const std::vector<SDeclToken> strings = DeclScanAll("  'a\nb' c", false);
  ASSERT_EQ(strings.size(), 3u);
  EXPECT_EQ(strings[0].text, "'a\nb'");
  EXPECT_EQ(strings[0].firstLine, 2);  // line feeds inside the match are counted first
  EXPECT_EQ(strings[0].firstColumn, 3);
  EXPECT_EQ(strings[1].firstLine, 2);
  EXPECT_EQ(strings[1].firstColumn, 9);  // a string leaves the column counting on
}

TEST(ParserDeclScannerTest, CommentsArriveInEndOfLineMode) {
  const std::vector<SDeclToken> tokens = DeclScanAll("a (* text *)\n// cpp\n{ DE:x } /* c\n */", true);
  // The line feed that closes the // comment gives an EOL of its own, while the one inside the C
  // comment stays part of that comment's text and gives none.
  ASSERT_EQ(Codes(tokens), (std::vector<int>{IDENT, IEC_COMMENT, EOL, CPP_COMMENT, EOL, PRAGMA, C_COMMENT, END}));
  EXPECT_EQ(tokens[1].text, " text ");
  // In the first line a is column 1, the opening mark 3 and 4, the text 5 to 10, and so the
  // closing mark 11 and 12.
  EXPECT_EQ(tokens[1].firstColumn, 11);  // the location of "*)"
  EXPECT_EQ(tokens[1].lastColumn, 12);
  EXPECT_EQ(tokens[2].firstLine, 2);
  EXPECT_EQ(tokens[3].text, " cpp");
  EXPECT_EQ(tokens[3].firstColumn, 1);
  EXPECT_EQ(tokens[5].text, " DE:x ");
  EXPECT_EQ(tokens[6].text, " c\n ");
  EXPECT_EQ(tokens[6].firstLine, 4);
  EXPECT_EQ(tokens[6].firstColumn, 2);  // a line feed in a comment restarts the column
}

// An overlong comment is no error. The text is cut to 307199 characters, one less than 300 * 1024,
// the rest is consumed, and the closing mark is still recognised, so END follows directly.
TEST(ParserDeclScannerTest, LongCommentIsCutToTheBuffer) {
  std::string text = "(*" + std::string(400000, 'x') + "*)";
  const std::vector<SDeclToken> tokens = DeclScanAll(text.c_str(), true);
  ASSERT_EQ(Codes(tokens), (std::vector<int>{IEC_COMMENT, END}));
  EXPECT_EQ(tokens[0].text.size(), 307199u);
}
