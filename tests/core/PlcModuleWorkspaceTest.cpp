/*
 * Checks the workspace document that CreateMinimalLibraryWKSDOM builds from a module's lists, and
 * two fill operations that work on a folder given to them. The tests put objects into a module,
 * have the document built and flatten it with Shape into one line of text, so a single comparison
 * covers element names, attributes, nesting and order. Ordinary and target modules get different
 * folder layouts, and the expected texts spell out both. Further tests cover library names,
 * translation, who owns the document, when it is replaced, and characters that XML cannot hold.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "build/PlcBinaryBlob.h"
#include "build/PlcMacro.h"
#include "build/PlcOperator.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "core/PlcTask.h"
#include "core/RKPlcCmpApp.h"
#include "platform/Dictionary.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcEnum.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

namespace {

// Element names and attributes in document order, children in braces:
// libWorkspace{folder(name=L){Pou(name=P1)}}.
std::wstring Shape(const CXMLElement& element) {
  std::wstring out = element.GetNodeName().GetString();
  const CXMLAttributeList attributes = element.GetAllAttributes();
  if (!attributes.empty()) {
    out += L"(";
    bool first = true;
    // Values are written as the document returns them, without escaping, so the expected texts can
    // contain plain quotes and angle brackets.
    for (const auto& [name, value] : attributes) {
      if (!first) out += L" ";
      first = false;
      out += name.GetString();
      out += L"=";
      out += value.GetString();
    }
    out += L")";
  }
  // Children are collected apart from the element's own text, so that the braces can be left out
  // when there are none.
  std::wstring children;
  for (const CXMLNode& node : element.GetChildNodes()) {
    const CXMLElement child(node);
    // A node that does not yield an element is skipped before the separator is added, so it leaves
    // neither a name nor a stray space.
    if (child.empty()) continue;
    if (!children.empty()) children += L" ";
    children += Shape(child);
  }
  if (!children.empty()) out += L"{" + children + L"}";
  return out;
}

// The text (none) tells a module without a document from one whose document has an empty root.
std::wstring Shape(const CPlcModule& module) {
  const CXMLDocument* document = module.GetWksDOM();
  return document == nullptr ? L"(none)" : Shape(document->getDocumentElement());
}

// Objects go straight into the module's owning lists, group text and all.
template <class T>
std::unique_ptr<T> Make() {
  // The choice must be made at compile time. In a template the branch not taken is not
  // instantiated, so the call without arguments never has to compile for tasks.
  if constexpr (std::is_same_v<T, CPlcTask>)
    return std::make_unique<CPlcTask>(true);
  else
    return std::make_unique<T>();
}

// Goes around AddObject, so the object itself and not a copy ends up in the list. The returned
// pointer is borrowed from that list.
template <class T>
T* Put(CPlcObjList& list, const wchar_t* name, const wchar_t* group = L"") {
  auto object = Make<T>();
  object->SetName(name);
  object->SetGroup(group);
  T* raw = object.get();
  // Expected and not asserted, because an ASSERT macro contains a bare return and cannot be used
  // in a function that returns a value.
  EXPECT_TRUE(list.AddTail(object.release()));
  return raw;
}

// Goes through AddObject, so the module gets a copy and the local group dies here with its
// variable. A failing ASSERT leaves just this helper; the calling test goes on.
void PutGroup(CPlcModule& module, const wchar_t* name, const wchar_t* var) {
  CPlcVarGroup group(name);
  auto variable = std::make_unique<CPlcVar>();
  variable->SetName(var);
  variable->GetType().SetType(L"INT");
  ASSERT_TRUE(group.AddVar(variable.release()));
  module.AddObject(&group);
}

// The blobs differ by name alone, since the name is all that the document shows of them. The
// single byte stands in as content.
void PutBlob(CPlcModule& module, const wchar_t* name) {
  const unsigned char code[1] = {0};
  module.AddBinary(std::make_shared<CPlcBinaryBlob>(name, L"id", L"ARM", code, 1, std::vector<CPlcBinaryVariable>{},
                                                    std::map<CString, int>{}, 0, 1, 0, 0, 0, 0, 0));
}

// A translator that marks every text it is given.
class MarkingDictionary : public CDictionaryMng {
 public:
  // The tilde shows in the expected texts which names went through translation and which were
  // written untouched.
  CString Translate(const wchar_t* text) override { return CString(L"~") + text; }
};

// Registers the translator for the length of one test. TearDown has to take it out again, because
// the dictionary is a member of the fixture and dies with it, while the collection would keep the
// pointer.
class WithMarkingDictionary : public ::testing::Test {
 protected:
  void SetUp() override { CGlobalObjectsCollection::RegisterObject(L"DICTIONARY", &dictionary); }
  void TearDown() override { CGlobalObjectsCollection::UnregisterObject(L"DICTIONARY"); }
  MarkingDictionary dictionary;
};

// ---- the library name -----------------------------------------------------------------

TEST(PlcModuleWorkspaceTest, LibraryNames) {
  struct Case {
    const wchar_t* moduleName;
    const wchar_t* libraryName;  // GetImportedLibraryName
    const wchar_t* folderName;   // the library folder's "name" in the document
  };
  // The rows follow the steps of the name. The path goes first, then the ending from the last dot,
  // so /opt/plc/Motion.v2.lib gives Motion.v2, while .lib stays because nothing would be left of
  // it. Standard and tgt are then replaced regardless of case, but only as whole names: StandardX
  // stays. GetImportedLibraryName escapes ampersands and angle brackets, though not quotes; the
  // folder attribute reads back plain.
  const Case cases[] = {
      {L"/libs/Standard.lib", L"Operators and blocks", L"Operators and blocks"},
      {L"STANDARD", L"Operators and blocks", L"Operators and blocks"},
      {L"tgt", L"Target", L"Target"},
      {L"/x/Tgt.xml", L"Target", L"Target"},
      {L"", L"NONAME", L"NONAME"},
      {L"/libs/.lib", L".lib", L".lib"},
      {L"/x/A&B.lib", L"A&amp;B", L"A&B"},
      {L"/x/<a>.lib", L"&lt;a&gt;", L"<a>"},
      {L"x\" descr=\"y", L"x\" descr=\"y", L"x\" descr=\"y"},
      {L"/opt/plc/Motion.v2.lib", L"Motion.v2", L"Motion.v2"},
      {L"StandardX", L"StandardX", L"StandardX"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since the expectations in the loop share their source
    // lines.
    SCOPED_TRACE(testing::Message() << "module name " << CStringToStdString(c.moduleName));
    CPlcModule module(c.moduleName, PLCMODULE_IMPORTED);
    EXPECT_EQ(module.GetImportedLibraryName(), c.libraryName);
    // An empty module gets no document, so one entry is needed to see the library folder at all.
    Put<CPlcProgram>(module.AccessProgramsList(), L"P");
    ASSERT_TRUE(module.CreateMinimalLibraryWKSDOM(false, nullptr));
    const CXMLElementList folders = module.GetWksDOM()->selectNodes(L"/libWorkspace/folder");
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].getAttribute(L"name"), c.folderName);
    // Nothing of the name became markup: the one attribute, the one entry.
    EXPECT_EQ(folders[0].GetAllAttributes().size(), 1u);
    EXPECT_EQ(folders[0].selectNodes(L"*").size(), 1u);
  }
}

TEST_F(WithMarkingDictionary, TheWordNamesAndFolderNamesAreTranslated) {
  CPlcModule module(L"TGT", PLCMODULE_TARGET);
  EXPECT_EQ(module.GetImportedLibraryName(), L"~Target");
  Put<CPlcFunction>(module.AccessFunctionsList(), L"F");
  ASSERT_TRUE(module.CreateMinimalLibraryWKSDOM(false, nullptr));
  // The library folder and the block folder carry names supplied by the module and are translated.
  // The function's own name F is not, nor are the element names.
  EXPECT_EQ(Shape(module), L"libWorkspace{folder(name=~Target){folder(name=~Target blocks){Pou(name=F)}}}");
  EXPECT_EQ(CPlcModule(L"standard", PLCMODULE_STANDARD).GetImportedLibraryName(), L"~Operators and blocks");
}

// ---- shapes -----------------------------------------------------------------------------

TEST(PlcModuleWorkspaceTest, OrdinaryLibraryWithGroupDefinitionAndBlob) {
  CPlcModule module(L"/libs/Lib.lib", PLCMODULE_IMPORTED);
  Put<CPlcProgram>(module.AccessProgramsList(), L"P1");
  Put<CPlcProgram>(module.AccessProgramsList(), L"P2", L"G");
  Put<CPlcStruct>(module.AccessStructsList(), L"S");
  PutBlob(module, L"B");
  EXPECT_TRUE(module.CreateMinimalLibraryWKSDOM(false, nullptr));
  // An ungrouped program stands directly in the library folder and a grouped one in a folder named
  // after its group. Definitions and binaries follow the programs, each in a folder of its own.
  EXPECT_EQ(Shape(module),
            L"libWorkspace{folder(name=Lib){Pou(name=P1) folder(name=G){Pou(name=P2)} "
            L"folder(name=Definitions){folder(name=Structures){Definition(name=S)}} "
            L"folder(name=Binaries){binary(name=B)}}}");
}

TEST(PlcModuleWorkspaceTest, OrdinaryLibraryEntriesInListOrder) {
  CPlcModule module(L"Lib", PLCMODULE_STANDARD);
  // The lists are filled in the order task, function block, function, program, while the document
  // shows program, function, function block. The order of the kinds is fixed and does not depend
  // on when the objects were added.
  Put<CPlcTask>(module.AccessTasksList(), L"T");
  Put<CPlcFunctionBlock>(module.AccessFunctionBlocksList(), L"FB");
  Put<CPlcFunction>(module.AccessFunctionsList(), L"F");
  Put<CPlcProgram>(module.AccessProgramsList(), L"P");
  PutGroup(module, L"IOS", L"A");
  const CPlcObject* op = CPlcOperator::GetOperators().GetHead();
  ASSERT_NE(op, nullptr);
  module.AddObject(const_cast<CPlcObject*>(op));
  // The operators carry their group texts too.
  const std::wstring opEntry = L"Pou(name=" + std::wstring(op->GetName().GetString()) + L")";
  // The expected text is derived from the operator itself, so the test holds whether or not the
  // first operator belongs to a group.
  const std::wstring opShape =
      op->GetGroup().IsEmpty() ? opEntry : L"folder(name=" + op->GetGroup().str() + L"){" + opEntry + L"}";
  ASSERT_TRUE(module.CreateMinimalLibraryWKSDOM(false, nullptr));
  // Tasks get no entry; variables appear through their groups only.
  EXPECT_EQ(Shape(module),
            L"libWorkspace{folder(name=Lib){Pou(name=P) Pou(name=F) Pou(name=FB) GlobalVars(name=IOS) " + opShape +
                L"}}");
}

TEST(PlcModuleWorkspaceTest, DefinitionsWithoutBlobsHaveKindFoldersInOrder) {
  CPlcModule module(L"Defs", PLCMODULE_STANDARD);
  // Filled in another order than the folders come.
  Put<CPlcInterface>(module.AccessInterfacesList(), L"I1");
  Put<CPlcEnum>(module.AccessEnumsList(), L"E1");
  Put<CPlcMacro>(module.AccessMacrosList(), L"M1");
  Put<CPlcSubrange>(module.AccessSubrangesList(), L"R1");
  Put<CPlcStruct>(module.AccessStructsList(), L"S1");
  Put<CPlcStruct>(module.AccessStructsList(), L"S2");
  Put<CPlcTypeDef>(module.AccessTypeDefsList(), L"T1");
  ASSERT_TRUE(module.CreateMinimalLibraryWKSDOM(false, nullptr));
  // The kind folders have a fixed order, and inside Structures the list's own order S1, S2 is
  // kept. With nothing but definitions in the module, no other folder appears beside Definitions.
  EXPECT_EQ(Shape(module),
            L"libWorkspace{folder(name=Defs){folder(name=Definitions){"
            L"folder(name=Typedefs){Definition(name=T1)} "
            L"folder(name=Structures){Definition(name=S1) Definition(name=S2)} "
            L"folder(name=Subranges){Definition(name=R1)} folder(name=Macros){Definition(name=M1)} "
            L"folder(name=Enumerations){Definition(name=E1)} folder(name=Interfaces){Definition(name=I1)}}}}");

  // A kind folder only for a list with members.
  CPlcModule few(L"Few", PLCMODULE_STANDARD);
  Put<CPlcEnum>(few.AccessEnumsList(), L"E1");
  Put<CPlcTypeDef>(few.AccessTypeDefsList(), L"T1");
  ASSERT_TRUE(few.CreateMinimalLibraryWKSDOM(false, nullptr));
  EXPECT_EQ(Shape(few), L"libWorkspace{folder(name=Few){folder(name=Definitions){"
                        L"folder(name=Typedefs){Definition(name=T1)} folder(name=Enumerations){Definition(name=E1)}}}}");
}

TEST(PlcModuleWorkspaceTest, TargetModuleWithOnlyVariableGroups) {
  CPlcModule module(L"Tgt", PLCMODULE_TARGET);
  PutGroup(module, L"IO", L"A");
  PutGroup(module, L"SYS", L"B");
  // There are no functions or function blocks, so the folder for target blocks is missing
  // altogether and not present but empty.
  ASSERT_TRUE(module.CreateMinimalLibraryWKSDOM(true, nullptr));
  // No libGeneration flag for a target module.
  EXPECT_EQ(Shape(module), L"libWorkspace{folder(name=Target){folder(name=Target variables){"
                           L"GlobalVars(name=IO) GlobalVars(name=SYS)}}}");
}

TEST(PlcModuleWorkspaceTest, TargetModuleShowsBlocksVariablesAndDefinitions) {
  CPlcModule module(L"Drive", PLCMODULE_TARGET);
  Put<CPlcFunctionBlock>(module.AccessFunctionBlocksList(), L"FB1");
  Put<CPlcFunction>(module.AccessFunctionsList(), L"F1");
  Put<CPlcFunction>(module.AccessFunctionsList(), L"F2", L"Math");
  // The program, the operator and the blob are added to show that a target module leaves them out:
  // none of them appears in the expected text. Blocks are limited to functions and function
  // blocks, with groups nested inside their folder.
  Put<CPlcProgram>(module.AccessProgramsList(), L"P1");
  module.AddObject(const_cast<CPlcObject*>(CPlcOperator::GetOperators().GetHead()));
  PutGroup(module, L"IO", L"A");
  Put<CPlcStruct>(module.AccessStructsList(), L"S");
  PutBlob(module, L"B");
  ASSERT_TRUE(module.CreateMinimalLibraryWKSDOM(false, L"drive blocks"));
  EXPECT_EQ(Shape(module), L"libWorkspace{folder(name=Drive descr=drive blocks){"
                           L"folder(name=Target blocks){Pou(name=F1) folder(name=Math){Pou(name=F2)} Pou(name=FB1)} "
                           L"folder(name=Target variables){GlobalVars(name=IO)} "
                           L"folder(name=Target definitions){folder(name=Structures){Definition(name=S)}}}}");
}

TEST(PlcModuleWorkspaceTest, GroupFoldersInOrderOfFirstUse) {
  CPlcModule module(L"Lib", PLCMODULE_IMPORTED);
  // P1 opens folder A and P2 opens B; P3 goes back into A without moving it. F1 needs a new folder
  // because a differs from A, F2 joins P2 in B, and F3 has no group and comes after them.
  Put<CPlcProgram>(module.AccessProgramsList(), L"P1", L"A");
  Put<CPlcProgram>(module.AccessProgramsList(), L"P2", L"B");
  Put<CPlcProgram>(module.AccessProgramsList(), L"P3", L"A");
  // Matched by exact text, and shared with the group folders of the programs.
  Put<CPlcFunction>(module.AccessFunctionsList(), L"F1", L"a");
  Put<CPlcFunction>(module.AccessFunctionsList(), L"F2", L"B");
  Put<CPlcFunction>(module.AccessFunctionsList(), L"F3");
  // An ungrouped global variable is shown through its group.
  auto var = std::make_unique<CPlcVar>();
  var->SetName(L"X");
  var->GetType().SetType(L"INT");
  // AddObject is used and not Put, because it is AddObject that places a lone variable in the
  // ungrouped group, whose name then appears in the document.
  module.AddObject(var.get());
  ASSERT_TRUE(module.CreateMinimalLibraryWKSDOM(false, nullptr));
  EXPECT_EQ(Shape(module), L"libWorkspace{folder(name=Lib){folder(name=A){Pou(name=P1) Pou(name=P3)} "
                           L"folder(name=B){Pou(name=P2) Pou(name=F2)} folder(name=a){Pou(name=F1)} Pou(name=F3) "
                           L"GlobalVars(name=Ungrouped_vars)}}");
}

TEST(PlcModuleWorkspaceTest, LibGenerationAndDescriptionAttributes) {
  struct Case {
    bool libGeneration;
    const wchar_t* description;
    const wchar_t* folder;
  };
  // A null description leaves the attribute out, while an empty one writes it with no value. The
  // libGeneration attribute is written for true and omitted for false, and it comes after descr.
  // The last row has to read back unchanged, so its characters must not be taken as markup.
  const Case cases[] = {
      {false, nullptr, L"folder(name=L)"},
      {true, nullptr, L"folder(name=L libGeneration=true)"},
      {false, L"d", L"folder(name=L descr=d)"},
      {true, L"d", L"folder(name=L descr=d libGeneration=true)"},
      {false, L"", L"folder(name=L descr=)"},
      {false, L"a\"b<c>&", L"folder(name=L descr=a\"b<c>&)"},
  };
  for (const Case& c : cases) {
    CPlcModule module(L"L", PLCMODULE_STANDARD);
    Put<CPlcProgram>(module.AccessProgramsList(), L"P");
    ASSERT_TRUE(module.CreateMinimalLibraryWKSDOM(c.libGeneration, c.description));
    EXPECT_EQ(Shape(module), std::wstring(L"libWorkspace{") + c.folder + L"{Pou(name=P)}}");
  }
}

TEST(PlcModuleWorkspaceTest, EntryNamesAsWritten) {
  CPlcModule module(L"L", PLCMODULE_STANDARD);
  // Mixed case shows that the name is written as entered, although Find matches names without
  // regard to case.
  Put<CPlcProgram>(module.AccessProgramsList(), L"MixedCase_1");
  ASSERT_TRUE(module.CreateMinimalLibraryWKSDOM(false, nullptr));
  EXPECT_EQ(Shape(module), L"libWorkspace{folder(name=L){Pou(name=MixedCase_1)}}");
}

// ---- the document's life ----------------------------------------------------------------

TEST(PlcModuleWorkspaceTest, EmptyModuleKeepsItsDocument) {
  CPlcModule module(L"L", PLCMODULE_IMPORTED);
  auto* previous = new CXMLDocument();
  // The module owns this document from here, so the raw pointer serves for comparison and is not
  // deleted by the test.
  module.SetWksDOM(previous, true);
  // False means that nothing was built, and the document held before stays in place instead of
  // being lost or replaced by an empty one.
  EXPECT_FALSE(module.CreateMinimalLibraryWKSDOM(true, L"d"));
  EXPECT_EQ(module.GetWksDOM(), previous);
  // Binaries alone do not make a module non-empty.
  PutBlob(module, L"B");
  EXPECT_FALSE(module.CreateMinimalLibraryWKSDOM(false, nullptr));
  EXPECT_EQ(module.GetWksDOM(), previous);
  // Still owned: the sanitizer build reports a leak otherwise.
}

TEST(PlcModuleWorkspaceTest, ANewDocumentReplacesTheOwnedOne) {
  CPlcModule module(L"L", PLCMODULE_IMPORTED);
  Put<CPlcProgram>(module.AccessProgramsList(), L"P1");
  ASSERT_TRUE(module.CreateMinimalLibraryWKSDOM(false, nullptr));
  // Checked for presence and not compared with the later document: the first may be freed by then
  // and its address used again.
  const CXMLDocument* first = module.GetWksDOM();
  ASSERT_NE(first, nullptr);
  Put<CPlcProgram>(module.AccessProgramsList(), L"P2");
  // The second call builds the document from the lists anew and does not add to the old one, so P1
  // appears once.
  ASSERT_TRUE(module.CreateMinimalLibraryWKSDOM(false, nullptr));
  EXPECT_EQ(Shape(module), L"libWorkspace{folder(name=L){Pou(name=P1) Pou(name=P2)}}");
  // A document set from outside and not owned is left to its owner.
  CXMLDocument outside;
  module.SetWksDOM(&outside, false);
  ASSERT_TRUE(module.CreateMinimalLibraryWKSDOM(false, nullptr));
  // The module must switch to a new document and not build into the borrowed one, whose root is
  // still missing afterwards.
  EXPECT_NE(module.GetWksDOM(), &outside);
  EXPECT_EQ(outside.getDocumentElement().empty(), true);
}

TEST(PlcModuleWorkspaceTest, CharactersXMLCannotHoldAreLeftOutAndReportedOnce) {
  ProgramErrorCapture capture;
  // The literal is split because a hexadecimal escape takes in all hex digits that follow. Written
  // in one piece, the b of b.lib would become part of the escape; the digit 1 and the letter e
  // below are split off for the same reason.
  CPlcModule module(L"/x/Li\x01" L"b.lib", PLCMODULE_STANDARD);
  Put<CPlcProgram>(module.AccessProgramsList(), L"P1", L"G\x02" L"1");
  // With its control character removed, the group of P1 reads G1 as well. Both programs share one
  // folder, so texts must be cleaned before group folders are looked up.
  Put<CPlcProgram>(module.AccessProgramsList(), L"P2", L"G1");
  ASSERT_TRUE(module.CreateMinimalLibraryWKSDOM(false, L"d\x1B" L"e\xFFFE"));
  EXPECT_EQ(Shape(module), L"libWorkspace{folder(name=Lib descr=de){folder(name=G1){Pou(name=P1) Pou(name=P2)}}}");
  // Four characters are dropped from three texts, the module name, a group and the description,
  // yet the whole build files a single report.
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Records()[0].file, "PlcModule");
  EXPECT_EQ(capture.Records()[0].line, 1218);
  // The document is whole: it writes and reads back.
  CXMLDocument again;
  EXPECT_TRUE(again.loadXML(module.GetWksDOM()->GetXML().GetString()));

  // Clean texts give no report, and characters beyond the basic plane stay.
  capture.Clear();
  // Where wchar_t has 16 bits this character takes two units, neither of which is a valid
  // character alone. A check that judged unit by unit would wrongly drop it.
  CPlcModule clean(L"Lib\U0001F600", PLCMODULE_STANDARD);
  Put<CPlcProgram>(clean.AccessProgramsList(), L"P");
  ASSERT_TRUE(clean.CreateMinimalLibraryWKSDOM(false, L"caf\u00E9"));
  EXPECT_EQ(Shape(clean), L"libWorkspace{folder(name=Lib\U0001F600 descr=caf\u00E9){Pou(name=P)}}");
  EXPECT_EQ(capture.Count(), 0u);
}

// ---- the fill operations ----------------------------------------------------------------

TEST(PlcModuleWorkspaceTest, FillWithObjListByKind) {
  // An owning list with mixed kinds, filled without a module, as the fill operation is static and
  // takes any folder element and list.
  CPlcObjList list(false, false, nullptr);
  Put<CPlcProgram>(list, L"P");
  Put<CPlcTask>(list, L"T");
  auto method = std::make_unique<CPlcMethod>(nullptr);
  method->SetName(L"M");
  ASSERT_TRUE(list.AddTail(method.release()));
  auto prototype = std::make_unique<CPlcMethodPrototype>(nullptr);
  prototype->SetName(L"MP");
  ASSERT_TRUE(list.AddTail(prototype.release()));
  Put<CPlcMacro>(list, L"MC", L"G");
  auto group = std::make_unique<CPlcVarGroup>(L"VG");
  ASSERT_TRUE(list.AddTail(group.release()));
  auto var = std::make_unique<CPlcVar>();
  var->SetName(L"V");
  ASSERT_TRUE(list.AddTail(var.release()));

  CXMLDocument document;
  CXMLElement folder = document.appendChild(L"folder");
  // A group folder that is already there is used.
  folder.appendChild(L"folder").setAttribute(L"name", L"G");
  CPlcModule::FillModuleDOMWithObjList(folder, list);
  // Programs and methods become Pou, method prototypes and macros Definition, and groups
  // GlobalVars; the task and the variable give no entry. The macro comes first because its folder
  // was there before the fill.
  EXPECT_EQ(Shape(folder), L"folder{folder(name=G){Definition(name=MC)} Pou(name=P) Pou(name=M) "
                           L"Definition(name=MP) GlobalVars(name=VG)}");

  ProgramErrorCapture capture;
  // A default-built element refers to no node, so there is nowhere to put the entries. The call
  // files one program error and returns.
  CXMLElement none;
  CPlcModule::FillModuleDOMWithObjList(none, list);
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(PlcModuleWorkspaceTest, FillWithBinaryBlobList) {
  CPlcModule module(L"L", PLCMODULE_STANDARD);
  // The names run against the order of adding, so the expected text shows that blobs are listed as
  // added and not sorted by name.
  PutBlob(module, L"second");
  PutBlob(module, L"first");
  CXMLDocument document;
  CXMLElement folder = document.appendChild(L"folder");
  module.FillModuleDOMWithBinaryBlobList(folder);
  EXPECT_EQ(Shape(folder), L"folder{binary(name=second) binary(name=first)}");
}

}  // namespace
