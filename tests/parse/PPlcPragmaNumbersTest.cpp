// The numbers of line references, read as scanf's "%d" reads them (white
// space, a sign, digits, saturation at the 32-bit limits), and line
// references that follow each other closely in one parse.

#include <gtest/gtest.h>

#include <climits>

#include "core/PlcObject.h"
#include "parse/PPlcPragma.h"

namespace {

TEST(PPlcPragmaNumbersTest, LineNumbersReadAsScanfReadsThem) {
  struct Case {
    const wchar_t* text;
    int line;
  };
  const Case cases[] = {
      {L"{L:0}", 0},
      {L"{L:+7}", 7},
      {L"{L:-0}", 0},
      {L"{L:\t\n\r\v\f 3}", 3},
      {L"{L:- 5}", -1},
      {L"{L:+}", -1},
      {L"{L:2147483647}", INT_MAX},
      {L"{L:2147483648}", INT_MAX},
      {L"{L:-2147483648}", INT_MIN},
      {L"{L:-2147483649}", INT_MIN},
      {L"{L:9999999999999999999}", INT_MAX},        // 19 digits
      {L"{L:18446744073709551617}", INT_MAX},       // past the 64-bit range
      {L"{L:-99999999999999999999999}", INT_MIN},
      {L"{L:0000000000000000000000000012}", 12},    // leading zeros beyond 19 digits
      {L"{L:-000000000000000000000002147483648}", INT_MIN},
      {L"{L:000000000000000000002147483647}", INT_MAX},
      {L"{L:12a}", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(CPPlcPragma::GetLineFromPragmaLineRef(c.text), c.line) << c.text;
}

TEST(PPlcPragmaNumbersTest, LineAndNextNumbersReadAsScanfReadsThem) {
  struct Case {
    const wchar_t* text;
    bool ok;
    int line, next1, next2;
  };
  const Case cases[] = {
      {L"{LNXT:1| -2|+3}", true, 1, -2, 3},
      {L"{LNXT:0012|0|-1}", true, 12, 0, -1},
      {L"{LNXT:99999999999|-99999999999|5}", true, INT_MAX, INT_MIN, 5},
      {L"{LNXT:1 |2|3}", false, -1, -1, -1},
      {L"{LNXT:1|2|}", false, -1, -1, -1},
      {L"{LNXT:1||3}", false, -1, -1, -1},
  };
  for (const Case& c : cases) {
    int line = 0;
    plc::NextSTLine next1 = 0, next2 = 0;
    EXPECT_EQ(CPPlcPragma::GetLineNextFromPragmaLineNextRef(c.text, line, next1, next2), c.ok) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(static_cast<int>(next1), c.next1) << c.text;
    EXPECT_EQ(static_cast<int>(next2), c.next2) << c.text;
  }
}

PRS_ELEM pragmaRun[] = {
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// While the parse reads a line reference, the handler looks at the tokens
// after it for the next one; runs that end in a pragma, or in part of one,
// close to the end of the input still give every value as written.
TEST(PPlcPragmaNumbersTest, LineReferencesInARunKeepTheirValuesUpToTheEndOfTheInput) {
  struct Case {
    const wchar_t* text;
    bool parsed;
    int line, next1, next2;
  };
  const Case cases[] = {
      {L"{LNXT:1|2|3}{LNXT:4|5|6}", true, 4, 5, 6},
      {L"{LNXT:1|2|3} {L:9}", true, 9, 2, 3},
      {L"{LNXT:1|2|3}{LNXT:4|5|6}{", false, 4, 5, 6},
      {L"{LNXT:1|2|3}{LNXT:4|5|6}{LNXT", false, 4, 5, 6},
      {L"{LNXT:1|2|3}{LNXT:4|5|6}{LNXT:", false, 4, 5, 6},
      {L"{LNXT:1|2|3} \t {LNXT:7|8|-1}", true, 7, 8, -1},
  };
  for (const Case& c : cases) {
    CParser tokenizer(nullptr, 0, L'\'', L'\\');
    CParser::CreateILtokenizer(&tokenizer);
    CMsgParser msg;
    CCodeParser engine;
    CPPlcPragma pragma;
    engine.SetParser(&tokenizer);
    engine.SetRootTable(pragmaRun);
    engine.SetStateParser(&pragma);
    engine.SetMsgParser(&msg);
    engine.SetKeywords(CPlcObject::GetKeywords(TYKEYWD_DECL));
    EXPECT_EQ(engine.ParseNamedString(c.text, L"TEXT"), c.parsed) << c.text;
    int line = 0;
    plc::NextSTLine next1 = 0, next2 = 0;
    pragma.GetCodeLineAndNext(line, next1, next2);
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(static_cast<int>(next1), c.next1) << c.text;
    EXPECT_EQ(static_cast<int>(next2), c.next2) << c.text;
  }
}

}  // namespace
