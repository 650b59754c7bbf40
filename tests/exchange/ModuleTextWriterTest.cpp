// The module text of an imported module: what the module text reader takes
// back is written, what it has no form for is left out and named, and the
// module itself is left as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "exchange/ModuleTextWriter.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "types/PlcVar.h"

namespace {

// Loads a module from PLCopen XML or from module text, writes it with CModuleTextWriter and reads
// the result back. Loaded does the loading for both formats; Records and Init turn messages and
// initial values into strings that can be compared. What the text cannot hold must be named in a
// record and counted, the rest must survive the round trip, and the source module must not change.
// The expected records depend on the order of units and variables in the project literal.
std::string Narrow(const CString& text) { return CStringToStdString(text); }

// A function with initial values in every section, a block with an interface
// and two methods,
// a program, a structure and a global variable.
const wchar_t* const kProject =
    LR"(<?xml version="1.0" encoding="utf-8"?>
<project xmlns="http://www.plcopen.org/xml/tc6_0201" xmlns:xhtml="http://www.w3.org/1999/xhtml">
  <fileHeader companyName="A" productName="B" productVersion="1" creationDateTime="2024-02-03T09:04:05"/>
  <contentHeader name="Plant"><coordinateInfo><fbd><scaling x="1" y="1"/></fbd><ld><scaling x="1" y="1"/></ld><sfc><scaling x="1" y="1"/></sfc></coordinateInfo></contentHeader>
  <types>
    <dataTypes>
      <dataType name="Pair"><baseType><struct>
        <variable name="a"><type><INT/></type><initialValue><simpleValue value="4"/></initialValue></variable>
      </struct></baseType></dataType>
    </dataTypes>
    <pous>
      <pou name="Gain" pouType="function">
        <interface>
          <returnType><REAL/></returnType>
          <inputVars>
            <variable name="x"><type><REAL/></type></variable>
            <variable name="k"><type><REAL/></type><initialValue><simpleValue value="5.0"/></initialValue></variable>
          </inputVars>
          <outputVars>
            <variable name="o"><type><INT/></type><initialValue><simpleValue value="2"/></initialValue></variable>
          </outputVars>
          <localVars>
            <variable name="t"><type><REAL/></type><initialValue><simpleValue value="1.5"/></initialValue></variable>
          </localVars>
          <localVars constant="true">
            <variable name="C"><type><REAL/></type><initialValue><simpleValue value="2.0"/></initialValue></variable>
          </localVars>
        </interface>
        <body><ST><xhtml:p><![CDATA[o := 1;
Gain := x * k * t * C;]]></xhtml:p></ST></body>
      </pou>
      <pou name="Pump" pouType="functionBlock">
        <interface>
          <inputVars><variable name="start"><type><BOOL/></type><initialValue><simpleValue value="TRUE"/></initialValue></variable></inputVars>
          <outputVars><variable name="running"><type><BOOL/></type></variable></outputVars>
          <addData>
            <data name="http://www.3s-software.com/plcopenxml/pouinheritance" handleUnknown="implementation">
              <Inheritance><Implements>IRun</Implements></Inheritance>
            </data>
          </addData>
        </interface>
        <body><ST><xhtml:p><![CDATA[running := start;]]></xhtml:p></ST></body>
        <addData>
          <data name="http://www.3s-software.com/plcopenxml/method" handleUnknown="implementation">
            <Method name="Stop">
              <interface><returnType><BOOL/></returnType></interface>
              <body><ST><xhtml:p><![CDATA[running := FALSE;
Stop := TRUE;]]></xhtml:p></ST></body>
              <addData/>
            </Method>
            <Method name="Go">
              <interface><returnType><BOOL/></returnType></interface>
              <body><ST><xhtml:p><![CDATA[Go := TRUE;]]></xhtml:p></ST></body>
              <addData/>
            </Method>
          </data>
        </addData>
      </pou>
      <pou name="Main" pouType="program">
        <interface><localVars><variable name="level"><type><REAL/></type><initialValue><simpleValue value="3.0"/></initialValue></variable></localVars></interface>
        <body><ST><xhtml:p><![CDATA[level := Gain(x := level);]]></xhtml:p></ST></body>
      </pou>
    </pous>
  </types>
  <instances><configurations><configuration name="C"><resource name="R">
    <globalVars><variable name="g"><type><INT/></type><initialValue><simpleValue value="7"/></initialValue></variable></globalVars>
  </resource></configuration></configurations></instances>
</project>
)";

// Holds the module together with the resource, sink and errors its loader points to. The loader
// itself is local to the constructor and is gone once the members are filled, so a test works with
// the results alone.
struct Loaded {
  CPlcModule module{L"Plant.xml", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  // Set from the loader's result. Tests assert on it first, since a failed load could leave the
  // module incomplete.
  bool ok = false;

  Loaded(const wchar_t* text, bool xml) {
    CPPlcModule loader;
    loader.SetModule(&module);
    loader.SetResource(&resource);
    loader.SetMsgParser(&sink);
    loader.SetErrors(&errors);
    // The two loaders report success differently: the XML one by a status that must equal
    // PREPROC_DONE, the text one by a plain bool.
    ok = xml ? loader.PreProcessModuleXMLFile(text, L"Plant.xml") == CPPlcModule::PREPROC_DONE
             : loader.PreProcessPlcString(text, L"Plant.st");
  }
};

// Letter, code and parameters of each record: "X42 Gain | initial value of k ...".
std::vector<std::string> Records(const CPlcErrors& errors) {
  std::vector<std::string> out;
  for (const PLCERRREC& record : errors) {
    // A record with code 0 and no first parameter would shrink to its letter and a zero, so its
    // full text is used instead.
    if (record.code == 0 && !record.param1) {
      out.push_back(Narrow(CString(record.GetText())));
      continue;
    }
    std::string line = std::string(1, static_cast<char>(record.letter)) + std::to_string(record.code);
    if (record.param1) line += " " + Narrow(*record.param1);
    if (record.param2) line += " | " + Narrow(*record.param2);
    out.push_back(line);
  }
  return out;
}

// Gives the initial value of a variable as text. An empty string means the variable exists without
// a value; the two fixed phrases keep an unknown function or variable from passing as that. Both
// Init checks on the text read back rely on this difference.
std::string Init(CPlcModule& module, const wchar_t* function, const wchar_t* var) {
  auto* unit = dynamic_cast<CPlcFunction*>(module.AccessFunctionsList().FindByName(function));
  if (unit == nullptr) return "no function";
  // Only inputs and the general variable list are searched, so the output o of Gain would give "no
  // variable".
  for (const CPlcObjList* list : {&unit->GetInputVars(), &unit->GetVarList()})
    if (auto* v = dynamic_cast<CPlcVar*>(list->FindByName(var))) return Narrow(v->GetInit().GetInitString());
  return "no variable";
}

TEST(ModuleTextWriter, WhatTheReaderRefusesIsLeftOutAndNamedAndTheRestReadsBack) {
  Loaded project(kProject, true);
  ASSERT_TRUE(project.ok);
  // Declared before the writer, which is given its address, so the records are destroyed after the
  // writer.
  CPlcErrors errors;
  CModuleTextWriter writer(&errors);
  const CString text = writer.Write(project.module);

  // Order counts: function before block, and within the block the interface before the methods,
  // which follow in project order with Stop ahead of Go.
  EXPECT_EQ(Records(errors), (std::vector<std::string>{"X42 Gain | initial value of k (--xml keeps it)",
                                                        "X42 Gain | initial value of t (--xml keeps it)",
                                                        "X42 Pump | IMPLEMENTS IRun (--xml keeps it)",
                                                        "X42 Pump | method Stop (--xml keeps it)",
                                                        "X42 Pump | method Go (--xml keeps it)"}));
  // Two initial values, one interface clause and two methods make five.
  EXPECT_EQ(writer.GetLeftOutCount(), 5);

  // The text reads back whole; the values the reader takes stay in it.
  Loaded back(text.GetString(), false);
  ASSERT_TRUE(back.ok) << Narrow(text);
  EXPECT_EQ(back.errors.size(), 0) << Narrow(text);
  // k is still declared after the round trip but has lost its 5.0. The record above is the only
  // trace of that value in the text's output.
  EXPECT_EQ(Init(back.module, L"Gain", L"k"), "");
  EXPECT_EQ(Init(back.module, L"Gain", L"t"), "");
  const std::string written = Narrow(text);
  // In the function Gain the output o and the constant C keep their values, while the input k and
  // the plain local t lose theirs. Blocks, programs, globals and structures keep them too.
  for (const char* kept : {"o : INT := 2;", "C : REAL := 2.0;", "start : BOOL := TRUE;", "level : REAL := 3.0;",
                           "g : INT := 7;", "a : INT := 4;"})
    EXPECT_NE(written.find(kept), std::string::npos) << kept << "\n" << written;
  // Types, global variables, functions, blocks, programs.
  const std::size_t type = written.find("Pair");
  const std::size_t global = written.find("VAR_GLOBAL");
  const std::size_t function = written.find("FUNCTION Gain");
  const std::size_t block = written.find("FUNCTION_BLOCK Pump");
  const std::size_t program = written.find("PROGRAM Main");
  // find gives npos, the largest value, when a text is absent. An absent item thus fails as the
  // left side of a comparison, but an absent program would pass as the right side of the last one,
  // which is why it gets its own check.
  EXPECT_LT(type, global);
  EXPECT_LT(global, function);
  EXPECT_LT(function, block);
  EXPECT_LT(block, program);
  EXPECT_NE(program, std::string::npos);

  // The module keeps what the text left out.
  EXPECT_EQ(Init(project.module, L"Gain", L"k"), "5.0");
  EXPECT_EQ(Init(project.module, L"Gain", L"t"), "1.5");

  // A second write of the same module says the same.
  CPlcErrors again;
  CModuleTextWriter second(&again);
  // An equal second text also shows that the first write left no mark on the module, such as a
  // value dropped for good.
  EXPECT_EQ(second.Write(project.module), text);
  EXPECT_EQ(Records(again), Records(errors));
}

TEST(ModuleTextWriter, AModuleThatModuleTextHoldsWhollyIsWrittenWithoutAMessage) {
  // Input a has no initial value and only the output and the program variable have one, both of
  // which module text can hold. So nothing may be reported.
  Loaded source(L"FUNCTION F : INT\nVAR_INPUT a : INT; END_VAR\nVAR_OUTPUT q : INT := 3; END_VAR\n"
                L"{ CODE:ST }F := a;\nEND_FUNCTION\n"
                L"PROGRAM Main\nVAR x : INT := 2; END_VAR\n{ CODE:ST }x := F(a := x);\nEND_PROGRAM\n",
                false);
  ASSERT_TRUE(source.ok);
  CPlcErrors errors;
  CModuleTextWriter writer(&errors);
  const CString text = writer.Write(source.module);
  EXPECT_EQ(writer.GetLeftOutCount(), 0);
  EXPECT_EQ(errors.size(), 0);
  Loaded back(text.GetString(), false);
  ASSERT_TRUE(back.ok) << Narrow(text);
  EXPECT_NE(Narrow(text).find("q : INT := 3;"), std::string::npos) << Narrow(text);
  // Without a collection the parts are still counted.
  Loaded project(kProject, true);
  ASSERT_TRUE(project.ok);
  // Without a collection there is nowhere to put the records, yet the count must reach the same
  // five as in the test above, so a caller can rely on it alone.
  CModuleTextWriter silent;
  silent.Write(project.module);
  EXPECT_EQ(silent.GetLeftOutCount(), 5);
}

}  // namespace
