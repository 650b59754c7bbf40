/*
 * Checks the text that the type visitor holds after visiting an object: a fixed word for plain
 * classes, and a language keyword joined to the class word for programs, function blocks,
 * functions and methods. The keywords come from function pointers installed in the visitor class
 * itself, so they are shared by all visitors. Tests that change them do so through a guard object,
 * which puts the previous set back at the end of the scope. Each visit replaces the text of the
 * one before.
 */
#include <gtest/gtest.h>

#include "core/PlcVisitor.h"
#include "platform/ProgramError.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"
#include "build/PlcCode.h"
#include "build/PlcMacro.h"
#include "build/PlcOperator.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcProgram.h"
#include "core/PlcTask.h"
#include "types/PlcEnum.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVarGroup.h"

namespace {

// Stand-in keyword services, so that the texts do not depend on the units' own.
class UnitKeywords {
 public:
  UnitKeywords() : saved_(plc::CPlcTypeVisitor::GetUnitKeywordServices()) {
    plc::CPlcUnitKeywordServices services;
    services.pfnProgram = [](CPlcProgram&) { return L"SFC"; };
    services.pfnFunctionBlock = [](CPlcFunctionBlock&) { return L"ST"; };
    services.pfnFunction = [](CPlcFunction&) { return L"IL"; };
    services.pfnMethod = [](CPlcMethod&) { return L"ENCODEDST"; };
    plc::CPlcTypeVisitor::InstallUnitKeywordServices(services);
  }
  explicit UnitKeywords(const plc::CPlcUnitKeywordServices& services)
      : saved_(plc::CPlcTypeVisitor::GetUnitKeywordServices()) {
    plc::CPlcTypeVisitor::InstallUnitKeywordServices(services);
  }
  ~UnitKeywords() { plc::CPlcTypeVisitor::InstallUnitKeywordServices(saved_); }

 private:
  plc::CPlcUnitKeywordServices saved_;
};

}  // namespace

TEST(PlcTypeVisitor, NothingVisitedGivesNA) {
  plc::CPlcTypeVisitor visitor;
  EXPECT_EQ(visitor.GetTypeAsCString(), L"n/a");
}

TEST(PlcTypeVisitor, AcceptDispatchesToTheObjectsOwnClass) {
  CPlcType type;
  CPlcVar var;
  plc::CPlcTypeVisitor visitor;
  // Calling through the base class proves that Accept picks the text from the object's real class,
  // not from the static type.
  CPlcObject& asType = type;
  CPlcObject& asVar = var;
  asType.Accept(visitor);
  EXPECT_EQ(visitor.GetTypeAsCString(), L"type");
  asVar.Accept(visitor);  // a second visit keeps only its own text
  EXPECT_EQ(visitor.GetTypeAsCString(), L"variable");
}

TEST(PlcTypeVisitor, TextOfEveryPlainClass) {
  plc::CPlcTypeVisitor v;
  plc::CPlcObjectVisitor& visitor = v;
  CPlcEnum enumeration;
  CPlcIndexRef indexRef;
  CPlcInstr instr;
  CPlcInterface itf;
  CPlcLabel label;
  CPlcMacro macro;
  CPlcOprRef oprRef;
  // The prototype is built on the interface, which is therefore declared first and destroyed after
  // it.
  CPlcMethodPrototype prototype(&itf);
  CPlcStruct structure;
  CPlcSubrange subrange;
  CPlcTask task(false);
  CPlcTypeDef typedefinition;
  CPlcVarGroup group(L"G");
  const CPlcOperator* op = CPlcOperator::GetOperator(PLC_OPT_MOVE);
  ASSERT_NE(op, nullptr);
  struct Case {
    CPlcObject* object;
    const wchar_t* text;
  } cases[] = {
      {&enumeration, L"enum"},     {&indexRef, L"index ref"},
      {&instr, L"instruction"},    {&itf, L"interface"},
      {&label, L"label"},          {&macro, L"macro"},
      {&oprRef, L"opr ref"},       {&prototype, L"interface method"},
      {&structure, L"struct"},     {&subrange, L"subrange"},
      {&task, L"task"},            {&typedefinition, L"typedef"},
      {&group, L"global variable group"},
  };
  // One visitor serves all cases, so text left over from the previous object would fail the next
  // comparison.
  for (const auto& c : cases) {
    c.object->Accept(visitor);
    EXPECT_EQ(v.GetTypeAsCString(), c.text);
  }
  // The operator is obtained as a pointer to const, while Visit takes a plain reference, hence the
  // cast.
  visitor.Visit(const_cast<CPlcOperator&>(*op));
  EXPECT_EQ(v.GetTypeAsCString(), L"operator");
}

TEST(PlcTypeVisitor, UnitsJoinTheirLanguageKeyword) {
  CPlcProgram program;
  CPlcFunctionBlock block;
  CPlcFunction function;
  CPlcMethod method(&block);
  // Declared before the visits, since the keyword must be available by the time a unit is visited.
  UnitKeywords keywords;
  plc::CPlcTypeVisitor v;
  plc::CPlcObjectVisitor& visitor = v;
  visitor.Visit(program);
  EXPECT_EQ(v.GetTypeAsCString(), L"SFC program");
  visitor.Visit(block);
  EXPECT_EQ(v.GetTypeAsCString(), L"ST function block");
  visitor.Visit(function);
  EXPECT_EQ(v.GetTypeAsCString(), L"IL function");
  visitor.Visit(method);
  EXPECT_EQ(v.GetTypeAsCString(), L"ENCODEDST method");
}

TEST(PlcTypeVisitor, UnitWithoutKeywordServiceReportsAndKeepsTheText) {
  CPlcProgram program;
  // Installs a set without any functions. The visit must then report exactly one program error and
  // leave the initial "n/a", not a text with half its words.
  UnitKeywords none{plc::CPlcUnitKeywordServices()};
  plc::CPlcTypeVisitor v;
  ProgramErrorCapture capture;
  v.Visit(program);
  EXPECT_EQ(v.GetTypeAsCString(), L"n/a");
  EXPECT_EQ(capture.Count(), 1u);
}
