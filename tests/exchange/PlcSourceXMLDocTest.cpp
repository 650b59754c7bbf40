// The documentation form of units, operators, interfaces and variable groups:
// what each writer lists and what it leaves out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "build/PlcOperator.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcImage.h"
#include "core/PlcImageList.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "core/RKPlcCmpApp.h"
#include "exchange/PlcSource.h"
#include "platform/Dictionary.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

namespace {

// Copying into std::wstring lets EXPECT_EQ compare characters with a wide literal; two raw
// pointers would be compared by address.
std::wstring W(const CString& text) { return std::wstring(text.GetString()); }

// The type is INT for every variable, since the cases look at sections and names only. The tests
// hand the result to a unit's or group's list and never delete it themselves; owner may be null,
// as it is for the members of the variable group.
CPlcVar* NewVar(const wchar_t* name, CLASSVAR cls, CPlcObject* owner, bool hidden = false) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(L"INT");
  var->SetOwner(owner);
  var->SetClass(cls);
  var->SetHidden(hidden);
  return var;
}

// The image is filled from base64 text, so the four bytes are encoded first. The icon flag is what
// later decides whether the picture can supply a unit's icon attribute.
CPlcImage* Picture(const wchar_t* name, bool icon) {
  auto* image = new CPlcImage(icon);
  const BYTE bytes[] = {1, 2, 3, 4};
  // EXPECT and not ASSERT, because an ASSERT returns without a value and so does not compile in a
  // function that returns a pointer. After a failed load the image is still returned.
  EXPECT_TRUE(image->LoadFromBase64String(name, encodeBase64(bytes, sizeof bytes).GetString(), 4, 2));
  return image;
}

// An empty extends stands for an interface without a base. The caller has to own the result, which
// the cases do through Scene::Keep.
CPlcInterface* NewInterface(const wchar_t* name, const wchar_t* extends) {
  auto* unit = new CPlcInterface();
  unit->SetName(name);
  unit->SetExtends(extends);
  return unit;
}

CPlcFunctionBlock* NewBlock(const wchar_t* name) {
  auto* unit = new CPlcFunctionBlock();
  unit->SetName(name);
  return unit;
}

// The translator the host would register: every text gets a prefix.
class StandInDictionary : public CDictionaryMng {
 public:
  // The prefix makes a translated text differ from the stored one, so "Valve" has to show up as
  // "de:Valve" wherever the writer went through the dictionary.
  CString Translate(const wchar_t* text) override { return CString(L"de:") + text; }
};

// Dates are shown in the time zone of the process: the tests fix it.
class DocumentationForm : public testing::Test {
 protected:
  // Saves the zone before changing it. The value is copied into a string because the pointer from
  // getenv need not survive the setenv that follows. tzset then makes the C library take up the
  // new zone, without which the expected hours would depend on the machine.
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    hadZone_ = zone != nullptr;
    if (hadZone_) oldZone_ = zone;
    // The last argument makes setenv replace a zone that is already set.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Puts the process back as it was, so that tests run later in the same process see their own
  // zone. A variable that was not set is removed again and not left as an empty string.
  void TearDown() override {
    if (hadZone_)
      setenv("TZ", oldZone_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Tells a TZ that was unset from one that was set but empty; oldZone_ is an empty string in both
  // cases.
  bool hadZone_ = false;
  std::string oldZone_;
};

// One expectation on the written element: path "." is the element itself;
// attribute null means the element's text; value null means absent.
struct Expect {
  // Evaluated by selectSingleNode relative to the written element, so steps like extends[2] count
  // from 1 and a star matches a child of whatever name.
  const wchar_t* path;
  const wchar_t* attribute;
  // An empty string is not the same as null: it asks for a node that exists and has no text, as
  // for the sourceCode of the block case.
  const wchar_t* value;
};

// Objects a case builds and the element it writes into.
struct Scene {
  std::vector<std::unique_ptr<CPlcObject>> objects;
  std::vector<std::unique_ptr<CPlcObjList>> lists;
  CXMLDocument document;
  // Starts as the root element "unit". A case may point it at another element, and Check then
  // looks at that one.
  CXMLElement element;

  // Takes ownership through the base class and hands the pointer back with its own type, so a case
  // can create, keep and fill an object in one line. An object that is put into another unit's
  // list must not be kept here as well.
  template <typename T>
  T* Keep(T* object) {
    objects.emplace_back(object);
    return object;
  }
  // A reference list over the objects, which the scene keeps.
  CPlcObjList* List(std::initializer_list<CPlcObject*> members) {
    // Each call makes a new list, and the scene holds it until the case is over, so a case can
    // pass the result straight into a writer call.
    lists.push_back(std::make_unique<CPlcObjList>(true, false, L"list"));
    for (CPlcObject* member : members) lists.back()->AddTail(member);
    return lists.back().get();
  }
};

// The function builds its objects and calls one writer; the expectations are checked after it has
// returned. The text in what is put in front of each failure message.
struct DocCase {
  const char* what;
  std::function<void(Scene&, CPlcSource&)> write;
  std::vector<Expect> expects;
};

// Goes through the expectations in order and splits them into absent and present ones. Being a
// function of its own, it can use ASSERT to give up on one case while the loop of the test goes on
// to the next.
void Check(const DocCase& c, const CXMLElement& element) {
  for (const Expect& e : c.expects) {
    // Names the failing spot, for example "void function returnValue@length".
    const std::string where = std::string(c.what) + " " + CStringToStdString(CString(e.path)) +
                              (e.attribute != nullptr ? "@" + CStringToStdString(CString(e.attribute)) : "");
    // The dot is handled here and never reaches the query.
    const CXMLElement node = std::wstring(e.path) == L"." ? element : element.selectSingleNode(e.path);
    // For an absent attribute a missing node counts as success too. Such an expectation alone does
    // not show that the node was written; the STRING and VOID cases therefore also check the text
    // of returnValue.
    if (e.value == nullptr) {
      if (e.attribute == nullptr)
        EXPECT_TRUE(node.empty()) << where;
      else
        EXPECT_TRUE(node.empty() || !node.HasAttribute(e.attribute)) << where;
      continue;
    }
    // Stops this case, since the checks below need a node, and prints the whole element to show
    // what was written instead.
    ASSERT_FALSE(node.empty()) << where << " in " << CStringToStdString(element.GetXML());
    if (e.attribute == nullptr) {
      EXPECT_EQ(W(node.GetText()), e.value) << where;
    } else {
      // Checked apart from the value, so that presence does not rest on what getAttribute gives
      // for a missing name.
      EXPECT_TRUE(node.HasAttribute(e.attribute)) << where;
      EXPECT_EQ(W(node.getAttribute(e.attribute)), e.value) << where;
    }
  }
}

TEST_F(DocumentationForm, WhatEachWriterListsAndLeavesOut) {
  const std::vector<DocCase> cases = {
      {"void function",
       [](Scene& s, CPlcSource& w) {
         auto* f = s.Keep(new CPlcFunction());
         f->SetName(L"F");
         // Leaves a result type that has the code of INT but no name. The function writer goes by
         // the missing name and shows VOID.
         f->AccessResultVar().GetType().SetType(TYVAR_INT, TYVAR_NONE, 0);
         f->AccessResultVar().GetType().SetName(L"");
         w.XMLSaveFunctionForDoc(f, s.document, s.element);
       },
       {{L"returnValue", nullptr, L"VOID"}, {L"returnValue", L"length", nullptr}}},
      {"STRING(80) result",
       [](Scene& s, CPlcSource& w) {
         auto* f = s.Keep(new CPlcFunction());
         f->SetName(L"F");
         // The declared type is split on writing: the text is STRING and the 80 goes into the
         // length attribute.
         f->AccessResultVar().GetType().SetType(L"STRING[80]");
         w.XMLSaveFunctionForDoc(f, s.document, s.element);
       },
       {{L"returnValue", nullptr, L"STRING"}, {L"returnValue", L"length", L"80"}}},
      {"function: interface sections, body type only, icon, location",
       [](Scene& s, CPlcSource& w) {
         auto* f = s.Keep(new CPlcFunction());
         f->SetName(L"F");
         f->SetSourceType(TYSOURCE_BINARY);
         f->AccessInputVars().AddTail(NewVar(L"in", CLASSVAR_INPUT, f));
         // Local and external variables are not part of a function's interface, so only the input
         // section may appear although all three lists are filled.
         f->AccessVarList().AddTail(NewVar(L"local", CLASSVAR_LOCAL, f));
         f->AccessExternalVars().AddTail(NewVar(L"ext", CLASSVAR_EXTERNAL, f));
         // The order matters: an ordinary picture comes first, then two icons. The attribute must
         // name first.ico, which shows that the writer takes the first image flagged as icon and
         // not simply the first image.
         f->GetImageList()->AddTail(Picture(L"picture.png", false));
         f->GetImageList()->AddTail(Picture(L"first.ico", true));
         f->GetImageList()->AddTail(Picture(L"second.ico", true));
         w.XMLSaveFunctionForDoc(f, s.document, s.element);
       },
       {{L"vars/inputVars/var", L"name", L"in"},
        {L"vars/localVars", nullptr, nullptr},
        {L"vars/externalVars", nullptr, nullptr},
        {L"sourceCode", L"type", L"BINARY"},
        {L"images", nullptr, nullptr},
        {L"iecDeclaration", nullptr, nullptr},
        {L".", L"icon", L"first.ico"},
        {L".", L"location", L"$$MODULENAME:*"},
        {L".", L"version", L"1.0.0"},
        {L".", L"hidden", nullptr}}},
      {"prototype with an unnamed result",
       [](Scene& s, CPlcSource& w) {
         auto* p = s.Keep(new CPlcMethodPrototype(nullptr));
         p->SetName(L"M");
         // The same unnamed result as in the void function, but a prototype is written with an
         // empty returnValue and not with VOID.
         p->AccessResultVar().GetType().SetType(TYVAR_INT, TYVAR_NONE, 0);
         p->AccessResultVar().GetType().SetName(L"");
         p->SetExcludeFromBuild(true);
         w.XMLSaveMethodProtForDoc(p, s.document, s.element);
       },
       {{L"returnValue", nullptr, L""}, {L".", L"excludeFromBuild", L"TRUE"}, {L".", L"location", L"$$MODULENAME:*"}}},
      {"block without methods, hierarchy off",
       [](Scene& s, CPlcSource& w) {
         auto* fb = s.Keep(NewBlock(L"FB"));
         // The block implements I0 and both lists are supplied, yet neither hierarchy element may
         // appear, because the flag passed below is false. A block without methods gets no methods
         // element either.
         fb->AccessImplementedInterfaces().emplace_back(L"I0");
         auto* i0 = s.Keep(NewInterface(L"I0", L""));
         auto* base = s.Keep(NewBlock(L"Base"));
         w.XMLSaveFunctionBlockForDoc(fb, nullptr, s.document, s.element, false, s.List({base}), s.List({i0}));
       },
       {{L"methods", nullptr, nullptr}, {L"interfaces", nullptr, nullptr}, {L"extendslist", nullptr, nullptr}}},
      {"EXTENDS list FB1, FB0",
       [](Scene& s, CPlcSource& w) {
         auto* fb2 = s.Keep(NewBlock(L"FB2"));
         auto* fb1 = s.Keep(NewBlock(L"FB1"));
         auto* fb0 = s.Keep(NewBlock(L"FB0"));
         // The chain is FB2, FB1, FB0. The direct base is listed first and unmarked; FB0 is
         // reached only through FB1 and so carries inherited="true".
         fb2->SetExtends(L"FB1");
         fb1->SetExtends(L"FB0");
         w.XMLSaveFunctionBlockForDoc(fb2, nullptr, s.document, s.element, true, s.List({fb1, fb0}), nullptr);
       },
       {{L"extendslist/extends[1]", L"name", L"FB1"},
        {L"extendslist/extends[1]", L"inherited", nullptr},
        {L"extendslist/extends[2]", L"name", L"FB0"},
        {L"extendslist/extends[2]", L"inherited", L"true"},
        {L"extendslist/extends[3]", nullptr, nullptr},
        {L"interfaces", nullptr, nullptr}}},
      {"base interfaces I1, I0",
       [](Scene& s, CPlcSource& w) {
         auto* i2 = s.Keep(NewInterface(L"I2", L"I1"));
         auto* i1 = s.Keep(NewInterface(L"I1", L"I0"));
         auto* i0 = s.Keep(NewInterface(L"I0", L""));
         // Not passed to Keep, because it goes into the method prototypes of i2 below.
         auto* p = new CPlcMethodPrototype(i2);
         p->SetName(L"Run");
         // In the list of an interface a prototype is shown in short: STRING without its length of
         // 20, and no vars although it has an input.
         p->AccessResultVar().GetType().SetType(L"STRING[20]");
         p->AccessInputVars().AddTail(NewVar(L"x", CLASSVAR_INPUT, p));
         i2->AccessMethodPrototypes().AddTail(p);
         // I1 is the direct base and I0 the base of I1, so the attribute reads I1, a tab, and then
         // the further bases in brackets.
         w.XMLSaveIntfForDoc(i2, s.document, s.element, s.List({i1, i0}));
       },
       {{L".", L"extends", L"I1\t[ I0 ]"},
        {L"methodPrototypes/methodPrototype", L"name", L"Run"},
        {L"methodPrototypes/methodPrototype/returnValue", nullptr, L"STRING"},
        {L"methodPrototypes/methodPrototype/returnValue", L"length", nullptr},
        {L"methodPrototypes/methodPrototype/vars", nullptr, nullptr}}},
      {"interface without bases",
       [](Scene& s, CPlcSource& w) {
         auto* i0 = s.Keep(NewInterface(L"I0", L""));
         // With no base the extends attribute is left out, while methodPrototypes is still written
         // and stays empty.
         w.XMLSaveIntfForDoc(i0, s.document, s.element, s.List({}));
       },
       {{L".", L"extends", nullptr}, {L"methodPrototypes", nullptr, L""}}},
      {"interface extending one missing from the list",
       [](Scene& s, CPlcSource& w) {
         auto* fb = s.Keep(NewBlock(L"FB"));
         // Names are matched without regard to case: "i2" finds I2, and the output uses the
         // spelling of the interface found. "Unknown" is in no list and is dropped, so there is no
         // second interface element.
         fb->AccessImplementedInterfaces().emplace_back(L"i2");
         fb->AccessImplementedInterfaces().emplace_back(L"Unknown");
         // The base cannot be found in the list, so I2 is written without a baseinterface child.
         auto* i2 = s.Keep(NewInterface(L"I2", L"Missing"));
         w.XMLSaveFunctionBlockForDoc(fb, nullptr, s.document, s.element, true, nullptr, s.List({i2}));
       },
       {{L"interfaces/interface", L"name", L"I2"},
        {L"interfaces/interface[2]", nullptr, nullptr},
        {L"interfaces/interface/baseinterface", nullptr, nullptr},
        {L"extendslist", nullptr, nullptr}}},
      {"interface chain",
       [](Scene& s, CPlcSource& w) {
         auto* fb = s.Keep(NewBlock(L"FB"));
         fb->AccessImplementedInterfaces().emplace_back(L"I2");
         auto* i2 = s.Keep(NewInterface(L"I2", L"I1"));
         auto* i1 = s.Keep(NewInterface(L"I1", L"I0"));
         auto* i0 = s.Keep(NewInterface(L"I0", L""));
         // The list is in the opposite order to the chain. The nesting I2, I1, I0 must therefore
         // come from the extends names and not from list positions.
         w.XMLSaveFunctionBlockForDoc(fb, nullptr, s.document, s.element, true, nullptr, s.List({i0, i1, i2}));
       },
       {{L"interfaces/interface", L"name", L"I2"},
        {L"interfaces/interface/baseinterface", L"name", L"I1"},
        {L"interfaces/interface/baseinterface/baseinterface", L"name", L"I0"},
        {L"interfaces/interface/baseinterface/baseinterface/*", nullptr, nullptr}}},
      {"interfaces extending each other in a circle",
       [](Scene& s, CPlcSource& w) {
         auto* fb = s.Keep(NewBlock(L"FB"));
         fb->AccessImplementedInterfaces().emplace_back(L"I1");
         auto* i1 = s.Keep(NewInterface(L"I1", L"I0"));
         // Closes the circle: I1 extends I0 and I0 extends I1. The writer has to stop when it
         // comes back to I1, so I0 gets no child; following the names alone would never end.
         auto* i0 = s.Keep(NewInterface(L"I0", L"I1"));
         w.XMLSaveFunctionBlockForDoc(fb, nullptr, s.document, s.element, true, nullptr, s.List({i1, i0}));
       },
       {{L"interfaces/interface", L"name", L"I1"},
        {L"interfaces/interface/baseinterface", L"name", L"I0"},
        {L"interfaces/interface/baseinterface/*", nullptr, nullptr},
        {L"interfaces/interface[2]", nullptr, nullptr}}},
      {"method shows its prototype's title and description",
       [](Scene& s, CPlcSource& w) {
         auto* fb = s.Keep(NewBlock(L"FB"));
         auto* m = new CPlcMethod(fb);
         // Differs from the prototype's "Run" in case only. The prototype is still found, and the
         // method is shown under its own spelling.
         m->SetName(L"run");
         m->SetSourceType(TYSOURCE_ABSTRACT);
         m->SetVisibility(VISIBILITY_PROTECTED);
         // Must appear as the text VOID in returnValue.
         m->SetVoid();
         fb->AccessMethods().AddTail(m);
         auto* p = s.Keep(new CPlcMethodPrototype(nullptr));
         p->SetName(L"Run");
         p->SetTitle(L"Runs once");
         p->SetDescription(L"One cycle of work");
         w.XMLSaveFunctionBlockForDoc(fb, s.List({p}), s.document, s.element, false, nullptr, nullptr);
       },
       {{L"methods/method", L"name", L"run"},
        {L"methods/method/title", nullptr, L"Runs once"},
        {L"methods/method/descr", nullptr, L"One cycle of work"},
        {L"methods/method/sourceCode", L"type", L"ABSTRACT"},
        {L"methods/method/returnValue", nullptr, L"VOID"},
        {L"methods/method", L"visibility", L"protected"}}},
      {"method keeps its own title; EMBEDDED names no type",
       [](Scene& s, CPlcSource& w) {
         auto* fb = s.Keep(NewBlock(L"FB"));
         auto* m = new CPlcMethod(fb);
         m->SetName(L"Run");
         // Title and description are filled in separately: the method's own title wins over
         // "Theirs", while its missing description is taken from the prototype.
         m->SetTitle(L"Own");
         m->SetSourceType(TYSOURCE_EMBEDDED);
         // Within a block's method list the length is left out, unlike for a function written by
         // itself. Visibility is not set in this case and is shown as public.
         m->AccessResultVar().GetType().SetType(L"STRING[20]");
         fb->AccessMethods().AddTail(m);
         auto* p = s.Keep(new CPlcMethodPrototype(nullptr));
         p->SetName(L"Run");
         p->SetTitle(L"Theirs");
         p->SetDescription(L"From the prototype");
         w.XMLSaveFunctionBlockForDoc(fb, s.List({p}), s.document, s.element, false, nullptr, nullptr);
       },
       {{L"methods/method/title", nullptr, L"Own"},
        {L"methods/method/descr", nullptr, L"From the prototype"},
        {L"methods/method/sourceCode", L"type", nullptr},
        {L"methods/method/returnValue", nullptr, L"STRING"},
        {L"methods/method/returnValue", L"length", nullptr},
        {L"methods/method", L"visibility", L"public"}}},
      {"block vars: interface sections only; hidden left out; body type only",
       [](Scene& s, CPlcSource& w) {
         auto* fb = s.Keep(NewBlock(L"FB"));
         fb->SetSourceType(TYSOURCE_ST);
         // Only the kind of body is documented. The sourceCode element must name ST and have
         // neither text nor an encoded attribute.
         fb->SetSourceCode(L"q := i;");
         fb->AccessInputVars().AddTail(NewVar(L"i", CLASSVAR_INPUT, fb));
         // Hidden, so the first section must hold just one variable.
         fb->AccessInputVars().AddTail(NewVar(L"secret", CLASSVAR_INPUT, fb, true));
         fb->AccessOutputVars().AddTail(NewVar(L"q", CLASSVAR_OUTPUT, fb));
         fb->AccessInOutVars().AddTail(NewVar(L"io", CLASSVAR_INOUT, fb));
         // External and local variables are both left out, which leaves exactly three sections in
         // the order input, output, in-out.
         fb->AccessExternalVars().AddTail(NewVar(L"ext", CLASSVAR_EXTERNAL, fb));
         fb->AccessVarList().AddTail(NewVar(L"local", CLASSVAR_LOCAL, fb));
         // The hierarchy is switched on but both lists are null, so neither interfaces nor
         // extendslist is written.
         w.XMLSaveFunctionBlockForDoc(fb, nullptr, s.document, s.element, true, nullptr, nullptr);
       },
       {{L"vars/*[1]/var", L"name", L"i"},
        {L"vars/*[1]/var[2]", nullptr, nullptr},
        {L"vars/*[2]/var", L"name", L"q"},
        {L"vars/*[3]/var", L"name", L"io"},
        {L"vars/*[4]", nullptr, nullptr},
        {L"vars/inputVars/var", L"location", L"$$MODULENAME:*"},
        {L"sourceCode", L"type", L"ST"},
        {L"sourceCode", nullptr, L""},
        {L"sourceCode", L"encoded", nullptr},
        {L"interfaces", nullptr, nullptr},
        {L"extendslist", nullptr, nullptr},
        {L".", L"extends", nullptr}}},
      {"program: body type, dates, no vars",
       [](Scene& s, CPlcSource& w) {
         auto* p = s.Keep(new CPlcProgram());
         p->SetName(L"P");
         p->SetSourceType(TYSOURCE_LD2);
         // Zero counts as no date, so the attribute is left out.
         p->SetCreationDate(CTime(0));
         // 1700000000 is 22:13:20 UTC on 14 November 2023. The text stops at the minutes, with a
         // dot between hour and minute.
         p->SetLastModifiedDate(CTime(1700000000));
         // A program whose only variable is local gets no vars element at all.
         p->AccessVarList().AddTail(NewVar(L"local", CLASSVAR_LOCAL, p));
         p->SetExcludeFromBuildIfNotDefString(L"SIM");
         w.XMLSaveProgramForDoc(p, s.element);
       },
       {{L"sourceCode", L"type", L"LD2"},
        {L"sourceCode/*", nullptr, nullptr},
        {L"vars", nullptr, nullptr},
        {L".", L"creationDate", nullptr},
        {L".", L"lastModifiedDate", L"2023-11-14, 22.13"},
        {L".", L"excludeFromBuildIfNotDef", L"SIM"},
        {L".", L"location", L"$$MODULENAME:*"}}},
      {"program with an EMBEDDED body names no type",
       [](Scene& s, CPlcSource& w) {
         auto* p = s.Keep(new CPlcProgram());
         p->SetName(L"P");
         p->SetSourceType(TYSOURCE_EMBEDDED);
         w.XMLSaveProgramForDoc(p, s.element);
       },
       {{L"sourceCode", L"type", nullptr}}},
      {"operator",
       [](Scene& s, CPlcSource& w) {
         // Works on a copy, so that the title and description set here do not change the object
         // GetOperator points to.
         auto* op = s.Keep(new CPlcOperator(*CPlcOperator::GetOperator(PLC_OPT_ADD)));
         op->SetTitle(L"Addition");
         op->SetDescription(L"Adds its operands");
         w.XMLSaveOperatorForDoc(op, s.document, s.element);
       },
       {{L"title", nullptr, L"Addition"},
        {L"descr", nullptr, L"Adds its operands"},
        // The standard operators come from the standard module.
        {L".", L"location", L"$$MODULENAME:STD"},
        {L".", L"version", L"1.0.0"}}},
      {"variable group",
       [](Scene& s, CPlcSource& w) {
         auto* g = s.Keep(new CPlcVarGroup(L"Plant"));
         g->SetTitle(L"Plant signals");
         CPlcVar* a = NewVar(L"a", CLASSVAR_LOCAL, nullptr);
         // Constant and plain variables share one list: a and b follow the title as second and
         // third child. The hidden h is left out, so there is no fourth.
         a->SetAttr(ATTVAR_CONSTANT);
         g->AddVar(a);
         g->AddVar(NewVar(L"b", CLASSVAR_LOCAL, nullptr));
         g->AddVar(NewVar(L"h", CLASSVAR_LOCAL, nullptr, true));
         g->GetImageList()->AddTail(Picture(L"plant.ico", true));
         // This writer adds a group element below the one it is given and does not fill that
         // element itself. The scene's element is then moved to the new child, so that the paths
         // of the case start there.
         CXMLElement holder = s.element;
         w.XMLSaveGlobalVarGroupForDoc(g, s.document, holder);
         s.element = holder.selectSingleNode(L"group");
       },
       {{L".", L"name", L"Plant"},
        {L"title", nullptr, L"Plant signals"},
        {L"*[2]", L"name", L"a"},
        {L"*[3]", L"name", L"b"},
        {L"*[4]", nullptr, nullptr},
        {L"images", nullptr, nullptr},
        {L"iecDeclaration", nullptr, nullptr},
        {L".", L"icon", L"plant.ico"},
        {L".", L"hidden", nullptr},
        {L".", L"location", L"$$MODULENAME:*"}}},
  };
  // Every case gets its own scene and its own writer, so nothing left by one case can reach the
  // next.
  for (const DocCase& c : cases) {
    Scene scene;
    scene.element = scene.document.appendChild(L"unit");
    CPlcSource writer;
    writer.SetSerializeForDoc(true);
    c.write(scene, writer);
    // The writer must have finished all it started before the result is looked at.
    EXPECT_TRUE(writer.IsIdle()) << c.what;
    Check(c, scene.element);
  }
}

TEST_F(DocumentationForm, DictionaryTranslatesTitlesAndDescriptions) {
  StandInDictionary dictionary;
  // Registering returns the object that held the name before. It is kept because it has to be put
  // back before the local dictionary goes out of scope.
  CGlobalObject* previous = CGlobalObjectsCollection::RegisterObject(L"DICTIONARY", &dictionary);
  CPlcFunctionBlock fb;
  fb.SetName(L"FB");
  fb.SetTitle(L"Valve");
  fb.SetDescription(L"Opens and closes");
  auto* method = new CPlcMethod(&fb);
  method->SetName(L"Open");
  // The method has no description of its own, so the text has to come from the prototype of the
  // same name and be translated on the way: "Opens" becomes "de:Opens".
  fb.AccessMethods().AddTail(method);
  CPlcMethodPrototype prototype(nullptr);
  prototype.SetName(L"Open");
  prototype.SetDescription(L"Opens");
  // Refers to the local prototype, so it is declared after it and destroyed before it.
  CPlcObjList prototypes(true, false, L"prototypes");
  prototypes.AddTail(&prototype);

  CXMLDocument document;
  CXMLElement element = document.appendChild(L"functionBlock");
  CPlcSource writer;
  writer.SetSerializeForDoc(true);
  writer.XMLSaveFunctionBlockForDoc(&fb, &prototypes, document, element, false, nullptr, nullptr);
  // Restored before the checks; from here on the registry no longer points to an object of this
  // test.
  CGlobalObjectsCollection::RegisterObject(L"DICTIONARY", previous);

  EXPECT_EQ(W(element.selectSingleNode(L"title").GetText()), L"de:Valve");
  EXPECT_EQ(W(element.selectSingleNode(L"descr").GetText()), L"de:Opens and closes");
  EXPECT_EQ(W(element.selectSingleNode(L"methods/method/descr").GetText()), L"de:Opens");
  // The objects keep their own texts.
  EXPECT_EQ(W(fb.GetTitle()), L"Valve");
}

// The first part runs creation dates through the function writer; the second gives the program
// writer a time that cannot be converted.
TEST_F(DocumentationForm, CreationDates) {
  struct Case {
    std::int64_t created;
    const wchar_t* text;  // null: not written
  };
  // 86399 is 23 hours, 59 minutes and 59 seconds, so it shows as 23.59 on the first day of 1970.
  // Only zero itself is treated as no date, not a small value.
  const Case cases[] = {{0, nullptr}, {1700000000, L"2023-11-14, 22.13"}, {86399, L"1970-01-01, 23.59"}};
  for (const Case& c : cases) {
    CPlcFunction unit;
    unit.SetName(L"F");
    unit.SetCreationDate(CTime(c.created));
    CXMLDocument document;
    CXMLElement element = document.appendChild(L"function");
    CPlcSource writer;
    writer.SetSerializeForDoc(true);
    writer.XMLSaveFunctionForDoc(&unit, document, element);
    EXPECT_EQ(element.HasAttribute(L"creationDate"), c.text != nullptr) << c.created;
    if (c.text != nullptr) {
      EXPECT_EQ(W(element.getAttribute(L"creationDate")), c.text);
    }
    // The modification date is never set here, and setting the creation date must not bring it in.
    EXPECT_FALSE(element.HasAttribute(L"lastModifiedDate"));
  }

  // A time beyond what local time can show is the caller's invalid argument;
  // what was written before stays.
  CPlcProgram unit;
  unit.SetName(L"P");
  unit.SetTitle(L"Late");
  // The largest 64-bit number of seconds is some 292 billion years away, more than the int that
  // holds a year in local time can express.
  unit.SetCreationDate(CTime(9223372036854775807LL));
  CXMLDocument document;
  CXMLElement element = document.appendChild(L"program");
  CPlcSource writer;
  writer.SetSerializeForDoc(true);
  try {
    writer.XMLSaveProgramForDoc(&unit, element);
    // Reached only when the writer returns normally.
    ADD_FAILURE() << "no error raised";
  } catch (const CXMLException& error) {
    EXPECT_EQ(error.Error(), E_INVALIDARG);
  }
  // The title is written before the date, so it is there when the error is raised. The element
  // keeps what it had, without the failing attribute.
  EXPECT_EQ(W(element.selectSingleNode(L"title").GetText()), L"Late");
  EXPECT_FALSE(element.HasAttribute(L"creationDate"));
  // Leaving by an exception must still bring the writer back to its idle state.
  EXPECT_TRUE(writer.IsIdle());
}

// Every writer is called with a null object. Each of the eight calls must report one program error
// and return, leaving the shared element without children or attributes.
TEST_F(DocumentationForm, MissingObjectsWriteNothing) {
  CXMLDocument document;
  CXMLElement element = document.appendChild(L"unit");
  CPlcSource writer;
  writer.SetSerializeForDoc(true);
  // Has to exist before the first call, as it collects the reports that are counted below.
  ProgramErrorCapture reports;
  writer.XMLSaveProgramForDoc(nullptr, element);
  writer.XMLSaveFunctionForDoc(nullptr, document, element);
  writer.XMLSaveFunctionBlockForDoc(nullptr, nullptr, document, element, true, nullptr, nullptr);
  writer.XMLSaveMethodForDoc(nullptr, nullptr, document, element);
  writer.XMLSaveIntfForDoc(nullptr, document, element, nullptr);
  writer.XMLSaveMethodProtForDoc(nullptr, document, element);
  writer.XMLSaveOperatorForDoc(nullptr, document, element);
  writer.XMLSaveGlobalVarGroupForDoc(nullptr, document, element);
  EXPECT_EQ(reports.Count(), 8u);
  EXPECT_FALSE(element.hasChildNodes());
  EXPECT_TRUE(element.GetAllAttributes().empty());
}

}  // namespace
