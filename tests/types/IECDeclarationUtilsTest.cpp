// Declaration utilities: generated VAR block, header and type texts; byte
// offset edits on UTF-8 texts; the parse with the model's name rules.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/PLCNumericValue.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcIdent.h"
#include "core/PlcMethod.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/ParserDeclException.h"
#include "parse/ParserDeclFactory.h"
#include "parse/ParserDeclaration.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/IECDeclarationUtils.h"
#include "types/PlcEnum.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"

using plc::CIECDeclarationUtils;

namespace {

// Hands out a raw pointer. Tests that keep the variable wrap it in a unique_ptr; the others pass
// it on to a list, an enumeration or a structure. The defaults give a plain local INT, so a call
// spells out just the properties its test is about.
CPlcVar* NewVar(const wchar_t* name, const wchar_t* type = L"INT", CLASSVAR cls = CLASSVAR_LOCAL,
                ATTVAR attr = ATTVAR_NONE) {
  CPlcVar* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->SetClass(cls);
  var->SetAttr(attr);
  return var;
}

// Restores the identifier switches a test changes.
class IdentSwitches {
 public:
  // Both switches are static in CPlcIdent and would leak into later tests, so their values are
  // read here before the test changes them.
  IdentSwitches() : case_(CPlcIdent::GetCaseSensitivity()), extended_(CPlcIdent::GetExtendedIdNames()) {}
  // Runs also when a failed ASSERT leaves the test body early, so the old modes come back on that
  // path too.
  ~IdentSwitches() {
    CPlcIdent::SetCaseSensitivity(case_);
    CPlcIdent::SetExtendedIdNames(extended_);
  }

 private:
  bool case_;
  bool extended_;
};

// The exception a call throws; fails the test when it throws none.
template <class F>
parser::CParserException Thrown(F&& call) {
  try {
    call();
  } catch (const parser::CParserException& e) {
    return e;
  }
  // ADD_FAILURE records the failure but does not leave the function, so a value must still be
  // returned. Its empty message and -1 numbers then also fail the comparisons with a concrete
  // error code.
  ADD_FAILURE() << "no exception";
  return parser::CParserException("", -1, -1, -1, -1, -1);
}

// Gives a byte index, as the text is UTF-8 in a std::string; it exceeds the character index by one
// for each two-byte letter such as ä in front of the match. A missing text gives npos.
std::size_t Offset(const std::string& text, const char* what, std::size_t from = 0) { return text.find(what, from); }

}  // namespace

// ---------------------------------------------------------------------------
// Generated texts

TEST(IECDeclarationText, VarBlockTurnsPragmasIntoComments) {
  // The list mixes a plain variable, a located one and a retain one, so that each call below has
  // something to filter out by attribute.
  CPlcObjList vars(false, L"vars");
  CPlcVar* x = NewVar(L"x");
  x->SetDescription(L"Speed");
  x->SetGroup(L"Motor");
  vars.AddTail(x);
  CPlcVar* q = NewVar(L"q", L"BOOL");
  ASSERT_TRUE(q->SetLocation(CString(L"%QX0.1.7")));
  q->SetDescription(L"a \"quoted\" text");
  q->SetAsVarIO(true);
  vars.AddTail(q);
  vars.AddTail(NewVar(L"r", L"INT", CLASSVAR_LOCAL, ATTVAR_RETAIN));

  // r is left out because its retain attribute does not match ATTVAR_NONE. Each quotation mark
  // becomes a blank, which explains the double blanks around the word quoted. The group Motor of x
  // does not appear in the text.
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECDeclaration(vars, SRCVAR_LOCAL, ATTVAR_NONE, true),
            CString(L"VAR\n"
                    L"\tx : INT;\t(* Speed *)\n"
                    L"\tq AT %QX0.1.7 : BOOL;\t(* a  quoted  text *)\n"
                    L"END_VAR\n\n"));
  // With false as the last argument just the names are written, so r stands without its type. x
  // and q drop out here because they are not retain variables.
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECDeclaration(vars, SRCVAR_GLOBAL_RETAIN, ATTVAR_RETAIN, false),
            CString(L"VAR_GLOBAL RETAIN\n\tr;\nEND_VAR\n\n"));
  // The quotation marks are replaced in the written text; the description in the model keeps them.
  EXPECT_EQ(q->GetDescription(), CString(L"a \"quoted\" text"));

  // Nothing that matches: the empty text.
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECDeclaration(vars, SRCVAR_LOCAL, ATTVAR_CONSTANT, true), CString());
  CPlcObjList empty(true, L"empty");
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECDeclaration(empty, SRCVAR_LOCAL, ATTVAR_NONE, true), CString());
}

TEST(IECDeclarationText, DescriptionForms) {
  // The grid form loses all white space at both ends, tabs and line feeds included. The text form
  // below keeps one blank on each side: three leading and two trailing blanks both shrink to one.
  EXPECT_EQ(CIECDeclarationUtils::FormatDescriptionForGrid(L" \t Speed of M1 \n"), CString(L"Speed of M1"));
  EXPECT_EQ(CIECDeclarationUtils::FormatDescriptionForText(L"   Speed of M1  "), CString(L" Speed of M1 "));
}

TEST(IECDeclarationText, UnitHeaders) {
  CPlcProgram prg;
  prg.SetName(L"Main");
  // A unit header ends with an empty line, so the first variable block can follow it directly.
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECPouDeclaration(&prg), CString(L"PROGRAM Main\n\n"));
  CPlcFunctionBlock fb;
  fb.SetName(L"Motor");
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECPouDeclaration(&fb), CString(L"FUNCTION_BLOCK Motor\n\n"));

  CPlcFunction fn;
  fn.SetName(L"F");
  // A void result leaves out the colon and the type. Giving the result variable a type in the next
  // step is enough to bring them back.
  fn.SetVoid();
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECPouDeclaration(&fn), CString(L"FUNCTION F\n\n"));
  fn.AccessResultVar().GetType().SetType(L"INT");
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECPouDeclaration(&fn), CString(L"FUNCTION F: INT\n\n"));
  fn.AccessResultVar().GetType().SetType(L"REAL");
  // Four elements in the first dimension count from index 0, hence 0..3. The zeros leave the
  // second and third dimension unused.
  fn.AccessResultVar().SetNumberOfElements(4, 0, 0);
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECPouDeclaration(&fn), CString(L"FUNCTION F: ARRAY[0..3] OF REAL\n\n"));
  // Takes back the array of the previous step; otherwise the string result would still carry
  // dimensions.
  fn.AccessResultVar().SetScalar();
  fn.AccessResultVar().GetType().SetType(TYVAR_STRING, TYVAR_NONE, 80);
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECPouDeclaration(&fn), CString(L"FUNCTION F: STRING[80]\n\n"));

  CPlcMethod method(nullptr);
  method.SetName(L"Run");
  method.AccessResultVar().GetType().SetType(L"BOOL");
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECPouDeclaration(&method), CString(L"METHOD Run: BOOL\n\n"));
  CPlcMethodPrototype prototype(nullptr);
  prototype.SetName(L"Stop");
  // The prototype's result variable is given the result class by hand before it is made void; the
  // units above are used without this step.
  prototype.AccessResultVar().SetClass(CLASSVAR_RESULT);
  prototype.SetVoid();
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECPouDeclaration(&prototype), CString(L"METHOD Stop\n\n"));

  // From here on program errors are counted. A null unit gives the empty text and one report, not
  // an exception.
  ProgramErrorCapture capture;
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECPouDeclaration(nullptr), CString());
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(IECDeclarationText, TypePartOfADeclarationAndTheVariableHook) {
  CPlcVar v;
  v.SetName(L"m");
  v.GetType().SetType(L"INT");
  // Sets up two dimensions of ten and three elements. The first stays at 0..9; the next two lines
  // move the second to 1..3, which is still three elements.
  v.SetNumberOfElements(10, 3, 0);
  v.GetDims()[1].SetMinIndex(1, false);
  v.GetDims()[1].SetMaxIndex(3, false);
  EXPECT_EQ(CIECDeclarationUtils::CreateIECArrayDeclarationString(&v), CString(L"ARRAY[0..9, 1..3] OF INT"));
  std::unique_ptr<CPlcVar> s(NewVar(L"s"));
  s->GetType().SetType(TYVAR_WSTRING, TYVAR_NONE, 12);
  // For a variable without dimensions the method returns the bare type with its length, without
  // any ARRAY part.
  EXPECT_EQ(CIECDeclarationUtils::CreateIECArrayDeclarationString(s.get()), CString(L"WSTRING[12]"));

  // The variable's address text takes its type part from here.
  ASSERT_TRUE(v.SetLocation(CString(L"%QX0.1.7")));
  EXPECT_EQ(v.GetAddressString(true), CString(L"m AT %QX0.1.7 : ARRAY[0..9, 1..3] OF INT"));
}

// Each generated text is compared literally and, for the filled definitions, parsed again with the
// object it came from. The parse also compares the declared name with that object's name, so a
// text that lost its name would fail here.
TEST(IECDeclarationText, TypeDefinitionsParseBack) {
  // One factory serves every parse in this test and lives until its end, as the returned nodes are
  // raw pointers that the checks below still read.
  parser::CParserDeclFactory factory;

  CPlcTypeDef speed;
  speed.SetName(L"Speed");
  speed.GetType().SetType(L"REAL");
  speed.GetInit().SetInitString(L"1.5");
  speed.SetDescription(L"m/s");
  const CString typedefText = CIECDeclarationUtils::ComputeIECDefDeclaration(&speed);
  // The definition is indented by two tabs and its description follows the semicolon as a comment.
  EXPECT_EQ(typedefText, CString(L"\t\tSpeed : REAL := 1.5;\t(* m/s *)\n\n"));
  EXPECT_NE(CIECDeclarationUtils::ParseDeclUserTypeDefAndCheckForErrors(&factory, typedefText, &speed), nullptr);

  CPlcEnum colour;
  colour.SetName(L"Colour");
  colour.SetDescription(L"not written");
  // red gets no value of its own and is written as 0, the value of a first enumerator.
  CPlcVar* red = NewVar(L"red");
  colour.AddElement(red);
  CPlcVar* green = NewVar(L"green");
  // Set as a number instead of a text, yet it is written in the same form, as := 5.
  green->GetInit().SetScalarValue(CPLCNumericValue(5), 0);
  green->SetDescription(L"go");
  colour.AddElement(green);
  const CString enumText = CIECDeclarationUtils::ComputeIECEnumDeclaration(&colour);
  // The comma separates elements, so the last one has none. No base type was set, and DINT is
  // written out. The description of the enumeration itself is dropped, while that of an element is
  // kept.
  EXPECT_EQ(enumText, CString(L"Colour: DINT (\n\tred := 0,\n\tgreen := 5\t(* go *)\n);\n\n"));
  parser::CParserDeclUserDataDefinition* e =
      CIECDeclarationUtils::ParseDeclUserDataDefinitionAndCheckForErrors(&factory, enumText, &colour);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetType(), parser::CParserDeclUserDataDefinition::UDT_ENUM);

  CPlcStruct point;
  point.SetName(L"Point");
  point.AddVar(NewVar(L"x", L"REAL"));
  point.AddVar(NewVar(L"y", L"REAL"));
  const CString structText = CIECDeclarationUtils::ComputeIECDefDeclaration(&point);
  // Members are indented by three tabs, although the name and END_STRUCT start at the margin.
  EXPECT_EQ(structText, CString(L"Point: STRUCT\n\t\t\tx : REAL;\n\t\t\ty : REAL;\nEND_STRUCT;\n\n"));
  parser::CParserDeclUserDataDefinition* s =
      CIECDeclarationUtils::ParseDeclUserDataDefinitionAndCheckForErrors(&factory, structText, &point);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->GetElements(), nullptr);
  EXPECT_EQ(s->GetElements()->GetDeclVariableList()->Size(), 2u);
  // An empty structure is written too.
  CPlcStruct empty;
  empty.SetName(L"Nothing");
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECDefDeclaration(&empty), CString(L"Nothing: STRUCT\nEND_STRUCT;\n\n"));

  CPlcSubrange percent;
  percent.SetName(L"Percent");
  percent.SetBaseType(CPlcType(L"INT"));
  // One object serves both bounds. The expected text 0..100 shows that the minimum keeps its 0
  // when the object is changed to 100 afterwards.
  CPlcInit bound;
  bound.SetInitString(L"0");
  percent.SetValMin(bound);
  bound.SetInitString(L"100");
  percent.SetValMax(bound);
  percent.SetDescription(L"share");
  const CString subrangeText = CIECDeclarationUtils::ComputeIECDefDeclaration(&percent);
  // There is a blank between the semicolon and the line feeds, and the description of the subrange
  // is not written.
  EXPECT_EQ(subrangeText, CString(L"Percent : INT (0..100); \n\n"));
  EXPECT_NE(CIECDeclarationUtils::ParseDeclUserSubrangeAndCheckForErrors(&factory, subrangeText, &percent), nullptr);

  ProgramErrorCapture capture;
  CPlcProgram prg;
  // A program is no type definition: this call and the null call below each give the empty text,
  // and together they leave two reports.
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECDefDeclaration(&prg), CString());
  EXPECT_EQ(CIECDeclarationUtils::ComputeIECDefDeclaration(nullptr), CString());
  EXPECT_EQ(capture.Count(), 2u);
}

// ---------------------------------------------------------------------------
// Inserting and deleting

TEST(IECDeclarationEdit, InsertNewBlockByKindOfVariable) {
  // Serves as owner of the non-global cases. A variable without an owner counts as global, which
  // is what the null entries of the table stand for.
  CPlcFunctionBlock fb;
  struct Case {
    const char* what;
    CPlcObject* owner;
    CLASSVAR cls;
    ATTVAR attr;
    const wchar_t* keyword;
  };
  // Keyword by owner, class and attribute. The class external gives VAR_EXTERNAL with and without
  // an owner, and for the constant input the attribute outweighs the class: the block is VAR
  // CONSTANT, not VAR_INPUT.
  const Case cases[] = {
      {"retain global", nullptr, CLASSVAR_LOCAL, ATTVAR_RETAIN, L"VAR_GLOBAL RETAIN"},
      {"constant global", nullptr, CLASSVAR_LOCAL, ATTVAR_CONSTANT, L"VAR_GLOBAL CONSTANT"},
      {"global", nullptr, CLASSVAR_LOCAL, ATTVAR_NONE, L"VAR_GLOBAL"},
      {"external global", nullptr, CLASSVAR_EXTERNAL, ATTVAR_NONE, L"VAR_EXTERNAL"},
      {"constant input of a block", &fb, CLASSVAR_INPUT, ATTVAR_CONSTANT, L"VAR CONSTANT"},
      {"input", &fb, CLASSVAR_INPUT, ATTVAR_NONE, L"VAR_INPUT"},
      {"output", &fb, CLASSVAR_OUTPUT, ATTVAR_NONE, L"VAR_OUTPUT"},
      {"in-out", &fb, CLASSVAR_INOUT, ATTVAR_NONE, L"VAR_IN_OUT"},
      {"external", &fb, CLASSVAR_EXTERNAL, ATTVAR_NONE, L"VAR_EXTERNAL"},
      {"local", &fb, CLASSVAR_LOCAL, ATTVAR_NONE, L"VAR"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CPlcVar> v(NewVar(L"k", L"INT", c.cls, c.attr));
    v->SetOwner(c.owner);
    v->GetInit().SetInitString(L"5");
    const CString expected = CString(c.keyword) + L"\n\tk : INT := 5;\nEND_VAR\n\n";
    // Position 0 stands for no fitting block, the value GetIECVariableBlockPosition gives in that
    // case. InsertVar then writes a complete new block.
    EXPECT_EQ(CIECDeclarationUtils::InsertVar(CString(), v.get(), 0), expected) << c.what;
    // After an existing text: one blank line between the blocks.
    EXPECT_EQ(CIECDeclarationUtils::InsertVar(L"VAR\n\ta : INT;\nEND_VAR\n\n\n", v.get(), 0),
              L"VAR\n\ta : INT;\nEND_VAR\n\n" + expected)
        << c.what;
  }

  // A result variable has no block of its own: reported, written as a local.
  std::unique_ptr<CPlcVar> result(NewVar(L"F", L"INT", CLASSVAR_RESULT));
  result->SetOwner(&fb);
  ProgramErrorCapture capture;
  EXPECT_EQ(CIECDeclarationUtils::InsertVar(CString(), result.get(), 0), CString(L"VAR\n\tF : INT;\nEND_VAR\n\n"));
  // A lower bound, because the test fixes that the class is reported but not how often.
  EXPECT_GE(capture.Count(), 1u);
}

TEST(IECDeclarationEdit, InsertAtTheBlockPositionOfAUtf8Text) {
  // The names hold letters that take two bytes in UTF-8. Three of them (ü, ö, ß) stand before the
  // first END_VAR, so it lies at character 46 but at byte 49. A mix of the two counts would put
  // the new line in the wrong place.
  const CString text = L"FUNCTION_BLOCK Prüfer\nVAR_INPUT\n\tgröße : INT;\nEND_VAR\nVAR\n\tä : BOOL;\nEND_VAR\n";
  parser::CParserDeclFactory factory;
  parser::CParserDeclaration front(factory);
  const parser::DeclarationResult parsed = front.ParseString(text);
  // The block positions used below come from this parse, so the test stops here if it failed.
  ASSERT_FALSE(front.GetError()) << TStringToUtf8(front.GetErrorMessage());
  // GetIECVariableBlockPosition is given a list, so the block pointers are copied over; the nodes
  // stay the same.
  const std::list<parser::CParserDeclVarBlock*> blocks(parsed.second.begin(), parsed.second.end());

  CPlcFunctionBlock fb;
  std::unique_ptr<CPlcVar> v(NewVar(L"maß", L"REAL", CLASSVAR_INPUT));
  v->SetOwner(&fb);
  v->SetDescription(L"Länge");
  const unsigned position = CIECDeclarationUtils::GetIECVariableBlockPosition(v.get(), blocks);
  const std::string utf8 = TStringToUtf8(text);
  // For an input variable the position is the start of the END_VAR that closes the VAR_INPUT
  // block, so the insertion adds the variable as the last line of that block.
  EXPECT_EQ(position, Offset(utf8, "END_VAR"));
  // The description is appended as a comment. The result also ends with one line feed more than
  // the input: the last END_VAR is now followed by an empty line.
  EXPECT_EQ(CIECDeclarationUtils::InsertVar(text, v.get(), position),
            CString(L"FUNCTION_BLOCK Prüfer\nVAR_INPUT\n\tgröße : INT;\n\tmaß : REAL;\t(* Länge *)\nEND_VAR\nVAR\n"
                    L"\tä : BOOL;\nEND_VAR\n\n"));

  // A local goes before the second END_VAR; a retain local matches no block.
  v->SetClass(CLASSVAR_LOCAL);
  EXPECT_EQ(CIECDeclarationUtils::GetIECVariableBlockPosition(v.get(), blocks),
            Offset(utf8, "END_VAR", Offset(utf8, "END_VAR") + 1));
  v->SetAttr(ATTVAR_RETAIN);
  // 0 means that no block fits. Passed on to InsertVar it leads to a new block, so the variable
  // does not end up in the plain VAR block.
  EXPECT_EQ(CIECDeclarationUtils::GetIECVariableBlockPosition(v.get(), blocks), 0u);
}

TEST(IECDeclarationEdit, DeleteLinesBlocksAndSharedNames) {
  // Three layouts in one text: one declaration per line, a block with a single variable, and
  // several names sharing one type. Non-ASCII letters precede most of the deleted places, so byte
  // and character offsets differ there.
  const std::string text = "VAR_INPUT\n\tä : INT;\n\tb : INT;\n\tgrün : INT; (* last *)\nEND_VAR\nVAR\n\tsolo : BOOL;\nEND_VAR\n"
                           "VAR_OUTPUT\n\tx, yé, z : REAL;\nEND_VAR\n";
  const CString wide = Utf8ToCString(text);
  parser::CParserDeclFactory factory;
  parser::CParserDeclaration front(factory);
  const parser::DeclarationResult parsed = front.ParseString(text);
  ASSERT_FALSE(front.GetError()) << TStringToUtf8(front.GetErrorMessage());
  ASSERT_EQ(parsed.second.size(), 3u);
  parser::CParserDeclVariableList& inputs = *parsed.second[0]->GetDeclVariableList();
  parser::CParserDeclVariableList& locals = *parsed.second[1]->GetDeclVariableList();
  parser::CParserDeclVariableList& outputs = *parsed.second[2]->GetDeclVariableList();
  ASSERT_EQ(inputs.Size(), 3u);
  ASSERT_EQ(outputs.Size(), 3u);
  // The nodes are fetched before the first deletion, since DeleteVar also takes the variable out
  // of its list and so shifts the indexes: once ye is gone, outputs[1] would be z or nothing.
  parser::CParserDeclVariable* gruen = inputs[2];
  parser::CParserDeclVariable* solo = locals[0];
  parser::CParserDeclVariable* x = outputs[0];
  parser::CParserDeclVariable* ye = outputs[1];

  // The last of several one-per-line declarations: its line with its indentation.
  EXPECT_EQ(CIECDeclarationUtils::DeleteVar(wide, gruen),
            Utf8ToCString("VAR_INPUT\n\tä : INT;\n\tb : INT;\nEND_VAR\nVAR\n\tsolo : BOOL;\nEND_VAR\n"
                          "VAR_OUTPUT\n\tx, yé, z : REAL;\nEND_VAR"));
  EXPECT_EQ(inputs.Size(), 2u);
  // The only variable of its block: the block.
  EXPECT_EQ(CIECDeclarationUtils::DeleteVar(wide, solo),
            Utf8ToCString("VAR_INPUT\n\tä : INT;\n\tb : INT;\n\tgrün : INT; (* last *)\nEND_VAR\n\n"
                          "VAR_OUTPUT\n\tx, yé, z : REAL;\nEND_VAR"));
  EXPECT_EQ(locals.Size(), 0u);
  // A later name of a shared declaration: from the comma before it.
  EXPECT_EQ(CIECDeclarationUtils::DeleteVar(wide, ye),
            Utf8ToCString("VAR_INPUT\n\tä : INT;\n\tb : INT;\n\tgrün : INT; (* last *)\nEND_VAR\nVAR\n\tsolo : "
                          "BOOL;\nEND_VAR\nVAR_OUTPUT\n\tx, z : REAL;\nEND_VAR"));
  // The first name: up to the next name; the others stay declared.
  EXPECT_EQ(CIECDeclarationUtils::DeleteVar(wide, x),
            Utf8ToCString("VAR_INPUT\n\tä : INT;\n\tb : INT;\n\tgrün : INT; (* last *)\nEND_VAR\nVAR\n\tsolo : "
                          "BOOL;\nEND_VAR\nVAR_OUTPUT\n\tyé, z : REAL;\nEND_VAR"));
  // Two of the three names were deleted, so z is left in the list although each text was built
  // from the original.
  EXPECT_EQ(outputs.Size(), 1u);

  ProgramErrorCapture capture;
  // A null variable gives the empty text, not the unchanged one, so a caller must not store the
  // result blindly.
  EXPECT_EQ(CIECDeclarationUtils::DeleteVar(wide, nullptr), CString());
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(IECDeclarationEdit, DeleteBlockAtByteZeroStaysInTheText) {
  // A tree whose block claims to start at byte 0.
  parser::CParserDeclFactory factory;
  // The tree is built by hand because the test needs positions that do not fit the text.
  parser::CParserDeclVariableList* list = factory.MkParserVariableList();
  parser::CParserDeclVariable* v = factory.MkParserVariable(
      "a", factory.MkParserMapping("Auto"), factory.MkParserElemType(parser::CParserDeclElemType::ELEM_INT), nullptr,
      nullptr);
  list->Append(v);
  parser::CParserDeclVarBlock* block = factory.MkParserDeclVarGroup(list, parser::ATTR_VAR);
  // DeleteVar receives just the variable node, so the link back to its block has to be set here.
  v->SetVarBlock(block);
  // Byte 5 is where the name a stands: VAR takes bytes 0 to 2, then come the line feed and the
  // tab.
  v->SetAbsolutePosition(5);
  block->SetAbsolutePosition(0);
  block->SetLastAbsolutePosition(400);  // beyond the text
  // a is the single variable, so the whole block goes. Its start 0 counts as a real position and
  // its end 400 is cut to the length of the text, which leaves nothing.
  EXPECT_EQ(CIECDeclarationUtils::DeleteVar(L"VAR\n\ta : INT;\nEND_VAR\n", v), CString());
  EXPECT_EQ(list->Size(), 0u);
}

TEST(IECDeclarationEdit, FindInitStartAndStringEnd) {
  const std::string text = "x : INT := \r\n\t 5;";
  const unsigned colon = static_cast<unsigned>(Offset(text, ":="));
  // The scan starts at the colon at byte 8, passes := and then the blank, the line break, the tab
  // and another blank, and ends on the 5 at byte 15.
  EXPECT_EQ(CIECDeclarationUtils::FindInitStart(text.c_str(), colon), Offset(text, "5"));
  {
    ProgramErrorCapture capture;
    // Two characters are passed over even though they are not :=. From 0 these are x and a blank,
    // so the result is 2, and two reports are left.
    EXPECT_EQ(CIECDeclarationUtils::FindInitStart(text.c_str(), 0), 2u);  // reported, scanned regardless
    EXPECT_EQ(capture.Count(), 2u);
    // Only the colon is left, so the result is 3, the length of the text, and the scan does not
    // run past it.
    EXPECT_EQ(CIECDeclarationUtils::FindInitStart("a :", 2), 3u);  // stops at the end of the text
  }

  // The result is the index just behind the closing bracket: STRING starts at 4, the bracket opens
  // at 10 and closes at 13, which gives 14.
  EXPECT_EQ(CIECDeclarationUtils::FindStringEnd(L"s : STRING[80] := 'a';", 0), 14);
  // The semicolon ends the declaration at the start position, so the STRING[3] of the next one is
  // not found and the start comes back unchanged.
  EXPECT_EQ(CIECDeclarationUtils::FindStringEnd(L"i : INT; s : STRING[3];", 2), 2);
  // Without a closing bracket the result is the length of the text, 12. In the line below there is
  // no opening bracket either, and the start position 4 is returned.
  EXPECT_EQ(CIECDeclarationUtils::FindStringEnd(L"s : STRING[3", 0), 12);
  EXPECT_EQ(CIECDeclarationUtils::FindStringEnd(L"s : STRING", 4), 4);
}

TEST(IECDeclarationEdit, AttributeFlagsOfTheDeclaringBlock) {
  CPlcProgram owner;
  struct Case {
    const char* what;
    bool owned;
    CLASSVAR cls;
    ATTVAR attr;
    uint32_t flags;
  };
  // The flags are sums of single bits: retain adds 4 and constant adds 8 to the value for the kind
  // of block. So a retain global is 16 + 4 = 20, a constant local 128 + 8 = 136 and a retain
  // output 2 + 4 = 6.
  const Case cases[] = {
      {"global", false, CLASSVAR_LOCAL, ATTVAR_NONE, 16},
      {"retain global", false, CLASSVAR_LOCAL, ATTVAR_RETAIN, 20},
      {"constant global", false, CLASSVAR_LOCAL, ATTVAR_CONSTANT, 24},
      {"local", true, CLASSVAR_LOCAL, ATTVAR_NONE, 128},
      {"constant local", true, CLASSVAR_LOCAL, ATTVAR_CONSTANT, 136},
      {"input", true, CLASSVAR_INPUT, ATTVAR_NONE, 1},
      {"retain output", true, CLASSVAR_OUTPUT, ATTVAR_RETAIN, 6},
      {"in-out", true, CLASSVAR_INOUT, ATTVAR_NONE, 256},
      {"external", false, CLASSVAR_EXTERNAL, ATTVAR_NONE, 32},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CPlcVar> v(NewVar(L"v", L"INT", c.cls, c.attr));
    // The owner separates a local from a global; without it the same class and attribute give 16
    // in place of 128.
    if (c.owned) v->SetOwner(&owner);
    EXPECT_EQ(static_cast<uint32_t>(CIECDeclarationUtils::TranslateVarAttributes(v.get())), c.flags) << c.what;
  }
  ProgramErrorCapture capture;
  std::unique_ptr<CPlcVar> result(NewVar(L"F", L"INT", CLASSVAR_RESULT, ATTVAR_RETAIN));
  // The result class adds no bit, so just the 4 for retain is left. This call and the null call
  // below leave two reports together.
  EXPECT_EQ(static_cast<uint32_t>(CIECDeclarationUtils::TranslateVarAttributes(result.get())), 4u);
  EXPECT_EQ(static_cast<uint32_t>(CIECDeclarationUtils::TranslateVarAttributes(nullptr)), 0u);
  EXPECT_EQ(capture.Count(), 2u);
}

// ---------------------------------------------------------------------------
// Parsing and checking

TEST(IECDeclarationParse, DuplicateNamesFollowTheCaseMode) {
  IdentSwitches restore;
  // Both names are declared in one statement, so whether this is a duplicate depends on the case
  // mode alone.
  const CString text = L"VAR\n\ta, A : INT;\nEND_VAR\n";
  parser::CParserDeclFactory factory;
  CPlcIdent::SetCaseSensitivity(false);
  // With null in place of the object no unit name is checked, so a text without a header is
  // accepted.
  const parser::CParserException e =
      Thrown([&] { CIECDeclarationUtils::ParseAndCheckForErrors(&factory, text, nullptr); });
  EXPECT_EQ(e.GetErrorCode(), 4102);
  // The second spelling is reported, with its own place: the tab is column 1, a is 2, the comma 3,
  // the blank 4 and A is 5. Start and end name the same point.
  EXPECT_EQ(e.GetErrorMessage(), "A");
  EXPECT_EQ(e.GetLineStart(), e.GetLineEnd());
  EXPECT_EQ(e.GetColStart(), 5);
  EXPECT_EQ(e.GetColStart(), e.GetColEnd());

  CPlcIdent::SetCaseSensitivity(true);
  // The same text passes once case counts, and both names arrive in the one block.
  const auto parsed = CIECDeclarationUtils::ParseAndCheckForErrors(&factory, text, nullptr);
  ASSERT_EQ(parsed.second.size(), 1u);
  EXPECT_EQ(parsed.second.front()->GetDeclVariableList()->Size(), 2u);

  // Duplicates across blocks count too.
  CPlcIdent::SetCaseSensitivity(false);
  EXPECT_EQ(Thrown([&] {
              CIECDeclarationUtils::ParseAndCheckForErrors(
                  &factory, L"VAR_INPUT\n\tspeed : INT;\nEND_VAR\nVAR\n\tSPEED : INT;\nEND_VAR\n", nullptr);
            }).GetErrorCode(),
            4102);
}

TEST(IECDeclarationParse, InvalidNamesAndExtendedIdentifiers) {
  IdentSwitches restore;
  const CString text = L"VAR\n\tgröße : INT;\nEND_VAR\n";
  parser::CParserDeclFactory factory;
  CPlcIdent::SetExtendedIdNames(false);
  const parser::CParserException e =
      Thrown([&] { CIECDeclarationUtils::ParseAndCheckForErrors(&factory, text, nullptr); });
  // An invalid name has its own code, different from that of a duplicate. The message is the name
  // itself, in UTF-8.
  EXPECT_EQ(e.GetErrorCode(), 4113);
  EXPECT_EQ(e.GetErrorMessage(), "größe");
  CPlcIdent::SetExtendedIdNames(true);
  EXPECT_NO_THROW(CIECDeclarationUtils::ParseAndCheckForErrors(&factory, text, nullptr));
}

TEST(IECDeclarationParse, DeclaredNameMustBeTheObjectsName) {
  IdentSwitches restore;
  CPlcIdent::SetCaseSensitivity(false);
  CPlcFunctionBlock main;
  main.SetName(L"Main");
  parser::CParserDeclFactory factory;

  const parser::CParserException e = Thrown([&] {
    CIECDeclarationUtils::ParseAndCheckForErrors(&factory, L"FUNCTION_BLOCK Other\nVAR\n\tx : INT;\nEND_VAR\n",
                                                 &main);
  });
  EXPECT_EQ(e.GetErrorCode(), 16393);
  EXPECT_EQ(e.GetErrorMessage(), "Other");
  // A wrong unit name is reported without a place: lines and columns are 0.
  EXPECT_EQ(e.GetLineStart() + e.GetLineEnd() + e.GetColStart() + e.GetColEnd(), 0);

  const auto parsed =
      CIECDeclarationUtils::ParseAndCheckForErrors(&factory, L"FUNCTION_BLOCK MAIN\nVAR\n\tx : INT;\nEND_VAR\n", &main);
  ASSERT_NE(parsed.first, nullptr);
  // The header node keeps the spelling of the text; the comparison ignores the case but does not
  // change the name.
  EXPECT_EQ(parsed.first->GetName(), "MAIN");
  // Exact comparison in case-sensitive mode.
  CPlcIdent::SetCaseSensitivity(true);
  EXPECT_EQ(Thrown([&] {
              CIECDeclarationUtils::ParseAndCheckForErrors(&factory, L"FUNCTION_BLOCK MAIN\n", &main);
            }).GetErrorCode(),
            16393);
  // No header at all.
  EXPECT_EQ(Thrown([&] {
              CIECDeclarationUtils::ParseAndCheckForErrors(&factory, L"VAR\n\tx : INT;\nEND_VAR\n", &main);
            }).GetErrorMessage(),
            "<EMPTY>");

  // The type parsers check the name the same way.
  CPlcIdent::SetCaseSensitivity(false);
  CPlcEnum colour;
  colour.SetName(L"Colour");
  // The object is called Colour and the text says Color, so the message is the name found in the
  // text.
  EXPECT_EQ(Thrown([&] {
              CIECDeclarationUtils::ParseDeclUserDataDefinitionAndCheckForErrors(&factory, L"Color : (red, green);",
                                                                                 &colour);
            }).GetErrorMessage(),
            "Color");
  EXPECT_EQ(Thrown([&] {
              // The name fits here, so the check reaches the enumerators: red and RED are
              // duplicates while case is ignored, just like variables.
              CIECDeclarationUtils::ParseDeclUserDataDefinitionAndCheckForErrors(&factory, L"Colour : (red, RED);",
                                                                                 &colour);
            }).GetErrorCode(),
            4102);
  CPlcTypeDef speed;
  speed.SetName(L"Speed");
  EXPECT_EQ(Thrown([&] {
              CIECDeclarationUtils::ParseDeclUserTypeDefAndCheckForErrors(&factory, L"Velocity : REAL;", &speed);
            }).GetErrorCode(),
            16393);
  CPlcSubrange percent;
  percent.SetName(L"Percent");
  EXPECT_EQ(Thrown([&] {
              CIECDeclarationUtils::ParseDeclUserSubrangeAndCheckForErrors(&factory, L"Share : INT (0..100);",
                                                                           &percent);
            }).GetErrorCode(),
            16393);
}

TEST(IECDeclarationParse, SyntaxErrorsCarryTheParsersRecord) {
  const CString text = L"VAR\n\tx : ;\nEND_VAR\n";
  parser::CParserDeclFactory factory;
  parser::CParserDeclaration front(factory);
  // The parser itself does not throw; it keeps the error as a record. This run supplies the
  // expected values, so the test holds no codes or positions of its own.
  front.ParseString(text);
  ASSERT_TRUE(front.GetError());

  const parser::CParserException e = Thrown([&] { CIECDeclarationUtils::ParseDeclaration(text); });
  EXPECT_EQ(e.GetErrorCode(), front.GetErrorCode());
  EXPECT_EQ(e.GetErrorMessage(), TStringToUtf8(front.GetErrorMessage()));
  EXPECT_EQ(e.GetLineStart(), front.GetLineStart());
  EXPECT_EQ(e.GetLineEnd(), front.GetLineEnd());
  EXPECT_EQ(e.GetColStart(), front.GetColStart());
  EXPECT_EQ(e.GetColEnd(), front.GetColEnd());
  // Guards the comparisons above, which would also hold if both sides had no code at all.
  EXPECT_NE(e.GetErrorCode(), 0);

  // A second factory keeps this parse apart from the nodes of the reference run.
  parser::CParserDeclFactory other;
  EXPECT_EQ(Thrown([&] { CIECDeclarationUtils::ParseAndCheckForErrors(&other, text, nullptr); }).GetErrorCode(),
            front.GetErrorCode());
  EXPECT_NO_THROW(CIECDeclarationUtils::ParseDeclaration(L"VAR\n\tx : INT;\nEND_VAR\n"));
}
