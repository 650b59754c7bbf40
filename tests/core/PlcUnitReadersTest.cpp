// Readers of programs, function blocks and functions from the project XML:
// flags, encoded bodies, the body forms of each class, function results,
// variable paths, interfaces, dates, and refusals without a module.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestCaseName.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

namespace {

// RK_TEST_DATA_DIR comes from the build, so the tests find their XML whatever the working
// directory is.
CString DataPath(const wchar_t* name) { return CString(RK_TEST_DATA_DIR) + L"/xml-units/" + name; }

// Keeps list order and duplicates, so comparing the result with a literal vector checks the
// sequence and the number of entries as well as the names.
std::vector<CString> Names(const CPlcObjList& list) {
  std::vector<CString> names;
  for (const CPlcObject* obj : list) names.push_back(obj->GetName().Get());
  return names;
}

// Does no bounds check of its own, so a test establishes the list's contents before it indexes.
const CPlcVar* VarAt(const CPlcObjList& list, unsigned index) { return CPlcObject::GetAsVar(list[index]); }

// GoogleTest builds a new fixture for each test, so every test starts with a freshly loaded
// document, its own module and an empty message collection. A failed load is fatal in SetUp, which
// keeps the test body from running on an empty document.
class UnitReaders : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(doc.load(DataPath(L"units.xml").GetString())); }

  // Finds the unit by an XPath such as //program[@name='Main'], which matches at any depth. The
  // name is pasted between single quotes, so it must not contain one. The check is non-fatal
  // because a fatal assertion cannot be used in a function that returns a value; after a miss the
  // empty element still goes to the caller.
  CXMLElement Element(const wchar_t* kind, const wchar_t* name) {
    CString path;
    path.Format(L"//%s[@name='%s']", kind, name);
    CXMLElement element = doc.selectSingleNode(path.GetString());
    EXPECT_FALSE(element.empty()) << path.GetString();
    return element;
  }
  // The unit lives on the heap, so its address stays the same when the pointer is returned; the
  // owner checks compare against that address. It is returned even when reading fails, with the
  // failure recorded here.
  std::unique_ptr<CPlcProgram> Program(const wchar_t* name) {
    auto unit = std::make_unique<CPlcProgram>();
    EXPECT_TRUE(unit->CreateFromXMLNode(Element(L"program", name), &module, &errors));
    return unit;
  }
  std::unique_ptr<CPlcFunctionBlock> Block(const wchar_t* name) {
    auto unit = std::make_unique<CPlcFunctionBlock>();
    EXPECT_TRUE(unit->CreateFromXMLNode(Element(L"functionBlock", name), &module, &errors));
    return unit;
  }
  std::unique_ptr<CPlcFunction> Function(const wchar_t* name) {
    auto unit = std::make_unique<CPlcFunction>();
    EXPECT_TRUE(unit->CreateFromXMLNode(Element(L"function", name), &module, &errors));
    return unit;
  }

  CXMLDocument doc;
  // Units are locals of the tests and are destroyed before the fixture, so this module outlives
  // each unit that was read with it.
  CPlcModule module{L"PlantLib", PLCMODULE_STANDARD};
  CPlcErrors errors;
};

// Reads one program that carries all the header attributes at once, then checks that the same call
// also filled the body, the variables and the constants.
TEST_F(UnitReaders, ProgramHeaderFlagsAndVariables) {
  auto unit = Program(L"Main");
  EXPECT_EQ(unit->GetName().Get(), CString(L"Main"));
  EXPECT_EQ(unit->GetTitle(), CString(L"Main program"));
  EXPECT_EQ(unit->GetDescription(), CString(L"Runs the plant"));
  EXPECT_EQ(unit->GetVersion().ToString(), CString(L"2.1.0"));
  EXPECT_TRUE(unit->IsHidden());
  EXPECT_TRUE(unit->GetExcludeFromBuild());
  EXPECT_EQ(unit->GetExcludeFromBuildIfNotDefString(), CString(L"SIMULATION"));
  EXPECT_EQ(unit->GetModuleName(), CString(L"PlantLib"));
  EXPECT_EQ(unit->GetSrcType(), TYSOURCE_ST);
  EXPECT_EQ(unit->GetSourceCode(), CString(L"Counter := Counter + 1;"));

  // "ro" is applied before the variables exist: they keep their own flag.
  EXPECT_TRUE(unit->IsReadOnly());
  // A program reads no grouped locals.
  EXPECT_EQ(Names(unit->GetVarList()), (std::vector<CString>{L"Counter", L"Speed"}));
  for (const CPlcObject* obj : unit->GetVarList()) {
    EXPECT_FALSE(obj->IsReadOnly());
    EXPECT_EQ(obj->GetOwner(), unit.get());
    EXPECT_EQ(CPlcObject::GetAsVar(obj)->GetClass(), CLASSVAR_LOCAL);
  }
  // Fatal, because the next line indexes the list.
  ASSERT_EQ(unit->GetConstList().GetCount(), 1);
  EXPECT_EQ(VarAt(unit->GetConstList(), 0)->GetAttr(), ATTVAR_CONSTANT);
  EXPECT_TRUE(errors.Empty());
}

// The title and the hidden flag are set to non-default values before reading, so a reader that
// wrote a default for an absent attribute would be caught. The remaining checks cover values that
// nobody set beforehand.
TEST_F(UnitReaders, MissingAttributesLeaveTheConstructedValues) {
  CPlcProgram unit;
  unit.SetTitle(L"kept");
  unit.SetHidden(true);
  ASSERT_TRUE(unit.CreateFromXMLNode(Element(L"program", L"Dated"), &module, &errors));
  EXPECT_EQ(unit.GetTitle(), CString(L"kept"));
  EXPECT_TRUE(unit.IsHidden());
  EXPECT_EQ(unit.GetVersion().ToString(), CString(L"1.0.0"));
  EXPECT_FALSE(unit.IsReadOnly());
  EXPECT_FALSE(unit.GetExcludeFromBuild());
}

// The body of an encoded unit lands in the encoded text and the plain source stays empty. Unlike
// "ro", the encoded flag takes effect after the variables are in the list, so the variable becomes
// read-only together with its program.
TEST_F(UnitReaders, EncodedBodyMakesUnitAndEarlierVariablesReadOnly) {
  auto unit = Program(L"Secret");
  EXPECT_TRUE(unit->IsEncoded());
  EXPECT_TRUE(unit->IsReadOnly());
  EXPECT_EQ(unit->GetEncodedSourceCode(), CString(L"ZW5jb2RlZCBib2R5"));
  EXPECT_TRUE(unit->GetSourceCode().IsEmpty());
  EXPECT_EQ(unit->GetEncodeAlg(), CString(L"AES-256"));
  EXPECT_EQ(unit->GetEncodeInfo(), CString(L"key 7"));
  ASSERT_EQ(unit->GetVarList().GetCount(), 1);
  EXPECT_TRUE(unit->GetVarList().front()->IsReadOnly());
  EXPECT_EQ(CString(unit->GetSourceTypeString(false)), CString(L"ENCODEDST"));
}

// Three states have to stay distinct: true, false and absent. False clears the flag together with
// the algorithm and info texts, while absence leaves all three alone.
TEST_F(UnitReaders, EncodedFalseEmptiesTheTextsAndAMissingAttributeKeepsThem) {
  CPlcProgram opened;
  opened.SetEncoded(true, L"alg", L"info");
  ASSERT_TRUE(opened.CreateFromXMLNode(Element(L"program", L"Opened"), &module, &errors));
  EXPECT_FALSE(opened.IsEncoded());
  EXPECT_TRUE(opened.GetEncodeAlg().IsEmpty());
  EXPECT_TRUE(opened.GetEncodeInfo().IsEmpty());
  EXPECT_EQ(opened.GetSourceCode(), CString(L"LD TRUE"));

  CPlcProgram kept;
  kept.SetEncoded(true, L"alg", L"info");
  ASSERT_TRUE(kept.CreateFromXMLNode(Element(L"program", L"KeepsEncoding"), &module, &errors));
  EXPECT_TRUE(kept.IsEncoded());
  EXPECT_EQ(kept.GetEncodeAlg(), CString(L"alg"));
  EXPECT_EQ(kept.GetEncodeInfo(), CString(L"info"));
  // The flag set beforehand is still on when the body is read, so even this readable text is
  // stored as the encoded body.
  EXPECT_EQ(kept.GetEncodedSourceCode(), CString(L"LD FALSE"));
}

// Programs and function blocks share the languages but choose differently between the child
// element and the text. Each pair below reads the same form into both classes, so a change made to
// one reader that leaks into the other shows up here.
TEST_F(UnitReaders, BodyFormsOfProgramsAgainstFunctionBlocks) {
  // FBD without its child or a text: a program ends with an empty body, a block keeps its own.
  CPlcProgram program;
  // The old body tells the two outcomes apart: an emptied source means the reader wrote it, "old"
  // means the reader left it alone.
  program.SetSourceCode(L"old");
  ASSERT_TRUE(program.CreateFromXMLNode(Element(L"program", L"FbdWithoutBody"), &module, &errors));
  EXPECT_EQ(program.GetSrcType(), TYSOURCE_FBD);
  EXPECT_TRUE(program.GetSourceCode().IsEmpty());
  CPlcFunctionBlock block;
  block.SetSourceCode(L"old");
  ASSERT_TRUE(block.CreateFromXMLNode(Element(L"functionBlock", L"FbdBlockWithoutBody"), &module, &errors));
  EXPECT_EQ(block.GetSrcType(), TYSOURCE_FBD);
  EXPECT_EQ(block.GetSourceCode(), CString(L"old"));

  // A graphical body held as network text is stored as CDATA without the
  // child: both take that text as it stands.
  CPlcProgram text;
  ASSERT_TRUE(text.CreateFromXMLNode(Element(L"program", L"FbdAsText"), &module, &errors));
  EXPECT_EQ(text.GetSrcType(), TYSOURCE_FBD);
  EXPECT_EQ(text.GetSourceCode(), CString(L"$N:1^ 0,0\n$E\n"));
  CPlcFunctionBlock blank;
  // Here the old body must go, although the new text is nothing but two line breaks. Blank text
  // still counts as a body and is neither trimmed nor treated as missing.
  blank.SetSourceCode(L"old");
  ASSERT_TRUE(blank.CreateFromXMLNode(Element(L"functionBlock", L"FbdBlockAsText"), &module, &errors));
  EXPECT_EQ(blank.GetSrcType(), TYSOURCE_LD);
  EXPECT_EQ(blank.GetSourceCode(), CString(L"\n\n"));

  // EMBEDDED: a program takes the child's markup, a block the text.
  auto embeddedProgram = Program(L"EmbeddedProgram");
  EXPECT_EQ(embeddedProgram->GetSrcType(), TYSOURCE_EMBEDDED);
  EXPECT_TRUE(IsXMLString(embeddedProgram->GetSourceCode()));
  EXPECT_NE(embeddedProgram->GetSourceCode().Find(L"<EMBEDDED>"), -1);
  EXPECT_NE(embeddedProgram->GetSourceCode().Find(L"blob"), -1);
  auto embeddedBlock = Block(L"EmbeddedBlock");
  EXPECT_EQ(embeddedBlock->GetSrcType(), TYSOURCE_EMBEDDED);
  EXPECT_EQ(embeddedBlock->GetSourceCode(), CString(L"text body"));

  // FBD with its child: the markup of the network.
  auto motor = Block(L"Motor");
  EXPECT_TRUE(IsXMLString(motor->GetSourceCode()));
  EXPECT_NE(motor->GetSourceCode().Find(L"network"), -1);
  // When the child is present, the text beside it must not end up in the body.
  EXPECT_EQ(motor->GetSourceCode().Find(L"ignored"), -1);
}

// An unrecognised language is not an error: reading succeeds, the type set beforehand stays IL,
// and the body is still taken as plain text.
TEST_F(UnitReaders, UnknownLanguageKeepsTheType) {
  CPlcProgram unit;
  unit.SetSourceType(CString(L"IL"));
  ASSERT_TRUE(unit.CreateFromXMLNode(Element(L"program", L"OddType"), &module, &errors));
  EXPECT_EQ(unit.GetSrcType(), TYSOURCE_IL);
  EXPECT_EQ(unit.GetSourceCode(), CString(L"kept as text"));
}

TEST_F(UnitReaders, FunctionBlockVariablesInterfacesAndAttributes) {
  CPlcFunctionBlock unit;
  // Interfaces are replaced, not appended: with this old entry present, the count after reading
  // must be two, not three.
  unit.AccessImplementedInterfaces().push_back(CPlcIdent(L"IOld"));
  ASSERT_TRUE(unit.CreateFromXMLNode(Element(L"functionBlock", L"Motor"), &module, &errors));
  EXPECT_EQ(unit.GetExtends().Get(), CString(L"Drive"));
  // Identifiers compare without regard to case, so Drive equals DRIVE, while Get() returns the
  // spelling that was read.
  EXPECT_EQ(unit.GetExtends(), CPlcIdent(L"DRIVE"));
  EXPECT_EQ(unit.GetInstanceEditFunc(), CString(L"EditMotor"));
  ASSERT_EQ(unit.GetImplementedInterfaces().size(), 2u);
  EXPECT_EQ(unit.GetImplementedInterfaces()[0].Get(), CString(L"IStartable"));
  EXPECT_EQ(unit.GetImplementedInterfaces()[1].Get(), CString(L"IStoppable"));

  // Each class of variable goes to its own list, and the class stored in the variable must agree
  // with the list that holds it.
  EXPECT_EQ(Names(unit.GetVarList()), (std::vector<CString>{L"State"}));
  EXPECT_EQ(Names(unit.GetInputVars()), (std::vector<CString>{L"Start", L"Speed"}));
  EXPECT_EQ(Names(unit.GetOutputVars()), (std::vector<CString>{L"Running", L"Fault"}));
  EXPECT_EQ(Names(unit.GetInOutVars()), (std::vector<CString>{L"Shared"}));
  EXPECT_EQ(Names(unit.GetExternalVars()), (std::vector<CString>{L"Pressure"}));
  EXPECT_EQ(Names(unit.GetConstList()), (std::vector<CString>{L"MaxSpeed"}));
  EXPECT_EQ(VarAt(unit.GetInputVars(), 1)->GetClass(), CLASSVAR_INPUT);
  EXPECT_EQ(VarAt(unit.GetOutputVars(), 0)->GetClass(), CLASSVAR_OUTPUT);
  EXPECT_EQ(VarAt(unit.GetInOutVars(), 0)->GetClass(), CLASSVAR_INOUT);
  EXPECT_EQ(VarAt(unit.GetExternalVars(), 0)->GetClass(), CLASSVAR_EXTERNAL);
  EXPECT_EQ(VarAt(unit.GetExternalVars(), 0)->GetOwner(), &unit);

  // A block without "interfaces" ends with none.
  CPlcFunctionBlock other;
  other.AccessImplementedInterfaces().push_back(CPlcIdent(L"IOld"));
  ASSERT_TRUE(other.CreateFromXMLNode(Element(L"functionBlock", L"EmbeddedBlock"), &module, &errors));
  EXPECT_TRUE(other.GetImplementedInterfaces().empty());
  EXPECT_TRUE(other.GetExtends().IsEmpty());
}

// The order of reading decides what a flag reaches. Both blocks hold a parameter and a method, and
// only the step at which the block becomes read-only differs.
TEST_F(UnitReaders, BlockReadOnlyAndEncodedReachWhatWasReadBefore) {
  // "ro" comes first and reaches neither parameters nor methods.
  auto locked = Block(L"LockedBlock");
  EXPECT_TRUE(locked->IsReadOnly());
  EXPECT_FALSE(locked->GetInputVars().front()->IsReadOnly());
  ASSERT_EQ(locked->GetMethods().GetCount(), 1);
  EXPECT_FALSE(locked->GetMethods().front()->IsReadOnly());
  EXPECT_EQ(locked->GetMethods().front()->GetOwner(), locked.get());

  // An encoded body comes after them and makes all of them read-only.
  auto encoded = Block(L"EncodedBlock");
  EXPECT_TRUE(encoded->IsEncoded());
  EXPECT_TRUE(encoded->IsReadOnly());
  EXPECT_TRUE(encoded->GetInputVars().front()->IsReadOnly());
  EXPECT_TRUE(encoded->GetMethods().front()->IsReadOnly());
  EXPECT_EQ(encoded->GetEncodedSourceCode(), CString(L"c2VjcmV0"));
}

// One expected function result. A null text means that the matching check is skipped, not that the
// value must be empty; the number of dimensions is compared in every case.
struct ResultCase {
  const wchar_t* function;
  TYVAR type;
  const wchar_t* length;  // string length text, null when not a string
  int dims;
  const wchar_t* dim0;  // "min..max" of dimension 0 (null when none)
  const wchar_t* dim1;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct would appear as raw bytes, pointers included. PrintToString is needed for the name
// because a narrow stream does not print wide text.
void PrintTo(const ResultCase& c, std::ostream* os) {
  *os << "function " << ::testing::PrintToString(c.function) << " -> type " << c.type << ", " << c.dims
      << " dimensions";
}

class FunctionResults : public UnitReaders, public ::testing::WithParamInterface<ResultCase> {};

// Bounds are compared as text because they may be expressions: the second dimension of Matrix
// gives "1..N+1", which has no number until N is known.
CString Range(const CVarDim& dim) { return dim.GetMinIndexString() + L".." + dim.GetMaxIndexString(); }

// The result is itself a variable, named after its function and owned by it.
TEST_P(FunctionResults, TypeLengthAndBounds) {
  const ResultCase& c = GetParam();
  auto unit = Function(c.function);
  const CPlcVar& result = unit->GetResultVar();
  EXPECT_EQ(result.GetClass(), CLASSVAR_RESULT);
  EXPECT_EQ(result.GetName().Get(), CString(c.function));
  EXPECT_EQ(result.GetOwner(), unit.get());
  EXPECT_EQ(result.GetType().GetType(), c.type);
  EXPECT_EQ(unit->IsVoid(), c.type == TYVAR_NONE);
  // Void and EmptyResult both come here: a function without a result type must carry no leftover
  // type name or string length.
  if (c.type == TYVAR_NONE) {
    EXPECT_TRUE(result.GetType().GetName().Get().IsEmpty());
    EXPECT_EQ(result.GetType().GetStrLen(), 0);
  }
  if (c.length) {
    // The length is compared as text because WideText is declared with the constant N, not with a
    // number.
    EXPECT_EQ(result.GetType().GetStrLen_Str(), CString(c.length));
  }
  EXPECT_EQ(result.GetArrayDimensions(), c.dims);
  if (c.dim0) {
    EXPECT_EQ(Range(result.GetDims()[0]), CString(c.dim0));
  }
  if (c.dim1) {
    EXPECT_EQ(Range(result.GetDims()[1]), CString(c.dim1));
  }
}

INSTANTIATE_TEST_SUITE_P(Results, FunctionResults,
                         ::testing::Values(ResultCase{L"Void", TYVAR_NONE, nullptr, 0, nullptr, nullptr},
                                           ResultCase{L"EmptyResult", TYVAR_NONE, nullptr, 0, nullptr, nullptr},
                                           ResultCase{L"Text", TYVAR_STRING, L"32", 0, nullptr, nullptr},
                                           ResultCase{L"LongText", TYVAR_STRING, L"80", 0, nullptr, nullptr},
                                           ResultCase{L"WideText", TYVAR_WSTRING, L"N", 0, nullptr, nullptr},
                                           ResultCase{L"Table", TYVAR_INT, nullptr, 1, L"1..10", nullptr},
                                           ResultCase{L"Packed", TYVAR_INT, nullptr, 1, L"0..5", nullptr},
                                           ResultCase{L"Matrix", TYVAR_LREAL, nullptr, 2, L"0..N", L"1..N+1"}),
                         [](const ::testing::TestParamInfo<ResultCase>& info) {
                           // Test names must be unique and hold only characters GoogleTest
                           // accepts, so the function name is passed through the helper.
                           return testcase::Name(info.param.function);
                         });

// Round trip: the bounds of Matrix are written as attributes, read into an empty function and
// compared. Index 2 is one past its last dimension, and writing it must add no attribute at all.
TEST_F(UnitReaders, ResultDimensionsWriteBackAsRead) {
  auto unit = Function(L"Matrix");
  CXMLDocument out;
  CXMLElement element = out.appendChild(L"returnValue");
  element.SetText(L"LREAL");
  unit->WriteResultDimensions(element, 0, L"idxMin0", L"idx0");
  unit->WriteResultDimensions(element, 1, L"idxMin1", L"idx1");
  unit->WriteResultDimensions(element, 2, L"idxMin2", L"idx2");
  EXPECT_FALSE(element.HasAttribute(L"idx2"));
  EXPECT_FALSE(element.HasAttribute(L"idxMin2"));
  CPlcFunction copy;
  copy.ReadResultDimensions(element);
  EXPECT_EQ(copy.GetResultVar().GetDims(), unit->GetResultVar().GetDims());
}

TEST_F(UnitReaders, FunctionVariablePathsSourceAndDates) {
  auto unit = Function(L"Calc");
  // Locals may be grouped; parameters are read at the top of their block only;
  // externals in both forms.
  EXPECT_EQ(Names(unit->GetVarList()), (std::vector<CString>{L"Tmp", L"Tmp2"}));
  EXPECT_EQ(Names(unit->GetConstList()), (std::vector<CString>{L"K"}));
  EXPECT_EQ(Names(unit->GetInOutVars()), (std::vector<CString>{L"Acc"}));
  EXPECT_EQ(Names(unit->GetInputVars()), (std::vector<CString>{L"A", L"B"}));
  EXPECT_EQ(Names(unit->GetOutputVars()), (std::vector<CString>{L"Overflow"}));
  EXPECT_EQ(Names(unit->GetExternalVars()), (std::vector<CString>{L"Gain", L"Offset"}));
  EXPECT_EQ(VarAt(unit->GetExternalVars(), 1)->GetClass(), CLASSVAR_EXTERNAL);
  // An SFC function body is the chart's markup.
  EXPECT_EQ(unit->GetSrcType(), TYSOURCE_SFC);
  EXPECT_NE(unit->GetSourceCode().Find(L"<SFC>"), -1);
  EXPECT_EQ(unit->GetCreationDate().GetTime(), -1);
  EXPECT_EQ(unit->GetLastModifiedDate().GetTime(), 4102444800LL);
  EXPECT_TRUE(unit->GetExcludeFromBuild());
}

// Without a source element both the language and the body stay as they were, unlike an FBD program
// without its child, which ends up empty.
TEST_F(UnitReaders, FunctionWithoutSourceCodeKeepsItsBody) {
  CPlcFunction unit;
  unit.SetSourceType(TYSOURCE_IL);
  unit.SetSourceCode(L"LD 1");
  ASSERT_TRUE(unit.CreateFromXMLNode(Element(L"function", L"NoSource"), &module, &errors));
  EXPECT_EQ(unit.GetSrcType(), TYSOURCE_IL);
  EXPECT_EQ(unit.GetSourceCode(), CString(L"LD 1"));
}

// The values are chosen to break when cut to 32 bits. As a signed 32-bit number 4294967295 would
// turn into -1, 4102444800 into -192522496 and 253402300799 into -769665.
TEST_F(UnitReaders, DatesReadInFull64Bits) {
  auto program = Program(L"Dated");
  EXPECT_EQ(program->GetCreationDate().GetTime(), 4294967295LL);
  EXPECT_EQ(program->GetLastModifiedDate().GetTime(), 4102444800LL);  // 2100-01-01, after 2038
  auto block = Block(L"Motor");
  EXPECT_EQ(block->GetCreationDate().GetTime(), -1);
  EXPECT_EQ(block->GetLastModifiedDate().GetTime(), 253402300799LL);  // 9999-12-31 23:59:59
  // Texts with a prefix of digits, or none.
  auto odd = Program(L"DatedOdd");
  EXPECT_EQ(odd->GetCreationDate().GetTime(), 12);
  EXPECT_EQ(odd->GetLastModifiedDate().GetTime(), 0);
}

// The refusal has to come before anything is written: the name stays empty, no variable is added
// and the earlier body survives.
TEST_F(UnitReaders, NullModuleIsRefusedWithAMessage) {
  CPlcProgram program;
  program.SetSourceCode(L"untouched");
  EXPECT_FALSE(program.CreateFromXMLNode(Element(L"program", L"Main"), nullptr, &errors));
  EXPECT_EQ(program.GetSourceCode(), CString(L"untouched"));
  EXPECT_TRUE(program.GetName().IsEmpty());
  EXPECT_TRUE(program.GetVarList().IsEmpty());
  CPlcFunctionBlock block;
  EXPECT_FALSE(block.CreateFromXMLNode(Element(L"functionBlock", L"Motor"), nullptr, &errors));
  CPlcFunction function;
  EXPECT_FALSE(function.CreateFromXMLNode(Element(L"function", L"Calc"), nullptr, &errors));
  // One message for each of the three refused units. The check is fatal because the first message
  // is dereferenced below.
  ASSERT_EQ(errors.size(), 3);
  EXPECT_EQ(errors.NumGenericMsgs(), 3);
  const CString first = errors.begin()->GetText();
  EXPECT_NE(first.Find(L"Main"), -1) << first.GetString();
  EXPECT_NE(first.Find(L"no module"), -1) << first.GetString();

  // Without a message collection the refusal is an internal error.
  ProgramErrorCapture capture;
  EXPECT_FALSE(program.CreateFromXMLNode(Element(L"program", L"Main"), nullptr));
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(program.GetSourceCode(), CString(L"untouched"));
}

// Reading twice into one unit gives two plus two variables. Code that reuses a unit therefore has
// to empty its lists before it reads again.
TEST_F(UnitReaders, ReadersAppendWithoutEmptyingTheLists) {
  CPlcProgram unit;
  ASSERT_TRUE(unit.CreateFromXMLNode(Element(L"program", L"Main"), &module, &errors));
  ASSERT_TRUE(unit.CreateFromXMLNode(Element(L"program", L"Main"), &module, &errors));
  EXPECT_EQ(Names(unit.GetVarList()), (std::vector<CString>{L"Counter", L"Speed", L"Counter", L"Speed"}));
}

}  // namespace
