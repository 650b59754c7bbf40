/*
 * Exercises program units and their relatives (functions, function blocks, methods): source
 * language, encoding, variable lists, build state, copies, names and declaration texts, then what
 * paths, tooltips, type texts and instructions read from a unit. Small builders create heap
 * objects, and the unit or list they are added to takes them over. Identifier case, the
 * declaration text services and the wipe observer are static settings shared by the whole process,
 * so a test that changes one puts it back before it ends. Parsing and text generation are replaced
 * by short functions plugged into those services, which keeps the expected texts easy to trace.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "build/PlcCode.h"
#include "build/PlcOperator.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcImage.h"
#include "core/PlcImageList.h"
#include "core/PlcMethod.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "core/PlcVisitor.h"
#include "core/RKPlcCmpApp.h"
#include "parse/ParserDeclException.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/PlcVar.h"

namespace {

// Returns a bare pointer because ownership normally passes to the unit or list it is added to.
// Where AddVar refuses the variable, it still belongs to the caller, which has to delete it.
CPlcVar* Var(const wchar_t* name, CLASSVAR cls = CLASSVAR_LOCAL, ATTVAR attr = ATTVAR_NONE) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->SetClass(cls);
  var->SetAttr(attr);
  var->GetType().SetType(L"INT");
  return var;
}

// Keeps list order and repeated names, so comparing the result checks sequence and duplicates as
// well as membership.
std::vector<std::wstring> Names(const CPlcObjList& list) {
  std::vector<std::wstring> names;
  for (const CPlcObject* obj : list) names.push_back(obj->GetName().Get().str());
  return names;
}

// With a null operand the instruction is left without operands; otherwise one reference with that
// name is attached. The caller receives the instruction and either gives it to an instruction list
// or holds it in a unique_ptr.
CPlcInstr* Instr(PLC_OPT code, const wchar_t* name, int position, const wchar_t* operand = nullptr) {
  auto* instr = new CPlcInstr();
  instr->SetOperator(CPlcOperator::GetOperator(code));
  instr->SetName(name);
  instr->SetPosition(position);
  if (operand != nullptr) {
    auto* ref = new CPlcOprRef();
    ref->SetName(operand);
    instr->AddOperand(ref);
  }
  return instr;
}

// Sets the process-wide identifier case switch for one scope. The old value is read in the
// initializer list, before the body changes the switch, and that value is restored rather than a
// fixed one, so guards can be nested.
class CaseSensitivity {
 public:
  explicit CaseSensitivity(bool on) : previous_(CPlcIdent::GetCaseSensitivity()) { CPlcIdent::SetCaseSensitivity(on); }
  ~CaseSensitivity() { CPlcIdent::SetCaseSensitivity(previous_); }

 private:
  bool previous_;
};

// Installs declaration text services for one test and removes them again.
class DeclarationServices {
 public:
  // Replaces the whole set of services at once, so a function the test did not fill in is not
  // inherited from the set installed before. Declare the guard ahead of the units that use it:
  // locals are destroyed in reverse order, so the units go first.
  explicit DeclarationServices(const CPlcProgram::DeclarationTextServices& services)
      : previous_(CPlcProgram::GetDeclarationTextServices()) {
    CPlcProgram::InstallDeclarationTextServices(services);
  }
  ~DeclarationServices() { CPlcProgram::InstallDeclarationTextServices(previous_); }

 private:
  CPlcProgram::DeclarationTextServices previous_;
};

// The four bytes make a round trip through base64, so the picture has real content. EXPECT_TRUE is
// needed here because the fatal ASSERT macros can only be used in functions returning void.
CPlcImage* Picture(const wchar_t* name, bool icon) {
  auto* image = new CPlcImage(icon);
  const BYTE bytes[] = {1, 2, 3, 4};
  EXPECT_TRUE(image->LoadFromBase64String(name, encodeBase64(bytes, sizeof bytes).GetString(), 4, 2));
  return image;
}

}  // namespace

// ---------------------------------------------------------------------------
// language

TEST(PlcProgram, NewUnitState) {
  CPlcProgram unit;
  EXPECT_EQ(unit.GetObjectType(), PLCOBJ_PROGRAM);
  EXPECT_EQ(unit.GetSrcType(), TYSOURCE_UNSET);
  EXPECT_STREQ(unit.GetSourceTypeString(false), L"n/a");
  EXPECT_TRUE(unit.GetIECDeclaration().GetIECDeclarationValid());
  EXPECT_FALSE(unit.GetIECDeclaration().GetIECDeclarationActive());
  EXPECT_FALSE(unit.IsHashCodeValid());
  EXPECT_EQ(unit.GetCreationDate().GetTime(), 0);
  EXPECT_FALSE(unit.IsEncoded());
  // Fatal on failure, since the next check dereferences the list.
  ASSERT_NE(unit.GetImageList(), nullptr);
  EXPECT_TRUE(unit.GetImageList()->IsEmpty());
  EXPECT_FALSE(unit.IsUneditableCode());
  EXPECT_EQ(unit.GetGraphicalSignature(), 0u);
}

TEST(PlcProgram, SetSourceTypeTakesExactStorageKeywordsOnly) {
  CPlcProgram unit;
  // Starting from ST makes an ignored keyword visible: the type has to stay ST instead of falling
  // back to unset.
  unit.SetSourceType(CString(L"ST"));
  EXPECT_EQ(unit.GetSrcType(), TYSOURCE_ST);
  // Covers the wrong case, the encoded spelling, an empty text, the display spelling of EMBEDDED
  // and a keyword with a space inside. Matching is exact, and a text that does not match changes
  // nothing.
  for (const wchar_t* ignored : {L"st", L"ENCODEDST", L"", L"Embedded", L"LD 2"}) {
    unit.SetSourceType(CString(ignored));
    EXPECT_EQ(unit.GetSrcType(), TYSOURCE_ST) << ignored;
  }
  unit.SetSourceType(CString(L"LD2"));
  EXPECT_EQ(unit.GetSrcType(), TYSOURCE_LD2);
  EXPECT_STREQ(unit.GetSourceTypeString(true), L"LD");
  EXPECT_STREQ(unit.GetSourceTypeString(false), L"LD2");
}

TEST(PlcProgram, SourceTypeTexts) {
  struct Row {
    const wchar_t* keyword;
    TYSOURCE type;
    const wchar_t* storage;
    const wchar_t* encoded;
    const wchar_t* display;
  };
  // The rows that break the pattern matter most. LD2 is stored as LD2 but displayed as LD,
  // EMBEDDED and BINARY get no ENCODED prefix, and ABSTRACT is accepted as a keyword although its
  // texts read n/a.
  const Row rows[] = {
      {L"IL", TYSOURCE_IL, L"IL", L"ENCODEDIL", L"IL"},
      {L"FBD", TYSOURCE_FBD, L"FBD", L"ENCODEDFBD", L"FBD"},
      {L"LD", TYSOURCE_LD, L"LD", L"ENCODEDLD", L"LD"},
      {L"ST", TYSOURCE_ST, L"ST", L"ENCODEDST", L"ST"},
      {L"SFC", TYSOURCE_SFC, L"SFC", L"ENCODEDSFC", L"SFC"},
      {L"LD2", TYSOURCE_LD2, L"LD2", L"ENCODEDLD2", L"LD"},
      {L"EMBEDDED", TYSOURCE_EMBEDDED, L"EMBEDDED", L"EMBEDDED", L"Embedded"},
      {L"BINARY", TYSOURCE_BINARY, L"BINARY", L"BINARY", L"Binary"},
      {L"ABSTRACT", TYSOURCE_ABSTRACT, L"n/a", L"n/a", L"n/a"},
  };
  for (const Row& row : rows) {
    CPlcProgram unit;
    unit.SetSourceType(CString(row.keyword));
    EXPECT_EQ(unit.GetSrcType(), row.type) << row.keyword;
    EXPECT_STREQ(unit.GetSourceTypeString(false), row.storage) << row.keyword;
    EXPECT_STREQ(unit.GetSourceTypeString(true), row.display) << row.keyword;
    // The plain texts have to be read before this call, because encoding changes both answers. For
    // ST the storage text goes from ST to ENCODEDST and the display text from ST to Encrypted.
    unit.SetEncoded(true, L"alg", L"info");
    EXPECT_STREQ(unit.GetSourceTypeString(false), row.encoded) << row.keyword;
    EXPECT_STREQ(unit.GetSourceTypeString(true), L"Encrypted") << row.keyword;
  }
}

TEST(PlcProgram, EncodedFlagMakesReadOnlyAndKeepsTexts) {
  CPlcProgram unit;
  CPlcVar* local = Var(L"A");
  // The variable is added before the unit is encoded, so the later check shows that the read-only
  // state reaches variables already in the lists.
  ASSERT_TRUE(unit.AddVar(local));
  unit.SetEncoded(true, L"AES", L"key 1");
  EXPECT_TRUE(unit.IsEncoded());
  EXPECT_TRUE(unit.IsReadOnly());
  EXPECT_TRUE(local->IsReadOnly());
  EXPECT_EQ(unit.GetEncodeAlg(), L"AES");
  EXPECT_EQ(unit.GetEncodeInfo(), L"key 1");
  // Switching encoding off clears both stored texts and drops the arguments passed along with it.
  unit.SetEncoded(false, L"ignored", L"ignored");
  EXPECT_FALSE(unit.IsEncoded());
  EXPECT_TRUE(unit.GetEncodeAlg().IsEmpty());
  EXPECT_TRUE(unit.GetEncodeInfo().IsEmpty());
}

TEST(PlcProgram, GraphicalBodyForms) {
  struct Case {
    TYSOURCE type;
    const wchar_t* text;
    bool encoded;
    bool legacy;
    bool xml;
  };
  // A body can be neither form, so both flags may be false. NETWORK 1 in an FBD unit is the older
  // form, markup in the same language is the XML form, and an empty or encoded body is neither. ST
  // stays false even for text that looks like markup, because the language is not graphical.
  const Case cases[] = {
      {TYSOURCE_FBD, L"<FBD><network/></FBD>", false, false, true},
      {TYSOURCE_FBD, L"NETWORK 1", false, true, false},
      {TYSOURCE_LD2, L"<LD2/>", false, false, true},
      {TYSOURCE_LD2, L"old text", false, false, false},  // LD2 has no older form
      {TYSOURCE_SFC, L"STEP S1", false, true, false},
      {TYSOURCE_ST, L"<x/>", false, false, false},
      {TYSOURCE_FBD, L"", false, false, false},
      {TYSOURCE_FBD, L"NETWORK 1", true, false, false},
  };
  for (const Case& c : cases) {
    CPlcProgram unit;
    unit.SetSourceType(c.type);
    unit.SetSourceCode(c.text);
    if (c.encoded) unit.SetEncoded(true, L"", L"");
    EXPECT_EQ(unit.IsLegacyGraphicalSource(), c.legacy) << c.text;
    EXPECT_EQ(unit.IsXMLGraphicalSource(), c.xml) << c.text;
  }
}

TEST(PlcProgram, EscapeXMLCharSequenceOnlyForPlainST) {
  CPlcProgram st;
  st.SetSourceType(TYSOURCE_ST);
  st.SetSourceCode(L"a]]>b]]>");
  st.EscapeXMLCharSequence();
  // The sequence ]]> would end an XML CDATA section early, so a space is put before the closing
  // bracket. Both occurrences have to change, including the one at the very end of the text.
  EXPECT_EQ(st.GetSourceCode(), L"a]] >b]] >");

  CPlcProgram il;
  il.SetSourceType(TYSOURCE_IL);
  il.SetSourceCode(L"a]]>b");
  il.EscapeXMLCharSequence();
  EXPECT_EQ(il.GetSourceCode(), L"a]]>b");

  CPlcProgram encoded;
  encoded.SetSourceType(TYSOURCE_ST);
  encoded.SetSourceCode(L"a]]>b");
  encoded.SetEncoded(true, L"", L"");
  encoded.EscapeXMLCharSequence();
  EXPECT_EQ(encoded.GetSourceCode(), L"a]]>b");
}

TEST(PlcProgram, FreeSourceCodeWipesTheTextOfAnEncodedUnit) {
  std::vector<unsigned char> seen;
  // The observer is static and this lambda refers to the local vector, so it has to be removed
  // before the test returns; a later wipe would otherwise write to a vector that no longer exists.
  CPlcProgram::SetWipeObserverForTest(
      [&](const unsigned char* bytes, std::size_t count) { seen.assign(bytes, bytes + count); });
  {
    CPlcProgram unit;
    unit.SetSourceCode(L"secret body text that is long enough to live on the heap");
    unit.SetEncodedSourceCode(L"stored");
    unit.SetEncoded(true, L"", L"");
    unit.FreeSourceCode();
    EXPECT_TRUE(unit.GetSourceCode().IsEmpty());
    EXPECT_EQ(unit.GetEncodedSourceCode(), L"stored");
    // The text has 56 characters, so at least 56 * sizeof(wchar_t) bytes must have been
    // overwritten, which is 224 with a four-byte wchar_t. More is accepted, as a string buffer may
    // be larger than its text.
    ASSERT_GE(seen.size(), 56 * sizeof(wchar_t));
    for (unsigned char b : seen) ASSERT_EQ(b, 0xEE);

    // The destructor wipes as well.
    seen.clear();
    // The first text is already gone, so a new one gives the destructor something to wipe when the
    // block closes. The vector was cleared first, so bytes found in it afterwards come from this
    // second wipe.
    unit.SetSourceCode(L"another secret");
  }
  EXPECT_FALSE(seen.empty());

  seen.clear();
  CPlcProgram plain;
  plain.SetSourceCode(L"plain");
  plain.FreeSourceCode();
  EXPECT_TRUE(plain.GetSourceCode().IsEmpty());
  // A unit that is not encoded drops its text without going through the wipe, so the observer is
  // not called.
  EXPECT_TRUE(seen.empty());
  CPlcProgram::SetWipeObserverForTest(nullptr);
}

// ---------------------------------------------------------------------------
// variables

TEST(PlcProgram, AddVarRoutesConstantsAndRefusesParameters) {
  CPlcProgram unit;
  // The constant attribute outweighs the class: this variable is an input, yet it is accepted and
  // filed in the constant list.
  CPlcVar* constInput = Var(L"C", CLASSVAR_INPUT, ATTVAR_CONSTANT);
  EXPECT_TRUE(unit.AddVar(constInput));
  EXPECT_EQ(Names(unit.GetConstList()), std::vector<std::wstring>{L"C"});
  EXPECT_EQ(constInput->GetOwner(), &unit);

  // The unique_ptr keeps ownership because the unit is expected to refuse a plain input. A refusal
  // must leave both owner and parent list null, or the variable would point to a unit that does
  // not hold it.
  std::unique_ptr<CPlcVar> input(Var(L"I", CLASSVAR_INPUT));
  EXPECT_FALSE(unit.AddVar(input.get()));
  EXPECT_EQ(input->GetOwner(), nullptr);
  EXPECT_EQ(input->GetParentList(), nullptr);

  CPlcVar* local = Var(L"L");
  CPlcVar* sameName = Var(L"L");
  EXPECT_TRUE(unit.AddVar(local));
  EXPECT_TRUE(unit.AddVar(sameName));  // names need not be unique
  EXPECT_EQ(Names(unit.GetVarList()), (std::vector<std::wstring>{L"L", L"L"}));
  EXPECT_EQ(local->GetOwner(), &unit);

  EXPECT_TRUE(unit.DeleteVar(constInput));
  EXPECT_TRUE(unit.DeleteVar(local));
  // Deleting a variable the unit does not hold reports false and leaves it alone, so the
  // unique_ptr can still free it.
  EXPECT_FALSE(unit.DeleteVar(input.get()));
  // Two variables named L were added and one was deleted by pointer, so the one with the same name
  // has to remain.
  EXPECT_EQ(unit.GetVarList().GetCount(), 1);
  unit.ResetVariables();
  EXPECT_TRUE(unit.GetVarList().IsEmpty());
  EXPECT_TRUE(unit.GetConstList().IsEmpty());
}

TEST(PlcProgram, GetVariableListOrderAndTargetCheck) {
  CPlcProgram unit;
  unit.AddVar(Var(L"V"));
  unit.AddVar(Var(L"K", CLASSVAR_LOCAL, ATTVAR_CONSTANT));
  unit.AccessGeneratedVarsList().AddTail(Var(L"G"));
  unit.AccessTempVarsList().AddTail(Var(L"T"));

  // Passing true makes a reference list that does not own its elements. The variables stay the
  // property of the unit, and the same list can be filled again and again.
  CPlcObjList list(true, L"");
  EXPECT_EQ(unit.GetVariableList(list, true, false, false, true), 4);
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"V", L"K", L"G", L"T"}));
  // The target is emptied before it is filled: after the four entries of the first call, one
  // remains here instead of five.
  EXPECT_EQ(unit.GetVariableList(list, false, true, true, false), 1);
  EXPECT_EQ(Names(list), std::vector<std::wstring>{L"V"});

  // An owning list is refused as a target, because the variables would then have two owners and be
  // deleted twice. Each refused call reports one program error and leaves X in place, and
  // GetVariableList returns 0.
  CPlcObjList owning(false, L"");
  CPlcVar* kept = Var(L"X");
  owning.AddTail(kept);
  ProgramErrorCapture capture;
  EXPECT_EQ(unit.GetVariableList(owning, true, true, true, true), 0);
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(Names(owning), std::vector<std::wstring>{L"X"});
  unit.GetAllChildrenObjects(owning, true);
  EXPECT_EQ(capture.Count(), 2u);
  EXPECT_EQ(Names(owning), std::vector<std::wstring>{L"X"});

  unit.GetAllChildrenObjects(list, false);
  // With false, the generated variable G and the temporary T are left out, and the entries from
  // the earlier call are gone.
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"V", L"K"}));
}

TEST(PlcProgram, FindVariableByKey) {
  CPlcProgram unit;
  CPlcVar* counter = Var(L"COUNTER");
  unit.AddVar(counter);
  CPlcVar* limit = Var(L"Limit", CLASSVAR_LOCAL, ATTVAR_CONSTANT);
  unit.AddVar(limit);
  unit.AccessGeneratedVarsList().AddTail(Var(L"GEN"));
  EXPECT_EQ(unit.FindVariable(CPlcIdent(L"counter")), counter);
  EXPECT_EQ(unit.FindVariable(CPlcIdent(L"LIMIT")), limit);
  EXPECT_EQ(unit.FindVariable(CPlcIdent(L"GEN")), nullptr);  // generated variables are not searched
  {
    // The guard lives in an inner block so that the switch is back to its former value when the
    // block closes. With case significant, counter and COUNTER are different keys.
    CaseSensitivity on(true);
    EXPECT_EQ(unit.FindVariable(CPlcIdent(L"counter")), nullptr);
  }
}

TEST(PlcProgram, TaskDiagnosticVariable) {
  CPlcProgram unit;
  EXPECT_EQ(unit.GetTaskDiagVar(), nullptr);
  // The diagnostic variable is recognised by its fixed name in the generated list, which
  // FindVariable does not search. The reading and the modifying accessor must both return this
  // same object.
  CPlcVar* diag = Var(CPlcProgram::kTaskDiagVarName);
  unit.AccessGeneratedVarsList().AddTail(diag);
  EXPECT_EQ(unit.GetTaskDiagVar(), diag);
  EXPECT_EQ(unit.AccessTaskDiagVar(), diag);
}

// ---------------------------------------------------------------------------
// build state

TEST(PlcProgram, HashCodeIsComputedOnceFromTheILText) {
  CPlcProgram unit;
  unit.AccessCode().GetInstrList().AddTail(Instr(PLC_OPT_LD, L"LD", 0, L"A"));
  // The expected value is worked out independently from the IL text with 5381 as the start value,
  // and it is taken before the second instruction changes that text.
  const unsigned int expected = Hash(unit.GetCode().ToString().GetString(), 5381);
  EXPECT_EQ(unit.GetHashCode(), expected);
  unit.AccessCode().GetInstrList().AddTail(Instr(PLC_OPT_ST, L"ST", 1, L"B"));
  // Once computed, the value is kept even though the IL text has grown. Code that changes the
  // instructions and needs a new hash has to set it explicitly, as the next call does.
  EXPECT_EQ(unit.GetHashCode(), expected);  // nothing invalidates it
  unit.SetHashCode(7);
  EXPECT_EQ(unit.GetHashCode(), 7u);

  std::unique_ptr<CPlcObject> copy(unit.CreateCopy());
  auto* program = static_cast<CPlcProgram*>(copy.get());
  // CreateCopy leaves the hash unset, so the copy computes its own from the instructions it
  // received. The copy constructor used for the view below takes over the stored value 7 instead.
  EXPECT_FALSE(program->IsHashCodeValid());
  EXPECT_EQ(program->GetHashCode(), Hash(unit.GetCode().ToString().GetString(), 5381));
  CPlcProgram view(unit);
  EXPECT_EQ(view.GetHashCode(), 7u);
}

TEST(PlcProgram, DisposeUselessTemporaryVariables) {
  CPlcProgram unit;
  // This is a reference to the unit's own bank, not a copy, so the disposal and clearing done
  // through the unit further down act on the same records.
  st::CPlcSTTempVariableBank& bank = unit.GetTempVariableBank();
  // Two INT temporaries of assignments 1 and 2, a third INT one of assignment 2.
  bank.IncreaseAssignNumber();
  bank.RegisterTempVariableName(L"$$TMP0");
  bank.RegisterTempVariableType(L"$$TMP0", CPlcType(TYVAR_INT));
  bank.IncreaseAssignNumber();
  bank.RegisterTempVariableName(L"$$TMP1");
  bank.RegisterTempVariableType(L"$$TMP1", CPlcType(TYVAR_INT));
  bank.RegisterTempVariableName(L"$$TMP2");
  bank.RegisterTempVariableType(L"$$TMP2", CPlcType(TYVAR_INT));
  bank.RegisterTempVariableName(L"$$TMP0");  // a second registration keeps the first number
  // The order of these calls matters, because each answer becomes a candidate for later ones.
  // $$TMP0 keeps its name; $$TMP1 has the same type and a later assignment, so it can reuse
  // $$TMP0. $$TMP2 belongs to the same assignment as $$TMP1, where $$TMP0 is now taken, so it
  // keeps its own name.
  EXPECT_EQ(bank.ComputeRecyclableTempVariableName(L"$$TMP0"), L"$$TMP0");
  EXPECT_EQ(bank.ComputeRecyclableTempVariableName(L"$$TMP1"), L"$$TMP0");
  EXPECT_EQ(bank.ComputeRecyclableTempVariableName(L"$$TMP2"), L"$$TMP2");
  EXPECT_EQ(bank.ComputeRecyclableTempVariableName(L"$$TMP1"), L"$$TMP0");  // remembered
  EXPECT_EQ(bank.ComputeRecyclableTempVariableName(L"unknown"), L"unknown");
  EXPECT_FALSE(bank.IsDisposable(L"$$TMP0"));
  EXPECT_TRUE(bank.IsDisposable(L"$$TMP1"));
  EXPECT_FALSE(bank.IsDisposable(L"$$TMP2"));

  // $$TMP1 appears twice in a row and again at the tail, which would expose a removal loop that
  // skips the element after a deleted one or stops at the first match.
  for (const wchar_t* name : {L"$$TMP0", L"$$TMP1", L"$$TMP1", L"$$TMP2", L"$$TMP1"})
    unit.AccessTempVarsList().AddTail(Var(name));
  // The copy is taken after the names were computed, so it has to carry the disposable marks
  // along.
  st::CPlcSTTempVariableBank copied(bank);
  unit.DisposeUselessTemporaryVariables();
  EXPECT_EQ(Names(unit.GetTempVarsList()), (std::vector<std::wstring>{L"$$TMP0", L"$$TMP2"}));
  EXPECT_TRUE(copied.IsDisposable(L"$$TMP1"));

  // Clearing forgets the registered names and their marks but not the assignment counter, which
  // keeps its value across the call.
  const std::uint32_t number = bank.GetAssignNumber();
  unit.ClearTempVariableBank();
  EXPECT_FALSE(bank.IsDisposable(L"$$TMP1"));
  EXPECT_FALSE(bank.IsRegistered(L"$$TMP0"));
  EXPECT_EQ(bank.GetAssignNumber(), number);
}

TEST(PlcProgram, WithoutTheFirstChoiceASecondTemporaryKeepsItsName) {
  st::CPlcSTTempVariableBank bank;
  bank.IncreaseAssignNumber();
  bank.RegisterTempVariableName(L"$$TMP0");
  bank.RegisterTempVariableType(L"$$TMP0", CPlcType(TYVAR_INT));
  bank.IncreaseAssignNumber();
  bank.RegisterTempVariableName(L"$$TMP1");
  bank.RegisterTempVariableType(L"$$TMP1", CPlcType(TYVAR_INT));
  // The types and assignments are the same as for the first two names in the test above, but
  // $$TMP0 was never passed to this function. A name becomes available for reuse through its own
  // call, not through registration alone.
  EXPECT_EQ(bank.ComputeRecyclableTempVariableName(L"$$TMP1"), L"$$TMP1");
  EXPECT_FALSE(bank.IsDisposable(L"$$TMP1"));
}

TEST(PlcProgram, DatesAreSixtyFourBit) {
  CPlcProgram a;
  CPlcProgram b;
  // The value is 2^32 + 5, or 4294967301. Stored in 32 bits it would shrink to 5, and the
  // read-back check below would fail.
  const std::int64_t late = 0x1'0000'0005LL;  // beyond 32 bits
  a.SetCreationDate(late);
  a.SetLastModifiedDate(late + 1);
  EXPECT_EQ(a.GetCreationDate().GetTime(), late);
  EXPECT_FALSE(a.CompareCreationDate(b));
  b.SetCreationDate(CTime(late));
  EXPECT_TRUE(a.CompareCreationDate(b));
  b.SetLastModifiedDate(CTime(5));  // the low 32 bits alone are not equal
  EXPECT_FALSE(a.CompareLastModifiedDate(b));
}

// ---------------------------------------------------------------------------
// copies

TEST(PlcProgram, CopyConstructedUnitIsAViewSharingVariablesAndPictures) {
  CPlcProgram unit;
  unit.SetName(L"Main");
  unit.SetGroup(L"Group");
  CPlcVar* v = Var(L"V");
  CPlcVar* k = Var(L"K", CLASSVAR_LOCAL, ATTVAR_CONSTANT);
  unit.AddVar(v);
  unit.AddVar(k);
  unit.AccessErrors().AddGenericMsg(L"a message", static_cast<const CSourceRef*>(nullptr));
  unit.SetCreationDate(CTime(100));

  CPlcProgram view(unit);
  EXPECT_EQ(view.GetObjectType(), PLCOBJ_PROGRAM);
  // A temporary list refers to its elements without owning them. Destroying the view therefore
  // leaves the variables alone, and the original unit has to live at least as long as the view.
  EXPECT_TRUE(view.GetVarList().IsTmpList());
  EXPECT_TRUE(view.GetConstList().IsTmpList());
  EXPECT_EQ(view.GetVarList().GetHead(), v);
  EXPECT_EQ(view.GetConstList().GetHead(), k);
  EXPECT_EQ(view.GetImageList(), unit.GetImageList());
  EXPECT_EQ(view.GetGroup(), L"Group");
  EXPECT_EQ(view.GetErrors().size(), unit.GetErrors().size());
  EXPECT_EQ(view.GetCreationDate().GetTime(), 100);
  // Appearing in the view's list does not move the variable: its parent list is still that of the
  // original unit.
  EXPECT_EQ(v->GetParentList(), &unit.GetVarList());
}

TEST(PlcProgram, CreateCopyMakesNewVariablesAndSharesPictures) {
  CPlcProgram unit;
  unit.SetName(L"Main");
  unit.SetGroup(L"Group");
  unit.SetSourceType(TYSOURCE_ST);
  unit.SetSourceCode(L"x := 1;");
  unit.SetDescription(L"descr");
  CPlcVar* v = Var(L"V");
  unit.AddVar(v);
  unit.AddVar(Var(L"K", CLASSVAR_LOCAL, ATTVAR_CONSTANT));
  unit.AddToTmpConsts(Var(L"TC"));
  unit.AccessTempVarsList().AddTail(Var(L"T"));
  unit.AccessGeneratedVarsList().AddTail(Var(L"G"));
  unit.AccessIECDeclaration().SetIECDeclarationString(L"VAR V : INT; END_VAR");
  unit.AccessIECDeclaration().SetIECDeclarationActive(true);
  unit.SetLastModifiedDate(CTime(42));
  unit.AccessErrors().AddGenericMsg(L"a message", static_cast<const CSourceRef*>(nullptr));

  // Unlike the copy constructor, CreateCopy gives the new unit variables of its own, and the
  // caller owns the result. The lists of temporary and generated variables and the messages start
  // empty, while the picture list stays shared.
  std::unique_ptr<CPlcObject> copyObj(unit.CreateCopy());
  auto* copy = static_cast<CPlcProgram*>(copyObj.get());
  EXPECT_EQ(copy->GetObjectType(), PLCOBJ_PROGRAM);
  EXPECT_EQ(copy->GetName().Get(), L"Main");
  EXPECT_EQ(copy->GetGroup(), L"Group");
  EXPECT_EQ(copy->GetSourceCode(), L"x := 1;");
  EXPECT_EQ(copy->GetSrcType(), TYSOURCE_ST);
  EXPECT_EQ(copy->GetDescription(), L"descr");
  ASSERT_EQ(copy->GetVarList().GetCount(), 1);
  EXPECT_FALSE(copy->GetVarList().IsTmpList());
  EXPECT_NE(copy->GetVarList().GetHead(), v);
  // The copied variable has to name the copy as its owner; a pointer to the source unit would
  // dangle once that unit is deleted.
  EXPECT_EQ(copy->GetVarList().GetHead()->GetOwner(), copy);
  EXPECT_EQ(copy->GetConstList().GetCount(), 1);
  EXPECT_EQ(copy->GetTmpConsts().GetCount(), 1);
  EXPECT_TRUE(copy->GetTempVarsList().IsEmpty());       // not assigned
  EXPECT_TRUE(copy->GetGeneratedVarsList().IsEmpty());  // not assigned
  EXPECT_EQ(copy->GetErrors().size(), 0);           // not assigned
  EXPECT_EQ(copy->GetIECDeclaration().GetIECDeclarationString(), L"VAR V : INT; END_VAR");
  EXPECT_TRUE(copy->GetIECDeclaration().GetIECDeclarationActive());
  EXPECT_EQ(copy->GetLastModifiedDate().GetTime(), 42);
  EXPECT_EQ(copy->GetImageList(), unit.GetImageList());

  // A picture added through the copy appears in the unit it was copied from.
  copy->GetImageList()->AddTail(Picture(L"logo.png", false));
  ASSERT_EQ(unit.GetImageList()->GetCount(), 1);
  EXPECT_EQ(unit.GetImageList()->GetAt(0)->GetName(), L"logo.png");
  // Destroying the copy gives up just its share of the picture list, so the picture added through
  // it survives in the original unit.
  copyObj.reset();
  EXPECT_EQ(unit.GetImageList()->GetCount(), 1);  // the list outlives the copy
  // Pictures are matched without regard to case. The second call returns false because the picture
  // is already gone, not because of its spelling.
  EXPECT_TRUE(unit.GetImageList()->RemoveByName(L"LOGO.PNG"));
  EXPECT_FALSE(unit.GetImageList()->RemoveByName(L"logo.png"));
}

TEST(PlcProgram, SelfAssignmentKeepsTheUnit) {
  CPlcProgram unit;
  unit.AddVar(Var(L"V"));
  CPlcProgram& same = unit;
  unit = same;
  // An assignment that emptied its own lists before copying from the source would lose V here.
  EXPECT_EQ(Names(unit.GetVarList()), std::vector<std::wstring>{L"V"});
}

// ---------------------------------------------------------------------------
// names and declaration texts

namespace {

// The old name is read from the unit itself, so this has to run while the unit still carries it.
// If the unit were renamed first, the search would look for the new name and leave the text
// unchanged.
CString RenameObjectInText(const CString& text, const CPlcIdent& newName, CPlcObject& unit) {
  CString result = text;
  result.Replace(unit.GetName().GetString(), newName.GetString());
  return result;
}

// The old name comes in as an argument because the variable already has its new name when the text
// is updated. Replacement is by plain substring, which is enough for the short texts used here.
CString RenameVarInText(const CString& text, const CPlcIdent& oldName, const CPlcIdent& newName, CPlcObject*) {
  CString result = text;
  result.Replace(oldName.GetString(), newName.GetString());
  return result;
}

}  // namespace

TEST(PlcProgram, RenameChangesAnActiveValidDeclarationText) {
  CPlcProgram::DeclarationTextServices services;
  services.pfnRenameObject = &RenameObjectInText;
  DeclarationServices installed(services);

  CPlcProgram unit;
  unit.SetName(L"Old");
  unit.AccessIECDeclaration().SetIECDeclarationString(L"PROGRAM Old");
  unit.AccessIECDeclaration().SetIECDeclarationActive(true);
  unit.SetName(L"New");
  EXPECT_EQ(unit.GetName().Get(), L"New");
  EXPECT_EQ(unit.GetIECDeclaration().GetIECDeclarationString(), L"PROGRAM New");

  // Inside an owning list the list renames, files the unit under the new key,
  // and the text follows as well.
  CPlcObjList programs(false, L"Programs");
  // The list owns this unit and deletes it, so the test does not.
  auto* listed = new CPlcProgram();
  listed->SetName(L"P1");
  listed->AccessIECDeclaration().SetIECDeclarationString(L"PROGRAM P1");
  listed->AccessIECDeclaration().SetIECDeclarationActive(true);
  programs.AddTail(listed);
  listed->SetName(L"P2");
  // Both lookups are needed: the unit has to be found under its new key, and the old key must not
  // lead to it any longer.
  EXPECT_EQ(programs.FindByName(L"P2"), listed);
  EXPECT_EQ(programs.FindByName(L"P1"), nullptr);
  EXPECT_EQ(listed->GetIECDeclaration().GetIECDeclarationString(), L"PROGRAM P2");

  // An inactive or invalid text is left alone.
  CPlcProgram inactive;
  inactive.SetName(L"A");
  inactive.AccessIECDeclaration().SetIECDeclarationString(L"PROGRAM A");
  inactive.SetName(L"B");
  EXPECT_EQ(inactive.GetIECDeclaration().GetIECDeclarationString(), L"PROGRAM A");
  // The text is now active but marked invalid, which shows that both conditions have to hold. Each
  // one alone leaves PROGRAM A untouched.
  inactive.AccessIECDeclaration().SetIECDeclarationActive(true);
  inactive.AccessIECDeclaration().SetIECDeclarationValid(false);
  inactive.SetName(L"C");
  EXPECT_EQ(inactive.GetIECDeclaration().GetIECDeclarationString(), L"PROGRAM A");
}

TEST(PlcProgram, UpdateVarIECDeclaration) {
  CPlcProgram::DeclarationTextServices services;
  services.pfnRenameVar = &RenameVarInText;
  DeclarationServices installed(services);

  CPlcProgram unit;
  // The variable already has its new name, Speed, while the text still says Velocity. That is the
  // state in which the update is called after a rename.
  CPlcVar* var = Var(L"Speed");
  unit.AddVar(var);
  unit.AccessIECDeclaration().SetIECDeclarationString(L"VAR Velocity : INT; END_VAR");
  unit.UpdateVarIECDeclaration(var, L"Velocity");
  EXPECT_EQ(unit.GetIECDeclaration().GetIECDeclarationString(), L"VAR Velocity : INT; END_VAR");  // inactive

  unit.AccessIECDeclaration().SetIECDeclarationActive(true);
  // SPEED and Speed are equal when case is ignored, so the call returns without a change even
  // though the text is now active.
  unit.UpdateVarIECDeclaration(var, L"SPEED");  // the same identifier: nothing to do
  EXPECT_EQ(unit.GetIECDeclaration().GetIECDeclarationString(), L"VAR Velocity : INT; END_VAR");
  unit.UpdateVarIECDeclaration(var, L"Velocity");
  EXPECT_EQ(unit.GetIECDeclaration().GetIECDeclarationString(), L"VAR Speed : INT; END_VAR");

  ProgramErrorCapture capture;
  // A null variable is reported as one program error, which the capture counts.
  unit.UpdateVarIECDeclaration(nullptr, L"Speed");
  EXPECT_EQ(capture.Count(), 1u);
}

namespace {

// Plays the parser. It throws before touching the unit, so a failed commit cannot leave half its
// variables behind. The check callback is optional: an empty one is skipped, and one that returns
// false stops the commit without adding the variable.
void CommitAddsOneVariable(const CString& text, CPlcProgram& unit, const std::function<bool(const CString&)>& check) {
  if (text.Find(L"bad") >= 0) throw parser::CParserException("syntax error", 3, 3, 7, 9, 1);
  if (check && !check(CString(L"Committed"))) return;
  auto* var = new CPlcVar();
  var->SetName(L"Committed");
  unit.AddVar(var);
}

CString GeneratedText(CPlcProgram& unit) { return L"generated for " + unit.GetName().Get(); }

}  // namespace

TEST(PlcProgram, SetIECDeclarationWithCommit) {
  CPlcProgram::DeclarationTextServices services;
  services.pfnCommit = &CommitAddsOneVariable;
  services.pfnUpdate = &GeneratedText;
  DeclarationServices installed(services);

  CPlcProgram unit;
  unit.SetName(L"U");
  // The text is not active yet, so it is generated from the unit. After a successful commit the
  // stored text is returned instead, as the check for good text below shows.
  EXPECT_EQ(unit.GetIECDeclarationString(), L"generated for U");

  CString error;
  EXPECT_TRUE(unit.SetIECDeclarationWithCommit(L"good text", &error, nullptr));
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_EQ(Names(unit.GetVarList()), std::vector<std::wstring>{L"Committed"});
  EXPECT_TRUE(unit.GetIECDeclaration().GetIECDeclarationValid());
  EXPECT_TRUE(unit.GetIECDeclaration().GetIECDeclarationActive());
  EXPECT_EQ(unit.GetIECDeclarationString(), L"good text");

  // Adds a constant next to the committed variable, so the failed commit that follows can be
  // checked against both lists.
  unit.AddVar(Var(L"K", CLASSVAR_LOCAL, ATTVAR_CONSTANT));
  EXPECT_FALSE(unit.SetIECDeclarationWithCommit(L"bad text", &error, nullptr));
  // A failed commit changes only the text: the variables stay as they were.
  EXPECT_EQ(Names(unit.GetVarList()), std::vector<std::wstring>{L"Committed"});
  EXPECT_EQ(unit.GetConstList().GetCount(), 1);
  // After a syntax error the rejected text is kept and stays active, but is marked invalid, so the
  // user's input is not lost.
  EXPECT_FALSE(unit.GetIECDeclaration().GetIECDeclarationValid());
  EXPECT_TRUE(unit.GetIECDeclaration().GetIECDeclarationActive());
  EXPECT_EQ(unit.GetIECDeclaration().GetIECDeclarationString(), L"bad text");
  CString expected;
  expected.Format(LoadTranslatedString(1086), L"syntax error", 3, 7);
  EXPECT_EQ(error, expected);
  EXPECT_GE(error.Find(L"line 3"), 0);
  EXPECT_GE(error.Find(L"column 7"), 0);
  EXPECT_FALSE(unit.SetIECDeclarationWithCommit(L"bad again", nullptr, nullptr));  // no error text wanted
}

TEST(PlcProgram, CommitWithoutDeclarationTextManagerIsAnInternalError) {
  // The inner parentheses with outer braces build an empty set of services. With parentheses on
  // the outside as well, C++ would read the line as a function declaration and no guard would
  // exist.
  DeclarationServices none{CPlcProgram::DeclarationTextServices()};
  CPlcProgram unit;
  unit.AddVar(Var(L"V"));
  ProgramErrorCapture capture;
  CString error;
  EXPECT_FALSE(unit.SetIECDeclarationWithCommit(L"VAR x : INT; END_VAR", &error, nullptr));
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(unit.GetVarList().GetCount(), 1);
  // Without a commit function the text does not become active, unlike after a syntax error, where
  // it does.
  EXPECT_FALSE(unit.GetIECDeclaration().GetIECDeclarationActive());
  // An inactive text is then shown as it is stored.
  unit.AccessIECDeclaration().SetIECDeclarationString(L"cached");
  EXPECT_EQ(unit.GetIECDeclarationString(), L"cached");
}

// ---------------------------------------------------------------------------
// what the object base, the type visitor and the IL model read of the units

TEST(PlcUnitServices, SFCPathRulesUseTheUnitsLanguage) {
  CPlcProgram chart;
  chart.SetName(L"Prog");
  chart.SetSourceType(TYSOURCE_SFC);
  CPlcProgram action;
  action.SetName(L"Action");
  // Setting the owner only links the two units for path building. Both are local objects, and the
  // chart is declared first so that it outlives the action.
  action.SetOwner(&chart);
  EXPECT_EQ(action.GetFullObjPath(), L"Prog/Action");
  EXPECT_EQ(action.GetFullPOUName(), L"Prog/Action");
  EXPECT_TRUE(action.HasSFCParent());
  EXPECT_TRUE(action.IsSFCChild());

  CPlcVar local;
  local.SetName(L"X");
  local.SetOwner(&action);
  EXPECT_EQ(local.GetFullObjPath(), L"Prog.Action.X");  // the slash only joins units

  chart.SetSourceType(TYSOURCE_ST);
  // The path is worked out on each call from the parent's current language, so changing the chart
  // to ST turns the slash into a dot without touching the action.
  EXPECT_EQ(action.GetFullObjPath(), L"Prog.Action");
  EXPECT_FALSE(action.HasSFCParent());
  EXPECT_FALSE(action.IsSFCChild());

  // Only a program is an SFC child; a function block body under an SFC unit is not.
  chart.SetSourceType(TYSOURCE_SFC);
  CPlcFunctionBlock block;
  block.SetOwner(&chart);
  EXPECT_FALSE(block.IsSFCChild());
  // The two questions differ: HasSFCParent looks at the owner's language, while IsSFCChild also
  // requires the unit itself to be a program.
  EXPECT_TRUE(block.HasSFCParent());
}

TEST(PlcUnitServices, TooltipCarriesThePrototypeLine) {
  CPlcFunction function;
  function.SetName(L"F");
  auto* input = new CPlcVar();
  input->SetName(L"A");
  input->SetClass(CLASSVAR_INPUT);
  input->GetType().SetType(L"BOOL");
  function.AddVar(input);
  const CString tooltip = function.GetTooltipInfo();
  CString line;
  line.Format(LoadTranslatedString(1003), L"( A:=BOOL) ");
  EXPECT_GE(tooltip.Find(line.GetString()), 0) << tooltip.str();
  // The extra character is the line break, so this checks that the prototype is the last line and
  // starts on a line of its own.
  EXPECT_EQ(tooltip.Right(line.GetLength() + 1), L"\n" + line);

  CPlcMethodPrototype prototype(nullptr);
  EXPECT_GE(prototype.GetTooltipInfo().Find(L"Prototype: ( ) "), 0);

  CPlcProgram program;
  // Find returns a negative value when the text is absent: a program has no parameters to call it
  // with, so no prototype line is added.
  EXPECT_LT(program.GetTooltipInfo().Find(L"Prototype"), 0);
}

TEST(PlcUnitServices, TypeVisitorTextsOfUnits) {
  struct Case {
    std::unique_ptr<CPlcProgram> unit;
    TYSOURCE type;
    const wchar_t* expected;
  };
  // The units are held through base pointers, so Accept has to choose the noun by the real class.
  // The cases are added one by one because unique_ptr cannot be copied out of an initializer list.
  std::vector<Case> cases;
  cases.push_back({std::make_unique<CPlcFunctionBlock>(), TYSOURCE_ST, L"ST function block"});
  cases.push_back({std::make_unique<CPlcMethod>(nullptr), TYSOURCE_IL, L"IL method"});
  cases.push_back({std::make_unique<CPlcFunction>(), TYSOURCE_LD2, L"LD2 function"});
  cases.push_back({std::make_unique<CPlcProgram>(), TYSOURCE_SFC, L"SFC program"});
  for (Case& c : cases) {
    c.unit->SetSourceType(c.type);
    plc::CPlcTypeVisitor visitor;
    c.unit->Accept(visitor);
    EXPECT_EQ(visitor.GetTypeAsCString(), c.expected);
  }
  CPlcMethod encoded(nullptr);
  encoded.SetSourceType(TYSOURCE_ST);
  encoded.SetEncoded(true, L"", L"");
  plc::CPlcTypeVisitor visitor;
  encoded.Accept(visitor);
  EXPECT_EQ(visitor.GetTypeAsCString(), L"ENCODEDST method");
  CPlcMethodPrototype prototype(nullptr);
  prototype.Accept(visitor);
  // The visitor was already used for the encoded method. A second visit has to replace its text,
  // not append to it.
  EXPECT_EQ(visitor.GetTypeAsCString(), L"interface method");
}

TEST(PlcUnitServices, InstructionSymbolFollowsTheOwningUnitsLanguage) {
  CPlcProgram st;
  st.SetSourceType(TYSOURCE_ST);
  CPlcProgram il;
  il.SetSourceType(TYSOURCE_IL);
  // The instruction is an ST operator named STN. Under an ST unit its symbol is the quoted
  // assignment sign, under an IL unit its own mnemonic, and changing the owner is enough to switch
  // between them.
  std::unique_ptr<CPlcInstr> store(Instr(PLC_OPT_ST, L"STN", 0, L"X"));
  store->SetOwner(&st);
  EXPECT_STREQ(store->GetSymbol().GetString(), L"':='");
  store->SetOwner(&il);
  EXPECT_STREQ(store->GetSymbol().GetString(), L"STN");
  std::unique_ptr<CPlcInstr> add(Instr(PLC_OPT_ADD, L"ADD", 1, L"Y"));
  add->SetOwner(&st);
  EXPECT_STREQ(add->GetSymbol().GetString(), L"'+'");
}

TEST(PlcUnitServices, AccumulatorNamesAResultVariable) {
  CPlcFunction function;
  function.SetName(L"Calc");
  CPlcAccumulator accumulator;
  accumulator.SetSourceObject(&function.AccessResultVar());
  EXPECT_STREQ(accumulator.GetSourceName().GetString(), L"Calc result");
  function.SetVoid();
  // The source object is not set again after SetVoid, so the name has to be built when it is asked
  // for and not stored with the accumulator.
  EXPECT_STREQ(accumulator.GetSourceName().GetString(), L"Calc void result");
  CPlcVar local;
  local.SetName(L"Local");
  local.SetOwner(&function);
  accumulator.SetSourceObject(&local);
  // Having the function as owner is not enough to get the result wording; an ordinary local
  // variable is shown under its own name.
  EXPECT_STREQ(accumulator.GetSourceName().GetString(), L"Local");
}

// A unit held only by a reference list is found under its new name after a rename.
TEST(PlcProgram, RenameReKeysReferenceListsWithoutOwner) {
  CPlcProgram prg;
  prg.SetName(L"Old");
  CPlcObjList refs(true, L"refs");
  // The list refers to the unit without becoming its owner, so the rename has to reach the list by
  // another way than the owner. Otherwise the unit would stay filed under Old.
  ASSERT_TRUE(refs.AddTail(&prg));
  prg.SetName(L"New");
  EXPECT_EQ(refs.FindByName(CPlcIdent(L"NEW")), &prg);
  EXPECT_EQ(refs.FindByName(CPlcIdent(L"Old")), nullptr);
  // Empties the list while the unit still exists. As a reference list it just drops the entry and
  // does not delete the local unit.
  refs.RemoveAllElements();
}
