/*
 * Parses short VAR blocks and checks the variables that CPPlcVarDecls leaves in a target list, or
 * the code, token and position of the message it sets. VarText joins tokenizer, engine, grammar
 * root and message store. The engine asks Owner for the handler of a table, and Owner sets the
 * target list before it passes a block on to CPPlcVarDecls. The finished variables are then looked
 * up by name in that list, which is VarText's own or one supplied by the test, such as a
 * CPlcGlobalVars. A few tests call the handler directly, without an engine.
 */
#include "parse/PPlcVars.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/PlcObjList.h"
#include "platform/ProgramError.h"
#include "types/PlcGlobalVars.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

namespace {

// VAR, VAR CONSTANT and VAR RETAIN blocks of a program, in any number.
PRS_ELEM unitBlock[] = {
    PrsTable(L"prgConstVarDecls", prgConstVarDecls, PRS_ELLOG_ALT),
    PrsTable(L"prgVarDecls", prgVarDecls, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};
// The group flag lets the block repeat, so one text can hold VAR CONSTANT, VAR RETAIN and VAR
// blocks in a row.
PRS_ELEM unitRoot[] = {
    PrsTable(L"unitBlock", unitBlock, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};
PRS_ELEM globalRoot[] = {
    PrsTable(L"glbVarDecls", glbVarDecls, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};
PRS_ELEM functionRoot[] = {
    PrsTable(L"fcnVarDecls", fcnVarDecls),
    PrsEnd(),
};

// The owner of the blocks: it gives the variable handler its target list
// before each block, as the unit and module handlers do.
class Owner : public CStateParser {
 public:
  Owner(CPPlcVarDecls& vars, CPlcObjList& target) : m_vars(vars), m_target(target) {}
  CStateParser* GetStateParser(const wchar_t* table) override {
    // The root request comes without a table name and must be answered before a CString is built
    // from the pointer.
    if (table == nullptr) return this;
    const CString name(table);
    // These are the names of the block tables reachable from the three roots above. A new block
    // table has to be added here too, otherwise Owner keeps the block for itself and no variables
    // are collected.
    if (name == L"prgVarDecls" || name == L"prgConstVarDecls" || name == L"glbVarDecls" || name == L"fcnVarDecls") {
      m_vars.SetVarList(&m_target, CLASSVAR_LOCAL);
      return &m_vars;
    }
    return this;
  }
  // After a block, as the unit handlers do: where its END_VAR stood.
  void TabReturn(const wchar_t*, bool ok) override {
    // A failed block, or one without an END_VAR, leaves the position of the previous block in
    // place.
    if (ok && m_vars.HasBlockEnd()) blockEnd = m_vars.GetBlockEnd();
  }
  CSourceRef blockEnd;

 private:
  CPPlcVarDecls& m_vars;
  CPlcObjList& m_target;
};

// Module text is read with the IL tokenizer, the declaration keywords and
// the line feed as separator word.
class VarText {
 public:
  // Members are initialized in the order of their declaration, not of this list: m_vars and
  // m_locals must stay declared ahead of m_target and m_owner, which refer to them. A target
  // passed in is used by reference, so it has to outlive this object.
  explicit VarText(const PRS_ELEM* root = unitRoot, CPlcObjList* target = nullptr)
      : m_locals(false, L"locals"),
        m_target(target ? *target : m_locals),
        m_owner(m_vars, m_target),
        m_tokenizer(nullptr, 0, L'\'', L'\\') {
    CParser::CreateILtokenizer(&m_tokenizer);
    // The engine works on pointers to members of this object from here on, so a VarText must stay
    // where it was built.
    m_engine.SetParser(&m_tokenizer);
    m_engine.SetRootTable(root);
    m_engine.SetStateParser(&m_owner);
    m_engine.SetMsgParser(&m_msg);
    m_engine.SetKeywords(CPlcObject::GetKeywords(TYKEYWD_DECL));
    m_engine.AddSeparatorWord(L"\n");
  }

  bool Parse(const wchar_t* text) {
    // Clears the message of an earlier run, but the target list is not emptied: parsing the same
    // names twice with one VarText would report duplicates.
    m_msg.Reset();
    return m_engine.ParseNamedString(text, L"MODTEXT");
  }

  CPlcVar* Var(const wchar_t* name) const {
    CPlcObject* obj = m_target.FindByName(name);
    return obj ? obj->GetAsVar() : nullptr;
  }

  CPPlcVarDecls m_vars;
  CMsgParser m_msg;
  CPlcObjList m_locals;
  CPlcObjList& m_target;
  Owner m_owner;

 private:
  CParser m_tokenizer;
  CCodeParser m_engine;
};

// A missing variable yields a marker that no test expects, so the comparison fails with readable
// text instead of dereferencing null.
CString InitOf(const CPlcVar* var) { return var ? var->GetInit().GetInitString() : CString(L"<none>"); }

TEST(PPlcVarsTest, NamesOfOneLineShareTypeAndInitialValueInOrder) {
  VarText t;
  ASSERT_TRUE(t.Parse(L"VAR\n  a, b : INT := 5;\n  c : MyType;\nEND_VAR\n")) << t.m_msg.GetCode();
  ASSERT_EQ(t.m_target.GetCount(), 3);
  EXPECT_EQ(t.m_target[0]->GetName().Get(), CString(L"a"));
  EXPECT_EQ(t.m_target[1]->GetName().Get(), CString(L"b"));
  for (const wchar_t* name : {L"a", L"b"}) {
    const CPlcVar* var = t.Var(name);
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->GetType().GetType(), TYVAR_INT);
    EXPECT_EQ(InitOf(var), CString(L"5"));
    EXPECT_EQ(var->GetClass(), CLASSVAR_LOCAL);
    // Sharing one declaration line does not mean sharing a source reference: a and b each point to
    // themselves.
    EXPECT_EQ(var->GetSourceRef().m_pObject, var);
  }
  const CPlcVar* c = t.Var(L"c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetType().GetType(), TYVAR_DERIVED);
  EXPECT_EQ(c->GetType().GetName().Get(), CString(L"MyType"));
  // Lines count from 0: VAR is 0, the two declarations are 1 and 2, END_VAR is 3.
  EXPECT_EQ(t.m_owner.blockEnd.m_nLine, 3);
  EXPECT_EQ(t.m_owner.blockEnd.m_nCol, 0);
}

TEST(PPlcVarsTest, StringLengthsAndEscapedInitialValues) {
  VarText t;
  ASSERT_TRUE(t.Parse(L"VAR\n x : STRING;\n y : STRING[80];\n s : STRING := 'abc';\n"
                      L" q : STRING := 'It$'';\n n : STRING := 'a$Nb';\n w : WSTRING := \"a'b\";\n"
                      L" v : WSTRING[10] := \"say $\"hi$\"\";\nEND_VAR\n"))
      << t.m_msg.GetCode();
  // STRING without a length gets 32.
  EXPECT_EQ(t.Var(L"x")->GetType().GetStrLen(), 32);
  EXPECT_EQ(t.Var(L"y")->GetType().GetStrLen(), 80);
  EXPECT_EQ(t.Var(L"w")->GetType().GetType(), TYVAR_WSTRING);
  EXPECT_EQ(t.Var(L"v")->GetType().GetStrLen(), 10);
  // Literals arrive in IEC escape form and stay as they are.
  EXPECT_EQ(InitOf(t.Var(L"s")), CString(L"'abc'"));
  // The escaped quote $' must not end the literal; the last quote does.
  EXPECT_EQ(InitOf(t.Var(L"q")), CString(L"'It$''"));
  EXPECT_EQ(InitOf(t.Var(L"n")), CString(L"'a$Nb'"));
  EXPECT_EQ(InitOf(t.Var(L"w")), CString(L"\"a'b\""));
  EXPECT_EQ(InitOf(t.Var(L"v")), CString(L"\"say $\"hi$\"\""));
}

TEST(PPlcVarsTest, ArrayBoundsAndListValues) {
  VarText t;
  ASSERT_TRUE(t.Parse(L"VAR\n v : ARRAY[1..10] OF INT;\n b, c : ARRAY[1..2] OF INT := [1, 2];\n"
                      L" d : ARRAY[1..2] OF INT := 1, 2;\n e : ARRAY[0..1] OF INT := [];\n"
                      L" m : ARRAY[0..1, 0..2] OF BOOL;\n r : ARRAY[1..4] OF INT := [2(7), 0, 1];\n"
                      L" z : ARRAY[0..1] OF DINT := [(a := 1), (a := 2)];\nEND_VAR\n"))
      << t.m_msg.GetCode();
  const CPlcVar* v = t.Var(L"v");
  EXPECT_EQ(v->GetDims()[0].GetMinIndex(), 1);
  EXPECT_EQ(v->GetDims()[0].GetMaxIndex(), 10);
  EXPECT_EQ(v->GetArrayDimensions(), 1);
  EXPECT_EQ(InitOf(t.Var(L"b")), CString(L"[1, 2]"));
  EXPECT_EQ(InitOf(t.Var(L"c")), CString(L"[1, 2]"));
  // The value of d is written without brackets and stored with them, so readers of the init string
  // meet one form of list.
  EXPECT_EQ(InitOf(t.Var(L"d")), CString(L"[1, 2]"));
  // An empty list stays distinguishable from a variable that has no initial value.
  EXPECT_EQ(InitOf(t.Var(L"e")), CString(L"[]"));
  EXPECT_EQ(t.Var(L"m")->GetArrayDimensions(), 2);
  EXPECT_EQ(t.Var(L"m")->GetDims()[1].GetMaxIndex(), 2);
  // The repetition is stored unexpanded: 2(7) stands for two elements, which with 0 and 1 fill the
  // four of ARRAY[1..4].
  EXPECT_EQ(InitOf(t.Var(L"r")), CString(L"[2(7), 0, 1]"));
  // Structured elements are accepted for a DINT array, so the values are not checked against the
  // element type while parsing.
  EXPECT_EQ(InitOf(t.Var(L"z")), CString(L"[(a := 1), (a := 2)]"));
}

// Every element of a list is kept, whatever the element type and whether or
// not the list is bracketed. A string array's value is first tried as a
// single value, so its list must not start after the first element.
TEST(PPlcVarsTest, ListValuesKeepEveryElementOfEveryElementType) {
  struct Case {
    const wchar_t* declaration;
    const wchar_t* stored;
  };
  // The left text goes after "v : ", the right one is the init string expected. Control characters
  // turn into $ escapes: 0x01 becomes $01, a tab $T, a line feed $N, 0x7F $7F. The $N already in
  // 'b\tc$N' must not be escaped again. Repetitions are kept too: 2(T#1s), T#5s, 2(T#0s) covers 2
  // + 1 + 2 = 5 elements.
  const Case cases[] = {
      {L"ARRAY[1..3] OF STRING[10] := 'Mon', 'Tue', 'Wed'", L"['Mon', 'Tue', 'Wed']"},
      {L"ARRAY[1..3] OF STRING[10] := ['Mon', 'Tue', 'Wed']", L"['Mon', 'Tue', 'Wed']"},
      {L"ARRAY[1..2] OF STRING := 'It$'s', ''", L"['It$'s', '']"},
      {L"ARRAY[1..2] OF WSTRING := \"a\", \"b\"", L"[\"a\", \"b\"]"},
      {L"ARRAY[1..2] OF WSTRING[4] := [\"a\", \"b\"]", L"[\"a\", \"b\"]"},
      {L"ARRAY[1..2] OF TIME := T#1s, T#2s", L"[T#1s, T#2s]"},
      {L"ARRAY[1..2] OF TOD := TOD#12:00:00, TOD#13:30:00", L"[TOD#12:00:00, TOD#13:30:00]"},
      {L"ARRAY[1..2] OF DATE := D#2020-01-01, D#2021-02-03", L"[D#2020-01-01, D#2021-02-03]"},
      {L"ARRAY[1..2] OF DT := [DT#2020-01-01-12:00:00, DT#2021-01-01-13:30:00]",
       L"[DT#2020-01-01-12:00:00, DT#2021-01-01-13:30:00]"},
      {L"ARRAY[1..2] OF INT := INT#1, INT#2", L"[INT#1, INT#2]"},
      {L"ARRAY[1..3] OF Color := RED, GREEN, BLUE", L"[RED, GREEN, BLUE]"},
      {L"ARRAY[1..2] OF Point := (x := 1), (x := 2)", L"[(x := 1), (x := 2)]"},
      {L"ARRAY[1..5] OF TIME := 2(T#1s), T#5s, 2(T#0s)", L"[2(T#1s), T#5s, 2(T#0s)]"},
      {L"ARRAY[1..4] OF Point := 3((x := 1)), (x := 2)", L"[3((x := 1)), (x := 2)]"},
      // Control characters inside literals are kept as escapes, as a single
      // string value's are; escapes already written stay as they are.
      {L"ARRAY[1..2] OF STRING := 'a\x01', 'b\tc$N'", L"['a$01', 'b$Tc$N']"},
      {L"ARRAY[1..2] OF WSTRING := [\"\x1F\", \"it$\"s\n\"]", L"[\"$1F\", \"it$\"s$N\"]"},
      {L"ARRAY[1..2] OF Label := (t := 'x\x7F'), (t := '')", L"[(t := 'x$7F'), (t := '')]"},
  };
  for (const Case& c : cases) {
    // A new VarText for each case, because v and after would be duplicates in a list used before.
    VarText t;
    const std::wstring text = std::wstring(L"VAR\n v : ") + c.declaration + L";\n after : INT := 1;\nEND_VAR\n";
    ASSERT_TRUE(t.Parse(text.c_str())) << t.m_msg.GetCode() << " " << c.declaration;
    EXPECT_EQ(std::wstring(InitOf(t.Var(L"v")).GetString()), std::wstring(c.stored)) << c.declaration;
    // The variable behind the list shows that the value ended at its semicolon and swallowed
    // nothing of the next declaration.
    EXPECT_EQ(InitOf(t.Var(L"after")), CString(L"1"));
  }
}

TEST(PPlcVarsTest, StructuredValueIsKeptAsText) {
  VarText t;
  ASSERT_TRUE(t.Parse(L"VAR\n p : Point := (x := 1, y := 2);\nEND_VAR\n")) << t.m_msg.GetCode();
  EXPECT_EQ(InitOf(t.Var(L"p")), CString(L"(x := 1, y := 2)"));

  VarText escaped;
  // The literal is split after \x02 because a hex escape takes as many hex digits as follow:
  // unsplit, \x02b would be one character. Inside the stored text the escapes change, while names,
  // parentheses and commas stay.
  ASSERT_TRUE(escaped.Parse(L"VAR\n p : Label := (t := 'a\x02" L"b', u := \"\r\");\nEND_VAR\n")) << escaped.m_msg.GetCode();
  EXPECT_EQ(std::wstring(InitOf(escaped.Var(L"p")).GetString()), L"(t := 'a$02b', u := \"$R\")");
}

TEST(PPlcVarsTest, DeclarationErrors) {
  struct Case {
    const wchar_t* text;
    int code;
    const wchar_t* token = nullptr;  // the text the message names, where it names one
  };
  // Reversed bounds, a fourth dimension and an unreadable bound share one code. Addresses fail at
  // the first part that does not fit: Z in %ZW1.2 is no class, %MK1.2 has a good class but no size
  // K, and %MW1 has one number where a declaration needs block and element. Four numbers are one
  // too many, since a bit index is the last allowed. A name without a dot fails as a class, while
  // Block.x passes as an alias and fails on the element x.
  const Case cases[] = {
      {L"VAR\n v : ARRAY[5..2] OF INT;\nEND_VAR\n", VARS_ERR_ARRAY_BOUND},
      {L"VAR\n v : ARRAY[0..1, 0..1, 0..1, 0..1] OF BOOL;\nEND_VAR\n", VARS_ERR_ARRAY_BOUND},
      {L"VAR\n v : ARRAY[0..%x] OF BOOL;\nEND_VAR\n", VARS_ERR_ARRAY_BOUND},
      {L"VAR\n x : UNDEF;\nEND_VAR\n", VARS_ERR_UNDEF_TYPE},
      // A reference takes one mark, after the name: other marks make no type.
      {L"VAR\n r : Smal^^l;\nEND_VAR\n", VARS_ERR_UNDEF_TYPE},
      {L"VAR\n r : ^INT;\nEND_VAR\n", VARS_ERR_UNDEF_TYPE},
      {L"VAR\n r : INT^^;\nEND_VAR\n", VARS_ERR_UNDEF_TYPE},
      {L"VAR\n s : STRING[9x];\nEND_VAR\n", VARS_ERR_STRING_LENGTH},
      {L"VAR\n s : ARRAY[1..3] OF STRING := [3('a')];\nEND_VAR\n", VARS_ERR_STRING_REPEAT},
      {L"VAR\n a AT %ZW1.2 : INT;\nEND_VAR\n", VARS_ERR_LOCATION_CLASS, L"%ZW1.2"},
      {L"VAR\n a AT %MK1.2 : INT;\nEND_VAR\n", VARS_ERR_LOCATION_SIZE, L"%MK1.2"},
      {L"VAR\n a AT %MW1 : INT;\nEND_VAR\n", VARS_ERR_LOCATION_NUMBERS, L"%MW1"},
      {L"VAR\n a AT %MW1.2.3.4 : INT;\nEND_VAR\n", VARS_ERR_LOCATION_NUMBERS, L"%MW1.2.3.4"},
      {L"VAR\n a AT %MWx.1 : INT;\nEND_VAR\n", VARS_ERR_LOCATION_NUMBERS, L"%MWx.1"},
      {L"VAR\n a AT Block : INT;\nEND_VAR\n", VARS_ERR_LOCATION_CLASS, L"Block"},
      {L"VAR\n a AT Block.x : INT;\nEND_VAR\n", VARS_ERR_LOCATION_NUMBERS, L"Block.x"},
  };
  for (const Case& c : cases) {
    VarText t;
    EXPECT_FALSE(t.Parse(c.text)) << c.text;
    EXPECT_EQ(t.m_msg.GetCode(), c.code) << c.text;
    EXPECT_TRUE(t.m_msg.IsLocked()) << c.text;
    if (c.token) {
      EXPECT_EQ(t.m_msg.GetToken(), CString(c.token)) << c.text;
    }
  }
}

TEST(PPlcVarsTest, RepeatedNameFailsAtTheSecond) {
  VarText t;
  EXPECT_FALSE(t.Parse(L"VAR\n a : INT;\n b, a : BOOL;\nEND_VAR\n"));
  EXPECT_EQ(t.m_msg.GetCode(), VARS_ERR_DUPLICATE);
  EXPECT_TRUE(t.m_msg.IsLocked());
  EXPECT_EQ(t.m_msg.GetToken(), CString(L"a"));
  // In " b, a : BOOL;" the space is column 0, b is 1, the comma 2 and a is 4, so the position is
  // that of the repeated name and not of its line.
  EXPECT_EQ(t.m_msg.GetSourceRef().m_nLine, 2);
  EXPECT_EQ(t.m_msg.GetSourceRef().m_nCol, 4);
  // The first one stays, with the variable before the repeated name.
  ASSERT_NE(t.Var(L"a"), nullptr);
  EXPECT_EQ(t.Var(L"a")->GetType().GetType(), TYVAR_INT);
  // Names enter the list one by one. A failed parse therefore leaves a partly filled list, and b
  // stays although its line was refused.
  EXPECT_NE(t.Var(L"b"), nullptr);
}

TEST(PPlcVarsTest, BlockQualifiersGiveAttributes) {
  VarText t;
  ASSERT_TRUE(t.Parse(L"VAR CONSTANT\n k : INT := 3;\nEND_VAR\nVAR RETAIN\n r : INT;\nEND_VAR\nVAR\n p : INT;\nEND_VAR\n"))
      << t.m_msg.GetCode();
  EXPECT_EQ(t.Var(L"k")->GetAttr(), ATTVAR_CONSTANT);
  EXPECT_EQ(t.Var(L"r")->GetAttr(), ATTVAR_RETAIN);
  // The plain block comes last on purpose for the check: RETAIN of the block before must not carry
  // over to p.
  EXPECT_EQ(t.Var(L"p")->GetAttr(), ATTVAR_NONE);
}

TEST(PPlcVarsTest, LocationsOfDeclarations) {
  VarText t;
  ASSERT_TRUE(t.Parse(L"VAR\n a AT %MW4.10 : WORD;\n b AT %IX0.1.2 : BOOL;\n c AT %I* : BOOL;\n"
                      L" d AT MyBlock.3 : INT;\n e AT %Q7.1 : BOOL;\nEND_VAR\n"))
      << t.m_msg.GetCode();
  const CLocVar& a = t.Var(L"a")->GetLocation();
  // %MW4.10 splits into class M, size W, block 4 and element 10. With no third number the bit
  // index is -1; in %IX0.1.2 below, the third number gives bit 2.
  EXPECT_EQ(a.GetDataBlockClass(), CLSVAR_M);
  EXPECT_EQ(a.GetDataBlockDataType(), BTYVAR_W);
  EXPECT_EQ(a.GetDataBlockIndex(), 4);
  EXPECT_EQ(a.GetElementIndex(), 10);
  EXPECT_EQ(a.GetBitIndex(), -1);
  const CLocVar& b = t.Var(L"b")->GetLocation();
  EXPECT_EQ(b.GetDataBlockClass(), CLSVAR_I);
  EXPECT_EQ(b.GetDataBlockDataType(), BTYVAR_X);
  EXPECT_EQ(b.GetElementIndex(), 1);
  EXPECT_EQ(b.GetBitIndex(), 2);
  const CLocVar& c = t.Var(L"c")->GetLocation();
  // The star leaves the numbers open, but the class letter in front of it is still kept.
  EXPECT_TRUE(c.IsUnspecified());
  EXPECT_EQ(c.GetDataBlockClass(), CLSVAR_I);
  const CLocVar& d = t.Var(L"d")->GetLocation();
  EXPECT_EQ(d.GetDataBlockClass(), CLSVAR_ALIAS);
  // The alias is stored as the text before the dot. No map is needed for that while the
  // declaration is parsed.
  EXPECT_EQ(d.GetDataBlockAlias(), CString(L"MyBlock"));
  EXPECT_EQ(d.GetElementIndex(), 3);
  // A digit after the class letter means bit size.
  const CLocVar& e = t.Var(L"e")->GetLocation();
  EXPECT_EQ(e.GetDataBlockClass(), CLSVAR_Q);
  EXPECT_EQ(e.GetDataBlockDataType(), BTYVAR_X);
  EXPECT_EQ(e.GetDataBlockIndex(), 7);
  EXPECT_EQ(e.GetElementIndex(), 1);
}

TEST(PPlcVarsTest, SetActLocationWithoutEngineSetsNoMessage) {
  CPPlcVarDecls vars;
  // With true the address names a whole data block and takes one number, leaving the element at
  // -1. With false an element is required. The flag is strict both ways: %MW3.1 fails with true,
  // %MW3 with false.
  EXPECT_TRUE(vars.SetActLocation(L"%MW3", true));
  EXPECT_EQ(vars.GetActLocation().GetDataBlockIndex(), 3);
  EXPECT_EQ(vars.GetActLocation().GetElementIndex(), -1);
  EXPECT_FALSE(vars.SetActLocation(L"%MW3.1", true));
  EXPECT_FALSE(vars.SetActLocation(L"%MW3", false));
  EXPECT_FALSE(vars.SetActLocation(L"%", false));
  EXPECT_FALSE(vars.SetActLocation(L"", false));
  EXPECT_TRUE(vars.SetActLocation(L"%QB2.5", false));
  EXPECT_EQ(vars.GetActLocation().GetDataBlockDataType(), BTYVAR_B);
}

TEST(PPlcVarsTest, AddressVariables) {
  CPPlcVarDecls vars;
  // The caller owns the returned variable, hence the unique_ptr. Its type follows from the size
  // letter: D gives DWORD, W gives WORD.
  std::unique_ptr<CPlcVar> q(vars.GetAddressVar(L"%QD1.2", false, nullptr));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetName().Get(), CString(L"%QD1.2"));
  EXPECT_EQ(q->GetType().GetType(), TYVAR_DWORD);
  EXPECT_TRUE(q->IsDirectlyRepresented());
  EXPECT_EQ(q->GetLocation().GetDataBlockClass(), CLSVAR_Q);
  EXPECT_EQ(q->GetLocation().GetElementIndex(), 2);

  std::unique_ptr<CPlcVar> block(vars.GetAddressVar(L"%MW10", true, nullptr));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->GetType().GetType(), TYVAR_WORD);
  EXPECT_EQ(block->GetLocation().GetDataBlockIndex(), 10);
  EXPECT_EQ(block->GetLocation().GetElementIndex(), -1);

  EXPECT_EQ(vars.GetAddressVar(L"%QZ1.2", false, nullptr), nullptr);
  // An alias needs the module's map, and an entry in it.
  EXPECT_EQ(vars.GetAddressVar(L"Blk.3", false, nullptr), nullptr);
  CPPlcVarDecls::AliasMap aliases;
  EXPECT_EQ(vars.GetAddressVar(L"Blk.3", false, &aliases), nullptr);
  // Blk stands for block 5 of class M with size D, so Blk.3 takes its DWORD type from this entry;
  // the text of the address holds no size letter.
  DataBlockAliasTranslationData entry;
  entry.dataBlockClass = CLSVAR_M;
  entry.dataType = BTYVAR_D;
  entry.dataBlockIndex = 5;
  aliases[CString(L"Blk")] = entry;
  std::unique_ptr<CPlcVar> alias(vars.GetAddressVar(L"Blk.3", false, &aliases));
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(alias->GetType().GetType(), TYVAR_DWORD);
  // The variable keeps the alias, not its translation.
  EXPECT_EQ(alias->GetLocation().GetDataBlockClass(), CLSVAR_ALIAS);
}

TEST(PPlcVarsTest, TimeOfDayAndDateTimeValuesAreKeptWhole) {
  VarText t;
  ASSERT_TRUE(t.Parse(L"VAR\n t : TOD := TOD#10:20:30;\n d : DT := DT#2020-01-01-10:20:30.5;\n"
                      L" l : ARRAY[0..1] OF TOD := [TOD#1:2:3, TIME_OF_DAY#4:5:6];\n u : TIME := T#5s;\nEND_VAR\n"))
      << t.m_msg.GetCode();
  EXPECT_EQ(InitOf(t.Var(L"t")), CString(L"TOD#10:20:30"));
  EXPECT_EQ(InitOf(t.Var(L"d")), CString(L"DT#2020-01-01-10:20:30.5"));
  EXPECT_EQ(InitOf(t.Var(L"l")), CString(L"[TOD#1:2:3, TIME_OF_DAY#4:5:6]"));
  EXPECT_EQ(InitOf(t.Var(L"u")), CString(L"T#5s"));

  VarText bad;
  // Colons are part of a value behind a prefix such as TOD# or DT#. A bare 5:20 is no initial
  // value.
  EXPECT_FALSE(bad.Parse(L"VAR\n t : INT := 5:20;\nEND_VAR\n"));
}

TEST(PPlcVarsTest, PragmasAfterTheLineApplyToItsVariables) {
  VarText t;
  ASSERT_TRUE(t.Parse(L"VAR\n a, b : INT; {DE:\"two counters\"}\n h : BOOL; {HIDDEN:ON}\n i : BOOL; {IO:\"input\"}\nEND_VAR\n"))
      << t.m_msg.GetCode();
  EXPECT_EQ(t.Var(L"a")->GetDescription(), CString(L"two counters"));
  EXPECT_EQ(t.Var(L"b")->GetDescription(), CString(L"two counters"));
  EXPECT_TRUE(t.Var(L"h")->IsHidden());
  EXPECT_TRUE(t.Var(L"i")->IsVarIO());
  EXPECT_EQ(t.Var(L"i")->GetDescription(), CString(L"input"));

  VarText refused;
  // CODE is no key for a variable line, and the unknown key fails the parse instead of being
  // skipped.
  EXPECT_FALSE(refused.Parse(L"VAR\n a : INT; {CODE:ST}\nEND_VAR\n"));
  EXPECT_EQ(refused.m_msg.GetCode(), PRAGMA_ERR_KEY);
  EXPECT_TRUE(refused.m_msg.IsLocked());
}

TEST(PPlcVarsTest, InitFilePragmaLoadsTheFileOrFails) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "ppclvars_init_test.bin";
  {
    // The inner block closes the stream, so the bytes are on disk before the parser opens the
    // file.
    std::ofstream out(path, std::ios::binary);
    const char bytes[] = {9, 1, 2, 3, 4};
    out.write(bytes, sizeof bytes);
  }
  const std::wstring wpath = path.wstring();
  // The +1 behind the path is an offset in bytes. It skips the 9, so the four elements receive 1,
  // 2, 3 and 4.
  const std::wstring text = L"VAR\n a : ARRAY[0..3] OF BYTE; {INIT:\"" + wpath + L"+1\"}\nEND_VAR\n";
  VarText t;
  ASSERT_TRUE(t.Parse(text.c_str())) << t.m_msg.GetCode();
  const CPlcInit& init = t.Var(L"a")->GetInit();
  EXPECT_TRUE(init.HasInitFile());
  EXPECT_EQ(init.GetInitFileInfo().offset, 1);
  EXPECT_EQ(static_cast<int>(init[0].Get().Value()), 1);
  EXPECT_EQ(static_cast<int>(init[3].Get().Value()), 4);

  const std::wstring missing = L"VAR\n a : ARRAY[0..3] OF BYTE; {INIT:\"" + wpath + L".none\"}\nEND_VAR\n";
  VarText f;
  EXPECT_FALSE(f.Parse(missing.c_str()));
  EXPECT_EQ(f.m_msg.GetCode(), VARS_ERR_INIT_FILE);
  EXPECT_TRUE(f.m_msg.IsLocked());
  // Unlike after a repeated name, nothing stays in the list: the file is loaded before the
  // variable is added.
  EXPECT_EQ(f.m_target.GetCount(), 0);
  // An offset past the end of the file is refused without reading.
  const std::wstring beyond = L"VAR\n a : ARRAY[0..3] OF BYTE; {INIT:\"" + wpath + L"+99\"}\nEND_VAR\n";
  VarText b;
  EXPECT_FALSE(b.Parse(beyond.c_str()));
  EXPECT_EQ(b.m_msg.GetCode(), VARS_ERR_INIT_FILE);
  std::filesystem::remove(path);
}

TEST(PPlcVarsTest, GlobalGroupsFromGroupPragmas) {
  // Declared ahead of the VarText objects that refer to it, so it is destroyed after them.
  CPlcGlobalVars globals;
  VarText t(globalRoot, &globals);
  ASSERT_TRUE(t.Parse(L"VAR_GLOBAL\n x : INT;\n{G:\"1st drives\"}\n a : INT;\n b : BOOL;\nEND_VAR\n"
                      L"VAR_GLOBAL CONSTANT\n{G:\"1st drives\"}\n k : INT := 1;\nEND_VAR\n"))
      << t.m_msg.GetCode();
  EXPECT_EQ(globals.GetCount(), 4);
  const CPlcVarGroup* group = globals.GetGroup(L"_1st_drives");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(t.Var(L"a")->GetParentGroup(), group);
  EXPECT_EQ(t.Var(L"b")->GetParentGroup(), group);
  EXPECT_EQ(t.Var(L"k")->GetParentGroup(), group);
  EXPECT_EQ(t.Var(L"k")->GetAttr(), ATTVAR_CONSTANT);
  EXPECT_EQ(t.Var(L"a")->GetGroup(), CString(L"_1st_drives"));
  const CPlcVarGroup* ungrouped = t.Var(L"x")->GetParentGroup();
  ASSERT_NE(ungrouped, nullptr);
  EXPECT_EQ(ungrouped->GetName().Get(), CString(L"Ungrouped_vars"));
  // Both blocks name the same group. The second must find the existing one, not add another of
  // that name.
  int named = 0;
  for (const CPlcObject* obj : globals.GetVarGroups())
    if (obj->GetName().Get() == L"_1st_drives") ++named;
  EXPECT_EQ(named, 1);

  // A name that the flat list of globals holds already.
  VarText again(globalRoot, &globals);
  EXPECT_FALSE(again.Parse(L"VAR_GLOBAL\n a : INT;\nEND_VAR\n"));
  EXPECT_EQ(again.m_msg.GetCode(), VARS_ERR_DUPLICATE);
}

TEST(PPlcVarsTest, FunctionVariablesTakeReferencesButNoInitialValues) {
  VarText t(functionRoot);
  ASSERT_TRUE(t.Parse(L"VAR\n r : REF TO INT;\n s : STRING[12];\n n : INT;\nEND_VAR\n")) << t.m_msg.GetCode();
  // A reference reports the type it refers to, so the type alone does not tell r from a plain INT.
  EXPECT_EQ(t.Var(L"r")->GetType().GetType(), TYVAR_INT);
  EXPECT_EQ(t.Var(L"s")->GetType().GetStrLen(), 12);
  VarText bad(functionRoot);
  EXPECT_FALSE(bad.Parse(L"VAR\n n : INT := 1;\nEND_VAR\n"));
}

TEST(PPlcVarsTest, CopiesViewThePendingVariables) {
  CPPlcVarDecls vars;
  vars.SetParent(nullptr);
  CPPlcVarDecls copy(vars);
  // If a copy owned the pending variables as well, they would be deleted twice, so its list has to
  // be a temporary one.
  EXPECT_TRUE(copy.GetPendingVars().IsTmpList());
  EXPECT_EQ(copy.GetActLocation().GetElementIndex(), -1);
}

}  // namespace
