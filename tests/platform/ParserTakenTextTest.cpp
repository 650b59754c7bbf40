#include <gtest/gtest.h>

#include <string>

#include "platform/CodeParser.h"
#include "platform/Parser.h"

namespace {

// A text handed over to the tokenizer is cut exactly as a copied one, stays
// readable as the source text, and comes back whole.
TEST(ParserTakenText, CutsAsACopyAndGivesTheTextBack) {
  const wchar_t* const text = L"IF a THEN (* note\n *) b := 'x$'y';\nEND_IF\n";
  CParser copied(nullptr, 0, L'\'', L'\\', nullptr);
  CParser::CreateSTtokenizer(&copied, true, true);
  ASSERT_TRUE(copied.Parse(text));

  CParser taken(nullptr, 0, L'\'', L'\\', nullptr);
  CParser::CreateSTtokenizer(&taken, true, true);
  CString source(text);
  ASSERT_TRUE(taken.Parse(std::move(source)));
  ASSERT_EQ(taken.GetTokenCount(), copied.GetTokenCount());
  for (int i = 0; i < copied.GetTokenCount(); ++i) {
    EXPECT_EQ(taken.GetToken(i).str(), copied.GetToken(i).str()) << i;
    EXPECT_EQ(taken.GetLine(i), copied.GetLine(i)) << i;
    EXPECT_EQ(taken.GetTokenPos(i).col, copied.GetTokenPos(i).col) << i;
    EXPECT_EQ(taken.GetStart(i), copied.GetStart(i)) << i;
    EXPECT_EQ(taken.GetEnd(i), copied.GetEnd(i)) << i;
  }
  EXPECT_EQ(taken.GetSourceText().str(), std::wstring(text));
  EXPECT_EQ(taken.GetEndLine(), copied.GetEndLine());
  EXPECT_EQ(taken.GetEndColumn(), copied.GetEndColumn());

  const CString back = taken.TakeSourceText();
  EXPECT_EQ(back.str(), std::wstring(text));
  EXPECT_TRUE(taken.GetSourceText().IsEmpty());
  EXPECT_EQ(taken.GetTokenCount(), copied.GetTokenCount());  // the tokens stay
}

TEST(ParserTakenText, UnclosedCommentStillFails) {
  CParser p(nullptr, 0, L'\'', L'\\', nullptr);
  CParser::CreateILtokenizer(&p);
  EXPECT_FALSE(p.Parse(CString(L"LD a (* open")));
  EXPECT_FALSE(p.Parse(CString(L"LD 'open")));
  EXPECT_TRUE(p.Parse(CString(L"")));
  EXPECT_EQ(p.GetTokenCount(), 0);
}

// The engine parses a handed-over text as a copied one; the text is the
// tokenizer's until it is taken back.
TEST(ParserTakenText, EngineParsesAHandedOverText) {
  static const PRS_ELEM rows[] = {PrsWord(L"LD", PRS_ELLOG_GROUP_END), PrsEnd()};
  CParser tokenizer(nullptr, 0, L'\'', L'\\', nullptr);
  CParser::CreateSTtokenizer(&tokenizer, false, false);
  CCodeParser engine(&tokenizer, rows);
  CString text(L"LD ld LD");
  EXPECT_TRUE(engine.ParseNamedString(std::move(text), L"unit"));
  EXPECT_EQ(tokenizer.GetSourceText().str(), L"LD ld LD");
  EXPECT_EQ(engine.GetText(3, 5).str(), L"ld");
  EXPECT_FALSE(engine.ParseLine(CString(L"LD ST")));
  EXPECT_EQ(tokenizer.TakeSourceText().str(), L"LD ST");
}

}  // namespace
