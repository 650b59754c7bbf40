// Programs, function blocks, functions and interfaces read from PLCopen XML:
// variables by section with the warnings of what is not carried over, return
// types, inheritance, methods, bodies, refused units, and write-then-read
// giving equal objects.

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

#include "PLCopenTestSupport.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "exchange/XMLHelpers.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

namespace {

using rktest::Child;
using rktest::ChildNames;
using rktest::LoadPLCopen;
using rktest::MessageKeys;
using rktest::Param;
using rktest::ReadBack;
using rktest::Var;
using Keys = std::vector<std::string>;
using Names = std::vector<std::string>;

// Feeds small PLCopen fragments to CreateFromPLCopenXML of programs, function blocks, functions
// and interfaces, and checks the resulting objects together with the message keys collected in
// CPlcErrors. Section and Pou assemble the XML text and LoadPLCopen turns it into elements, while
// Make, Read and Counts let one table of cases run over the different unit classes. The round-trip
// tests go the other way first: they save an object with SaveToPLCopenXML, load the output into
// another document, read it into a fresh object and compare the two with Differences. A document
// must outlive the elements taken from it, so the tests keep each one in a local variable.
int Differences(const CPlcObject& a, const CPlcObject& b, CString* first) {
  std::list<CCompareDiffField> fields;
  std::list<CCompareDiffItem> items;
  const int n = a.Compare(b, COMPARE_FLAT, fields, items);
  // The name stored in first serves the failure text; the returned count alone decides whether the
  // objects are equal.
  if (!fields.empty()) *first = fields.front().GetKey();
  // Else the first field of the first differing member (a variable, a method).
  for (const CCompareDiffItem& item : items) {
    if (!first->IsEmpty()) break;
    // A member found on one side only has just one object, so the other pointer is the fallback.
    const CPlcObject* object = item.GetPlcObject1() ? item.GetPlcObject1() : item.GetPlcObject2();
    if (object) *first = object->GetName().Get();
    if (!item.GetFields().empty()) *first += L": " + item.GetFields().front().GetKey();
  }
  return n;
}

// Gives every variable the type INT. The flags are pasted unchanged into the start tag, so they
// must be complete attributes or an empty string, and the names are not escaped.
CString Section(const wchar_t* name, const wchar_t* flags, std::initializer_list<const wchar_t*> vars) {
  CString text = CString(L"<") + name + L" " + flags + L">";
  for (const wchar_t* var : vars) text += CString(L"<variable name=\"") + var + L"\"><type><INT/></type></variable>";
  return text + L"</" + name + L">";
}

const wchar_t* const kStBody = L"<body><ST><x:xhtml>x := 1;</x:xhtml></ST></body>";

// The pouType is functionBlock whatever class reads the text, because Read chooses the class from
// its Kind argument. The interface argument may hold a return type or addData as well as variable
// sections; extra goes after the body, at the level where the method blocks are expected.
CString Pou(const CString& interface, const CString& body = kStBody, const CString& extra = L"") {
  return L"<pou name=\"U\" pouType=\"functionBlock\"><interface>" + interface + L"</interface>" + body + extra +
         L"</pou>";
}

enum Kind { PROGRAM, BLOCK, FUNCTION };

// Returns the base class pointer so that the table tests can treat the three classes alike; the
// kind has to be kept beside it for Read.
std::unique_ptr<CPlcProgram> Make(Kind kind) {
  switch (kind) {
    case PROGRAM: return std::make_unique<CPlcProgram>();
    case BLOCK: return std::make_unique<CPlcFunctionBlock>();
    default: return std::make_unique<CPlcFunction>();
  }
}

// The casts are unchecked, so kind must be the one the unit was made with. They make the call go
// to the reader of the class itself, with the full argument list. A false result means the unit
// was refused. The fixed name Module is what the tests later look for in the source references.
bool Read(Kind kind, CPlcProgram& unit, const CXMLElement& pou, CPlcErrors* errors, CPlcModuleSymbols* symbols = nullptr,
          CPlcModule* module = nullptr) {
  switch (kind) {
    case PROGRAM: return unit.CreateFromPLCopenXML(pou, errors, symbols, module, false, L"Module");
    case BLOCK:
      return static_cast<CPlcFunctionBlock&>(unit).CreateFromPLCopenXML(pou, errors, symbols, module, false,
                                                                         L"Module");
    default:
      return static_cast<CPlcFunction&>(unit).CreateFromPLCopenXML(pou, errors, symbols, module, false, L"Module");
  }
}

// The list sizes of a unit: locals, constants, inputs, outputs, in-outs, externals.
std::vector<int> Counts(const CPlcProgram& unit) {
  // A program ends with these two counts and the other units with six, so the length of an
  // expected vector depends on the kind.
  std::vector<int> counts{unit.GetVarList().GetCount(), unit.GetConstList().GetCount()};
  if (const auto* fb = unit.GetAsFunctionBlock()) {
    counts.insert(counts.end(), {fb->GetInputVars().GetCount(), fb->GetOutputVars().GetCount(),
                                 fb->GetInOutVars().GetCount(), fb->GetExternalVars().GetCount()});
  } else if (const auto* f = unit.GetAsFunction()) {
    counts.insert(counts.end(), {f->GetInputVars().GetCount(), f->GetOutputVars().GetCount(),
                                 f->GetInOutVars().GetCount(), f->GetExternalVars().GetCount()});
  }
  return counts;
}

TEST(PLCopenUnitImport, SectionsGiveListsAndWarnings) {
  struct Case {
    Kind kind;
    CString interface;
    std::vector<int> counts;
    // Expected in the order they are reported, repeats included.
    Keys messages;
    // The section named by the first message, or null when no message is expected.
    const wchar_t* parameter;
    ATTVAR localAttr = ATTVAR_NONE;  // the attribute of the plain locals
  };
  // In the first row a constant inputVars section with a and b gives two inputs and X0013 twice:
  // the warning comes per variable, not per section. Sections a unit has no list for end up among
  // the locals, so a program with one input and one output has the counts 2 and 0. Constant
  // sections of global or unknown kind fill the constant list instead, the unknown one without a
  // message.
  const Case cases[] = {
      {BLOCK, Section(L"inputVars", L"constant=\"true\" retain=\"yes\"", {L"a", L"b"}), {0, 0, 2, 0, 0, 0},
       {"X0013", "X0013"}, L"inputVars"},
      {BLOCK, Section(L"localVars", L"constant=\"1\"", {L"a", L"b"}), {0, 2, 0, 0, 0, 0}, {}, nullptr},
      {FUNCTION, Section(L"localVars", L"constant=\"1\" retain=\"true\"", {L"a", L"b"}), {0, 2, 0, 0, 0, 0},
       {"X0012", "X0012"}, L"localVars"},
      {BLOCK, Section(L"tempVars", L"", {L"t"}), {1, 0, 0, 0, 0, 0}, {"X0006"}, L"tempVars"},
      {BLOCK, Section(L"globalVars", L"constant=\"TRUE\"", {L"a", L"b"}), {0, 2, 0, 0, 0, 0}, {"X0007", "X0007"},
       L"globalVars"},
      {PROGRAM, Section(L"inputVars", L"", {L"i"}) + Section(L"outputVars", L"", {L"o"}), {2, 0},
       {"X0006", "X0006"}, L"inputVars"},
      // The RETAIN locals the export writes in a section of their own keep RETAIN.
      {PROGRAM, Section(L"localVars", L"retain=\"1\"", {L"r"}) + Section(L"globalVars", L"constant=\"1\"", {L"g"}),
       {1, 1}, {"X0007"}, L"globalVars", ATTVAR_RETAIN},
      {FUNCTION, Section(L"outputVars", L"", {L"o1", L"o2"}), {0, 0, 0, 2, 0, 0}, {}, nullptr},
      {FUNCTION, Section(L"outputVars", L"constant=\"1\"", {L"o"}) + Section(L"inOutVars", L"", {L"io"}),
       {0, 0, 0, 1, 1, 0}, {"X0009"}, L"outputVars"},
      {FUNCTION, Section(L"otherVars", L"constant=\"1\" retain=\"1\"", {L"x"}), {0, 1, 0, 0, 0, 0}, {}, nullptr},
      {BLOCK, Section(L"externalVars", L"retain=\"true\"", {L"e"}), {0, 0, 0, 0, 0, 1}, {"X0021"}, L"externalVars"},
      {BLOCK, Section(L"inOutVars", L"constant=\"1\" retain=\"1\"", {L"io"}), {0, 0, 0, 0, 1, 0}, {"X0015"},
       L"inOutVars"},
  };
  for (const Case& c : cases) {
    CXMLDocument doc;
    auto unit = Make(c.kind);
    CPlcErrors errors;
    ASSERT_TRUE(Read(c.kind, *unit, LoadPLCopen(doc, Pou(c.interface)), &errors)) << c.interface.GetString();
    EXPECT_EQ(Counts(*unit), c.counts) << c.interface.GetString();
    EXPECT_EQ(MessageKeys(errors), c.messages) << c.interface.GetString();
    if (c.parameter) {
      // Message 0, parameter 1. In the row with RETAIN locals and constant globals the first
      // message names globalVars, because the locals cause none.
      EXPECT_EQ(Param(errors, 0, 1), CString(c.parameter));
    }
    // CONSTANT only on local constants, RETAIN only on the locals of a retain
    // section; every variable owned by the unit.
    std::vector<const CPlcObjList*> lists{&unit->GetVarList(), &unit->GetConstList()};
    if (const auto* fb = unit->GetAsFunctionBlock())
      lists.insert(lists.end(), {&fb->GetInputVars(), &fb->GetOutputVars(), &fb->GetInOutVars(),
                                 &fb->GetExternalVars()});
    for (const CPlcObjList* list : lists) {
      for (CPlcObject* object : *list) {
        const CPlcVar* var = object->GetAsVar();
        // The expected attribute follows from the list that holds the variable, recognised by its
        // address. An input from a section marked constant must therefore have lost the mark,
        // while a local from a retain section keeps RETAIN.
        EXPECT_EQ(var->GetAttr(), list == &unit->GetConstList() ? ATTVAR_CONSTANT
                                  : list == &unit->GetVarList()   ? c.localAttr
                                                                  : ATTVAR_NONE)
            << var->GetName().GetString();
        EXPECT_EQ(var->GetOwner(), unit.get());
        // The variables carry the module name too, not just the unit.
        EXPECT_EQ(var->GetSourceRef().GetSourceName(), CString(L"Module"));
      }
    }
    EXPECT_EQ(unit->GetName().Get(), CString(L"U"));
    EXPECT_EQ(unit->GetSourceRef().GetSourceName(), CString(L"Module"));
  }
}

TEST(PLCopenUnitImport, ReturnTypes) {
  struct Case {
    const wchar_t* returnType;
    TYVAR type;
    const wchar_t* name;
    // Zero means that the length is not checked.
    int length;
    int dims;
  };
  // For an array the type is that of its elements: bounds 1 to 5 over INT give INT with one
  // dimension. The last row has no return type at all and yields BOOL without a message.
  const Case cases[] = {
      {L"<returnType><derived name=\"S\"/></returnType>", TYVAR_DERIVED, L"S", 0, 0},
      {L"<returnType><string length=\"80\"/></returnType>", TYVAR_STRING, L"STRING", 80, 0},
      {L"<returnType><array><dimension lower=\"1\" upper=\"5\"/><baseType><INT/></baseType></array></returnType>",
       TYVAR_INT, L"INT", 0, 1},
      {L"", TYVAR_BOOL, L"BOOL", 0, 0},
  };
  for (const Case& c : cases) {
    CXMLDocument doc;
    CPlcFunction function;
    CPlcErrors errors;
    ASSERT_TRUE(function.CreateFromPLCopenXML(LoadPLCopen(doc, Pou(c.returnType)), &errors, nullptr, nullptr, false,
                                              L"Module"));
    const CPlcVar& result = function.GetResultVar();
    EXPECT_EQ(result.GetType().GetType(), c.type) << c.returnType;
    EXPECT_EQ(result.GetType().GetName().Get(), CString(c.name)) << c.returnType;
    if (c.length) {
      EXPECT_EQ(result.GetType().GetStrLen(), c.length);
    }
    ASSERT_EQ(result.GetDims().GetNumDims(), c.dims);
    if (c.dims) {
      // The bounds are held as strings, so they are compared as text.
      EXPECT_EQ(result.GetDims()[0].GetMinIndexString(), CString(L"1"));
      EXPECT_EQ(result.GetDims()[0].GetMaxIndexString(), CString(L"5"));
    }
    // The result variable takes the name of the function, U, and has a class of its own.
    EXPECT_EQ(result.GetName().Get(), CString(L"U"));
    EXPECT_EQ(result.GetClass(), CLASSVAR_RESULT);
    EXPECT_EQ(MessageKeys(errors), Keys{});
  }
}

TEST(PLCopenUnitImport, InheritanceAndMethodsOfFunctionBlocks) {
  const CString vendor = PLCOPEN_VENDOR_DATA_BASE;
  // Inheritance sits in the addData of the interface, whereas the methods below sit in the addData
  // of the unit itself.
  const CString interface =
      L"<addData><data name=\"" + vendor + L"pouinheritance\" handleUnknown=\"implementation\"><Inheritance>"
      L"<Extends>Base</Extends><Implements>I1</Implements><Implements>I2</Implements></Inheritance></data></addData>";
  // Three data blocks, of which the middle one has another name and must be passed over although
  // it contains a Method element; X therefore does not appear and the count is 2. M2 has no body,
  // which is accepted for a method without a message, while a unit without a body is refused.
  const CString methods = L"<addData><data name=\"" + vendor + L"method\"><Method name=\"M1\"><interface/>" + kStBody +
                          L"</Method></data><data name=\"" + vendor + L"other\"><Method name=\"X\"/></data>" +
                          L"<data name=\"" + vendor + L"method\"><Method name=\"M2\"><interface/></Method></data>" +
                          L"</addData>";
  CXMLDocument doc;
  CPlcFunctionBlock fb;
  // Set beforehand to show that the interfaces read replace the existing list: the result is I1
  // and I2, not three entries.
  fb.AccessImplementedInterfaces().push_back(CPlcIdent(L"Old"));
  CPlcErrors errors;
  ASSERT_TRUE(fb.CreateFromPLCopenXML(LoadPLCopen(doc, Pou(interface, kStBody, methods)), &errors, nullptr, nullptr,
                                      false, L"Module"));
  EXPECT_EQ(fb.GetExtends().Get(), CString(L"Base"));
  ASSERT_EQ(fb.GetImplementedInterfaces().size(), 2u);
  EXPECT_EQ(fb.GetImplementedInterfaces()[0].Get(), CString(L"I1"));
  EXPECT_EQ(fb.GetImplementedInterfaces()[1].Get(), CString(L"I2"));
  ASSERT_EQ(fb.GetMethods().GetCount(), 2);
  EXPECT_EQ(fb.GetMethods().GetHead()->GetName().Get(), CString(L"M1"));
  EXPECT_EQ(fb.GetMethods().GetTail()->GetName().Get(), CString(L"M2"));
  EXPECT_EQ(fb.GetMethods().GetHead()->GetOwner(), &fb);
  EXPECT_EQ(fb.GetMethods().GetHead()->GetAsMethod()->GetSourceCode(), CString(L"x := 1;"));

  // Without the block both stay as they are.
  CPlcFunctionBlock plain;
  plain.SetExtends(CPlcIdent(L"Kept"));
  ASSERT_TRUE(plain.CreateFromPLCopenXML(LoadPLCopen(doc, Pou(L"")), &errors, nullptr, nullptr, false, L"Module"));
  EXPECT_EQ(plain.GetExtends().Get(), CString(L"Kept"));
  // The same error list served both reads, so this one check covers the two of them.
  EXPECT_EQ(MessageKeys(errors), Keys{});
}

TEST(PLCopenUnitImport, BodiesAndRefusedUnits) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  // Handed over for the ladder body only; the plain text bodies below are read with null for both.
  CPlcModuleSymbols symbols(&module, true, false);
  // A minimal network: a title element, the left rail with id 0, and a coil for Lamp whose input
  // refers to that id.
  const CString ld =
      L"<body><LD><vendorElement localId=\"100\"><addData><data name=\"http://www.3s-software.com/plcopenxml/"
      L"fbdelementtype\"><ElementType xmlns=\"\">networktitle</ElementType></data></addData></vendorElement>"
      L"<leftPowerRail localId=\"0\"><connectionPointOut/></leftPowerRail><coil localId=\"3\"><connectionPointIn>"
      L"<connection refLocalId=\"0\"/></connectionPointIn><variable>Lamp</variable></coil></LD></body>";
  for (Kind kind : {PROGRAM, BLOCK, FUNCTION}) {
    CXMLDocument doc;
    CPlcErrors errors;
    auto ladder = Make(kind);
    ASSERT_TRUE(Read(kind, *ladder, LoadPLCopen(doc, Pou(L"", ld)), &errors, &symbols, &module));
    EXPECT_EQ(ladder->GetSrcType(), TYSOURCE_LD2);
    // The graphic body is converted to LD2 text, which must begin with its own tag at position 0.
    EXPECT_EQ(ladder->GetSourceCode().Find(L"<LD2"), 0);
    auto il = Make(kind);
    // The text sits in a paragraph element here instead of the xhtml element used by the ST body,
    // and is still taken over.
    ASSERT_TRUE(Read(kind, *il, LoadPLCopen(doc, Pou(L"", L"<body><IL><x:p>LD a</x:p></IL></body>")), &errors));
    EXPECT_EQ(il->GetSrcType(), TYSOURCE_IL);
    EXPECT_EQ(il->GetSourceCode(), CString(L"LD a"));
    EXPECT_EQ(MessageKeys(errors), Keys{});

    // Describes the last message of a refusal; a null p2 leaves the second parameter unchecked.
    struct Refused {
      CString pou;
      Keys messages;
      const wchar_t* p1;
      const wchar_t* p2;
    };
    // In the first row the variables are read before the body is refused, so X0006 precedes the
    // error. The error names the body's language, or an empty string when the body is absent or
    // has no content. The last two rows spell out the pou element because Pou always writes a
    // name; a missing name and an empty one are refused alike.
    const Refused refused[] = {
        {Pou(Section(L"tempVars", L"", {L"t"}), L"<body><FBD/></body>"), {"X0006", "E:X0000"}, L"FBD", nullptr},
        {Pou(L"", L"<body><SFC/></body>"), {"E:X0000"}, L"SFC", nullptr},
        {Pou(L"", L""), {"E:X0000"}, L"", nullptr},
        {Pou(L"", L"<body/>"), {"E:X0000"}, L"", nullptr},
        {L"<pou pouType=\"program\"><interface/>" + CString(kStBody) + L"</pou>", {"E:X0040"}, L"pou", L"no name"},
        {L"<pou name=\"\"><interface/>" + CString(kStBody) + L"</pou>", {"E:X0040"}, L"pou", L"no name"},
    };
    for (const Refused& r : refused) {
      CPlcErrors messages;
      auto unit = Make(kind);
      EXPECT_FALSE(Read(kind, *unit, LoadPLCopen(doc, r.pou), &messages)) << r.pou.GetString();
      EXPECT_EQ(MessageKeys(messages), r.messages) << r.pou.GetString();
      // The refusal ends the list: with two messages the index is 1, with one it is 0.
      const int last = messages.size() - 1;
      EXPECT_EQ(Param(messages, last, 1), CString(r.p1));
      if (r.p2) {
        EXPECT_EQ(Param(messages, last, 2), CString(r.p2));
      }
      // The unit is destroyed by the caller: no message points at it.
      for (const PLCERRREC& record : messages) EXPECT_EQ(record.srcRef.m_pObject, nullptr);
    }
  }

  // The abstract mark of a function block's plain-text interface.
  CXMLDocument doc;
  // The word ABSTRACT in the plain-text declaration overrides the language of the body, so the
  // source type is not ST, yet the text of the body is kept. This read also shows that the error
  // list may be null.
  CPlcFunctionBlock abstract;
  ASSERT_TRUE(abstract.CreateFromPLCopenXML(
      LoadPLCopen(doc, Pou(L"", kStBody,
                           CString(L"<addData><data name=\"") + PLCOPEN_VENDOR_DATA_BASE +
                               L"interfaceasplaintext\"><InterfaceAsPlainText><x:xhtml>FUNCTION_BLOCK ABSTRACT U\n"
                               L"VAR END_VAR</x:xhtml></InterfaceAsPlainText></data></addData>")),
      nullptr, nullptr, nullptr, false, L"Module"));
  EXPECT_EQ(abstract.GetSrcType(), TYSOURCE_ABSTRACT);
  EXPECT_EQ(abstract.GetSourceCode(), CString(L"x := 1;"));
}

TEST(PLCopenUnitImport, FailedReadLeavesNoMessagePointingAtTheUnit) {
  // A variable without type cannot be read: the reader leaves with the XML
  // layer's exception, after warnings about the unit and a method.
  const CString methods = CString(L"<addData><data name=\"") + PLCOPEN_VENDOR_DATA_BASE +
                          L"method\"><Method name=\"M\"><interface>" + Section(L"tempVars", L"", {L"t"}) +
                          L"</interface></Method></data></addData>";
  CXMLDocument doc;
  // Held by pointer so that the block can be destroyed before the messages are examined.
  auto fb = std::make_unique<CPlcFunctionBlock>();
  CPlcErrors errors;
  // The second section holds the faulty variable, so the exception comes after the first section
  // has already added its warning.
  EXPECT_THROW(fb->CreateFromPLCopenXML(
                   LoadPLCopen(doc, L"<pou name=\"U\"><interface>" + Section(L"tempVars", L"", {L"t"}) +
                                        L"<inputVars><variable name=\"bad\"/></inputVars></interface>" + kStBody +
                                        methods + L"</pou>"),
                   &errors, nullptr, nullptr, false, L"Module"),
               CXMLException);
  // From here on a message still referring to the block would hold a dangling pointer, which is
  // why the references must have been cleared although the read ended by an exception.
  fb.reset();
  // The warning outlives the failed read. One key remains, although the text has two tempVars
  // sections.
  EXPECT_EQ(MessageKeys(errors), Keys{"X0006"});
  for (const PLCERRREC& record : errors) EXPECT_EQ(record.srcRef.m_pObject, nullptr);
}

// Fills every variable list of the block checked by Counts, so that a section lost in either
// direction shows up as a difference.
TEST(PLCopenUnitImport, FunctionBlockWithMethodsReadsBackEqual) {
  CPlcFunctionBlock fb;
  fb.SetName(L"FB1");
  fb.SetSourceType(TYSOURCE_ST);
  fb.SetSourceCode(L"x := x + 1;\n");
  fb.SetDescription(L"A block");
  fb.SetExtends(CPlcIdent(L"Base"));
  fb.AccessImplementedInterfaces() = {CPlcIdent(L"I1"), CPlcIdent(L"I2")};
  fb.AccessVarList().AddTail(Var(L"x", L"INT"));
  fb.AccessConstList().AddTail(Var(L"k", L"INT", CLASSVAR_LOCAL, ATTVAR_CONSTANT));
  fb.AccessInputVars().AddTail(Var(L"i", L"BOOL", CLASSVAR_INPUT));
  CPlcVar* text = Var(L"o", L"STRING[20]", CLASSVAR_OUTPUT);
  // (a string without a value would come back with the empty string it is written with)
  text->GetInit().SetInitString(L"'x'");
  fb.AccessOutputVars().AddTail(text);
  fb.AccessInOutVars().AddTail(Var(L"io", L"DINT", CLASSVAR_INOUT));
  fb.AccessExternalVars().AddTail(Var(L"e", L"REAL", CLASSVAR_EXTERNAL));
  // One method per language, each with an input, a local and a BOOL result, so both text forms
  // pass through the method writer and reader.
  for (TYSOURCE language : {TYSOURCE_ST, TYSOURCE_IL}) {
    auto* method = new CPlcMethod(&fb);
    method->SetName(language == TYSOURCE_ST ? L"MST" : L"MIL");
    method->SetSourceType(language);
    method->SetSourceCode(language == TYSOURCE_ST ? L"MST := a > 0;" : L"LD a\nGT 0\nST MIL");
    method->AccessInputVars().AddTail(Var(L"a", L"INT", CLASSVAR_INPUT));
    method->AccessVarList().AddTail(Var(L"t", L"INT"));
    method->AccessResultVar().GetType().SetType(L"BOOL");
    fb.AddMethod(method);
  }
  // Takes the output of all three units in this test; each of them is read back through a document
  // of its own.
  CXMLDocument out;
  const CXMLElement written = fb.SaveToPLCopenXML(out);
  CXMLDocument back;
  CPlcFunctionBlock read;
  CPlcErrors errors;
  ASSERT_TRUE(read.CreateFromPLCopenXML(ReadBack(back, written), &errors, nullptr, nullptr, false, L"Module"));
  EXPECT_EQ(MessageKeys(errors), Keys{});
  CString first;
  // Zero differences is the actual demand; first names the place when it fails.
  EXPECT_EQ(Differences(fb, read, &first), 0) << first.GetString();
  ASSERT_EQ(read.GetMethods().GetCount(), 2);
  // The methods keep their order, so the last one is MIL, which was added second.
  EXPECT_EQ(read.GetMethods().GetTail()->GetAsMethod()->GetSrcType(), TYSOURCE_IL);

  // A function and a program alike.
  CPlcFunction function;
  function.SetName(L"F");
  function.SetSourceType(TYSOURCE_IL);
  function.SetSourceCode(L"LD a\nST F");
  function.AccessResultVar().GetType().SetType(L"INT");
  // Makes the result an array from 1 to 4, so the dimension has to survive the round trip as well
  // as the type.
  function.AccessResultVar().GetDims()[0].SetMinIndexString(L"1", false);
  function.AccessResultVar().GetDims()[0].SetMaxIndexString(L"4", true);
  function.AccessInputVars().AddTail(Var(L"a", L"INT", CLASSVAR_INPUT));
  function.AccessOutputVars().AddTail(Var(L"q", L"INT", CLASSVAR_OUTPUT));
  CXMLDocument functionBack;
  CPlcFunction functionRead;
  ASSERT_TRUE(functionRead.CreateFromPLCopenXML(ReadBack(functionBack, function.SaveToPLCopenXML(out)), &errors,
                                                nullptr, nullptr, false, L"Module"));
  EXPECT_EQ(Differences(function, functionRead, &first), 0) << first.GetString();
  CPlcProgram program;
  program.SetName(L"P");
  program.SetSourceType(TYSOURCE_ST);
  program.SetSourceCode(L"F(a := 1);");
  program.AccessVarList().AddTail(Var(L"v", L"INT"));
  CXMLDocument programBack;
  CPlcProgram programRead;
  ASSERT_TRUE(programRead.CreateFromPLCopenXML(ReadBack(programBack, program.SaveToPLCopenXML(out)), &errors,
                                               nullptr, nullptr, false, L"Module"));
  EXPECT_EQ(Differences(program, programRead, &first), 0) << first.GetString();
  // The list is never cleared, so this shows that none of the three reads added a message.
  EXPECT_EQ(MessageKeys(errors), Keys{});
}

// ---- interfaces -----------------------------------------------------------

CString Prototype(const wchar_t* name) {
  // A method without a body: an INT result and one INT input named a.
  return CString(L"<Method name=\"") + name + L"\"><interface><returnType><INT/></returnType>" +
         Section(L"inputVars", L"", {L"a"}) + L"</interface></Method>";
}

TEST(PLCopenInterfaces, ReadWithExtendsAndPrototypes) {
  struct Case {
    CString body;
    const wchar_t* extends;
    int prototypes;
  };
  // The lower-case methods element is read as well. The third row mixes in comments and a
  // processing instruction, which must not stop the scan, repeats M1 and adds a second Methods
  // element: both M1 entries are kept and M3 joins them, giving 3. An interface without content is
  // valid and has no prototypes.
  const Case cases[] = {
      {L"<Inheritance><Extends>IBase</Extends></Inheritance><Methods>" + Prototype(L"M1") + Prototype(L"M2") +
           L"</Methods>",
       L"IBase", 2},
      {L"<methods>" + Prototype(L"M1") + L"</methods>", L"", 1},
      {L"<!-- note --><Inheritance><Extends>IBase</Extends></Inheritance><!-- note --><Methods>" + Prototype(L"M1") +
           L"<?pi x?>" + Prototype(L"M1") + L"</Methods><Methods>" + Prototype(L"M3") + L"</Methods>",
       L"IBase", 3},
      {L"", L"", 0},
  };
  for (const Case& c : cases) {
    CXMLDocument doc;
    CPlcInterface read;
    CPlcErrors errors;
    // Here the module name comes before the error list, the reverse of the order used for units.
    read.CreateFromPLCopenXML(LoadPLCopen(doc, L"<Interface name=\"I1\">" + c.body + L"</Interface>"), L"Module",
                              &errors);
    EXPECT_EQ(read.GetName().Get(), CString(L"I1"));
    EXPECT_EQ(read.GetExtends().Get(), CString(c.extends)) << c.body.GetString();
    ASSERT_EQ(read.GetMethodPrototypes().GetCount(), c.prototypes) << c.body.GetString();
    if (c.prototypes) {
      EXPECT_EQ(read.GetMethodPrototypes().GetHead()->GetName().Get(), CString(L"M1"));
      EXPECT_EQ(read.GetMethodPrototypes().GetHead()->GetOwner(), &read);
    }
    // Only the first row has two prototypes, and its last one must be M2.
    if (c.prototypes == 2) {
      EXPECT_EQ(read.GetMethodPrototypes().GetTail()->GetName().Get(), CString(L"M2"));
    }
    EXPECT_EQ(read.GetSourceRef().GetSourceName(), CString(L"Module"));
    EXPECT_EQ(MessageKeys(errors), Keys{});
  }

  // The description written directly under "Interface", or under its "interface".
  for (const wchar_t* where : {L"<documentation><x:xhtml>Text</x:xhtml></documentation>",
                               L"<interface><documentation><x:xhtml>Text</x:xhtml></documentation></interface>"}) {
    CXMLDocument doc;
    CPlcInterface read;
    read.CreateFromPLCopenXML(LoadPLCopen(doc, CString(L"<Interface name=\"I\">") + where + L"</Interface>"), L"M",
                              nullptr);
    EXPECT_EQ(read.GetDescription(), CString(L"Text")) << where;
  }
}

TEST(PLCopenInterfaces, WrittenAndReadBack) {
  CXMLDocument out;
  CPlcInterface empty;
  empty.SetName(L"I0");
  // An interface with nothing set still writes its Methods element, empty, and its addData.
  // Inheritance and documentation are left out, as there is nothing to put in them.
  const CXMLElement block = empty.SaveToPLCopenXML(out);
  EXPECT_EQ(block.GetNodeName(), CString(L"data"));
  EXPECT_EQ(block.getAttribute(L"name"), CString(L"http://www.3s-software.com/plcopenxml/interface"));
  EXPECT_EQ(block.getAttribute(L"handleUnknown"), CString(L"implementation"));
  const CXMLElement element = Child(block, L"Interface");
  EXPECT_EQ(element.getAttribute(L"name"), CString(L"I0"));
  EXPECT_EQ(ChildNames(element), (Names{"Methods", "addData"}));
  EXPECT_EQ(ChildNames(Child(element, L"Methods")), Names{});
  EXPECT_EQ(ChildNames(Child(element, L"addData")), Names{"data"});
  // The build setting is written even when it was never touched.
  EXPECT_FALSE(Child(Child(Child(element, L"addData"), L"data"), L"excludeFromBuild").empty());

  CPlcInterface full;
  full.SetName(L"I1");
  full.SetDescription(L"An interface");
  full.SetExtends(CPlcIdent(L"IBase"));
  for (const wchar_t* name : {L"M1", L"M2"}) {
    // Created with the interface as owner and then added to it; both steps are done for each
    // prototype.
    auto* prototype = new CPlcMethodPrototype(&full);
    prototype->SetName(name);
    prototype->AccessResultVar().GetType().SetType(L"DINT");
    prototype->AccessInputVars().AddTail(Var(L"a", L"INT", CLASSVAR_INPUT));
    full.AddMethodPrototype(prototype);
  }
  const CXMLElement written = full.SaveToPLCopenXML(out);
  // The inheritance comes first and the description last, after addData.
  EXPECT_EQ(ChildNames(Child(written, L"Interface")), (Names{"Inheritance", "Methods", "addData", "documentation"}));
  CXMLDocument back;
  CPlcInterface read;
  CPlcErrors errors;
  // Saving returns the data block around the interface, but the reader expects the Interface
  // element itself, so the test steps down one level.
  read.CreateFromPLCopenXML(Child(ReadBack(back, written), L"Interface"), L"Module", &errors);
  EXPECT_EQ(MessageKeys(errors), Keys{});
  CString first;
  EXPECT_EQ(Differences(full, read, &first), 0) << first.GetString();
  // Compared on its own, so a lost description is noticed whatever the comparison covers.
  EXPECT_EQ(read.GetDescription(), CString(L"An interface"));
}

}  // namespace
