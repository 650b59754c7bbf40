/*
 * Checks which texts the constant-expression grammar accepts and in what order it hands their
 * parts to a handler. Parse builds a new tokenizer and engine on each call, runs one text from the
 * idKExpression table and returns the engine's verdict. The recorder passed in gathers offered
 * elements and matched tokens along the way, and the tests compare those lists, or just the
 * verdict, with the expected ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse/ExpressionGrammar.h"
#include "platform/Parser.h"

namespace {

// Records what the constant-expression handler is offered and told. It refuses a sign
// offered to the element row, as the evaluator does.
class OperandRecorder : public CStateParser {
 public:
  using CStateParser::TokenCompareNotify;
  std::vector<std::wstring> offered;
  std::vector<std::wstring> matchedOps;
  bool StateElem(const wchar_t* text, int id) override {
    // Stored before the verdict, so refused texts are listed too: 2*-3 gives 2, -, 3.
    offered.push_back(text);
    // Numbers and names only: signs, brackets and operators are refused.
    const wchar_t c = text[0];
    return id == KEXPR_ELEMENT_OPERAND && ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_');
  }
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG) override {
    // Failed comparisons are dropped, so a token tried in vain leaves no trace.
    if (matched) matchedOps.push_back(text.str());
  }
};

bool Parse(const wchar_t* text, OperandRecorder& h) {
  CParser tokenizer(nullptr, 0, L'\'', L'\\', nullptr);
  CreateKExpressionTokenizer(&tokenizer);
  CMsgParser sink;
  CCodeParser engine;
  engine.SetParser(&tokenizer);
  engine.SetRootTable(idKExpression);
  engine.SetStateParser(&h);
  engine.SetMsgParser(&sink);
  return engine.ParseLine(text);
}

using V = std::vector<std::wstring>;

}  // namespace

TEST(ExpressionGrammar, OperandsAreOfferedInOrderWithTheSignFirst) {
  OperandRecorder h;
  ASSERT_TRUE(Parse(L"-5+2*(3+x)", h));
  EXPECT_EQ(h.offered, (V{L"-", L"5", L"2", L"3", L"x"}));
  // The leading minus is in both lists, refused as an element and then matched as a token; the
  // later operators and the brackets are only in this one.
  EXPECT_EQ(h.matchedOps, (V{L"-", L"+", L"*", L"(", L"+", L")"}));
}

TEST(ExpressionGrammar, SignAfterAnOperator) {
  OperandRecorder h;
  ASSERT_TRUE(Parse(L"2*-3", h));
  EXPECT_EQ(h.offered, (V{L"2", L"-", L"3"}));
}

TEST(ExpressionGrammar, AcceptedAndRefusedTexts) {
  struct Case {
    const wchar_t* text;
    bool ok;
  } cases[] = {
      {L"N", true},           {L"2+3*4", true},  {L"(2+3)*4", true},  {L"10-4-3", true},
      {L"7.0/2", true},       {L"((1))", true},  {L"+1 - -2", true},  {L"a (* note *) + /* c */ b", true},
      {L"(2+3", false},       {L"2 3", false},   {L"2+", false},      {L"--2", false},
      {L")", false},          {L"2**3", false},  {L"", false},
  };
  for (const Case& c : cases) {
    OperandRecorder h;
    EXPECT_EQ(Parse(c.text, h), c.ok) << c.text;
  }
}
