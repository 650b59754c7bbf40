#include <gtest/gtest.h>

#include "core/PlcVisitor.h"
#include "platform/ProgramError.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"

namespace {

// The type visitor reads nothing of the object it visits, only the overload's
// class; this gives an lvalue of a class that has no definition yet, for the
// overloads whose classes later parts of the model add.
template <class T>
T& Unbuilt() {
  alignas(std::max_align_t) static unsigned char storage[8];
  return *reinterpret_cast<T*>(storage);
}

class UnitKeywords {
 public:
  UnitKeywords() {
    plc::CPlcUnitKeywordServices services;
    services.pfnProgram = [](CPlcProgram&) { return L"SFC"; };
    services.pfnFunctionBlock = [](CPlcFunctionBlock&) { return L"ST"; };
    services.pfnFunction = [](CPlcFunction&) { return L"IL"; };
    services.pfnMethod = [](CPlcMethod&) { return L"ENCODEDST"; };
    plc::CPlcTypeVisitor::InstallUnitKeywordServices(services);
  }
  ~UnitKeywords() { plc::CPlcTypeVisitor::InstallUnitKeywordServices(plc::CPlcUnitKeywordServices()); }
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
  visitor.Visit(Unbuilt<CPlcEnum>());
  EXPECT_EQ(v.GetTypeAsCString(), L"enum");
  visitor.Visit(Unbuilt<CPlcIndexRef>());
  EXPECT_EQ(v.GetTypeAsCString(), L"index ref");
  visitor.Visit(Unbuilt<CPlcInstr>());
  EXPECT_EQ(v.GetTypeAsCString(), L"instruction");
  visitor.Visit(Unbuilt<CPlcInterface>());
  EXPECT_EQ(v.GetTypeAsCString(), L"interface");
  visitor.Visit(Unbuilt<CPlcLabel>());
  EXPECT_EQ(v.GetTypeAsCString(), L"label");
  visitor.Visit(Unbuilt<CPlcMacro>());
  EXPECT_EQ(v.GetTypeAsCString(), L"macro");
  visitor.Visit(Unbuilt<CPlcOperator>());
  EXPECT_EQ(v.GetTypeAsCString(), L"operator");
  visitor.Visit(Unbuilt<CPlcOprRef>());
  EXPECT_EQ(v.GetTypeAsCString(), L"opr ref");
  visitor.Visit(Unbuilt<CPlcMethodPrototype>());
  EXPECT_EQ(v.GetTypeAsCString(), L"interface method");
  visitor.Visit(Unbuilt<CPlcStruct>());
  EXPECT_EQ(v.GetTypeAsCString(), L"struct");
  visitor.Visit(Unbuilt<CPlcSubrange>());
  EXPECT_EQ(v.GetTypeAsCString(), L"subrange");
  visitor.Visit(Unbuilt<CPlcTask>());
  EXPECT_EQ(v.GetTypeAsCString(), L"task");
  visitor.Visit(Unbuilt<CPlcTypeDef>());
  EXPECT_EQ(v.GetTypeAsCString(), L"typedef");
  visitor.Visit(Unbuilt<CPlcVarGroup>());
  EXPECT_EQ(v.GetTypeAsCString(), L"global variable group");
}

TEST(PlcTypeVisitor, UnitsJoinTheirLanguageKeyword) {
  UnitKeywords keywords;
  plc::CPlcTypeVisitor v;
  plc::CPlcObjectVisitor& visitor = v;
  visitor.Visit(Unbuilt<CPlcProgram>());
  EXPECT_EQ(v.GetTypeAsCString(), L"SFC program");
  visitor.Visit(Unbuilt<CPlcFunctionBlock>());
  EXPECT_EQ(v.GetTypeAsCString(), L"ST function block");
  visitor.Visit(Unbuilt<CPlcFunction>());
  EXPECT_EQ(v.GetTypeAsCString(), L"IL function");
  visitor.Visit(Unbuilt<CPlcMethod>());
  EXPECT_EQ(v.GetTypeAsCString(), L"ENCODEDST method");
}

TEST(PlcTypeVisitor, UnitWithoutKeywordServiceReportsAndKeepsTheText) {
  plc::CPlcTypeVisitor v;
  ProgramErrorCapture capture;
  v.Visit(Unbuilt<CPlcProgram>());
  EXPECT_EQ(v.GetTypeAsCString(), L"n/a");
  EXPECT_EQ(capture.Count(), 1u);
}
