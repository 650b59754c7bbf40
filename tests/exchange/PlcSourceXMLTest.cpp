// The native project XML writers: the elements each writer makes, and the
// round trip of each unit kind through its class reader.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "core/RKPlcCmpApp.h"
#include "exchange/PlcSource.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"
#include "types/PlcIECDeclaration.h"
#include "types/PlcVar.h"

namespace {

// The class is always local; a test that needs another one changes it afterwards. The pointer
// either goes into a unit's list or, in VariableElements, is deleted by the test itself.
CPlcVar* NewVar(const wchar_t* name, const wchar_t* type, CPlcObject* owner, ATTVAR attr = ATTVAR_NONE) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->SetOwner(owner);
  var->SetClass(CLASSVAR_LOCAL);
  var->SetAttr(attr);
  return var;
}

// Gives the comparisons a string with value semantics, so that EXPECT_EQ with a literal compares
// text and not addresses.
std::wstring W(const CString& text) { return std::wstring(text.GetString()); }

// The element of a unit written by write, as markup.
template <typename Write>
CXMLElement WriteUnit(CXMLDocument& document, const wchar_t* name, Write write) {
  // The writer is new for each call and is not switched to the documentation form. The element
  // belongs to the caller's document, so the caller keeps that document for as long as it uses the
  // result.
  CXMLElement element = document.appendChild(name);
  CPlcSource source;
  write(source, document, element);
  return element;
}

// A document read back from the markup of an element (as a file would be).
CXMLElement Reparse(const CXMLElement& element, CXMLDocument& document) {
  // The document comes from the caller because the returned element is part of it. A failed load
  // is recorded here, and the test goes on.
  EXPECT_TRUE(document.loadXML(element.GetXML().GetString()));
  return document.getDocumentElement();
}

// Writes the same unit twice, first without variables and then with one. An empty program still
// gets a vars element without children, and a retained local goes to localVars, marked by an
// attribute.
TEST(NativeXMLWriters, ProgramSectionsAndLocals) {
  CPlcProgram unit;
  unit.SetName(L"P");
  unit.SetSourceType(TYSOURCE_ST);
  CXMLDocument empty;
  CXMLElement bare = WriteUnit(empty, L"program", [&](CPlcSource& s, CXMLDocument& d, CXMLElement& e) {
    s.XMLSaveProgram(&unit, d, e);
  });
  ASSERT_FALSE(bare.selectSingleNode(L"vars").empty());
  EXPECT_FALSE(bare.selectSingleNode(L"vars").hasChildNodes());

  // Added only after the first write; a second document is used because an XML document has a
  // single root element.
  unit.AccessVarList().AddTail(NewVar(L"kept", L"INT", &unit, ATTVAR_RETAIN));
  CXMLDocument document;
  CXMLElement element = WriteUnit(document, L"program", [&](CPlcSource& s, CXMLDocument& d, CXMLElement& e) {
    s.XMLSaveProgram(&unit, d, e);
  });
  const CXMLElement var = element.selectSingleNode(L"vars/localVars/var");
  ASSERT_FALSE(var.empty());
  EXPECT_EQ(W(var.getAttribute(L"attribute")), L"retain");
  EXPECT_TRUE(element.selectSingleNode(L"vars/localConsts").empty());
}

// Writing changes the unit here: a result type without a name is turned into void, which IsVoid
// shows afterwards, and the element is present but empty.
TEST(NativeXMLWriters, FunctionWithoutReturnTypeBecomesVoid) {
  CPlcFunction unit;
  unit.SetName(L"F");
  unit.AccessResultVar().GetType().SetType(TYVAR_INT, TYVAR_NONE, 0);
  // The code above stays INT, so only the missing name can make the function void.
  unit.AccessResultVar().GetType().SetName(L"");
  CXMLDocument document;
  CXMLElement element = WriteUnit(document, L"function", [&](CPlcSource& s, CXMLDocument& d, CXMLElement& e) {
    s.XMLSaveFunction(&unit, d, e);
  });
  const CXMLElement result = element.selectSingleNode(L"returnValue");
  ASSERT_FALSE(result.empty());
  EXPECT_EQ(W(result.GetText()), L"");
  EXPECT_TRUE(unit.IsVoid());
}

// One variable with what must and must not be written for it. Absent keys use the same form as the
// attribute keys, and the name serves only to label failures.
struct VarCase {
  const wchar_t* name;
  std::vector<std::pair<const wchar_t*, const wchar_t*>> attributes;  // on the element or, "address/x", its address
  std::vector<const wchar_t*> absent;
};

TEST(NativeXMLWriters, VariableElements) {
  CPlcProgram owner;
  // Holds plain pointers: the owner is set on each variable, but none is added to the owner's
  // list, so the loop below deletes them.
  std::vector<std::pair<CPlcVar*, VarCase>> cases;
  {
    CPlcVar* v = NewVar(L"a", L"INT", &owner);
    // An array from 0 to 9 is written by its size alone, 9 - 0 + 1 = 10, in dim0.
    v->GetDims()[0].SetMinIndex(0, false);
    v->GetDims()[0].SetMaxIndex(9, false);
    cases.push_back({v, {L"a", {{L"dim0", L"10"}}, {L"idxMin0", L"idx0"}}});
  }
  {
    CPlcVar* v = NewVar(L"b", L"INT", &owner);
    // An array from 1 to 10 also has ten elements, but its lower bound is not 0. Both bounds are
    // written, 1 and 10, and dim0 is left out, as the size alone would not tell where it starts.
    v->GetDims()[0].SetMinIndex(1, false);
    v->GetDims()[0].SetMaxIndex(10, false);
    cases.push_back({v, {L"b", {{L"idxMin0", L"1"}, {L"idx0", L"10"}}, {L"dim0"}}});
  }
  {
    CPlcVar* v = NewVar(L"c", L"BOOL", &owner);
    // The location is taken apart into its pieces: I, X and then the three numbers 1, 2 and 3 as
    // index, subIndex and bitIndex.
    ASSERT_TRUE(v->SetLocation(CString(L"%IX1.2.3")));
    cases.push_back({v,
                     {L"c",
                      {{L"address/type", L"I"},
                       {L"address/typeVar", L"X"},
                       {L"address/index", L"1"},
                       {L"address/subIndex", L"2"},
                       {L"address/bitIndex", L"3"}},
                      {}}});
  }
  {
    CPlcVar* v = NewVar(L"d", L"BOOL", &owner);
    // A location whose place is still open is kept as a star in the index attribute.
    ASSERT_TRUE(v->SetLocation(CString(L"%Q*")));
    cases.push_back({v, {L"d", {{L"address/type", L"Q"}, {L"address/index", L"*"}}, {}}});
  }
  {
    CPlcVar* v = NewVar(L"e", L"BOOL", &owner);
    ASSERT_TRUE(v->SetLocation(CString(L"%IX0.0")));
    // The variable has a full location, but as an external one it must be written without an
    // address.
    v->SetClass(CLASSVAR_EXTERNAL);
    cases.push_back({v, {L"e", {}, {L"address/type"}}});
  }
  for (auto& [var, expected] : cases) {
    SCOPED_TRACE(testing::Message() << CStringToStdString(CString(expected.name)));
    CXMLDocument document;
    CXMLElement parent = document.appendChild(L"localVars");
    CPlcSource source;
    EXPECT_TRUE(source.XMLWriteVar(var, document, parent));
    const CXMLElement element = parent.selectSingleNode(L"var");
    ASSERT_FALSE(element.empty());
    // Looks up one key. "address/type" is split at the slash into the child address and its
    // attribute type; a key without a slash is read from the var element itself. The flag tells a
    // missing attribute from an empty one.
    auto value = [&](const wchar_t* key, bool& present) {
      std::wstring path(key);
      const std::size_t slash = path.find(L'/');
      CXMLElement at = element;
      if (slash != std::wstring::npos) {
        at = element.selectSingleNode(path.substr(0, slash).c_str());
        path = path.substr(slash + 1);
      }
      // The test for an empty element comes first, so that a variable without an address child
      // counts as not present and is not asked for attributes.
      present = !at.empty() && at.HasAttribute(path.c_str());
      return present ? W(at.getAttribute(path.c_str())) : std::wstring();
    };
    for (const auto& [key, text] : expected.attributes) {
      bool present = false;
      EXPECT_EQ(value(key, present), text) << CStringToStdString(CString(key));
      EXPECT_TRUE(present);
    }
    for (const wchar_t* key : expected.absent) {
      bool present = true;
      value(key, present);
      EXPECT_FALSE(present) << CStringToStdString(CString(key));
    }
    // Nothing else holds the variable, and the written markup no longer needs it.
    delete var;
  }
}

// Three small writers: a declaration that is not active, a graphical body without content, and the
// location attribute.
TEST(NativeXMLWriters, DeclarationBodyAndLocation) {
  CXMLDocument document;
  CXMLElement root = document.appendChild(L"x");
  CPlcSource source;
  CPlcIECDeclaration inactive;
  // The text is set but the declaration is not made active. Only active="FALSE" is written;
  // neither the text nor a valid attribute appears.
  inactive.SetIECDeclarationString(L"VAR x : INT; END_VAR");
  source.XMLSaveIecVarDeclaration(inactive, root);
  const CXMLElement declaration = root.selectSingleNode(L"iecDeclaration");
  EXPECT_EQ(W(declaration.getAttribute(L"active")), L"FALSE");
  EXPECT_FALSE(declaration.HasAttribute(L"valid"));
  EXPECT_FALSE(declaration.hasChildNodes());

  CPlcProgram unit;
  unit.SetName(L"G");
  // No source is set for this body. The type attribute and an FBD child must be there all the
  // same, and the child stays empty.
  unit.SetSourceType(TYSOURCE_FBD);
  CXMLDocument unitDocument;
  CXMLElement element = WriteUnit(unitDocument, L"program", [&](CPlcSource& s, CXMLDocument& d, CXMLElement& e) {
    s.XMLSaveProgram(&unit, d, e);
  });
  const CXMLElement body = element.selectSingleNode(L"sourceCode");
  EXPECT_EQ(W(body.getAttribute(L"type")), L"FBD");
  const CXMLElement fbd = body.selectSingleNode(L"FBD");
  ASSERT_FALSE(fbd.empty());
  EXPECT_FALSE(fbd.hasChildNodes());

  source.XMLWriteLocation(&unit, root);
  EXPECT_EQ(W(root.getAttribute(L"location")), L"$$MODULENAME:*");
}

// ---------------------------------------------------------------------------
// Round trips: written, read by the class reader, written again.

class NativeXMLRoundTrip : public testing::Test {
 protected:
  // Handed to the class reader in each trip. The fixture is built anew for each test, so no errors
  // carry over.
  CPlcModule module{L"Plant", PLCMODULE_STANDARD};
  CPlcErrors errors;

  // Writes the unit, parses the markup, reads it into the second object and writes that one again.
  // It returns the first markup, so that a test can also search it. The name attribute is set here
  // on both passes, before the writer runs, because the reader is given the whole element.
  template <typename T, typename Write>
  std::wstring Trip(T& unit, T& read, const wchar_t* name, Write write) {
    CXMLDocument first;
    CXMLElement written = WriteUnit(first, name, [&](CPlcSource& s, CXMLDocument& d, CXMLElement& e) {
      e.setAttribute(L"name", unit.GetName().Get());
      write(s, &unit, d, e);
    });
    CXMLDocument parsed;
    const CXMLElement element = Reparse(written, parsed);
    EXPECT_TRUE(read.CreateFromXMLNode(element, &module, &errors));
    CXMLDocument second;
    CXMLElement again = WriteUnit(second, name, [&](CPlcSource& s, CXMLDocument& d, CXMLElement& e) {
      e.setAttribute(L"name", read.GetName().Get());
      write(s, &read, d, e);
    });
    // Equal markup shows that the reader lost nothing the writer puts out. It cannot show a
    // property the writer leaves out, since that would be missing from both texts.
    EXPECT_EQ(W(written.GetXML()), W(again.GetXML()));
    std::list<CCompareDiffField> fields;
    std::list<CCompareDiffItem> items;
    // Compares the objects themselves, where 0 means no difference; this complements the
    // comparison of the markup.
    EXPECT_EQ(unit.Compare(read, COMPARE_GROUPED, fields, items), 0);
    return W(written.GetXML());
  }
};

TEST_F(NativeXMLRoundTrip, ProgramKeepsTextsRetainLocalsDatesAndQuotes) {
  CPlcProgram unit;
  unit.SetName(L"P");
  unit.SetSourceType(TYSOURCE_ST);
  // Contains the three characters that end a CDATA section. Written as they are, they would cut
  // the source short.
  unit.SetSourceCode(L"s := ']]>';");
  unit.SetDescription(L"the \"main\" program");
  // The first second of 2100 in UTC. It is larger than 2147483647, so it would not survive a
  // signed 32-bit number.
  unit.SetCreationDate(CTime(4102444800LL));
  // One second before the epoch. It must come back as -1 and not be taken for a missing date.
  unit.SetLastModifiedDate(CTime(-1));
  unit.AccessVarList().AddTail(NewVar(L"kept", L"INT", &unit, ATTVAR_RETAIN));
  CPlcVar* input = NewVar(L"raw", L"BOOL", &unit);
  ASSERT_TRUE(input->SetLocation(CString(L"%I*")));
  unit.AccessVarList().AddTail(input);
  CPlcProgram read;
  const std::wstring xml = Trip(unit, read, L"program", [](CPlcSource& s, CPlcProgram* u, CXMLDocument& d,
                                                           CXMLElement& e) { s.XMLSaveProgram(u, d, e); });
  EXPECT_EQ(W(read.GetSourceCode()), L"s := ']]>';");
  EXPECT_EQ(W(read.GetDescription()), L"the \"main\" program");
  EXPECT_EQ(read.GetCreationDate().GetTime(), 4102444800LL);
  EXPECT_EQ(read.GetLastModifiedDate().GetTime(), -1);
  // Both variables come back in their old order: the retained one first, the one with the open
  // location last.
  ASSERT_EQ(read.GetVarList().GetCount(), 2);
  EXPECT_EQ(CPlcObject::GetAsVar(read.GetVarList().front())->GetAttr(), ATTVAR_RETAIN);
  EXPECT_TRUE(CPlcObject::GetAsVar(read.GetVarList().back())->GetLocation().IsUnspecified());
  // The terminator is split over two sections: the first ends after the two brackets and the next
  // begins with the angle bracket, so a parser joins them into the original text.
  EXPECT_NE(xml.find(L"]]]]><![CDATA[>"), std::wstring::npos);
}

// An SFC body can be held as markup or as plain text. The function carries the first form and the
// method of the block the second, and both have to come back.
TEST_F(NativeXMLRoundTrip, FunctionWithSFCBodyAndMethodsOfABlock) {
  const CString chart(L"<SFC><step name=\"S1\" initial=\"TRUE\"/></SFC>");
  CPlcFunction function;
  function.SetName(L"F");
  function.AccessResultVar().GetType().SetType(L"INT");
  function.SetSourceType(TYSOURCE_SFC);
  function.SetSourceCode(chart);
  CPlcFunction readFunction;
  Trip(function, readFunction, L"function",
       [](CPlcSource& s, CPlcFunction* u, CXMLDocument& d, CXMLElement& e) { s.XMLSaveFunction(u, d, e); });
  EXPECT_EQ(readFunction.GetSrcType(), TYSOURCE_SFC);
  // Looks for the step element only, so the test does not demand that the markup keeps its exact
  // spelling.
  EXPECT_NE(W(readFunction.GetSourceCode()).find(L"<step"), std::wstring::npos);

  CPlcFunctionBlock block;
  block.SetName(L"FB");
  block.SetSourceType(TYSOURCE_IL);
  auto* method = new CPlcMethod(&block);
  method->SetName(L"Run");
  method->SetSourceType(TYSOURCE_SFC);
  // This is text and not markup, though the type is SFC; it must come back character for
  // character.
  method->SetSourceCode(L"INITIAL_STEP S1: END_STEP");
  method->SetExcludeFromBuild(true);
  method->SetVisibility(VISIBILITY_PROTECTED);
  ASSERT_TRUE(block.AddMethod(method));
  CPlcFunctionBlock readBlock;
  Trip(block, readBlock, L"functionBlock", [](CPlcSource& s, CPlcFunctionBlock* u, CXMLDocument& d,
                                               CXMLElement& e) { s.XMLSaveFunctionBlock(u, d, e); });
  ASSERT_EQ(readBlock.GetMethods().GetCount(), 1);
  // The list holds general objects, so the cast also checks that the reader made a method.
  const auto* readMethod = dynamic_cast<const CPlcMethod*>(readBlock.GetMethods().front());
  ASSERT_NE(readMethod, nullptr);
  EXPECT_TRUE(readMethod->GetExcludeFromBuild());
  EXPECT_EQ(readMethod->GetVisibility(), VISIBILITY_PROTECTED);
  EXPECT_EQ(W(readMethod->GetSourceCode()), L"INITIAL_STEP S1: END_STEP");
}

// Goes through the steps of Trip without comparing the objects, and looks at the first markup
// before it is read. The hidden and build flags have to survive on the interface, and the hidden
// flag on its prototype too.
TEST_F(NativeXMLRoundTrip, HiddenInterfaceWithPrototype) {
  CPlcInterface unit;
  unit.SetName(L"IMotor");
  unit.SetHidden(true);
  unit.SetExcludeFromBuild(true);
  auto* prototype = new CPlcMethodPrototype(&unit);
  prototype->SetName(L"Start");
  prototype->SetHidden(true);
  // Takes away the name of the result type, which leads to the text "Undefined" checked below.
  prototype->AccessResultVar().GetType().SetName(L"");
  ASSERT_TRUE(unit.AddMethodPrototype(prototype));
  CXMLDocument document;
  CXMLElement written = WriteUnit(document, L"interface", [&](CPlcSource& s, CXMLDocument& d, CXMLElement& e) {
    e.setAttribute(L"name", unit.GetName().Get());
    s.XMLSaveInterface(&unit, d, e);
  });
  // A prototype without a result type is named "Undefined".
  EXPECT_EQ(W(written.selectSingleNode(L"methodPrototypes/methodPrototype/returnValue").GetText()), L"Undefined");
  CXMLDocument parsed;
  CPlcInterface read;
  ASSERT_TRUE(read.CreateFromXMLNode(Reparse(written, parsed), &module, &errors));
  EXPECT_TRUE(read.IsHidden());
  EXPECT_TRUE(read.GetExcludeFromBuild());
  ASSERT_EQ(read.GetMethodPrototypes().GetCount(), 1);
  EXPECT_TRUE(read.GetMethodPrototypes().front()->IsHidden());
  CXMLDocument second;
  CXMLElement again = WriteUnit(second, L"interface", [&](CPlcSource& s, CXMLDocument& d, CXMLElement& e) {
    e.setAttribute(L"name", read.GetName().Get());
    s.XMLSaveInterface(&read, d, e);
  });
  // Also shows that "Undefined" is stable: read back and written again, it gives the same markup.
  EXPECT_EQ(W(written.GetXML()), W(again.GetXML()));
}

// Three contents for one FBD body: network text is flagged as unconverted, well-formed markup is
// not, and markup that does not load is reported during writing.
TEST(NativeXMLWriters, NetworkTextIsFlaggedAndMarkupThatDoesNotLoadReported) {
  CPlcProgram unit;
  unit.SetName(L"L");
  unit.SetSourceType(TYSOURCE_FBD);
  unit.SetSourceCode(L"NETWORK 1\nLD a\n");
  EXPECT_TRUE(CPlcSource::HasUnconvertedGraphicalBody(&unit));
  unit.SetSourceCode(L"<FBD/>");
  EXPECT_FALSE(CPlcSource::HasUnconvertedGraphicalBody(&unit));
  // The inner element is never closed, so the text looks like markup but does not parse.
  unit.SetSourceCode(L"<FBD><broken></FBD>");
  // Created before the write, so that it receives the report made there.
  ProgramErrorCapture capture;
  CXMLDocument document;
  CXMLElement element = WriteUnit(document, L"program", [&](CPlcSource& s, CXMLDocument& d, CXMLElement& e) {
    s.XMLSaveProgram(&unit, d, e);
  });
  EXPECT_EQ(W(element.selectSingleNode(L"sourceCode").getAttribute(L"type")), L"FBD");
  // The body is dropped as a whole: the sourceCode element keeps its type but gets no children,
  // not even an empty FBD.
  EXPECT_FALSE(element.selectSingleNode(L"sourceCode").hasChildNodes());
  EXPECT_FALSE(capture.Records().empty());
}

}  // namespace
