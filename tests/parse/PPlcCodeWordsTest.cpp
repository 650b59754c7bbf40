// The IL line handler keeps the identifiers and literal readings of the words
// it has seen, for the units it parses after. What it keeps must follow the
// case switch and never hand one word's name to another.
#include <gtest/gtest.h>

#include <string>

#include "build/PlcCode.h"
#include "build/PlcOperator.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "parse/PPlcCode.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"

namespace {

class PPlcCodeWordsTest : public ::testing::Test {
 protected:
  PPlcCodeWordsTest() : m_directVars(false, L"direct"), m_tokenizer(nullptr, 0, L'\'', L'\\') {
    CParser::CreateILtokenizer(&m_tokenizer);
    m_engine.SetParser(&m_tokenizer);
    m_engine.SetRootTable(ilCodeRoot);
    m_engine.SetStateParser(&m_code);
    m_engine.SetMsgParser(&m_msg);
    m_engine.SetKeywords(CPlcObject::GetKeywords(TYKEYWD_DECL));
    m_engine.AddSeparatorWord(L"\n");
    m_code.SetDirectVarList(&m_directVars);
    m_code.SetStdOperators(&CPlcOperator::GetOperators());
  }
  ~PPlcCodeWordsTest() override {
    m_code.SetUnit(nullptr);
    CPlcIdent::SetCaseSensitivity(false);
  }

  // Parses the text as the code of the unit with the same handler.
  bool Parse(CPlcFunctionBlock& unit, const std::wstring& text) {
    m_code.SetUnit(&unit);
    m_msg.Reset();
    m_tokenizer.Parse(text.c_str());
    return m_engine.ParseTokenArray(&m_tokenizer, &unit);
  }

  static const CPlcObject* Operand(const CPlcFunctionBlock& unit, int instr, int operand) {
    const CPlcObject* obj = unit.GetCode().GetInstrList()[static_cast<unsigned>(instr)];
    const CPlcInstr* instruction = obj ? obj->GetAsInstruction() : nullptr;
    if (!instruction || static_cast<std::size_t>(operand) >= instruction->GetOprList().size()) return nullptr;
    return instruction->GetOprList()[static_cast<std::size_t>(operand)];
  }

  CPlcObjList m_directVars;
  CPPlcCode m_code;
  CMsgParser m_msg;
  CCodeParser m_engine;
  CParser m_tokenizer;
};

TEST_F(PPlcCodeWordsTest, NamesAndLiteralsFollowTheCaseSwitchBetweenUnits) {
  CPlcFunctionBlock first;
  ASSERT_TRUE(Parse(first, L"LD abc\nST abc\nLD true\n")) << m_msg.GetCode();
  const CPlcObject* name = Operand(first, 0, 0);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetName().GetEncoding(), CString(L"ABC"));
  EXPECT_EQ(first.GetTmpConsts().GetCount(), 1);  // "true" is TRUE

  CPlcIdent::SetCaseSensitivity(true);
  CPlcFunctionBlock second;
  ASSERT_TRUE(Parse(second, L"LD abc\nST abc\nLD true\n")) << m_msg.GetCode();
  name = Operand(second, 1, 0);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetName().GetEncoding(), CString(L"abc"));
  EXPECT_EQ(second.GetTmpConsts().GetCount(), 0);  // now a variable named true
  ASSERT_NE(Operand(second, 2, 0), nullptr);
  EXPECT_EQ(Operand(second, 2, 0)->GetName().Get(), CString(L"true"));
}

TEST_F(PPlcCodeWordsTest, ManyDifferentWordsKeepTheirOwnNames) {
  // More different words than the handler keeps, each used twice, also as
  // the called function's name.
  std::wstring text;
  const int kWords = 5000;
  for (int i = 0; i < kWords; ++i) {
    const std::wstring n = std::to_wstring(i);
    text += L"LD v" + n + L"\nFn" + n + L" w" + n + L"\nST v" + n + L"\n";
  }
  CPlcFunctionBlock unit;
  ASSERT_TRUE(Parse(unit, text)) << m_msg.GetCode();
  ASSERT_EQ(unit.GetCode().GetInstrList().GetCount(), 3 * kWords);
  for (int i = 0; i < kWords; ++i) {
    const std::wstring n = std::to_wstring(i);
    const CPlcObject* load = Operand(unit, 3 * i, 0);
    const CPlcObject* callee = Operand(unit, 3 * i + 1, 0);
    const CPlcObject* argument = Operand(unit, 3 * i + 1, 1);
    const CPlcObject* store = Operand(unit, 3 * i + 2, 0);
    ASSERT_TRUE(load && callee && argument && store) << i;
    EXPECT_EQ(load->GetName().Get().str(), L"v" + n);
    EXPECT_EQ(load->GetName().GetEncoding().str(), L"V" + n);
    EXPECT_EQ(callee->GetName().Get().str(), L"Fn" + n);
    EXPECT_EQ(argument->GetName().Get().str(), L"w" + n);
    EXPECT_EQ(store->GetName().GetEncoding().str(), L"V" + n);
  }
}

}  // namespace
