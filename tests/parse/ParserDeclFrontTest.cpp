// Parser fronts, source positions of the declaration tree and the
// initial-value string operations.

#include <gtest/gtest.h>

#include <string>

#include "parse/PPlcInitValues.h"
#include "parse/ParserDeclaration.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"

using namespace parser;

namespace {

// Expected positions come from searching the text, so they count bytes, as the parser does. A
// string that is not found records a failure but does not stop the test; the cast then turns npos
// into the largest uint32_t. Pass a start offset to reach a later occurrence.
uint32_t Offset(const std::string& text, const std::string& what, std::size_t from = 0) {
  const std::size_t at = text.find(what, from);
  EXPECT_NE(at, std::string::npos) << what;
  return static_cast<uint32_t>(at);
}

}  // namespace

// The declaration text manager edits text through these positions.
TEST(ParserDeclPositionsTest, PositionsOfNamesValuesAndBlocks) {
  const std::string text =
      "PROGRAM Prüf\n"
      "VAR_INPUT\n"
      "  größe : INT := 5; (* Maß *)\n"
      "  ä, b : BOOL;\n"
      "END_VAR\n"
      "VAR\n"
      "  x : REAL := 2.5;\n"
      "END_VAR\n";
  // The factory comes first because the front refers to it and the nodes live in it. It is
  // therefore destroyed last, and the raw node pointers below stay valid to the end of the test.
  CParserDeclFactory factory;
  CParserDeclaration front(factory);
  DeclarationResult r = front.ParseString(text);
  ASSERT_FALSE(front.GetError()) << TStringToUtf8(front.GetErrorMessage());
  ASSERT_NE(r.first, nullptr);
  // Fatal, because the block indices 0 and 1 are used without a further check.
  ASSERT_EQ(r.second.size(), 2u);

  const CParserDeclVarBlock* inputs = r.second[0];
  const CParserDeclVariableList& vars = *inputs->GetDeclVariableList();
  ASSERT_EQ(vars.Size(), 3u);
  const CParserDeclVariable* groesse = vars[0];
  const CParserDeclVariable* ae = vars[1];
  const CParserDeclVariable* b = vars[2];
  const CParserDeclVariable* x = (*r.second[1]->GetDeclVariableList())[0];

  const uint32_t line3 = Offset(text, "  größe");
  const uint32_t line4 = Offset(text, "  ä,");
  const uint32_t endVar1 = Offset(text, "END_VAR");
  // Starting one byte after the first match makes the search skip it and find the END_VAR of the
  // second block.
  const uint32_t endVar2 = Offset(text, "END_VAR", endVar1 + 1);

  struct Row {
    const char* what;
    uint32_t actual;
    uint32_t expected;
  };
  // Some rows follow special rules. A block's position is one byte past the start of its keyword:
  // VAR_INPUT starts at 14, so 15 is expected. The second block adds 2 because the search string
  // also begins with a line break. A missing value or description still has a node, placed where
  // the text would have followed. The column of the value is 17: the := is 16 bytes into its line,
  // though just 14 characters.
  const Row rows[] = {
      {"POU name", r.first->GetAbsolutePosition(), Offset(text, "Prüf")},
      {"POU line", r.first->GetLine(), 1},
      {"variable name", groesse->GetAbsolutePosition(), Offset(text, "größe")},
      {"variable line", groesse->GetLine(), 3},
      {"variable column", groesse->GetColumn(), 3},
      {"variable end (next line start)", groesse->GetLastAbsolutePosition(), line4},
      {"value at ':' of ':='", groesse->GetInit()->GetAbsolutePosition(), Offset(text, ":= 5")},
      {"value last byte", groesse->GetInit()->GetLastAbsolutePosition(), Offset(text, "5;")},
      {"value column (bytes)", groesse->GetInit()->GetColumn(), Offset(text, ":= 5") - line3 + 1},
      {"second line first name", ae->GetAbsolutePosition(), Offset(text, "ä,")},
      {"second line second name", b->GetAbsolutePosition(), Offset(text, "b :")},
      {"second name column (bytes)", b->GetColumn(), Offset(text, "b :") - line4 + 1},
      {"missing value: byte after the type", b->GetInit()->GetAbsolutePosition(), Offset(text, ";", line4)},
      {"missing description: byte after ';'", b->GetDescription()->GetAbsolutePosition(), Offset(text, ";", line4) + 1},
      {"block: one after its keyword", inputs->GetAbsolutePosition(), Offset(text, "VAR_INPUT") + 1},
      {"block: END_VAR line start", inputs->GetEndVarLineStart(), endVar1},
      {"block: byte after END_VAR", inputs->GetLastAbsolutePosition(), endVar1 + 7},
      {"second block keyword", r.second[1]->GetAbsolutePosition(), Offset(text, "\nVAR\n") + 2},
      {"second block END_VAR line", r.second[1]->GetEndVarLineStart(), endVar2},
      {"last variable", x->GetAbsolutePosition(), Offset(text, "x :")},
      {"last value", x->GetInit()->GetAbsolutePosition(), Offset(text, ":= 2.5")},
      {"last value end", x->GetInit()->GetLastAbsolutePosition(), Offset(text, "2.5") + 2},
  };
  // Non-fatal checks let one run report each row that is wrong, named by its label.
  for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected) << row.what;

  EXPECT_EQ(groesse->GetName(), "größe");
  EXPECT_EQ(groesse->GetDescription()->GetText(), " Maß ");
  EXPECT_EQ(groesse->GetRow(), 0u);
  EXPECT_EQ(b->GetRow(), 2u);
  // The description's position is the first byte of its text.
  EXPECT_EQ(groesse->GetDescription()->GetAbsolutePosition(), Offset(text, " Maß"));
}

// The name starts at byte 9 and takes 5 bytes, so DINT covers bytes 17 to 20. The last position is
// inclusive, hence the + 3 for a word of four letters.
TEST(ParserDeclPositionsTest, FunctionHeaderPositions) {
  const std::string text = "FUNCTION Fünf : DINT\nVAR_INPUT\n  a : INT;\nEND_VAR\n";
  CParserDeclFactory factory;
  CParserDeclaration front(factory);
  DeclarationResult r = front.ParseString(text);
  ASSERT_FALSE(front.GetError()) << TStringToUtf8(front.GetErrorMessage());
  EXPECT_EQ(r.first->GetAbsolutePosition(), Offset(text, "Fünf"));
  EXPECT_EQ(r.first->GetLine(), 0u);  // a FUNCTION header records its offset only
  // The result type is reached through the first block, which the parser makes from the header;
  // the VAR_INPUT block follows it.
  const CParserDeclType* type = (*r.second[0]->GetDeclVariableList())[0]->GetType();
  EXPECT_EQ(type->GetAbsolutePosition(), Offset(text, "DINT"));
  EXPECT_EQ(type->GetLastAbsolutePosition(), Offset(text, "DINT") + 3);
}

// A front can be used again after a failure. The next parse clears the error flag and the message,
// but the line and column keep their old values, so read them only while GetError is true.
TEST(ParserDeclFrontTest, FailureThenSuccessOnOneFront) {
  CParserDeclFactory factory;
  CParserDeclaration front(factory);
  DeclarationResult bad = front.ParseString(L"VAR\n  x : INT := ;\nEND_VAR\n");
  EXPECT_EQ(bad.first, nullptr);
  EXPECT_TRUE(bad.second.empty());
  EXPECT_TRUE(front.GetError());
  EXPECT_FALSE(front.GetErrorMessage().IsEmpty());
  const int32_t line = front.GetLineStart();
  const int32_t column = front.GetColStart();
  // Lines and columns count from 1. In "  x : INT := ;" the := covers columns 11 and 12, and the
  // unexpected semicolon stands in column 14.
  EXPECT_EQ(line, 2);
  EXPECT_EQ(column, 14);

  DeclarationResult good = front.ParseString(L"VAR\n  y : BOOL;\nEND_VAR\n");
  EXPECT_FALSE(front.GetError());
  EXPECT_TRUE(front.GetErrorMessage().IsEmpty());
  ASSERT_EQ(good.second.size(), 1u);
  EXPECT_EQ((*good.second[0]->GetDeclVariableList())[0]->GetName(), "y");
  // The positions of the failure stay until the next failure.
  EXPECT_EQ(front.GetLineStart(), line);
  EXPECT_EQ(front.GetColStart(), column);
}

// The two fronts share one factory. Neither the scanner mode of a failed parse nor an earlier
// error code may affect what is parsed next.
TEST(ParserDeclFrontTest, FailedParseInsideALineLeavesTheNextParseUnaffected) {
  CParserDeclFactory factory;
  CParserTypeDefinition typedefs(factory);
  // Fails with End-Of-Line mode on (after the typedef's colon).
  EXPECT_EQ(typedefs.ParseString("T : INT\n;"), nullptr);
  CParserDeclaration front(factory);
  DeclarationResult r = front.ParseString("VAR\n  a : INT; // x\n  b : INT;\nEND_VAR\n");
  ASSERT_FALSE(front.GetError()) << TStringToUtf8(front.GetErrorMessage());
  // Both variables must arrive, although the first line ends in a comment and the typedef parse
  // before stopped in the middle of its text.
  EXPECT_EQ(r.second.at(0)->GetDeclVariableList()->Size(), 2u);
  // A header check error leaves the next code at 16389.
  front.ParseString("\nFUNCTION F\n");
  EXPECT_EQ(front.GetErrorCode(), 16390);
  front.ParseString("VAR\n  a : STRING[0];\nEND_VAR\n");
  EXPECT_EQ(front.GetErrorCode(), 16389);
}

// For this front an empty text is a valid declaration: it gives a header node of type POU_NONE and
// no blocks, not a null pointer.
TEST(ParserDeclFrontTest, OnlyVarBlocksGiveAHeaderWithoutName) {
  CParserDeclFactory factory;
  CParserDeclaration front(factory);
  DeclarationResult r = front.ParseString("");
  ASSERT_FALSE(front.GetError()) << TStringToUtf8(front.GetErrorMessage());
  ASSERT_NE(r.first, nullptr);
  EXPECT_EQ(r.first->GetPouType(), CParserDeclPou::POU_NONE);
  EXPECT_TRUE(r.second.empty());
  EXPECT_EQ(front.GetParseState()->GetDeclVarBlocks().size(), 0u);
}

// A null result from this front has two meanings. GetError tells a failed parse from a blank text,
// for which IsEmpty is true and no error is set.
TEST(ParserDeclFrontTest, InitializationFrontEmptyAndErrors) {
  CParserDeclFactory factory;
  CParserInitialization front(factory);
  EXPECT_EQ(front.ParseString("[1, 2"), nullptr);
  EXPECT_TRUE(front.GetError());
  EXPECT_FALSE(front.GetErrorMessage().IsEmpty());
  // This front keeps the positions and code it had (0 for a new one).
  EXPECT_EQ(front.GetLineStart(), 0);
  EXPECT_EQ(front.GetErrorCode(), 0);

  EXPECT_EQ(front.ParseString("  \n \n"), nullptr);
  EXPECT_TRUE(front.IsEmpty());
  EXPECT_FALSE(front.GetError());

  // An empty text does not make later parses on the front return null.
  CParserInitComponent* value = front.ParseString("7");
  ASSERT_NE(value, nullptr);
  EXPECT_FALSE(front.IsEmpty());
  EXPECT_EQ(value->ToString(), "7");
}

// Each parse adds its nodes to those already in the factory, so a long-lived factory grows until
// Reset. The test keeps no node pointer across that call.
TEST(ParserDeclFrontTest, NodesAccumulateInTheFactoryUntilReset) {
  CParserDeclFactory factory;
  CParserInitialization front(factory);
  ASSERT_NE(front.ParseString("[1, 2]"), nullptr);
  const std::size_t afterFirst = factory.GetNodeCount();
  EXPECT_GT(afterFirst, 0u);
  ASSERT_NE(front.ParseString("3"), nullptr);
  EXPECT_GT(factory.GetNodeCount(), afterFirst);
  factory.Reset();
  EXPECT_EQ(factory.GetNodeCount(), 0u);
  // The front needs no new set-up after its factory was reset.
  EXPECT_NE(front.ParseString("4"), nullptr);
}

TEST(ParserDeclFrontTest, ParseStringOfWideTextStopsAtZero) {
  CParserDeclFactory factory;
  CParserInitialization front(factory);
  // The zero is appended on its own so that it sits inside the text with a plus sign after it. The
  // result 12 shows that the parser did not read on to the plus.
  CString text(L"12");
  text.AppendChar(L'\0');
  text.Append(L"+");
  CParserInitComponent* value = front.ParseString(text);
  ASSERT_NE(value, nullptr) << TStringToUtf8(front.GetErrorMessage());
  EXPECT_EQ(value->ToString(), "12");
  value = front.ParseString(CString(L"'Grüße'"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->ToString(), "'Grüße'");
}

// Return values: 0 for a valid text, 16386 for an empty or blank one, 16385 for a null pointer or
// a parse error.
TEST(ParserDeclInitValuesTest, ParseInitStringResults) {
  CString error;
  EXPECT_EQ(plc::CPPlcInitValues::ParseInitString(nullptr, &error, nullptr), 16385);
  EXPECT_EQ(plc::CPPlcInitValues::ParseInitString(L"", &error, nullptr), 16386);
  EXPECT_EQ(plc::CPPlcInitValues::ParseInitString(L"   ", &error, nullptr), 16386);
  // The null and blank calls above report through the return value alone and leave the message
  // untouched.
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_EQ(plc::CPPlcInitValues::ParseInitString(L"[1, 2", &error, nullptr), 16385);
  EXPECT_EQ(TStringToUtf8(error), "syntax error, unexpected \"End of declaration\", expecting \",\" or \"]\"");
  // Cleared so that the next comparison can only see the message of the next call.
  error.Empty();
  EXPECT_EQ(plc::CPPlcInitValues::ParseInitString(L"[1, 0(2)]", &error, nullptr), 16385);
  EXPECT_EQ(TStringToUtf8(error), "Invalid multiplicity");
  // The error pointer may be null. The zero multiplicity is also found inside an array that is a
  // member of a structure.
  EXPECT_EQ(plc::CPPlcInitValues::ParseInitString(L"(a := 1, b := [1, 0(2)])", nullptr, nullptr), 16385);
  EXPECT_EQ(plc::CPPlcInitValues::ParseInitString(L"(a := 1, b := [1, 2])", &error, nullptr), 0);
}

// The length covers the prefix with its # sign: t# gives 2 and Date_And_Time# gives 14. Upper and
// lower case are treated alike, and the text after the # is not checked, as the case ending in x
// shows.
TEST(ParserDeclInitValuesTest, PrefixTests) {
  struct Case {
    const wchar_t* text;
    bool (*test)(const CString&, int&);
    bool result;
    int length;
  };
  // The false rows use prefixes of a neighbouring type, such as TOD# for the duration test, so a
  // match that is too loose is noticed.
  const Case cases[] = {
      {L"t#5s", plc::CPPlcInitValues::IsTimeTypeString, true, 2},
      {L"TIME#5s", plc::CPPlcInitValues::IsTimeTypeString, true, 5},
      {L"ltime#5s", plc::CPPlcInitValues::IsTimeTypeString, true, 6},
      {L"TOD#12:00", plc::CPPlcInitValues::IsTimeTypeString, false, 0},
      {L"ldt#2020-01-01-00:00", plc::CPPlcInitValues::IsDateAndTimeTypeString, true, 4},
      {L"Date_And_Time#x", plc::CPPlcInitValues::IsDateAndTimeTypeString, true, 14},
      {L"D#2020-01-01", plc::CPPlcInitValues::IsDateAndTimeTypeString, false, 0},
      {L"tod#12:00", plc::CPPlcInitValues::IsTimeOfDayTypeString, true, 4},
      {L"LTIME_OF_DAY#1", plc::CPPlcInitValues::IsTimeOfDayTypeString, true, 13},
      {L"T#1s", plc::CPPlcInitValues::IsTimeOfDayTypeString, false, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 proves that the function writes the length even without a match, where 0 is
    // expected.
    int length = -1;
    EXPECT_EQ(c.test(CString(c.text), length), c.result) << TStringToUtf8(CString(c.text));
    EXPECT_EQ(length, c.length) << TStringToUtf8(CString(c.text));
  }
}
