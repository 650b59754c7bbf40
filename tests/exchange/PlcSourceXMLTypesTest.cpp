// The native project XML writers of types, tasks, macros, global variable
// groups and binary objects.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "build/PlcBinaryBlob.h"
#include "build/PlcMacro.h"
#include "core/PlcObjList.h"
#include "core/PlcTask.h"
#include "exchange/PlcSource.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcEnum.h"
#include "types/PlcInit.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

namespace {

// Builds model objects in memory, passes them to the CPlcSource writers and checks the XML tree
// directly, without a file or a parser between. The struct and binary object writers get an empty
// parent first and then make their element the document element; with a real parent, new elements
// go below it, while the macro writer fills the element it is given. The helpers turn strings and
// child nodes into standard types that can be compared as a whole. Child order is asserted in
// several places, so reordering a writer's output fails here.
std::wstring W(const CString& text) { return std::wstring(text.GetString()); }

// The names of the element children, in order.
std::vector<std::wstring> Children(const CXMLElement& element) {
  std::vector<std::wstring> names;
  // Text and comment nodes are stepped over, so only the element order counts in the comparisons.
  for (CXMLNode node = element.getFirstChild(); !node.empty(); node = node.getNextSibling())
    if (node.nodeType() == XMLNODE_ELEMENT) names.push_back(W(node.GetNodeName()));
  return names;
}

// Keeps no hold on the new variable: the callers pass the pointer straight on to an enum or a
// variable group. Enum elements give an empty type name and the enum as owner; group variables
// leave the owner null.
CPlcVar* Var(const wchar_t* name, const wchar_t* type, ATTVAR attr, CPlcObject* owner = nullptr) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->SetAttr(attr);
  var->SetOwner(owner);
  return var;
}

TEST(NativeXMLTypeWriters, StructSubrangeAndEnum) {
  CXMLDocument document;
  CXMLElement parent;  // empty: the first element becomes the document element
  CPlcSource source;
  CPlcStruct empty;
  empty.SetName(L"Nothing");
  source.XMLSaveStruct(&empty, document, parent);
  // Can be fetched only after the write, since the document has no element until the struct is
  // saved. The subrange and the enum are then saved below it.
  CXMLElement root = document.getDocumentElement();
  ASSERT_EQ(W(root.GetNodeName()), L"struct");
  EXPECT_EQ(W(root.getAttribute(L"overlap")), L"FALSE");
  // A struct without members still gets its vars element.
  EXPECT_EQ(Children(root), (std::vector<std::wstring>{L"vars", L"iecDeclaration"}));

  CPlcSubrange small;
  small.SetName(L"Small");
  CPlcType base;
  base.SetType(L"INT");
  small.SetBaseType(base);
  CPlcInit low, high;
  // The limits are initial value strings, not numbers, and are expected in the XML as typed.
  low.SetInitString(L"-10");
  high.SetInitString(L"10");
  small.SetValMin(low);
  small.SetValMax(high);
  small.SetDescription(L"a \"small\" range");
  small.SetTitle(L"Small");
  source.XMLSaveSubrange(&small, document, root);
  const CXMLElement subrange = root.selectSingleNode(L"subrange");
  EXPECT_EQ(W(subrange.getAttribute(L"type")), L"INT");
  // The maximum comes before the minimum, and both come after the description and the title.
  EXPECT_EQ(Children(subrange),
            (std::vector<std::wstring>{L"descr", L"title", L"maxValue", L"minValue", L"iecDeclaration"}));
  EXPECT_EQ(W(subrange.selectSingleNode(L"maxValue").GetText()), L"10");
  // The quotes read back unchanged, so the writer must not leave a second layer of escaping in the
  // text.
  EXPECT_EQ(W(subrange.selectSingleNode(L"descr").GetText()), L"a \"small\" range");

  CPlcEnum mode;
  mode.SetName(L"Mode");
  CPlcVar* off = Var(L"Off", L"", ATTVAR_NONE, &mode);
  CPlcVar* on = Var(L"On", L"", ATTVAR_NONE, &mode);
  on->GetInit().SetInitString(L"5");
  ASSERT_TRUE(mode.AddElement(off));
  ASSERT_TRUE(mode.AddElement(on));
  source.XMLSaveEnum(&mode, document, root);
  const CXMLElement enumeration = root.selectSingleNode(L"enum");
  // The type stands once on the enum, as DINT with no base type set here, and the element without
  // a type name has no type attribute.
  EXPECT_EQ(W(enumeration.getAttribute(L"baseType")), L"DINT");
  const CXMLElementList elements = enumeration.selectNodes(L"elements/element");
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_FALSE(elements[0].HasAttribute(L"type"));
  EXPECT_EQ(W(elements[1].selectSingleNode(L"value").GetText()), L"5");
}

TEST(NativeXMLTypeWriters, TasksWriteDefaultsAndSkipStrangers) {
  CPlcObjList tasks(false, L"tasks");
  auto* task = new CPlcTask(true);
  task->SetName(L"Slow");
  // The period is written in microseconds and not reduced to a larger unit: 10000 becomes
  // t#10000us.
  task->SetDefaultPeriod(10000);
  tasks.AddTail(task);
  // A variable in the task list is no task. The writer reports one program error, leaves it out
  // and goes on, so the two real tasks around it are both written.
  auto* stranger = new CPlcVar();
  stranger->SetName(L"NoTask");
  tasks.AddTail(stranger);
  auto* second = new CPlcTask(true);
  second->SetName(L"Second");
  second->SetTaskType(TASK_BACKGROUND);
  tasks.AddTail(second);
  CXMLDocument document;
  CXMLElement root = document.appendChild(L"tasks");
  // Has to exist before the writer runs, as it counts the errors raised during its life.
  ProgramErrorCapture capture;
  CPlcSource().XMLSaveTaks(&tasks, root);
  EXPECT_EQ(capture.Count(), 1u);
  const CXMLElementList written = root.selectNodes(L"task");
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(W(written[0].getAttribute(L"interval")), L"t#10000us");
  // A type that was never set is left out instead of being written as a default; the background
  // task shows the attribute when it is set.
  EXPECT_FALSE(written[0].HasAttribute(L"type"));
  // These flags are lower case, unlike the upper-case FALSE of the struct's overlap attribute.
  EXPECT_EQ(W(written[0].getAttribute(L"hidden")), L"false");
  EXPECT_EQ(W(written[0].getAttribute(L"dynamic")), L"false");
  EXPECT_EQ(W(written[1].getAttribute(L"type")), L"background");
}

TEST(NativeXMLTypeWriters, MacroOfAnotherLanguageKeepsItsBody) {
  CPlcMacro macro;
  macro.SetName(L"M");
  macro.SetSourceText(L"LD X");
  macro.SetDescription(L"the \"macro\"");
  CXMLDocument document;
  CXMLElement root = document.appendChild(L"macro");
  CPlcSource().XMLSaveMacro(&macro, document, root);
  const CXMLElement body = root.selectSingleNode(L"sourceCode");
  // With no source type set, the body is written without a type attribute but is not dropped.
  // Setting ST below makes the attribute appear.
  EXPECT_FALSE(body.HasAttribute(L"type"));
  EXPECT_EQ(W(body.GetCDATAText()), L"LD X");
  EXPECT_EQ(W(root.selectSingleNode(L"descr").GetText()), L"the \"macro\"");
  // The object must come out of the save as it went in: preparing the quotes for XML may not alter
  // the stored description.
  EXPECT_EQ(W(macro.GetDescription()), L"the \"macro\"");
  macro.SetSourceType(TYSOURCE_ST);
  // A new document keeps the first sourceCode element out of the second lookup.
  CXMLDocument again;
  CXMLElement other = again.appendChild(L"macro");
  CPlcSource().XMLSaveMacro(&macro, again, other);
  EXPECT_EQ(W(other.selectSingleNode(L"sourceCode").getAttribute(L"type")), L"ST");
}

TEST(NativeXMLTypeWriters, GlobalGroupsBySection) {
  CPlcObjList groups(false, L"groups");
  auto* retain = new CPlcVarGroup(L"Kept");
  retain->AddVar(Var(L"hours", L"UDINT", ATTVAR_RETAIN));
  auto* mixed = new CPlcVarGroup(L"Mixed");
  mixed->AddVar(Var(L"run", L"BOOL", ATTVAR_NONE));
  // One plain and one constant variable in the same group force it to be split over two sections.
  mixed->AddVar(Var(L"MAX", L"INT", ATTVAR_CONSTANT));
  auto* empty = new CPlcVarGroup(L"Empty");
  empty->SetTitle(L"Later");
  groups.AddTail(retain);
  groups.AddTail(mixed);
  groups.AddTail(empty);

  CXMLDocument document;
  CXMLElement root = document.appendChild(L"main");
  CPlcSource source;
  source.XMLSaveGlobalVarGroups(&groups, document, root);
  EXPECT_EQ(Children(root),
            (std::vector<std::wstring>{L"globalVars", L"retainVars", L"constantVars", L"iecVarsDeclaration"}));
  auto names = [&](const wchar_t* section) {
    std::vector<std::wstring> out;
    for (const CXMLElement& group : root.selectSingleNode(section).selectNodes(L"group"))
      out.push_back(W(group.getAttribute(L"name")));
    return out;
  };
  // Mixed is listed here for run and again under constantVars for MAX. Empty has no variable to
  // choose a section by and goes to globalVars, while Kept, with its single RETAIN variable, stays
  // out.
  EXPECT_EQ(names(L"globalVars"), (std::vector<std::wstring>{L"Mixed", L"Empty"}));
  EXPECT_EQ(names(L"retainVars"), (std::vector<std::wstring>{L"Kept"}));
  EXPECT_EQ(names(L"constantVars"), (std::vector<std::wstring>{L"Mixed"}));
  // The declaration part is not split: each group appears once, in list order.
  EXPECT_EQ(names(L"iecVarsDeclaration"), (std::vector<std::wstring>{L"Kept", L"Mixed", L"Empty"}));
  EXPECT_FALSE(root.selectSingleNode(L"constantVars/group/const").empty());

  CXMLDocument one;
  CXMLElement main = one.appendChild(L"main");
  CPlcSource form;
  // With this format all three groups stand under constantVars, although only Mixed holds a
  // constant. The variable is then a var element with an attribute, where the format above uses a
  // const element.
  form.SetUseNQRVFormatForGlobalVars(true);
  form.XMLSaveGlobalVarGroups(&groups, one, main);
  EXPECT_EQ(main.selectNodes(L"constantVars/group").size(), 3u);
  const CXMLElement constant = main.selectSingleNode(L"constantVars/group/var");
  ASSERT_FALSE(constant.empty());
  EXPECT_EQ(W(constant.getAttribute(L"attribute")), L"constant");
}

TEST(NativeXMLTypeWriters, BinaryObjects) {
  const unsigned char code[] = {1, 2, 3};
  auto plain = std::make_shared<CPlcBinaryBlob>(CString(L"B"), CString(L"9"), CString(L"arm"), code, 3,
                                                std::vector<CPlcBinaryVariable>{}, std::map<CString, int>{}, 255, 3,
                                                0, 0, 16, 4, 8);
  CXMLDocument document;
  CXMLElement parent;
  CPlcSource source;
  EXPECT_TRUE(source.XMLSaveBinaryBlob(plain, document, parent));
  const CXMLElement binary = document.getDocumentElement();
  EXPECT_EQ(Children(binary), (std::vector<std::wstring>{L"code"}));
  const CXMLElement element = binary.selectSingleNode(L"code");
  // Offsets are hexadecimal and sizes decimal: 255 gives 0xff and 16 gives 0x10, but the text size
  // 3 stays 3.
  EXPECT_EQ(W(element.getAttribute(L"textOffset")), L"0xff");
  EXPECT_EQ(W(element.getAttribute(L"dataOffset")), L"0x10");
  EXPECT_EQ(W(element.getAttribute(L"textSize")), L"3");
  // The bytes are written as Base64: 1, 2, 3 split into the six-bit values 0, 16, 8, 3, which are
  // the letters A, Q, I, D.
  EXPECT_EQ(W(element.GetText()), L"AQID");

  std::vector<CPlcBinaryVariable> one{CPlcBinaryVariable(L"v", 4, BINARY_SECTION_NOTINITED, 0)};
  // Listed with b first, but the map orders its entries by name, so a is the first function
  // written.
  std::map<CString, int> functions{{L"b", 2}, {L"a", 1}};
  auto located = std::make_shared<CPlcBinaryBlob>(CString(L"C"), CString(L"1"), CString(L"arm"), code, 3, one,
                                                  functions, 0, 3, 0, 0, 0, 0, 0);
  CXMLDocument second;
  CXMLElement root = second.appendChild(L"binaries");
  EXPECT_TRUE(source.XMLSaveBinaryBlob(located, second, root));
  const CXMLElement written = root.selectSingleNode(L"binary");
  EXPECT_EQ(Children(written), (std::vector<std::wstring>{L"code", L"constants", L"initedVars", L"vars", L"codeRefs",
                                                          L"functions"}));
  EXPECT_EQ(written.selectNodes(L"vars/sym").size(), 1u);
  // One variable brings out the section elements together, so those with nothing to hold are
  // present and empty.
  EXPECT_FALSE(written.selectSingleNode(L"constants").hasChildNodes());
  EXPECT_EQ(W(written.selectNodes(L"functions/function")[0].getAttribute(L"name")), L"a");

  // A section value the writer does not handle makes the save return false. The code element was
  // added before that point and stays, so a caller that gets false is left with a partial binary
  // element.
  std::vector<CPlcBinaryVariable> bad{CPlcBinaryVariable(L"w", 4, static_cast<BinarySection>(9), 0)};
  auto wrong = std::make_shared<CPlcBinaryBlob>(CString(L"D"), CString(L"2"), CString(L"arm"), code, 3, bad,
                                                functions, 0, 3, 0, 0, 0, 0, 0);
  CXMLDocument third;
  CXMLElement list = third.appendChild(L"binaries");
  EXPECT_FALSE(source.XMLSaveBinaryBlob(wrong, third, list));
  EXPECT_EQ(Children(list.selectSingleNode(L"binary")), (std::vector<std::wstring>{L"code"}));
}

}  // namespace
