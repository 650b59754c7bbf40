// Variables filled from parsed declarations: names, types with lengths and
// bounds, attribute and class from the block, initial values as typed or as
// printed, descriptions, locations and source positions.

#include <gtest/gtest.h>

#include "TestCaseName.h"
#include "parse/ParserDeclException.h"
#include "parse/ParserDeclFactory.h"
#include "parse/ParserDeclaration.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// Parses a unit or group text and fills a fresh variable from the
// declaration of the given index (in text order over all blocks).
class FromDecl {
 public:
  // front_ is constructed on factory_, and members are built in declaration order, so factory_ has
  // to stay declared above front_.
  explicit FromDecl(const CString& text) : text_(text), front_(factory_) {
    result_ = front_.ParseString(text);
  }
  // Tests assert this before they call Fill, because the lookup in Decl walks the blocks of the
  // parse result.
  bool Parsed() const { return !front_.GetError(); }
  // The index runs on across blocks instead of restarting in each one. An index past the last
  // declaration gives null, which Fill hands on unchecked.
  const parser::CParserDeclVariable* Decl(std::size_t index) const {
    std::size_t i = 0;
    for (const parser::CParserDeclVarBlock* block : result_.second)
      for (const parser::CParserDeclVariable* var : *block->GetDeclVariableList())
        if (i++ == index) return var;
    return nullptr;
  }
  // Each call starts from a new variable, so one declaration can be filled twice with different
  // userInitText values and the results compared.
  CPlcVar Fill(std::size_t index, bool userInitText = true) const {
    CPlcVar var;
    var.UpdateUsingIECDeclaration(text_, Decl(index), userInitText);
    return var;
  }

 private:
  CString text_;
  parser::CParserDeclFactory factory_;
  parser::CParserDeclaration front_;
  parser::DeclarationResult result_;
};

// One declaration carries every optional part, so a part that is lost or lands in the wrong field
// shows up here.
TEST(PlcVarFromDecl, LocatedInputWithValueAndDescription) {
  FromDecl parsed(L"VAR_INPUT\n\tx AT %IX0.1 : BOOL := TRUE; (*  start button  *)\nEND_VAR\n");
  ASSERT_TRUE(parsed.Parsed());
  const CPlcVar x = parsed.Fill(0);
  EXPECT_EQ(x.GetName().Get(), CString(L"x"));
  EXPECT_EQ(x.GetClass(), CLASSVAR_INPUT);
  EXPECT_EQ(x.GetAttr(), ATTVAR_NONE);
  EXPECT_EQ(x.GetType().GetType(), TYVAR_BOOL);
  EXPECT_EQ(x.StrAddress(), CString(L"%IX0.1"));
  EXPECT_EQ(x.GetInit().GetInitString(), CString(L"TRUE"));
  // The two blanks on either side inside the comment marks are trimmed.
  EXPECT_EQ(x.GetDescription(), CString(L"start button"));
  // Source position: line 2, the name's column, the header flag.
  EXPECT_EQ(x.GetSourceRef().m_nSrcLine, 2);
  // Columns count from 1 and the leading tab counts as one, so the name right after it stands at
  // column 2.
  EXPECT_EQ(x.GetSourceRef().m_nCol, 2);
  EXPECT_GT(x.GetSourceRef().m_nEndCol, x.GetSourceRef().m_nCol);
  EXPECT_TRUE(x.GetSourceRef().IsHeader());
}

// A length may be a number or a name: 20 is read back as a number, N only as text through
// GetStrLen_Str.
TEST(PlcVarFromDecl, StringLengths) {
  FromDecl parsed(L"VAR\n\ts : STRING[20];\n\tw : WSTRING[N];\n\ta : ARRAY[0..3] OF STRING[8];\nEND_VAR\n");
  ASSERT_TRUE(parsed.Parsed());
  const CPlcVar s = parsed.Fill(0);
  EXPECT_EQ(s.GetType().GetType(), TYVAR_STRING);
  EXPECT_EQ(s.GetType().GetStrLen(), 20);
  const CPlcVar w = parsed.Fill(1);
  EXPECT_EQ(w.GetType().GetType(), TYVAR_WSTRING);
  EXPECT_EQ(w.GetType().GetStrLen_Str(), CString(L"N"));
  const CPlcVar a = parsed.Fill(2);
  // For an array the type is that of the element, here STRING with length 8; the array part is
  // found in the dimensions alone.
  EXPECT_EQ(a.GetType().GetType(), TYVAR_STRING);
  EXPECT_EQ(a.GetType().GetStrLen(), 8);
  EXPECT_EQ(a.GetArrayDimensions(), 1);
}

// Bounds are checked when the variable is filled, not when the text is parsed: ARRAY[5..2] passes
// the Parsed assertion and throws only in Fill.
TEST(PlcVarFromDecl, ArrayBounds) {
  FromDecl parsed(L"VAR\n\ta : ARRAY[1..N, 0..3] OF INT;\n\tb : ARRAY[5..2] OF INT;\nEND_VAR\n");
  ASSERT_TRUE(parsed.Parsed());
  const CPlcVar a = parsed.Fill(0);
  EXPECT_EQ(a.GetType().GetType(), TYVAR_INT);
  ASSERT_EQ(a.GetArrayDimensions(), 2);
  EXPECT_EQ(a.GetDims()[0].GetMinIndex(), 1);
  // Symbolic and numeric bounds can be mixed in one dimension: the minimum is the number 1 while
  // the maximum keeps the name N.
  EXPECT_TRUE(a.GetDims()[0].IsMaxSymbolic());
  EXPECT_EQ(a.GetDims()[0].GetMaxIndexString(), CString(L"N"));
  EXPECT_EQ(a.GetDims()[1].GetMinIndex(), 0);
  EXPECT_EQ(a.GetDims()[1].GetMaxIndex(), 3);
  // Slots behind the last used dimension can be read and report that they are not in use.
  EXPECT_FALSE(a.GetDims()[2].IsInUse());

  // The exception is caught by hand because its message and code are checked too, not just its
  // type.
  try {
    parsed.Fill(1);
    FAIL() << "a lower bound above the upper one is accepted";
  } catch (const parser::CParserException& e) {
    EXPECT_EQ(e.GetErrorMessage(), "Invalid array size");
    EXPECT_EQ(e.GetErrorCode(), 0);
  }
}

// Motor is declared nowhere in the text, yet the variable is filled: a type name the grammar does
// not know becomes a derived type that keeps the name.
TEST(PlcVarFromDecl, UserPointerAndReferenceTypes) {
  FromDecl parsed(L"VAR\n\tm : Motor;\n\tp : @INT;\n\tr : REF_TO Motor;\nEND_VAR\n");
  ASSERT_TRUE(parsed.Parsed());
  const CPlcVar m = parsed.Fill(0);
  EXPECT_EQ(m.GetType().GetType(), TYVAR_DERIVED);
  EXPECT_EQ(m.GetType().GetName().Get(), CString(L"Motor"));
  EXPECT_EQ(parsed.Fill(1).GetType().GetType(), TYVAR_POINTER);
  EXPECT_EQ(parsed.Fill(2).GetType().GetType(), TYVAR_REFERENCE);
}

// One block header with the class and attribute expected for the single variable inside it.
struct BlockCase {
  const wchar_t* text;
  CLASSVAR cls;
  ATTVAR attr;
};

// gtest finds this overload by argument lookup and uses it to show a failing case in readable
// form.
void PrintTo(const BlockCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << " -> class " << c.cls << ", attribute " << c.attr;
}

class PlcVarFromDeclBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(PlcVarFromDeclBlocks, AttributeAndClassFollowTheBlock) {
  FromDecl parsed(GetParam().text);
  ASSERT_TRUE(parsed.Parsed()) << GetParam().text;
  const CPlcVar v = parsed.Fill(0);
  EXPECT_EQ(v.GetClass(), GetParam().cls);
  EXPECT_EQ(v.GetAttr(), GetParam().attr);
}

// Two mappings are easy to miss: variables of VAR_GLOBAL and VAR_TEMP get CLASSVAR_LOCAL, and when
// a block says both CONSTANT and RETAIN, the attribute is ATTVAR_CONSTANT.
INSTANTIATE_TEST_SUITE_P(
    Blocks, PlcVarFromDeclBlocks,
    // The declaration grammar takes RETAIN after VAR_GLOBAL, VAR_INPUT and VAR_OUTPUT.
    ::testing::Values(BlockCase{L"VAR_GLOBAL CONSTANT RETAIN\n\tc : INT := 1;\nEND_VAR\n", CLASSVAR_LOCAL,
                                ATTVAR_CONSTANT},
                      BlockCase{L"VAR_INPUT RETAIN\n\tr : INT;\nEND_VAR\n", CLASSVAR_INPUT, ATTVAR_RETAIN},
                      BlockCase{L"VAR CONSTANT\n\tk : INT := 1;\nEND_VAR\n", CLASSVAR_LOCAL, ATTVAR_CONSTANT},
                      BlockCase{L"VAR_OUTPUT\n\to : INT;\nEND_VAR\n", CLASSVAR_OUTPUT, ATTVAR_NONE},
                      BlockCase{L"VAR_IN_OUT\n\tio : INT;\nEND_VAR\n", CLASSVAR_INOUT, ATTVAR_NONE},
                      BlockCase{L"VAR_EXTERNAL\n\te : INT;\nEND_VAR\n", CLASSVAR_EXTERNAL, ATTVAR_NONE},
                      BlockCase{L"VAR_GLOBAL RETAIN\n\tg : INT;\nEND_VAR\n", CLASSVAR_LOCAL, ATTVAR_RETAIN},
                      BlockCase{L"VAR_TEMP\n\tt : INT;\nEND_VAR\n", CLASSVAR_LOCAL, ATTVAR_NONE}),
    [](const ::testing::TestParamInfo<BlockCase>& info) {
      // The block's header line tells the cases apart.
      const std::wstring_view text(info.param.text);
      // gtest needs a different name for each case; the header lines differ from one another,
      // while the declarations below them would add nothing useful.
      return testcase::Name(text.substr(0, text.find(L'\n')));
    });

// The function result counts as a declaration of its own and comes first, so index 0 is the result
// and not the input i.
TEST(PlcVarFromDecl, FunctionResults) {
  FromDecl typed(L"FUNCTION F : REAL\nVAR_INPUT\n\ti : INT;\nEND_VAR\n");
  ASSERT_TRUE(typed.Parsed());
  const CPlcVar result = typed.Fill(0);
  EXPECT_EQ(result.GetClass(), CLASSVAR_RESULT);
  EXPECT_EQ(result.GetType().GetType(), TYVAR_REAL);

  FromDecl untyped(L"FUNCTION F\nVAR_INPUT\n\ti : INT;\nEND_VAR\n");
  ASSERT_TRUE(untyped.Parsed());
  // Without a return type there is still a result at index 0; it is marked void and has an empty
  // type name.
  const CPlcVar none = untyped.Fill(0);
  EXPECT_EQ(none.GetClass(), CLASSVAR_RESULT);
  EXPECT_TRUE(none.IsVoidResult());
  EXPECT_TRUE(none.GetType().GetName().Get().IsEmpty());
}

// With userInitText true the initial value is the source text itself, inner comment included; with
// false it is printed anew from the parsed value.
TEST(PlcVarFromDecl, InitialValueAsTypedOrAsPrinted) {
  const CString text = L"VAR\n\ta : ARRAY[0..2] OF INT := [1, 2, (* x *) 3];\n\tb : INT;\nEND_VAR\n";
  FromDecl parsed(text);
  ASSERT_TRUE(parsed.Parsed());
  EXPECT_EQ(parsed.Fill(0, true).GetInit().GetInitString(), CString(L"[1, 2, (* x *) 3]"));
  const CString printed = parsed.Fill(0, false).GetInit().GetInitString();
  // Only the absence of the comment is checked, so the spacing of the printed form stays open.
  EXPECT_EQ(printed.Find(L"(*"), -1) << printed.GetString();
  EXPECT_TRUE(parsed.Fill(1).GetInit().IsEmpty());
}

// Name, initial value and description each hold characters outside ASCII, so a narrowing
// conversion on any of the three paths would show.
TEST(PlcVarFromDecl, NonAsciiTextsArriveUnchanged) {
  const CString text =
      L"VAR\n\tgr\u00F6\u00DFe : WSTRING := \"\u00C4pfel \u20AC\"; (* Ma\u00DF der Dinge *)\nEND_VAR\n";
  FromDecl parsed(text);
  ASSERT_TRUE(parsed.Parsed());
  // The literal holds no comment, so the typed and the printed form have to be the same.
  for (bool userInit : {true, false}) {
    const CPlcVar v = parsed.Fill(0, userInit);
    EXPECT_EQ(v.GetName().Get(), CString(L"gr\u00F6\u00DFe"));
    EXPECT_EQ(v.GetInit().GetInitString(), CString(L"\"\u00C4pfel \u20AC\"")) << userInit;
    EXPECT_EQ(v.GetDescription(), CString(L"Ma\u00DF der Dinge"));
  }
}

TEST(PlcVarFromDecl, NullDeclarationIsAnInternalError) {
  CPlcVar v;
  // The name is set beforehand to prove that the two refused calls leave the variable as it was.
  v.SetName(L"keep");
  ProgramErrorCapture capture;
  v.UpdateUsingIECDeclaration(L"", nullptr, true);
  v.UpdateTypeUsingIECDeclaration(nullptr);
  // One report from each of the two calls; neither throws.
  EXPECT_EQ(capture.Count(), 2u);
  EXPECT_EQ(v.GetName().Get(), CString(L"keep"));
}

}  // namespace
