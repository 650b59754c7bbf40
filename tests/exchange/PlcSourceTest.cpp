// The IEC text writer: units, bodies, variable blocks and declarations,
// macros, user types and resources, byte for byte.

#include <gtest/gtest.h>

#include <memory>

#include "build/PlcMacro.h"
#include "core/PLCNumericValue.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "core/PlcResource.h"
#include "core/PlcTask.h"
#include "exchange/PlcSource.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "platform/ProgramError.h"
#include "types/PlcEnum.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"

namespace {

// Returns a heap object that the caller must hand over. The tests pass it to a unit's AddVar or to
// a list built with false. Lists built with true hold members that live elsewhere, such as a stack
// variable or a member of a second list.
CPlcVar* NewVar(const wchar_t* name, const wchar_t* type = L"INT", CLASSVAR cls = CLASSVAR_LOCAL,
                ATTVAR attr = ATTVAR_NONE) {
  CPlcVar* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->SetClass(cls);
  var->SetAttr(attr);
  return var;
}

// The type is set twice. NewVar takes a type name, which carries no length, so the INT it sets is
// a placeholder that the overload with a type code and a length then overwrites.
CPlcVar* NewStringVar(const wchar_t* name, TYVAR code, int length, CLASSVAR cls = CLASSVAR_LOCAL) {
  CPlcVar* var = NewVar(name, L"INT", cls);
  var->GetType().SetType(code, TYVAR_NONE, length);
  return var;
}

// One declaration line as a standalone writer (tab count 1) writes it.
CString Line(CPlcVar& var, bool commentStyle = false, bool group = false, bool withType = true,
             bool hidden = false, CPlcSource* configured = nullptr) {
  // With no writer passed in, a fresh one with default options is used. Passing one lets a test
  // set options first. Because the EXPECT_TRUE sits in this helper, a failing WriteVar is reported
  // here and not at the calling line.
  CPlcSource own(true);
  CPlcSource& writer = configured ? *configured : own;
  // Clearing first means the returned text is the one declaration line, even when the writer
  // passed in already holds text.
  writer.GetSourceText().Empty();
  EXPECT_TRUE(writer.WriteVar(&var, commentStyle, group, withType, hidden));
  return writer.GetSourceText();
}

}  // namespace

// ---------------------------------------------------------------------------
// Units

TEST(PlcSourceUnit, ProgramWithOneLocal) {
  CPlcProgram prg;
  prg.SetName(L"P");
  prg.AddVar(NewVar(L"X"));
  prg.SetSourceType(TYSOURCE_ST);
  prg.SetSourceCode(L"X := X + 1;\n");
  CPlcSource writer(true);
  writer.SaveProgram(&prg, true, true, true);
  EXPECT_EQ(writer.GetSourceText(), CString(L"PROGRAM P\n\n"
                                            L"\tVAR\n"
                                            L"\t\tX : INT;\n"
                                            L"\tEND_VAR\n\n"
                                            L"\t{ CODE:ST }X := X + 1;\n"
                                            L"END_PROGRAM\n\n"));
  // A writer that is idle replaces its text on the next save, while one that is not idle appends.
  // Ending idle is what lets the other tests reuse one writer for several saves.
  EXPECT_TRUE(writer.IsIdle());
}

TEST(PlcSourceUnit, ProgramConstantsDescriptionAndHiddenMark) {
  CPlcProgram prg;
  prg.SetName(L"P");
  prg.SetDescription(L"the \"main\" unit");
  prg.SetHidden(true);
  prg.AddVar(NewVar(L"C", L"DINT", CLASSVAR_LOCAL, ATTVAR_CONSTANT));
  // AddVar files a variable by its attributes: the constant is found in the constant list, and
  // back() is the one just added.
  prg.AccessConstList().back()->GetAsVar()->GetInit().SetInitString(L"7");
  prg.SetSourceType(TYSOURCE_IL);

  CPlcSource writer(true);
  writer.SaveProgram(&prg, true, true, true);
  EXPECT_EQ(writer.GetSourceText(), CString(L"PROGRAM P\n\n"
                                            L"\t{ HIDDEN:ON }\n"
                                            L"\t{ DE:\"the  main  unit\" }\n\n"
                                            L"\tVAR CONSTANT\n"
                                            L"\t\tC : DINT := 7;\n"
                                            L"\tEND_VAR\n\n"
                                            L"\t{ CODE:IL }\n\n"
                                            L"END_PROGRAM\n\n"));
  // The quotes are blanked in the text only.
  EXPECT_EQ(prg.GetDescription(), CString(L"the \"main\" unit"));

  // Without pragmas: a plain comment, no hidden mark, no code pragma.
  writer.SaveProgram(&prg, true, false, true);
  EXPECT_EQ(writer.GetSourceText(), CString(L"PROGRAM P\n\n"
                                            L" (* the \"main\" unit *)\n\n"
                                            L"\tVAR CONSTANT\n"
                                            L"\t\tC : DINT := 7;\n"
                                            L"\tEND_VAR\n\n"
                                            L"\n"
                                            L"END_PROGRAM\n\n"));
  // Without code.
  writer.SaveProgram(&prg, false, true, false);
  EXPECT_EQ(writer.GetSourceText(), CString(L"PROGRAM P\n\n"
                                            L"\t{ DE:\"the  main  unit\" }\n\n"
                                            L"\tVAR CONSTANT\n"
                                            L"\t\tC : DINT := 7;\n"
                                            L"\tEND_VAR\n\n"
                                            L"END_PROGRAM\n\n"));
}

TEST(PlcSourceUnit, FunctionHeads) {
  // A null typeName means that the result type is set from code and length. The code TYVAR_NONE is
  // tested first and selects a function without a result, whose head has no colon.
  struct Case {
    const char* what;
    TYVAR code;
    const wchar_t* typeName;
    int length;
    const wchar_t* head;
  };
  const Case cases[] = {
      {"void", TYVAR_NONE, nullptr, 0, L"FUNCTION F\n\n"},
      {"INT", TYVAR_INT, L"INT", 0, L"FUNCTION F: INT\n\n"},
      {"STRING(80)", TYVAR_STRING, nullptr, 80, L"FUNCTION F: STRING[ 80 ]\n\n"},
      {"WSTRING(10)", TYVAR_WSTRING, nullptr, 10, L"FUNCTION F: WSTRING[ 10 ]\n\n"},
      {"derived", TYVAR_DERIVED, L"MyStruct", 0, L"FUNCTION F: MyStruct\n\n"},
  };
  for (const Case& c : cases) {
    CPlcFunction fn;
    fn.SetName(L"F");
    CPlcType& type = fn.AccessResultVar().GetType();
    if (c.code == TYVAR_NONE)
      fn.SetVoid();
    else if (c.typeName != nullptr)
      type.SetType(c.typeName);
    else
      type.SetType(c.code, TYVAR_NONE, c.length);
    CPlcSource writer(true);
    // The first flag is false, so no code is written and the expected text is just the head and
    // the closing keyword.
    writer.SaveFunction(&fn, false, true, true);
    EXPECT_EQ(writer.GetSourceText(), CString(c.head) + L"END_FUNCTION\n\n") << c.what;
  }
}

TEST(PlcSourceUnit, FunctionBlocksInOrderAndMethodKeyword) {
  CPlcFunction fn;
  fn.SetName(L"F");
  fn.SetVoid();
  // The variables are added in an order that differs from the expected one. The order of the
  // blocks thus comes from the writer, by class and attribute, and not from the order of the
  // AddVar calls.
  fn.AddVar(NewVar(L"i", L"INT", CLASSVAR_INPUT));
  fn.AddVar(NewVar(L"o", L"BOOL", CLASSVAR_OUTPUT));
  fn.AddVar(NewVar(L"io", L"REAL", CLASSVAR_INOUT));
  fn.AddVar(NewVar(L"e", L"DINT", CLASSVAR_EXTERNAL));
  fn.AddVar(NewVar(L"l", L"WORD"));
  fn.AddVar(NewVar(L"k", L"INT", CLASSVAR_LOCAL, ATTVAR_CONSTANT));
  CPlcSource writer(true);
  writer.SaveFunction(&fn, false, true, true);
  // In a function the external block comes last, after the locals and the constants. A function
  // block puts it before the locals, so the two orders must not be merged into one.
  EXPECT_EQ(writer.GetSourceText(), CString(L"FUNCTION F\n\n"
                                            L"\tVAR_IN_OUT\n\t\tio : REAL;\n\tEND_VAR\n\n"
                                            L"\tVAR_INPUT\n\t\ti : INT;\n\tEND_VAR\n\n"
                                            L"\tVAR_OUTPUT\n\t\to : BOOL;\n\tEND_VAR\n\n"
                                            L"\tVAR\n\t\tl : WORD;\n\tEND_VAR\n\n"
                                            L"\tVAR CONSTANT\n\t\tk : INT;\n\tEND_VAR\n\n"
                                            L"\tVAR_EXTERNAL\n\t\te : DINT;\n\tEND_VAR\n\n"
                                            L"END_FUNCTION\n\n"));

  // A method goes through SaveFunction too, and the object passed in decides between METHOD and
  // FUNCTION for both the opening and the closing keyword. Its body has no final line feed, so the
  // writer adds one before END_METHOD.
  CPlcMethod method(nullptr);
  method.SetName(L"M");
  method.AccessResultVar().GetType().SetType(L"BOOL");
  method.SetSourceType(TYSOURCE_ST);
  method.SetSourceCode(L"M := TRUE;");
  writer.SaveFunction(&method, true, true, true);
  EXPECT_EQ(writer.GetSourceText(), CString(L"METHOD M: BOOL\n\n"
                                            L"\t{ CODE:ST }M := TRUE;\n"
                                            L"END_METHOD\n\n"));
}

TEST(PlcSourceUnit, FunctionBlockOrderAndGeneratedVariables) {
  CPlcFunctionBlock fb;
  fb.SetName(L"FB");
  fb.AddVar(NewVar(L"l", L"WORD"));
  fb.AddVar(NewVar(L"e", L"DINT", CLASSVAR_EXTERNAL));
  fb.AddVar(NewVar(L"o", L"BOOL", CLASSVAR_OUTPUT));
  fb.AddVar(NewVar(L"i", L"INT", CLASSVAR_INPUT));
  fb.AddVar(NewVar(L"io", L"REAL", CLASSVAR_INOUT));
  // Generated and temporary variables are put straight into their own lists instead of through
  // AddVar, so the owner is set by hand. They are written only when the last argument of
  // SaveFunctionBlock is true.
  CPlcVar* generated = NewVar(L"gen", L"DINT");
  generated->SetOwner(&fb);
  fb.AccessGeneratedVarsList().AddTail(generated);
  CPlcVar* temp = NewVar(L"tmp", L"INT");
  temp->SetOwner(&fb);
  fb.AccessTempVarsList().AddTail(temp);

  const CString blocks = L"\tVAR_IN_OUT\n\t\tio : REAL;\n\tEND_VAR\n\n"
                         L"\tVAR_INPUT\n\t\ti : INT;\n\tEND_VAR\n\n"
                         L"\tVAR_OUTPUT\n\t\to : BOOL;\n\tEND_VAR\n\n"
                         L"\tVAR_EXTERNAL\n\t\te : DINT;\n\tEND_VAR\n\n"
                         L"\tVAR\n\t\tl : WORD;\n\tEND_VAR\n\n";
  CPlcSource writer(true);
  writer.SaveFunctionBlock(&fb, false, true, true, false);
  EXPECT_EQ(writer.GetSourceText(), L"FUNCTION_BLOCK FB\n\n" + blocks + L"END_FUNCTION_BLOCK\n\n");
  writer.SaveFunctionBlock(&fb, false, true, true, true);
  // The two extra lists follow the normal blocks, generated variables first, and each gets a plain
  // VAR block of its own. Nothing in the text tells these blocks from the block of ordinary
  // locals.
  EXPECT_EQ(writer.GetSourceText(), L"FUNCTION_BLOCK FB\n\n" + blocks +
                                        L"\tVAR\n\t\tgen : DINT;\n\tEND_VAR\n\n"
                                        L"\tVAR\n\t\ttmp : INT;\n\tEND_VAR\n\n"
                                        L"END_FUNCTION_BLOCK\n\n");
}

TEST(PlcSourceUnit, SavingTwiceGivesTheSameTextAndKeepsTheModel) {
  CPlcFunctionBlock fb;
  fb.SetName(L"Motor");
  fb.SetDescription(L"drives \"M1\"");
  CPlcVar* speed = NewVar(L"speed", L"INT", CLASSVAR_INPUT);
  speed->SetDescription(L"in \"rpm\"");
  // The padding is there on purpose: the declaration is expected to read := 15, without the spaces
  // around the value.
  speed->GetInit().SetInitString(L"  15  ");
  fb.AddVar(speed);
  CPlcVar* name = NewStringVar(L"label", TYVAR_STRING, 20);
  name->GetInit().SetInitString(L"'abc'");
  fb.AddVar(name);
  fb.SetSourceType(TYSOURCE_ST);
  // This expression holds the characters ]]> by ordinary indexing and comparison. They would end a
  // CDATA section in XML, but in this text format they have no meaning and must pass through
  // unchanged.
  fb.SetSourceCode(L"IF a[b[1]]>c THEN x := 1; END_IF;\n");

  CPlcSource writer(true);
  writer.SaveFunctionBlock(&fb, true, true, true, false);
  const CString first = writer.GetSourceText();
  // These copies are taken after the first save, so comparing with them later reveals changes made
  // by the second save. A change made by the first save would already be in the copies, which is
  // why the descriptions and the body are also compared with literals at the end.
  const CString description = fb.GetDescription();
  const CString speedDescription = speed->GetDescription();
  const CString speedInit = speed->GetInit().GetInitString();
  const CString labelInit = name->GetInit().GetInitString();
  const CString body = fb.GetSourceCode();

  writer.SaveFunctionBlock(&fb, true, true, true, false);
  EXPECT_EQ(writer.GetSourceText(), first);
  EXPECT_EQ(fb.GetDescription(), description);
  EXPECT_EQ(speed->GetDescription(), speedDescription);
  EXPECT_EQ(speed->GetInit().GetInitString(), speedInit);
  EXPECT_EQ(name->GetInit().GetInitString(), labelInit);
  EXPECT_EQ(fb.GetSourceCode(), body);

  // Descriptions keep their quotes and ST bodies their "]]>" in the model.
  EXPECT_EQ(fb.GetDescription(), CString(L"drives \"M1\""));
  EXPECT_EQ(speed->GetDescription(), CString(L"in \"rpm\""));
  EXPECT_EQ(body, CString(L"IF a[b[1]]>c THEN x := 1; END_IF;\n"));
  EXPECT_NE(first.Find(L"\t\tspeed : INT := 15;\t{ DE:\"in  rpm \" }\n"), -1) << first.GetString();
  EXPECT_NE(first.Find(L"\t\tlabel : STRING[ 20 ] := 'abc';\n"), -1) << first.GetString();
  EXPECT_NE(first.Find(L"{ CODE:ST }IF a[b[1]]>c THEN"), -1);
  // Lines end in a single line feed, so no carriage return may appear anywhere in the text.
  EXPECT_EQ(first.Find(L'\r'), -1);
}

// ---------------------------------------------------------------------------
// Bodies

TEST(PlcSourceCode, LanguageTagsPlainAndEncoded) {
  struct Case {
    TYSOURCE type;
    const wchar_t* plain;
    const wchar_t* encoded;
  };
  const Case cases[] = {
      {TYSOURCE_IL, L"IL }", L"ENCODEIL }"},         {TYSOURCE_FBD, L"FBD }", L"ENCODEFBD }"},
      {TYSOURCE_LD, L"LD }", L"ENCODELD }"},         {TYSOURCE_ST, L"ST }", L"ENCODEST }"},
      {TYSOURCE_SFC, L"SFC }", L"ENCODESFC }"},      {TYSOURCE_LD2, L"LD2 }", L"ENCODELD2 }"},
      {TYSOURCE_EMBEDDED, L"EMBEDDED }", L"EMBEDDED }"}, {TYSOURCE_BINARY, L"BINARY }", L"BINARY }"},
      {TYSOURCE_ABSTRACT, L"IL }", L"ENCODEIL }"},
  };
  for (const Case& c : cases) {
    CPlcProgram prg;
    prg.SetSourceType(c.type);
    prg.SetSourceCode(L"body\n");
    CPlcSource writer(true);
    writer.WriteCode(&prg, true);
    EXPECT_EQ(writer.GetSourceText(), CString(L"\t{ CODE:") + c.plain + L"body\n") << c.type;

    // Once the program is marked as encoded, the writer takes the encoded source in place of the
    // plain one. The text XYZ has no final line feed and gets one, like a plain body.
    prg.SetEncoded(true, L"alg", L"info");
    prg.SetEncodedSourceCode(L"XYZ");
    // WriteCode appends to the text, unlike the Save methods of an idle writer. Without this line
    // the second result would follow the first.
    writer.GetSourceText().Empty();
    writer.WriteCode(&prg, true);
    EXPECT_EQ(writer.GetSourceText(), CString(L"\t{ CODE:") + c.encoded + L"XYZ\n") << c.type;
  }
}

TEST(PlcSourceCode, LineFeedRulesAndBodiesAsStored) {
  struct Case {
    const wchar_t* body;
    const wchar_t* text;
  };
  // Some bodies share one text: an empty body and a lone line feed both give one line feed, and a
  // and a with a line feed look alike too. A reader cannot tell such pairs apart, so a body
  // survives a round trip exactly only if it ends in a line feed.
  const Case cases[] = {
      {L"", L"\n"},                       // an empty body: a single line feed
      {L"a", L"a\n"},                     // no line feed: one added
      {L"a\n", L"a\n"},                   // a body ending in one: nothing more, so that
      {L"a\n\n", L"a\n\n"},               // it reads back as it was
      {L"\n", L"\n"},                     // line feeds only, the same
      {L"x := ']]>';", L"x := ']]>';\n"},  // kept as written
  };
  for (const Case& c : cases) {
    CPlcProgram prg;
    prg.SetSourceType(TYSOURCE_ST);
    prg.SetSourceCode(c.body);
    CPlcSource writer(true);
    // The text before the body already ends in line feeds. An empty body must still add its own,
    // which shows that the choice depends on the body and not on what was written before it.
    writer.GetSourceText() = L"head\n\n";
    writer.WriteCode(&prg, false);
    EXPECT_EQ(writer.GetSourceText(), L"head\n\n" + CString(c.text)) << CString(c.body).GetString();
    EXPECT_EQ(prg.GetSourceCode(), CString(c.body));
  }

  // A graphical body held as XML is written as it is held.
  CPlcProgram fbd;
  fbd.SetSourceType(TYSOURCE_FBD);
  fbd.SetSourceCode(L"<?xml version=\"1.0\"?><fbd/>");
  CPlcSource writer(true);
  writer.WriteCode(&fbd, true);
  EXPECT_EQ(writer.GetSourceText(), CString(L"\t{ CODE:FBD }<?xml version=\"1.0\"?><fbd/>\n"));
}

// Bodies written into module text and read back by the module text reader
// keep their text exactly when they end in a line feed, whatever the language.
TEST(PlcSourceCode, BodiesEndingInALineFeedReadBackExactly) {
  struct Case {
    TYSOURCE language;
    const wchar_t* body;
  };
  const Case cases[] = {
      {TYSOURCE_ST, L"\nX := X + 1;\n"},
      {TYSOURCE_ST, L"X := 1;\n\n"},
      {TYSOURCE_ST, L"\n(* only a comment *)\n"},
      {TYSOURCE_IL, L"\n  LD X\n  ST X\n"},
      {TYSOURCE_LD, L"\n\n\n"},
      {TYSOURCE_LD2, L"\n<LD2 version=\"1\"/>\n"},
  };
  for (const Case& c : cases) {
    CPlcProgram prg;
    prg.SetName(L"P");
    prg.AddVar(NewVar(L"X"));
    prg.SetSourceType(c.language);
    prg.SetSourceCode(c.body);
    CPlcSource writer(true);
    writer.SaveProgram(&prg, true, true, true);
    const CString text = writer.GetSourceText();

    // The reader is handed the addresses of the four objects declared before it. Locals are
    // destroyed in reverse order, so declaring the reader last keeps these objects alive for as
    // long as it exists.
    CPlcModule module(L"", PLCMODULE_STANDARD);
    CPlcResource resource;
    CMsgParser sink;
    CPlcErrors errors;
    CPPlcModule reader;
    reader.SetModule(&module);
    reader.SetResource(&resource);
    reader.SetMsgParser(&sink);
    reader.SetErrors(&errors);
    // A fatal check, since the look-up below has nothing to find if reading failed. It leaves the
    // whole test, so the remaining cases do not run after a failure.
    ASSERT_TRUE(reader.PreProcessPlcString(text.GetString(), L"roundtrip")) << text.str();
    // The cast gives null both for a null look-up result and for an object that is not a program,
    // so the one check that follows covers both.
    const auto* read = dynamic_cast<const CPlcProgram*>(module.GetProgramsList().FindByName(L"P"));
    ASSERT_NE(read, nullptr) << text.str();
    EXPECT_EQ(read->GetSrcType(), c.language) << text.str();
    EXPECT_EQ(read->GetSourceCode(), CString(c.body)) << text.str();
  }
}

// ---------------------------------------------------------------------------
// Declarations

TEST(PlcSourceVar, LocationRules) {
  struct Case {
    const char* what;
    const wchar_t* location;  // null: automatic
    CLASSVAR cls;
    const wchar_t* line;
  };
  // The class decides whether a location is written. An external variable leaves out a real
  // address such as %QX0.1.7, while the unspecified form %Q* is written even for an external.
  const Case cases[] = {
      {"automatic", nullptr, CLASSVAR_LOCAL, L"\t\tv : INT;\n"},
      {"real location", L"%QX0.1.7", CLASSVAR_LOCAL, L"\t\tv AT %QX0.1.7 : INT;\n"},
      {"real location of an external", L"%QX0.1.7", CLASSVAR_EXTERNAL, L"\t\tv : INT;\n"},
      {"unspecified", L"%I*", CLASSVAR_LOCAL, L"\t\tv AT %I* : INT;\n"},
      {"unspecified of an external", L"%Q*", CLASSVAR_EXTERNAL, L"\t\tv AT %Q* : INT;\n"},
  };
  for (const Case& c : cases) {
    CPlcVar v;
    v.SetName(L"v");
    v.GetType().SetType(L"INT");
    v.SetClass(c.cls);
    // With a null location SetLocation is not called, so the variable keeps the state it was
    // constructed with, and no AT part is expected.
    if (c.location) {
      ASSERT_TRUE(v.SetLocation(CString(c.location))) << c.what;
    }
    EXPECT_EQ(Line(v), CString(c.line)) << c.what;
  }
}

TEST(PlcSourceVar, TypesValuesAndInitFiles) {
  CPlcVar arr;
  arr.SetName(L"a");
  arr.GetType().SetType(L"REAL");
  // Ten elements become the range 0..9, as the upper bound is the count less one. The two zeros
  // leave the other dimensions unused, and the text shows a single range.
  arr.SetNumberOfElements(10, 0, 0);
  arr.GetInit().SetInitString(L"[1.5, 2.5]");
  EXPECT_EQ(Line(arr), CString(L"\t\ta : ARRAY[0..9] OF REAL := [1.5, 2.5];\n"));

  std::unique_ptr<CPlcVar> ws(NewStringVar(L"w", TYVAR_WSTRING, 12));
  EXPECT_EQ(Line(*ws), CString(L"\t\tw : WSTRING[ 12 ];\n"));

  CPlcVar undefined;
  undefined.SetName(L"u");
  // A variable whose type was never set is still written, with the word Undefined in place of a
  // type. With withType false, the colon and the type are both left out.
  EXPECT_EQ(Line(undefined), CString(L"\t\tu : Undefined;\n"));
  EXPECT_EQ(Line(undefined, false, false, false), CString(L"\t\tu;\n"));

  CPlcVar derived;
  derived.SetName(L"s");
  derived.GetType().SetType(L"MyStruct");
  derived.GetInit().SetInitString(L"(x := 1)");
  EXPECT_EQ(Line(derived), CString(L"\t\ts : MyStruct := (x := 1);\n"));

  // A value from a binary file is written as its element count and the file.
  CPlcVar filed;
  filed.SetName(L"t");
  filed.GetType().SetType(L"INT");
  filed.SetNumberOfElements(4, 0, 0);
  CInitFileInfo info(L"vals.bin", 16);
  filed.GetInit().LoadInitFile(info, 16);
  ASSERT_TRUE(filed.GetInit().HasInitFile());
  EXPECT_EQ(Line(filed), CString(L"\t\tt : ARRAY[0..3] OF INT := [4(0)]; { INIT:\"vals.bin+16\" } \n"));
}

TEST(PlcSourceVar, PragmasOfGroupsDescriptionsIOAndHidden) {
  CPlcVar v;
  v.SetName(L"x");
  v.GetType().SetType(L"BOOL");
  v.SetDescription(L"say \"hi\"");

  EXPECT_EQ(Line(v), CString(L"\t\tx : BOOL;\t{ DE:\"say  hi \" }\n"));
  EXPECT_EQ(Line(v, true), CString(L"\t\tx : BOOL; (* say \"hi\" *)\n"));
  EXPECT_EQ(v.GetDescription(), CString(L"say \"hi\""));

  // For an IO variable the description goes under the key IO instead of DE. Setting the textual
  // IEC option on the writer brings back DE, though the variable itself is unchanged.
  v.SetAsVarIO(true);
  EXPECT_EQ(Line(v), CString(L"\t\tx : BOOL;\t{ IO:\"say  hi \" }\n"));
  CPlcSource textual(true);
  textual.SetIsTextualIECDeclaration(true);
  EXPECT_EQ(Line(v, false, false, true, false, &textual), CString(L"\t\tx : BOOL;\t{ DE:\"say  hi \" }\n"));

  v.SetDescription(L"");
  v.SetHidden(true);
  EXPECT_EQ(Line(v, false, false, true, true), CString(L"\t\tx : BOOL;\t{ HIDDEN:ON }\n\n"));
  EXPECT_EQ(Line(v, true, false, true, true), CString(L"\t\tx : BOOL;\n"));
  EXPECT_EQ(Line(v, false, false, true, false), CString(L"\t\tx : BOOL;\n"));
}

TEST(PlcSourceVar, BlocksGroupPragmasOncePerRun) {
  CPlcObjList list(false, L"vars");
  const wchar_t* groups[] = {L"Motor", L"Motor", L"Pump", L""};
  const wchar_t* names[] = {L"a", L"b", L"c", L"d"};
  for (int i = 0; i < 4; ++i) {
    CPlcVar* v = NewVar(names[i]);
    v->SetGroup(groups[i]);
    list.AddTail(v);
  }
  CPlcSource writer(true);
  writer.SaveVars(SRCVAR_GLOBAL, &list, ATTVAR_NONE, false, true, true, false);
  const CString expected = L"\tVAR_GLOBAL\n"
                           L"\t{G:\"Motor\"}\n\t\ta : INT;\n\t\tb : INT;\n"
                           L"\t{G:\"Pump\"}\n\t\tc : INT;\n"
                           L"\t{G:\"\"}\n\t\td : INT;\n"
                           L"\tEND_VAR\n\n";
  EXPECT_EQ(writer.GetSourceText(), expected);
  // A second block starts its groups afresh (and replaces the text: the writer is idle).
  writer.SaveVars(SRCVAR_GLOBAL, &list, ATTVAR_NONE, false, true, true, false);
  EXPECT_EQ(writer.GetSourceText(), expected);
}

TEST(PlcSourceVar, BlockKeywordsIndentationAndFilters) {
  CPlcObjList list(false, L"vars");
  list.AddTail(NewVar(L"a"));
  list.AddTail(NewVar(L"r", L"INT", CLASSVAR_LOCAL, ATTVAR_RETAIN));
  list.AddTail(NewVar(L"k", L"INT", CLASSVAR_LOCAL, ATTVAR_CONSTANT));

  // The position in this array is the numeric value of the block kind, since the loop casts the
  // index to PlcSourceVarType. Adding or moving a value in that enumeration means changing this
  // table with it.
  const wchar_t* keywords[] = {L"VAR",        L"VAR_GLOBAL", L"VAR_GLOBAL CONSTANT", L"VAR_GLOBAL RETAIN",
                               L"VAR_INPUT",  L"VAR_OUTPUT", L"VAR_IN_OUT",          L"VAR_EXTERNAL",
                               L"VAR CONSTANT"};
  for (int s = 0; s <= 8; ++s) {
    CPlcSource writer(true);
    // The keyword comes from the first argument and the choice of variables from the attribute
    // filter, and the two are independent. With the RETAIN filter, r is the one variable written
    // under all nine keywords, even under VAR_INPUT.
    writer.SaveVars(static_cast<PlcSourceVarType>(s), &list, ATTVAR_RETAIN, false, false, true, false);
    EXPECT_EQ(writer.GetSourceText(), L"\t" + CString(keywords[s]) + L"\n\t\tr : INT;\n\tEND_VAR\n\n") << s;
  }
  CPlcSource writer(true);
  writer.GetSourceText() = L"kept";
  // Clearing idle makes the following saves append, so the word kept shows whether a call added
  // anything. The value 9 lies one past the last block kind and writes nothing.
  writer.SetIdle(false);
  writer.SaveVars(static_cast<PlcSourceVarType>(9), &list, ATTVAR_ANY, false, false, true, false);
  EXPECT_EQ(writer.GetSourceText(), CString(L"kept"));
  // Nothing eligible: no keyword, no END_VAR.
  CPlcObjList none(true, L"none");
  // The first variable has no attribute, so the CONSTANT filter rejects it. The list is built with
  // true because the variable still belongs to the other list.
  none.AddTail(list.front());
  writer.SaveVars(SRCVAR_LOCAL, &none, ATTVAR_CONSTANT, false, false, true, false);
  EXPECT_EQ(writer.GetSourceText(), CString(L"kept"));
  // Not idle: the block is appended.
  writer.SaveVars(SRCVAR_LOCAL, &list, ATTVAR_ANY, false, false, false, false);
  // The filter ANY takes a, r and k together, whereas NONE takes just a, the one without an
  // attribute. With the type flag false, the names stand alone.
  EXPECT_EQ(writer.GetSourceText(), CString(L"kept\tVAR\n\t\ta;\n\t\tr;\n\t\tk;\n\tEND_VAR\n\n"));

  // Tab count 0 with single tab: one tab on variable lines only; single tab clear: none.
  CPlcSource flat(true);
  // The tab count applies to the VAR and END_VAR lines, and the single tab option adds one more on
  // the variable lines. The default count 1 gives two tabs there, and 0 gives one.
  flat.SetTabVarBlock(0);
  flat.SaveVars(SRCVAR_LOCAL, &list, ATTVAR_NONE, false, false, true, false);
  EXPECT_EQ(flat.GetSourceText(), CString(L"VAR\n\ta : INT;\nEND_VAR\n\n"));
  CPlcSource bare(true);
  bare.SetTabVarBlock(3);
  // With the single tab option off, variable lines lose their indentation altogether: the three
  // tabs appear on the keyword lines and none before the variable.
  bare.SetSingleTabVar(false);
  bare.SaveVars(SRCVAR_LOCAL, &list, ATTVAR_NONE, false, false, true, false);
  EXPECT_EQ(bare.GetSourceText(), CString(L"\t\t\tVAR\na : INT;\n\t\t\tEND_VAR\n\n"));
}

TEST(PlcSourceVar, EligibilityOfNamesHiddenAndFunctionBlocks) {
  CPlcObjList list(false, L"vars");
  // A variable with an empty name cannot be declared, so it is skipped without leaving an empty
  // line.
  list.AddTail(NewVar(L""));
  CPlcVar* hidden = NewVar(L"h");
  hidden->SetHidden(true);
  list.AddTail(hidden);
  // A function block can sit in a list of variables. It serves as its own type, so its name is
  // written on both sides of the colon.
  CPlcFunctionBlock* fb = new CPlcFunctionBlock();
  fb->SetName(L"Timer");
  list.AddTail(fb);

  CPlcSource writer(true);
  writer.SaveVars(SRCVAR_LOCAL, &list, ATTVAR_NONE, false, false, true, true);
  EXPECT_EQ(writer.GetSourceText(), CString(L"\tVAR\n\t\th : INT;\t{ HIDDEN:ON }\n\n\t\tTimer : Timer;\n\tEND_VAR\n\n"));
  // A function block only under the filter none; documentation skips hidden members.
  writer.SaveVars(SRCVAR_LOCAL, &list, ATTVAR_RETAIN, false, false, true, true);
  // No member passes the filter, yet the text of the previous save is gone: an idle writer clears
  // its text even when it then writes nothing.
  EXPECT_EQ(writer.GetSourceText(), CString());
  writer.SetSerializeForDoc(true);
  // The hidden argument is still true, but the documentation option takes precedence, so h is
  // dropped instead of being written with its mark.
  writer.SaveVars(SRCVAR_LOCAL, &list, ATTVAR_NONE, false, false, true, true);
  EXPECT_EQ(writer.GetSourceText(), CString(L"\tVAR\n\t\tTimer : Timer;\n\tEND_VAR\n\n"));
}

// ---------------------------------------------------------------------------
// User types

namespace {

// Builds an enumeration element, which needs a name and a value but no type. The caller hands the
// result to AddElement.
CPlcVar* Element(const wchar_t* name) {
  CPlcVar* e = new CPlcVar();
  e->SetName(name);
  return e;
}

}  // namespace

TEST(PlcSourceTypes, EnumerationTextCommasAndFraming) {
  CPlcObjList list(false, L"enums");
  CPlcEnum* e = new CPlcEnum();
  e->SetName(L"E");
  CPlcVar* a = Element(L"A");
  a->GetInit().SetScalarValue(CPLCNumericValue(1), 0);
  e->AddElement(a);
  CPlcVar* b = Element(L"B");
  b->GetInit().SetScalarValue(CPLCNumericValue(2), 0);
  b->SetDescription(L"the \"b\"");
  e->AddElement(b);
  list.AddTail(e);

  CPlcSource writer(true);
  writer.SaveEnums(&list);
  // A comma follows A but not B, the last element. The text stops right at END_TYPE with no line
  // feed, unlike the texts of structures, subranges and typedefs.
  EXPECT_EQ(writer.GetSourceText(), CString(L"TYPE\n\n"
                                            L"\tE: (\n"
                                            L"\t\tA := 1,\n"
                                            L"\t\tB := 2\t{ DE:\"the  b \" }\n"
                                            L"\t);\n\n"
                                            L"END_TYPE"));
  EXPECT_EQ(b->GetDescription(), CString(L"the \"b\""));

  CPlcSource plain(true);
  plain.SetWriteHeadOnDef(false);
  // The base type is written only with this option. No base type was set on the enumeration, so
  // DINT is what it has by default.
  plain.SetSaveEnumBaseType(true);
  e->SetDescription(L"colours");
  e->SetHidden(true);
  plain.SaveEnums(&list);
  // Leaving out the TYPE frame also removes one tab from the lines. The enumeration's own hidden
  // mark and description stand inside the parentheses, ahead of the elements.
  EXPECT_EQ(plain.GetSourceText(), CString(L"E: DINT (\n"
                                           L"\t{ HIDDEN:ON }\n"
                                           L"\t{ DE:\"colours\" }\n"
                                           L"\tA := 1,\n"
                                           L"\tB := 2\t{ DE:\"the  b \" }\n"
                                           L");\n\n"));
}

TEST(PlcSourceTypes, EnumerationValuesKeepTheirRange) {
  CPlcObjList list(false, L"enums");
  CPlcEnum* e = new CPlcEnum();
  e->SetName(L"Big");
  e->SetBaseType(TYVAR_LINT, false);
  CPlcVar* huge = Element(L"Huge");
  // This value needs 64 bits: cut to 32 bits it would come out as 705032704. The value of Low
  // further down lies below the 32-bit minimum of -2147483648 for the same reason.
  huge->GetInit().SetScalarValue(CPLCNumericValue(static_cast<__int64>(5000000000LL)), 0);
  e->AddElement(huge);
  CPlcVar* real = Element(L"Half");
  real->GetInit().SetScalarValue(CPLCNumericValue(2.5), 0);
  e->AddElement(real);
  CPlcVar* third = Element(L"Third");
  // One third tests the precision of real values. Sixteen digits are enough to read back the same
  // double, while a default of six digits would give 0.333333.
  third->GetInit().SetScalarValue(CPLCNumericValue(1.0 / 3.0), 0);
  e->AddElement(third);
  CPlcVar* negative = Element(L"Low");
  negative->GetInit().SetScalarValue(CPLCNumericValue(static_cast<__int64>(-9000000000LL)), 0);
  e->AddElement(negative);
  list.AddTail(e);

  CPlcSource writer(true);
  writer.SetWriteHeadOnDef(false);
  writer.SaveEnums(&list);
  // The base type LINT is not in the text, because the option for it is off, and the fractional
  // values are still written as reals.
  EXPECT_EQ(writer.GetSourceText(), CString(L"Big: (\n"
                                            L"\tHuge := 5000000000,\n"
                                            L"\tHalf := 2.5,\n"
                                            L"\tThird := 0.3333333333333333,\n"
                                            L"\tLow := -9000000000\n"
                                            L");\n\n"));
}

TEST(PlcSourceTypes, EmptyEnumerationsAndStructuresOnlyOnRequest) {
  // One list holds both kinds. SaveEnums writes E and passes over S, and SaveStructs does the
  // opposite, so a caller can give both the same mixed list.
  CPlcObjList list(false, L"types");
  CPlcEnum* e = new CPlcEnum();
  e->SetName(L"E");
  list.AddTail(e);
  CPlcStruct* s = new CPlcStruct();
  s->SetName(L"S");
  list.AddTail(s);

  CPlcSource writer(true);
  writer.SaveEnums(&list);
  // When nothing is written, the TYPE and END_TYPE frame is left out as well.
  EXPECT_EQ(writer.GetSourceText(), CString());
  writer.SaveStructs(&list, false);
  EXPECT_EQ(writer.GetSourceText(), CString());

  writer.SetSaveEmptyUserDataType(true);
  writer.SaveEnums(&list);
  EXPECT_EQ(writer.GetSourceText(), CString(L"TYPE\n\n\tE: (\n);\n\nEND_TYPE"));
  writer.SaveStructs(&list, false);
  EXPECT_EQ(writer.GetSourceText(), CString(L"TYPE\n\n\tS: STRUCT\n\tEND_STRUCT;\n\nEND_TYPE\n\n"));
}

TEST(PlcSourceTypes, StructureText) {
  CPlcObjList list(false, L"structs");
  CPlcStruct* s = new CPlcStruct();
  s->SetName(L"Point");
  s->SetOverlapped(true, false);
  s->SetDescription(L"a point");
  s->SetExtends(CPlcIdent(L"Base"));
  CPlcVar* x = NewVar(L"x", L"REAL");
  x->GetInit().SetInitString(L"1.5");
  s->AddVar(x);
  CPlcVar* tag = NewStringVar(L"tag", TYVAR_STRING, 4);
  tag->SetDescription(L"label");
  s->AddVar(tag);
  list.AddTail(s);
  CPlcStruct* hidden = new CPlcStruct();
  hidden->SetName(L"H");
  hidden->SetHidden(true);
  hidden->AddVar(NewVar(L"b", L"BOOL"));
  list.AddTail(hidden);

  CPlcSource writer(true);
  writer.SaveStructs(&list, false);
  // Members stand four tabs deep here, against two for the setup below, which has no frame and a
  // tab count of 0. As with variables, the hidden mark on the STRUCT line is followed by a blank
  // line.
  EXPECT_EQ(writer.GetSourceText(), CString(L"TYPE\n\n"
                                            L"\tPoint: STRUCT OVERLAP\t{ DE:\"a point\" }\n"
                                            L"\t\t\t\tx : REAL := 1.5;\n"
                                            L"\t\t\t\ttag : STRING[ 4 ];\t{ DE:\"label\" }\n"
                                            L"\tEND_STRUCT;\n\n"
                                            L"\tH: STRUCT\t{ HIDDEN:ON }\n\n"
                                            L"\t\t\t\tb : BOOL;\n"
                                            L"\tEND_STRUCT;\n\n"
                                            L"END_TYPE\n\n"));

  CPlcSource plain(true);
  plain.SetWriteHeadOnDef(false);
  // This drops the description of the structure itself. The members are written as variable
  // declarations and keep theirs, as the tag line shows.
  plain.SetWriteComment(false);
  plain.SetTabVarBlock(0);
  // The structure already belongs to the first list, so this second list is built with true to
  // leave the ownership there.
  CPlcObjList one(true, L"one");
  one.AddTail(s);
  plain.SaveStructs(&one, false);
  EXPECT_EQ(plain.GetSourceText(), CString(L"Point: STRUCT OVERLAP\n"
                                           L"\t\tx : REAL := 1.5;\n"
                                           L"\t\ttag : STRING[ 4 ];\t{ DE:\"label\" }\n"
                                           L"END_STRUCT;\n\n"));
}

TEST(PlcSourceTypes, SubrangeAndTypedefTexts) {
  CPlcObjList list(false, L"subranges");
  CPlcSubrange* percent = new CPlcSubrange();
  percent->SetName(L"Percent");
  percent->SetBaseType(CPlcType(L"INT"));
  CPlcInit low;
  low.SetInitString(L"0");
  CPlcInit high;
  high.SetInitString(L"100");
  percent->SetValMin(low);
  percent->SetValMax(high);
  percent->SetDescription(L"share");
  list.AddTail(percent);
  CPlcSubrange* small = new CPlcSubrange();
  small->SetName(L"Small");
  small->SetBaseType(CPlcType(L"SINT"));
  // The two bounds are reused for the second subrange. This works because the first keeps its own
  // values: its text still reads 0..100 after low and high have changed to -5 and 5.
  low.SetInitString(L"-5");
  high.SetInitString(L"5");
  small->SetValMin(low);
  small->SetValMax(high);
  list.AddTail(small);

  CPlcSource writer(true);
  writer.SaveSubranges(&list);
  EXPECT_EQ(writer.GetSourceText(), CString(L"TYPE\n\n"
                                            L"\tPercent : INT (0..100); \t{ DE:\"share\" }\n"
                                            L"\tSmall : SINT (-5..5); \n"
                                            L"\nEND_TYPE\n\n"));
  writer.SetWriteComment(false);
  writer.SetWriteHeadOnDef(false);
  writer.SaveSubranges(&list);
  // Without descriptions the line feed after an entry disappears too, so the entries run together
  // on one line, separated by the space that follows the semicolon.
  EXPECT_EQ(writer.GetSourceText(), CString(L"Percent : INT (0..100); Small : SINT (-5..5); "));

  CPlcObjList typedefs(false, L"typedefs");
  CPlcTypeDef* speed = new CPlcTypeDef();
  speed->SetName(L"Speed");
  speed->GetType().SetType(L"REAL");
  speed->GetInit().SetInitString(L"1.5");
  typedefs.AddTail(speed);
  CPlcTypeDef* text = new CPlcTypeDef();
  text->SetName(L"Text");
  text->GetType().SetType(TYVAR_STRING, TYVAR_NONE, 40);
  text->SetNumberOfElements(3, 0, 0);
  typedefs.AddTail(text);
  CPlcSource types(true);
  types.SaveTypedefs(&typedefs, false);
  EXPECT_EQ(types.GetSourceText(), CString(L"TYPE\n"
                                           L"\t\tSpeed : REAL := 1.5;\n"
                                           L"\t\tText : ARRAY[0..2] OF STRING[ 40 ];\n"
                                           L"END_TYPE\n\n"));
  types.SetWriteHeadOnDef(false);
  types.SaveTypedefs(&typedefs, false);
  // Typedef lines keep their two tabs without the frame, whereas enumeration lines lose one. The
  // frame has no blank line after TYPE either, again unlike enumerations.
  EXPECT_EQ(types.GetSourceText(), CString(L"\t\tSpeed : REAL := 1.5;\n\t\tText : ARRAY[0..2] OF STRING[ 40 ];\n"));
}

// ---------------------------------------------------------------------------
// Resources and macros

TEST(PlcSourceResource, ResourceAndTaskLines) {
  CPlcResource resource;
  resource.SetTargetName(L"Target1");
  resource.SetProcessorName(L"CPU_A");
  CPlcObjList tasks(false, L"tasks");
  CPlcTask* fast = new CPlcTask(true);
  fast->SetName(L"Fast");
  // The period is written as a number of microseconds, so 10000 becomes t#10000us, and the ID set
  // below is written as the priority.
  fast->SetPeriod(10000);
  fast->SetID(1);
  tasks.AddTail(fast);
  CPlcTask* slow = new CPlcTask(true);
  slow->SetName(L"Slow");
  slow->SetPeriod(250000);
  slow->SetID(3);
  slow->SetHidden(true);
  tasks.AddTail(slow);

  CPlcSource writer(true);
  writer.SaveResource(resource, tasks);
  // The hidden mark of a task has no spaces inside its braces, unlike the mark of variables and
  // units. The space after the semicolon is there with or without the mark.
  EXPECT_EQ(writer.GetSourceText(), CString(L"RESOURCE Target1 ON CPU_A\n"
                                            L"\tTASK Fast( INTERVAL := t#10000us, PRIORITY := 1 ); \n"
                                            L"\tTASK Slow( INTERVAL := t#250000us, PRIORITY := 3 ); {HIDDEN:ON}\n"
                                            L"END_RESOURCE\n\n"));

  // Anything but a task is left out and reported.
  CPlcObjList mixed(true, L"mixed");
  // A stack object may go into this list because it is built with true and does not delete its
  // members.
  CPlcVar notATask;
  notATask.SetName(L"v");
  mixed.AddTail(&notATask);
  // The capture must exist before the save, as it counts the errors reported during its lifetime.
  // One wrong member gives one report, and the resource frame is still written around nothing.
  ProgramErrorCapture capture;
  writer.SaveResource(resource, mixed);
  EXPECT_EQ(writer.GetSourceText(), CString(L"RESOURCE Target1 ON CPU_A\nEND_RESOURCE\n\n"));
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(PlcSourceMacro, MacroText) {
  CPlcMacro macro;
  macro.SetName(L"INC2");
  macro.SetDescription(L"adds \"two\"");
  macro.SetHidden(true);
  CPlcVar* p1 = NewVar(L"X");
  p1->SetDescription(L"the \"value\"");
  // Parameters are written by name alone, so the INT type that NewVar sets does not show up in the
  // text.
  macro.GetParameters().AddTail(p1);
  macro.GetParameters().AddTail(NewVar(L"Y"));
  macro.SetSourceType(TYSOURCE_IL);
  macro.SetSourceText(L"LD X\nADD 2\nST Y");

  CPlcSource writer(true);
  writer.SaveMacro(&macro);
  EXPECT_EQ(writer.GetSourceText(), CString(L"MACRO INC2\n\n"
                                            L"\t{ HIDDEN:ON }\n"
                                            L"{ DE:\"adds  two \" }\n\n"
                                            L"\tPAR_MACRO\n"
                                            L"\tX; {DE:\"the  value \"}\n"
                                            L"\tY;\n"
                                            L"\tEND_PAR\n\n"
                                            L"\t{ CODE:IL }\n"
                                            L"LD X\nADD 2\nST Y\nEND_MACRO\n\n"));
  EXPECT_EQ(macro.GetDescription(), CString(L"adds \"two\""));
  EXPECT_EQ(p1->GetDescription(), CString(L"the \"value\""));

  macro.SetSourceType(TYSOURCE_ST);
  macro.SetHidden(false);
  macro.SetDescription(L"");
  writer.SaveMacro(&macro);
  EXPECT_EQ(writer.GetSourceText(), CString(L"MACRO INC2\n\n\tPAR_MACRO\n\tX; {DE:\"the  value \"}\n\tY;\n"
                                            L"\tEND_PAR\n\n\t{ CODE:ST }\nLD X\nADD 2\nST Y\nEND_MACRO\n\n"));

  // Another language: reported, and the text stops at the code pragma.
  macro.SetSourceType(TYSOURCE_FBD);
  ProgramErrorCapture capture;
  writer.SaveMacro(&macro);
  EXPECT_EQ(capture.Count(), 1u);
  // The eight characters are the tab, the brace, the space, the four letters of CODE and the
  // colon. The language tag would come next, so the text ends exactly where the unsupported
  // language was met.
  EXPECT_EQ(writer.GetSourceText().Right(8), CString(L"\t{ CODE:"));
  // The error path must also leave the writer idle, or the next save would append to this
  // unfinished text.
  EXPECT_TRUE(writer.IsIdle());
}

// ---------------------------------------------------------------------------
// Options

TEST(PlcSourceOptions, DefaultsAndCopies) {
  // The constructor argument is the construction flag, which is true when left out. The other
  // options are checked here with the defaults on which the expected texts above rely.
  CPlcSource writer(false);
  EXPECT_TRUE(writer.IsIdle());
  EXPECT_EQ(writer.GetTabVarBlock(), 1u);
  EXPECT_TRUE(writer.GetSingleTabVar());
  EXPECT_FALSE(writer.GetUseNQRVFormatForGlobalVars());
  EXPECT_TRUE(writer.GetWriteHeadOnDef());
  EXPECT_FALSE(writer.GetSaveEmptyUserDataType());
  EXPECT_TRUE(writer.GetWriteComment());
  EXPECT_FALSE(writer.GetSaveEnumBaseType());
  EXPECT_FALSE(writer.GetIsTextualIECDeclaration());
  EXPECT_FALSE(writer.GetSerializeForDoc());
  EXPECT_FALSE(writer.GetConstructionFlag());
  EXPECT_TRUE(CPlcSource().GetConstructionFlag());

  // The values are moved away from their defaults before copying. A copy that merely ran the
  // default constructor would have tab count 1 and the frame switched on, and would fail the
  // checks.
  writer.SetTabVarBlock(0);
  writer.SetWriteHeadOnDef(false);
  writer.GetSourceText() = L"text";
  CPlcSource copy(writer);
  EXPECT_EQ(copy.GetSourceText(), CString(L"text"));
  EXPECT_EQ(copy.GetTabVarBlock(), 0u);
  EXPECT_FALSE(copy.GetWriteHeadOnDef());
  EXPECT_FALSE(copy.GetConstructionFlag());
  // The target starts with the construction flag true and the source has it false, so the last
  // check proves that assignment carries this flag over too.
  CPlcSource assigned(true);
  assigned = writer;
  EXPECT_EQ(assigned.GetSourceText(), CString(L"text"));
  EXPECT_FALSE(assigned.GetConstructionFlag());
}
