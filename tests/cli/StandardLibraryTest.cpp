// The standard library bundled with plcc: its text loads cleanly, it declares
// every native function as the catalogue types it, the typed conversions and
// the standard function blocks; merged into a module it builds without a
// message and stays out of the build order.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "build/PlcModulePreprocessor.h"
#include "build/PlcNativeFunctions.h"
#include "build/PlcOperator.h"
#include "cli/StandardLibrary.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcIdent.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "types/PlcVar.h"

namespace {

std::string Narrow(const CString& text) { return CStringToStdString(text); }

// The records of a collection, one text a line.
std::string Messages(const CPlcErrors& errors) {
  std::string out;
  for (const PLCERRREC& record : errors) out += Narrow(CString(record.GetText())) + "\n";
  return out;
}

// GoogleTest builds a new fixture object for each test, so each one starts with a library that was
// just read. The merge test empties its library and relies on this to leave the other tests
// untouched.
class StandardLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can take the
    // library as loaded.
    ASSERT_TRUE(ReadStandardLibrary(library, errors)) << Messages(errors);
  }

  // The lookup needs the object kind beside the name. Tests that take names from a table assert
  // the pointer before they dereference it.
  const CPlcFunction* Function(const wchar_t* name) const {
    return CPlcObject::GetAsFunction(library.Find(CPlcIdent(name), PLCOBJ_FUNCTION));
  }
  const CPlcFunctionBlock* Block(const wchar_t* name) const {
    return CPlcObject::GetAsFunctionBlock(library.Find(CPlcIdent(name), PLCOBJ_FB));
  }

  CPlcModule library{kStandardLibraryName, PLCMODULE_STANDARD};
  // Filled by the read in SetUp and kept, so that a test can still look at messages that came with
  // a successful read.
  CPlcErrors errors;
};

// Dereferences without a null check, so it may be given only objects that come from a variable
// list.
const CPlcVar& Var(const CPlcObject* object) { return *CPlcObject::GetAsVar(object); }

// Name and type of each variable of a list, "IN:BOOL" ...
std::vector<std::string> Interface(const CPlcObjList& vars) {
  std::vector<std::string> out;
  for (const CPlcObject* object : vars) {
    const CPlcVar& var = Var(object);
    out.push_back(Narrow(var.GetName().Get()) + ":" + Narrow(CString(CPlcType::GetTypeName(var.GetType().GetType()))));
  }
  return out;
}

}  // namespace

TEST_F(StandardLibrary, TextLoadsWithoutAMessageAndEveryUnitIsBinary) {
  // SetUp has already required the read to succeed; this adds that it left no record behind.
  EXPECT_EQ(errors.size(), 0) << Messages(errors);
  EXPECT_FALSE(library.GetFunctionsList().IsEmpty());
  // The same ten blocks have a row each in the interface table further down, so a block added to
  // the library needs a change in both places.
  EXPECT_EQ(library.GetFunctionBlocksList().GetCount(), 10);
  EXPECT_TRUE(library.GetProgramsList().IsEmpty());
  EXPECT_TRUE(library.GetGlobalVarsList().IsEmpty());
  for (const CPlcObjList* list : {&library.GetFunctionsList(), &library.GetFunctionBlocksList()})
    for (const CPlcObject* unit : *list) {
      // The build test at the end of the fixture depends on this source type: it expects binary
      // units to be neither ordered nor compiled.
      EXPECT_EQ(unit->GetAsPOU()->GetSrcType(), TYSOURCE_BINARY) << Narrow(unit->GetName().Get());
      EXPECT_TRUE(unit->GetAsPOU()->IsUneditableCode()) << Narrow(unit->GetName().Get());
    }
  // The library shows under its own title.
  EXPECT_EQ(library.GetImportedLibraryName(), L"Operators and blocks");
}

TEST_F(StandardLibrary, EveryNativeFunctionIsDeclaredAsTheCatalogueTypesIt) {
  // The loop runs from the catalogue to the library. A native function without a declaration fails
  // here, while a declaration that has no catalogue row goes unnoticed.
  for (const PLCOP_FUNTYPESDEF_INT_& row : GetNativeFunctionRows()) {
    const CPlcFunTypeDef& def = GetNativeFunctionInfo(row.name, nullptr);
    const std::string name = Narrow(def.name);
    const CPlcFunction* function = Function(row.name);
    // Being fatal, this ends the whole test at the first function that is not declared; the checks
    // marked EXPECT let the loop go on to the next row.
    ASSERT_NE(function, nullptr) << name << " is not declared";
    EXPECT_EQ(function->GetName().Get(), def.name);
    EXPECT_EQ(function->GetResultVar().GetType().GetType(), def.retType.GetType()) << name;
    EXPECT_TRUE(function->GetOutputVars().IsEmpty()) << name;
    EXPECT_TRUE(function->GetInOutVars().IsEmpty()) << name;
    const CPlcObjList& inputs = function->GetInputVars();
    // This has to be fatal, because the loop below walks the declared inputs and uses their
    // position as an index into the parTypes and parNames of the catalogue entry.
    ASSERT_EQ(inputs.GetCount(), def.numPars) << name;
    int index = 0;
    for (const CPlcObject* object : inputs) {
      const std::size_t i = static_cast<std::size_t>(index++);
      const CPlcType& declared = Var(object).GetType();
      const CPlcType& expected = def.parTypes[i];
      // No type in the catalogue is ANY in the declaration.
      const TYVAR type = expected.GetType() == TYVAR_NONE ? TYVAR_ANY : expected.GetType();
      EXPECT_EQ(declared.GetType(), type) << name << " input " << i;
      // Two pointer types agree in GetType() whatever they point to, so the addressed type needs a
      // comparison of its own.
      if (expected.IsPointer()) {
        EXPECT_EQ(declared.GetAddressedType(), expected.GetAddressedType()) << name << " input " << i;
      }
      // Where the catalogue names an input, the declaration uses that name.
      if (def.parNames[i].Left(1) != L"#") {
        // Catalogue names that begin with "#" never get here, so for those inputs the declaration
        // may use whatever name it likes.
        EXPECT_EQ(Var(object).GetName(), CPlcIdent(def.parNames[i].GetString())) << name << " input " << i;
      }
    }
  }
}

TEST_F(StandardLibrary, FormalNamesOfCommonCalls) {
  // The order within a row counts: LIMIT, for instance, must declare IN before MN and MX. The rows
  // mix generic functions, whose inputs have ANY types, with typed ones such as INT_TO_REAL, whose
  // input type is fixed.
  const std::vector<std::pair<const wchar_t*, std::vector<std::string>>> cases = {
      {L"ABS", {"IN:ANY_NUM"}},
      {L"LIMIT", {"IN:ANY_NUM", "MN:ANY_NUM", "MX:ANY_NUM"}},
      {L"SEL", {"G:BOOL", "In0:ANY", "In1:ANY"}},
      {L"MID", {"IN:ANY_STRING", "L:UINT", "P:UINT"}},
      {L"MAX", {"IN1:ANY_NUM", "IN2:ANY_NUM"}},
      {L"EXPT", {"IN1:ANY_REAL", "IN2:ANY_NUM"}},
      {L"CONCAT", {"IN1:ANY_STRING", "IN2:ANY_STRING"}},
      {L"TO_INT", {"IN:ANY"}},
      {L"INT_TO_REAL", {"IN:INT"}},
      {L"REAL_TO_INT", {"IN:REAL"}},
      {L"TIME_TO_DINT", {"IN:TIME"}},
      {L"DT_TO_TOD", {"IN:DATE_AND_TIME"}},
      {L"STRING_TO_WSTRING", {"IN:STRING"}},
      {L"TRUNC", {"IN:ANY_REAL"}},
      {L"LREAL_TRUNC_DINT", {"IN:LREAL"}},
      {L"WORD_BCD_TO_UINT", {"IN:WORD"}},
      {L"INT_TO_BCD", {"IN:INT"}},
  };
  for (const auto& [name, inputs] : cases) {
    const CPlcFunction* function = Function(name);
    ASSERT_NE(function, nullptr) << Narrow(CString(name));
    EXPECT_EQ(Interface(function->GetInputVars()), inputs) << Narrow(CString(name));
  }
  EXPECT_EQ(Function(L"INT_TO_REAL")->GetResultVar().GetType().GetType(), TYVAR_REAL);
  // A generic function can have a generic result: TRUNC gives ANY_INT, whereas its typed form
  // LREAL_TRUNC_DINT names the target in its own name.
  EXPECT_EQ(Function(L"TRUNC")->GetResultVar().GetType().GetType(), TYVAR_ANY_INT);
  EXPECT_EQ(Function(L"INT_TO_BCD")->GetResultVar().GetType().GetType(), TYVAR_WORD);
  // MAX and CONCAT declare just two inputs in the table above. This flag, not the length of the
  // input list, tells that a call may pass more.
  for (const wchar_t* name : {L"MAX", L"MIN", L"MUX", L"CONCAT"})
    EXPECT_TRUE(Function(name)->HasVariableNumberOfInputs()) << Narrow(CString(name));
  // The counterpart: having several inputs of one generic type does not make the number of inputs
  // variable.
  EXPECT_FALSE(Function(L"LIMIT")->HasVariableNumberOfInputs());
}

TEST_F(StandardLibrary, TypedConversionsBetweenNumbersAndBitStringsAreComplete) {
  // Fifteen types, each converted to the fourteen others, give 210 functions that must exist.
  const wchar_t* const types[] = {L"BOOL", L"SINT",  L"USINT", L"BYTE",  L"INT",   L"UINT", L"WORD", L"DINT",
                                  L"UDINT", L"DWORD", L"LINT", L"ULINT", L"LWORD", L"REAL", L"LREAL"};
  for (const wchar_t* from : types)
    for (const wchar_t* to : types) {
      // There is no conversion of a type to itself, such as INT_TO_INT, to look for. With a
      // CString on the left the comparison is by content, not by pointer.
      if (CString(from) == to) continue;
      const CString name = CString(from) + L"_TO_" + to;
      const CPlcFunction* function = Function(name.GetString());
      ASSERT_NE(function, nullptr) << Narrow(name);
      // The expected result comes from the second half of the name, so DINT_TO_REAL must return
      // REAL and no table of results is needed.
      EXPECT_EQ(function->GetResultVar().GetType().GetType(), CPlcType::GetTypeFromName(to)) << Narrow(name);
    }
}

TEST_F(StandardLibrary, StandardFunctionBlocksHaveTheStandardInterface) {
  struct Case {
    const wchar_t* name;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
  };
  // SR and RS differ in which input carries the digit 1, and CTUD has two count inputs and two Q
  // outputs but a single CV. Order matters here too, since Interface keeps it.
  const std::vector<Case> cases = {
      {L"SR", {"S1:BOOL", "R:BOOL"}, {"Q1:BOOL"}},
      {L"RS", {"S:BOOL", "R1:BOOL"}, {"Q1:BOOL"}},
      {L"R_TRIG", {"CLK:BOOL"}, {"Q:BOOL"}},
      {L"F_TRIG", {"CLK:BOOL"}, {"Q:BOOL"}},
      {L"CTU", {"CU:BOOL", "R:BOOL", "PV:INT"}, {"Q:BOOL", "CV:INT"}},
      {L"CTD", {"CD:BOOL", "LD:BOOL", "PV:INT"}, {"Q:BOOL", "CV:INT"}},
      {L"CTUD", {"CU:BOOL", "CD:BOOL", "R:BOOL", "LD:BOOL", "PV:INT"}, {"QU:BOOL", "QD:BOOL", "CV:INT"}},
      {L"TP", {"IN:BOOL", "PT:TIME"}, {"Q:BOOL", "ET:TIME"}},
      {L"TON", {"IN:BOOL", "PT:TIME"}, {"Q:BOOL", "ET:TIME"}},
      {L"TOF", {"IN:BOOL", "PT:TIME"}, {"Q:BOOL", "ET:TIME"}},
  };
  for (const Case& c : cases) {
    const CPlcFunctionBlock* block = Block(c.name);
    ASSERT_NE(block, nullptr) << Narrow(CString(c.name));
    EXPECT_EQ(Interface(block->GetInputVars()), c.inputs) << Narrow(CString(c.name));
    EXPECT_EQ(Interface(block->GetOutputVars()), c.outputs) << Narrow(CString(c.name));
    EXPECT_TRUE(block->GetInOutVars().IsEmpty()) << Narrow(CString(c.name));
  }
}

TEST_F(StandardLibrary, MergedBehindAProgramItBuildsWithoutAMessage) {
  // Every unit of the library passes the type, variable and data phases of a
  // build, and none of them is compiled or ordered.
  CPlcModule module(L"build", PLCMODULE_STANDARD);
  // The reader gets its own module, resource, message parser and error list before it parses. The
  // inner scope ends its life before the module is merged and built.
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors buildErrors;
  {
    CPPlcModule reader;
    reader.SetModule(&module);
    reader.SetResource(&resource);
    reader.SetMsgParser(&sink);
    reader.SetErrors(&buildErrors);
    // Main declares one TON and one CTU and calls both, so exactly two library types are needed by
    // the program.
    ASSERT_TRUE(reader.PreProcessPlcString(L"PROGRAM Main { CODE:IL }\nVAR t : TON; c : CTU; END_VAR\n"
                                           L"  CAL t\n  CAL c\nEND_PROGRAM\nPROGRAM Main WITH Fast;\n",
                                           L"user.st"));
  }
  // Has to be counted before the merge, which leaves the function list of the library empty.
  const int units = library.GetFunctionsList().GetCount() + library.GetFunctionBlocksList().GetCount();
  MergeStandardLibrary(module, library);
  EXPECT_TRUE(library.GetFunctionsList().IsEmpty());
  // The user text declares no function or block of its own, so the totals match only if each unit
  // arrived once.
  EXPECT_EQ(module.GetFunctionsList().GetCount() + module.GetFunctionBlocksList().GetCount(), units);
  // The driver writes to the same error list as the reader, so the count of zero below covers
  // parsing and building together.
  CPlcModulePreprocessor driver(&module, &buildErrors, &CPlcOperator::GetOperators());
  ASSERT_TRUE(driver.Execute(false)) << Messages(buildErrors);
  EXPECT_EQ(buildErrors.size(), 0) << Messages(buildErrors);
  // Fatal because the next line dereferences begin(). Of all units in the merged module only Main
  // is ordered.
  ASSERT_EQ(module.GetBuildSet().GetBuildOrder().GetCount(), 1);
  EXPECT_EQ((*module.GetBuildSet().GetBuildOrder().begin())->GetName().Get(), L"Main");
  // Only the block types that Main has instances of are to be allocated, not all ten. The names
  // are sorted since their order is not part of this check.
  std::vector<std::string> allocation;
  for (const CPlcObject* type : module.GetBuildSet().GetAllocationOrder())
    allocation.push_back(Narrow(type->GetName().Get()));
  std::sort(allocation.begin(), allocation.end());
  EXPECT_EQ(allocation, (std::vector<std::string>{"CTU", "TON"}));
  // Compiling every unit leaves the binary library units out.
  int more = -1;
  // The counter starts at -1, so the 0 expected below can only have been written by this call.
  EXPECT_TRUE(driver.CompileUnreachedUnits(more));
  EXPECT_EQ(more, 0);
  EXPECT_EQ(buildErrors.size(), 0) << Messages(buildErrors);
}

TEST(StandardLibraryLoad, LoadGivesTheNamedModule) {
  const std::unique_ptr<CPlcModule> module = LoadStandardLibrary();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->GetName(), L"STANDARD");
  EXPECT_NE(module->Find(CPlcIdent(L"TON"), PLCOBJ_FB), nullptr);
  // The function is declared as ABS, so finding it by "abs" shows that identifiers are looked up
  // without regard to case.
  EXPECT_NE(module->Find(CPlcIdent(L"abs"), PLCOBJ_FUNCTION), nullptr);
}
