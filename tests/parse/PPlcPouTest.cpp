// PROGRAM, FUNCTION_BLOCK and FUNCTION headers of module text.

#include <gtest/gtest.h>

#include "ModuleTextTestSupport.h"
#include "TestCaseName.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcProgram.h"
#include "parse/PPlcPou.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// Gives the function at this place in the module's list, or null when the entry is empty or its
// object is no CPlcFunction. The object belongs to the reader's module, so the pointer is good
// only while the reader lives.
CPlcFunction* Function(ModuleTextReader& reader, unsigned index = 0) {
  CPlcObject* object = reader.module.GetFunctionsList()[index];
  return object ? dynamic_cast<CPlcFunction*>(object) : nullptr;
}

CPlcFunctionBlock* Block(ModuleTextReader& reader, unsigned index = 0) {
  CPlcObject* object = reader.module.GetFunctionBlocksList()[index];
  return object ? object->GetAsFunctionBlock() : nullptr;
}

CPlcProgram* Program(ModuleTextReader& reader, unsigned index = 0) {
  CPlcObject* object = reader.module.GetProgramsList()[index];
  return object ? object->GetAsProgram() : nullptr;
}

// Lists hold their entries as plain CPlcObject, so a test needs this step to reach the members of
// a variable. An entry that is no variable gives null.
const CPlcVar* VarAt(const CPlcObjList& list, unsigned index) {
  CPlcObject* object = list[index];
  return object ? object->GetAsVar() : nullptr;
}

// A function with a result type gets a result variable that carries the function's own name and
// points back to it as owner. G has no type after its name, and that alone makes it void.
TEST(PPlcPou, FunctionResultTakesTheNameAndTheType) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"FUNCTION F : INT { CODE:IL }\nVAR_INPUT a : INT; END_VAR\nLD a\nST F\nEND_FUNCTION\n"
                          L"FUNCTION G { CODE:IL }\nRET\nEND_FUNCTION\n"));
  CPlcFunction* f = Function(reader, 0);
  CPlcFunction* g = Function(reader, 1);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(g, nullptr);
  const CPlcVar& result = f->GetResultVar();
  EXPECT_EQ(W(result.GetName().Get()), L"F");
  EXPECT_EQ(result.GetType().GetType(), TYVAR_INT);
  EXPECT_EQ(result.GetClass(), CLASSVAR_RESULT);
  EXPECT_EQ(result.GetOwner(), f);
  EXPECT_FALSE(f->IsVoid());
  EXPECT_TRUE(g->IsVoid());
  ASSERT_EQ(f->GetInputVars().GetCount(), 1);
  EXPECT_EQ(VarAt(f->GetInputVars(), 0)->GetClass(), CLASSVAR_INPUT);
  EXPECT_EQ(f->GetSrcType(), TYSOURCE_IL);
  EXPECT_EQ(W(f->GetSourceCode()), L"\nLD a\nST F\n");
  EXPECT_EQ(W(g->GetSourceCode()), L"\nRET\n");
}

// A string type without a length gets 32 characters, for STRING and WSTRING alike, while
// STRING[10] keeps its 10. The units also stand on one line each, so no line feed is needed
// between header, body and END_FUNCTION.
TEST(PPlcPou, StringResultsHaveTheirLength) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"FUNCTION S : STRING { CODE:IL } LD 'a' ST S END_FUNCTION\n"
                          L"FUNCTION T : STRING[10] { CODE:IL } LD 'b' ST T END_FUNCTION\n"
                          L"FUNCTION U : WSTRING { CODE:IL } RET END_FUNCTION\n"));
  EXPECT_EQ(Function(reader, 0)->GetResultVar().GetType().GetStrLen(), 32);
  EXPECT_EQ(Function(reader, 1)->GetResultVar().GetType().GetStrLen(), 10);
  EXPECT_EQ(Function(reader, 2)->GetResultVar().GetType().GetStrLen(), 32);
}

TEST(PPlcPou, FunctionWithResultAndNoVarBlockHasItsBodyAfterTheType) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"FUNCTION F : INT\nLD 1\nST F\nEND_FUNCTION"));
  CPlcFunction* f = Function(reader);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(W(f->GetSourceCode()), L"\nLD 1\nST F\n");
  EXPECT_EQ(f->GetResultVar().GetType().GetType(), TYVAR_INT);
}

// Nothing but the name precedes the body here. The line feed and the two blanks of indentation
// stay in the source code, so its text still matches the module text character by character.
TEST(PPlcPou, UnitWithoutBlocksEndsItsDeclarationAtItsName) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"PROGRAM P\n  LD TRUE\nEND_PROGRAM"));
  EXPECT_EQ(W(Program(reader)->GetSourceCode()), L"\n  LD TRUE\n");
}

// The end of the declaration moves on with each block, so the body starts behind the second
// END_VAR and not the first. The constant is kept apart from the variables: one entry in each
// list, although both blocks begin with VAR.
TEST(PPlcPou, BodyStartsAfterTheLastVarBlock) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"PROGRAM P { CODE:IL } VAR a : INT; END_VAR VAR CONSTANT c : INT := 1; END_VAR"
                          L" LD a END_PROGRAM"));
  CPlcProgram* p = Program(reader);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(W(p->GetSourceCode()), L" LD a ");
  ASSERT_EQ(p->GetVarList().GetCount(), 1);
  ASSERT_EQ(p->GetConstList().GetCount(), 1);
  const CPlcVar* c = VarAt(p->GetConstList(), 0);
  EXPECT_EQ(W(c->GetName().Get()), L"c");
  EXPECT_EQ(c->GetAttr(), ATTVAR_CONSTANT);
  EXPECT_EQ(c->GetOwner(), p);
}

// RETAIN does not choose another list, as CONSTANT does; it is only an attribute of the variable.
// r and x therefore share one list in the order of their declaration, and x must not inherit the
// attribute of the block before it.
TEST(PPlcPou, RetainBlockGoesIntoTheLocalVariables) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"FUNCTION_BLOCK B { CODE:IL } VAR RETAIN r : INT; END_VAR VAR x : BOOL; END_VAR"
                          L" LD r END_FUNCTION_BLOCK"));
  CPlcFunctionBlock* b = Block(reader);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->GetVarList().GetCount(), 2);
  EXPECT_EQ(VarAt(b->GetVarList(), 0)->GetAttr(), ATTVAR_RETAIN);
  EXPECT_EQ(VarAt(b->GetVarList(), 1)->GetAttr(), ATTVAR_NONE);
  EXPECT_EQ(b->GetConstList().GetCount(), 0);
}

// Each kind of block fills a list of its own, and the class of a variable follows from the block
// it stood in. One variable per kind is enough to show that none lands in two of the lists
// checked.
TEST(PPlcPou, FunctionBlockListsByBlockKind) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"FUNCTION_BLOCK B { CODE:IL }\n"
                          L"VAR_INPUT i : INT; END_VAR\nVAR_OUTPUT o : INT; END_VAR\n"
                          L"VAR_IN_OUT io : INT; END_VAR\nVAR_EXTERNAL e : INT; END_VAR\n"
                          L"VAR CONSTANT k : INT := 3; END_VAR\n"
                          L"LD i\nST o\nEND_FUNCTION_BLOCK"));
  CPlcFunctionBlock* b = Block(reader);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->GetInputVars().GetCount(), 1);
  ASSERT_EQ(b->GetOutputVars().GetCount(), 1);
  ASSERT_EQ(b->GetInOutVars().GetCount(), 1);
  ASSERT_EQ(b->GetExternalVars().GetCount(), 1);
  ASSERT_EQ(b->GetConstList().GetCount(), 1);
  EXPECT_EQ(VarAt(b->GetOutputVars(), 0)->GetClass(), CLASSVAR_OUTPUT);
  EXPECT_EQ(VarAt(b->GetInOutVars(), 0)->GetClass(), CLASSVAR_INOUT);
  EXPECT_EQ(VarAt(b->GetExternalVars(), 0)->GetClass(), CLASSVAR_EXTERNAL);
  EXPECT_EQ(W(b->GetSourceCode()), L"\nLD i\nST o\n");
}

// The body is stored as it stands, with its blanks, and is not decoded while reading. It is
// reached through GetEncodedSourceCode only; the plain source code stays empty, so a caller has to
// ask IsEncoded first.
TEST(PPlcPou, EncodedUnitKeepsItsBodyAsEncodedText) {
  ModuleTextReader reader;
  ASSERT_TRUE(reader.Read(L"FUNCTION_BLOCK B { CODE:ENCODEIL } QUJD END_FUNCTION_BLOCK"));
  CPlcFunctionBlock* b = Block(reader);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsEncoded());
  EXPECT_EQ(W(b->GetEncodedSourceCode()), L" QUJD ");
  EXPECT_TRUE(b->GetSourceCode().IsEmpty());
}

// One text that must be refused, with the single error expected from it.
struct HeaderFailure {
  const wchar_t* text;
  int code;
  int line;                // as printed: counted from 1
  const wchar_t* token;    // the message's first parameter
  // What the module still holds after the failed read. A unit accepted before the error stays and
  // the refused one is not added: two blocks named B and b leave 0, 1, 0.
  int functions, blocks, programs;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// the struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const HeaderFailure& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << " -> code " << c.code << " at line " << c.line << " for "
      << ::testing::PrintToString(c.token);
}

class PPlcPouFailure : public ::testing::TestWithParam<HeaderFailure> {};

TEST_P(PPlcPouFailure, RefusesTheDeclarationWithItsCode) {
  const HeaderFailure& c = GetParam();
  ModuleTextReader reader;
  EXPECT_FALSE(reader.Read(c.text));
  // Comparing whole vectors demands exactly one error, so a follow-up error fails the test too. It
  // has to be an ASSERT, because the lines below dereference the first error.
  ASSERT_EQ(reader.ErrorCodes(), std::vector<int>{c.code});
  const PLCERRREC* error = reader.FirstError();
  EXPECT_EQ(error->letter, L'C');
  EXPECT_EQ(error->srcRef.m_nLine, c.line);
  // The parameter is a pointer and must be there even when its text is empty, as in the case of
  // the missing END_FUNCTION.
  ASSERT_TRUE(error->param1);
  EXPECT_EQ(W(*error->param1), c.token);
  EXPECT_EQ(reader.module.GetFunctionsList().GetCount(), c.functions);
  EXPECT_EQ(reader.module.GetFunctionBlocksList().GetCount(), c.blocks);
  EXPECT_EQ(reader.module.GetProgramsList().GetCount(), c.programs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PPlcPouFailure,
    ::testing::Values(
        HeaderFailure{L"FUNCTION_BLOCK B { CODE:IL }\nVAR_INPUT X : INT; END_VAR\nVAR\n  X : INT;\nEND_VAR\n"
                      L"END_FUNCTION_BLOCK",
                      4102, 4, L"X", 0, 0, 0},
        HeaderFailure{L"FUNCTION F : INT\nVAR_OUTPUT q : INT; END_VAR\nVAR q : BOOL; END_VAR\nEND_FUNCTION", 4102, 3,
                      L"q", 0, 0, 0},
        HeaderFailure{L"PROGRAM P { CODE:IL } END_PROGRAM\nPROGRAM P { CODE:IL } END_PROGRAM", 5120, 2, L"P", 0, 0, 1},
        HeaderFailure{L"FUNCTION_BLOCK B END_FUNCTION_BLOCK\nFUNCTION_BLOCK b END_FUNCTION_BLOCK", 5376, 2, L"b", 0, 1,
                      0},
        HeaderFailure{L"FUNCTION F : INT END_FUNCTION\n\nFUNCTION F : BOOL END_FUNCTION", 4864, 3, L"F", 1, 0, 0},
        HeaderFailure{L"FUNCTION F : UNDEF\nEND_FUNCTION", 4865, 1, L"UNDEF", 0, 0, 0},
        HeaderFailure{L"FUNCTION F : INT[10]\nEND_FUNCTION", 4866, 1, L"10", 0, 0, 0},
        // A missing END_FUNCTION after the committing FUNCTION keyword: the
        // text's last line is named.
        HeaderFailure{L"FUNCTION F : INT\nLD 1\n", 1, 2, L"", 0, 0, 0}),
    [](const ::testing::TestParamInfo<HeaderFailure>& info) {
      // The line that fails, and the code.
      return testcase::Join(testcase::Name(testcase::Line(info.param.text, info.param.line)),
                            std::to_string(info.param.code));
    });

// The handler gets no unit before its first element, which is wrong use by the program and not an
// error in the text. It must answer false and report one program error. The capture is created
// first so that it is in place when the report comes.
TEST(PPlcPou, HandlerAloneRefusesElementsWithoutAUnit) {
  ProgramErrorCapture capture;
  CPPlcFunctionBlock handler;
  EXPECT_FALSE(handler.StateElem(L"B", POU_ELEM_NAME));
  EXPECT_EQ(capture.Count(), 1u);
}

}  // namespace
