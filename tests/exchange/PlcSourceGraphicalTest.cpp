// Graphical bodies: their conversion between the XML and the network text
// forms (directly and through the unit writers), and the split of their
// layout out of a unit's element with the merge that puts it back.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "core/RKPlcCmpApp.h"
#include "exchange/PlcSource.h"
#include "platform/CString.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"

namespace {

// Copies up to the terminating null. Comparing std::wstring values lets an assertion compare the
// characters with a wide literal and show both sides when they differ.
std::wstring W(const CString& text) { return std::wstring(text.GetString()); }
std::string N(const CString& text) { return CStringToStdString(text); }

// Two FBD networks in network text: B := A AND C, and E := D over a
// connection of three points.
const wchar_t kFbdText[] =
    L"$N:1^ 100,100\n$V:1^ 0,0,I @N A @P C:10 $E\n$V:2^ 0,0,I @N C @P C:11 $E\n"
    L"$O:3^ 0,0,30 @N AND @PI IN1 C:10 IN2 C:11 @PO OUT C:12 $E\n$V:4^ 0,0,O @N B @P C:12 $E\n"
    L"$C:10^ 0,0,1,1 @P V:1 O:3.IN1 $E\n$C:11^ 0,0,1,1 @P V:2 O:3.IN2 $E\n$C:12^ 0,0,1,1 @P O:3.OUT V:4 $E\n$E\n"
    L"$N:2^ 80,40\n$V:1^ 0,0,I @N D @P C:10 $E\n$V:2^ 40,0,O @N E @P C:10 $E\n"
    L"$C:10^ 10,5,20,5,40,5 @P V:1 V:2 $E\n$E\n";

// A classic LD network in network text: Q := X.
const wchar_t kLdText[] =
    L"$N:1^ 100,100\n$PR:1^ 0,0 @PP 1,10 @P P1 C:10 $E\n$CN:2^ 20,10,0 @N X @P I C:10 O C:11 $E\n"
    L"$CL:3^ 60,10,0 @N Q @P I C:11 O C:12 $E\n$PR:4^ 90,1 @PP 1,10 @P P1 C:12 $E\n"
    L"$C:10^ 0,10,20,10 @P PR:1.P1 CN:2.I $E\n$C:11^ 20,10,60,10 @P CN:2.O CL:3.I $E\n"
    L"$C:12^ 60,10,90,10 @P CL:3.O PR:4.P1 $E\n$E\n";

// An SFC chart in its text form: an initial step with an ST action and a transition.
const wchar_t kSfcText[] =
    L"$N:NET1^ 100,50\n$ACT:S0^ 10,20,1 @P OUT1 TR:T1.IN1 @CD A0 $E\n"
    L"$TR:T1^ 10,40,0 @PCD IN1 START C:C0 3 @P OUT1 C:C1 6 $E\n$E\n"
    L"INITIAL_STEP A0 : { CODE:ST }x := 1;\nEND_STEP\n";

// Stores the text as given, without converting it: the first test finds the body still unconverted
// right after this call. The type has to fit the text, because the conversions go by the type and
// not by what the text looks like.
void MakeUnit(CPlcProgram& unit, TYSOURCE type, const wchar_t* text) {
  unit.SetName(L"Drawn");
  unit.SetSourceType(type);
  unit.SetSourceCode(text);
}

// The element of a program as the XML writer writes it.
CXMLElement WriteProgram(CPlcProgram& unit, CXMLDocument& document) {
  // The element is created inside the caller's document, so the caller keeps that document for as
  // long as it uses the returned element.
  CXMLElement element = document.appendChild(L"program");
  element.setAttribute(L"name", unit.GetName().Get());
  CPlcSource source;
  // Saving changes the unit as well: a graphical body held as network text is converted in place,
  // and the converted body is what gets written. That is why unit is not const here.
  source.XMLSaveProgram(&unit, document, element);
  return element;
}

// The IEC text of a program with its code.
CString WriteProgramText(CPlcProgram& unit) {
  // This writer changes the unit too, in the other direction: a unit with an XML graphical body is
  // left holding network text afterwards. Tests that need the XML body again take a copy first or
  // convert back.
  CPlcSource writer(true);
  writer.SaveProgram(&unit, true, true, false);
  return writer.GetSourceText();
}

// ---------------------------------------------------------------------------
// Conversion

TEST(GraphicalConversion, NetworkTextSavedAsXMLBecomesMarkup) {
  struct Case {
    TYSOURCE type;
    const wchar_t* text;
    const wchar_t* root;
    const wchar_t* part;  // a path under the root that the markup holds
  };
  // Each part is a path that exists only if the content came through. In the FBD case the second
  // network's connection has the points 10,5 then 20,5 then 40,5; three points make two segments,
  // so segment[2] must be there. XPath positions count from 1.
  const Case cases[] = {
      {TYSOURCE_FBD, kFbdText, L"FBD", L"network[2]/conn/segment[2]"},
      {TYSOURCE_LD, kLdText, L"LD", L"network/contact"},
      {TYSOURCE_SFC, kSfcText, L"SFC", L"steps/step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.root));
    ProgramErrorCapture capture;
    CPlcProgram unit;
    MakeUnit(unit, c.type, c.text);
    // Makes sure the case starts from network text. With a body already in XML the checks below
    // would pass without any conversion having taken place.
    ASSERT_TRUE(CPlcSource::HasUnconvertedGraphicalBody(&unit));
    CXMLDocument document;
    const CXMLElement element = WriteProgram(unit, document);
    const CXMLElement sourceCode = element.selectSingleNode(L"sourceCode");
    EXPECT_EQ(W(sourceCode.getAttribute(L"type")), c.root);
    const CXMLElement body = sourceCode.selectSingleNode(c.root);
    ASSERT_FALSE(body.empty()) << N(sourceCode.GetXML());
    EXPECT_FALSE(body.selectSingleNode(c.part).empty()) << N(body.GetXML());
    // A count of one rules out a CDATA section with the old network text standing beside the new
    // markup.
    EXPECT_EQ(sourceCode.GetChildNodes().size(), 1u);  // the markup and nothing besides
    // The unit keeps its converted body, which is what was written.
    EXPECT_TRUE(unit.IsXMLGraphicalSource());
    EXPECT_FALSE(CPlcSource::HasUnconvertedGraphicalBody(&unit));
    CXMLDocument held;
    // The held text is parsed and serialised again, so that both sides of the comparison come out
    // of GetXML and differences in formatting do not count.
    ASSERT_TRUE(held.loadXML(unit.GetSourceCode().GetString()));
    EXPECT_EQ(W(held.getDocumentElement().GetXML()), W(body.GetXML()));
    EXPECT_TRUE(capture.Records().empty());

    // The class reader takes the markup back as the unit's body.
    CXMLDocument parsed;
    // Reading starts from the serialised text in a document of its own, so the reader sees only
    // what a file would hold and nothing left over in the writer's tree.
    ASSERT_TRUE(parsed.loadXML(element.GetXML().GetString()));
    CPlcModule module(L"Plant", PLCMODULE_STANDARD);
    CPlcErrors errors;
    CPlcProgram read;
    ASSERT_TRUE(read.CreateFromXMLNode(parsed.getDocumentElement(), &module, &errors));
    EXPECT_EQ(read.GetSrcType(), c.type);
    EXPECT_EQ(W(read.GetSourceCode()), W(body.GetXML()));
  }
}

// Checks the text writer against the direct conversion: one unit goes through the writer, a second
// one with the same XML goes through XMLToLegacyGraphicalProgram, and the two network texts must
// agree.
TEST(GraphicalConversion, IECTextOfAnXMLBodyHoldsItsNetworkText) {
  struct Case {
    TYSOURCE type;
    const wchar_t* text;
    const wchar_t* pragma;
  };
  const Case cases[] = {
      {TYSOURCE_FBD, kFbdText, L"{ CODE:FBD }"},
      {TYSOURCE_LD, kLdText, L"{ CODE:LD }"},
      {TYSOURCE_SFC, kSfcText, L"{ CODE:SFC }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.pragma));
    ProgramErrorCapture capture;
    CPlcProgram unit;
    MakeUnit(unit, c.type, c.text);
    // The constants are network text, so the unit is brought to XML first; otherwise the writer
    // would have nothing to convert.
    CPlcSource::LegacyToXMLGraphicalProgram(&unit);
    ASSERT_TRUE(unit.IsXMLGraphicalSource());
    const CString xml = unit.GetSourceCode();

    // The network text the XML body stands for.
    CPlcProgram expected;
    // The expected text is derived from the XML and not taken from c.text, so the test does not
    // depend on the conversion giving back the constant character for character.
    MakeUnit(expected, c.type, xml.GetString());
    CPlcSource::XMLToLegacyGraphicalProgram(&expected);
    ASSERT_TRUE(expected.IsLegacyGraphicalSource());

    const CString text = WriteProgramText(unit);
    EXPECT_NE(text.Find(CString(c.pragma) + expected.GetSourceCode()), -1) << N(text);
    // None of the three sample bodies contains a "<", so a single one in the output would mean
    // that markup got into the IEC text.
    EXPECT_EQ(text.Find(L"<"), -1) << N(text);
    // The writer leaves the unit itself in network text, and in the same form as the direct
    // conversion gives.
    EXPECT_EQ(unit.GetSourceCode(), expected.GetSourceCode());
    // Back to XML, the body is the one it was (the SFC text form gives the
    // action bodies line feeds at their ends, so only the networks are kept).
    CPlcSource::LegacyToXMLGraphicalProgram(&unit);
    if (c.type == TYSOURCE_SFC) {
      CXMLDocument before;
      CXMLDocument after;
      ASSERT_TRUE(before.loadXML(xml.GetString()));
      ASSERT_TRUE(after.loadXML(unit.GetSourceCode().GetString()));
      EXPECT_EQ(W(after.selectSingleNode(L"/SFC/network").GetXML()), W(before.selectSingleNode(L"/SFC/network").GetXML()));
    } else {
      EXPECT_EQ(W(unit.GetSourceCode()), W(xml));
    }
    EXPECT_TRUE(capture.Records().empty());
  }
  // The SFC text form carries the action body as a STEP block.
  CPlcProgram chart;
  MakeUnit(chart, TYSOURCE_SFC, kSfcText);
  // The chart goes through XML first, so the step found in the text was rebuilt from the markup
  // and not simply carried over from the constant.
  CPlcSource::LegacyToXMLGraphicalProgram(&chart);
  EXPECT_NE(WriteProgramText(chart).Find(L"INITIAL_STEP A0 :"), -1);
}

TEST(GraphicalConversion, OtherLanguagesAreLeftAlone) {
  struct Case {
    TYSOURCE type;
    const wchar_t* text;
  };
  // The type decides, not the text: the LD2 body is XML and one ST body has <FBD/> inside a
  // comment, yet neither may be converted or reported. The IL body begins with the letters LD for
  // the same reason.
  const Case cases[] = {
      {TYSOURCE_LD2, L"<LD2 version=\"1\"><network title=\"N1\"><coil name=\"Q1\"/></network></LD2>"},
      {TYSOURCE_ST, L"x := 1;"},
      {TYSOURCE_ST, L"(* <FBD/> *) y := 2;"},
      {TYSOURCE_IL, L"LD TRUE\nST y\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.text));
    // One capture spans both conversions and both writers, so the empty check at the end of the
    // loop covers all four calls.
    ProgramErrorCapture capture;
    CPlcProgram unit;
    MakeUnit(unit, c.type, c.text);
    CPlcSource::XMLToLegacyGraphicalProgram(&unit);
    EXPECT_EQ(W(unit.GetSourceCode()), c.text);
    CPlcSource::LegacyToXMLGraphicalProgram(&unit);
    EXPECT_EQ(W(unit.GetSourceCode()), c.text);
    // The writers keep the body too.
    EXPECT_NE(WriteProgramText(unit).Find(c.text), -1);
    CXMLDocument document;
    WriteProgram(unit, document);
    EXPECT_EQ(W(unit.GetSourceCode()), c.text);
    EXPECT_TRUE(capture.Records().empty());
  }
}

TEST(GraphicalConversion, EncodedOrUnreadableBodyIsReportedAndKept) {
  struct Case {
    const char* what;
    TYSOURCE type;
    const wchar_t* text;
    bool encoded;
  };
  // The first case holds network text that converts without trouble elsewhere in these tests, so
  // its refusal has to come from the encoded state. The other four texts are not encoded and fail
  // on their content.
  const Case cases[] = {
      {"encoded FBD network text", TYSOURCE_FBD, kFbdText, true},
      {"encoded SFC chart", TYSOURCE_SFC, L"<SFC/>", true},
      {"FBD text that does not parse", TYSOURCE_FBD, L"NETWORK 1\nLD a\n", false},
      {"FBD markup that is not well-formed", TYSOURCE_FBD, L"<FBD><broken></FBD>", false},
      {"LD text that does not parse", TYSOURCE_LD, L"$N:1^ 0,0 $CN:2^ broken", false},
      {"SFC text that does not parse", TYSOURCE_SFC, L"$N:NET1^ 0,0\n$ACT:S0^ oops\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPlcProgram unit;
    MakeUnit(unit, c.type, c.text);
    // An encoded unit holds two texts here, the plain one and "XYZ". A refused conversion must
    // leave both of them and the encoded flag as they were.
    if (c.encoded) {
      unit.SetEncoded(true, L"alg", L"info");
      unit.SetEncodedSourceCode(L"XYZ");
    }
    // Both directions run on the same unit, which works only because the first leaves it
    // unchanged. The capture is made anew for each, so each direction must report exactly once,
    // even where the body already has the form asked for, such as network text going to network
    // text.
    for (bool toXML : {false, true}) {
      ProgramErrorCapture capture;
      if (toXML)
        CPlcSource::LegacyToXMLGraphicalProgram(&unit);
      else
        CPlcSource::XMLToLegacyGraphicalProgram(&unit);
      EXPECT_EQ(capture.Count(), 1u) << toXML;
      EXPECT_EQ(W(unit.GetSourceCode()), c.text);
      EXPECT_EQ(unit.IsEncoded(), c.encoded);
      if (c.encoded) {
        EXPECT_EQ(W(unit.GetEncodedSourceCode()), L"XYZ");
      }
    }
    if (c.encoded) continue;
    // The writers report it and write the body as it is held.
    ProgramErrorCapture capture;
    EXPECT_NE(WriteProgramText(unit).Find(c.text), -1);
    CXMLDocument document;
    const CXMLElement sourceCode = WriteProgram(unit, document).selectSingleNode(L"sourceCode");
    // Two writers ran under this capture and each may report, so only a lower bound is checked.
    EXPECT_GE(capture.Count(), 1u);
    EXPECT_EQ(W(unit.GetSourceCode()), c.text);
    // Only a body that the unit counts as network text is looked for as CDATA. It must also still
    // count as unconverted, so that a failed save does not mark it as done.
    if (unit.IsLegacyGraphicalSource()) {
      EXPECT_EQ(W(sourceCode.GetCDATAText()), c.text);
      EXPECT_TRUE(CPlcSource::HasUnconvertedGraphicalBody(&unit));
    }
  }
  ProgramErrorCapture capture;
  // Without a unit there is nothing to convert; the call must return and report once.
  CPlcSource::LegacyToXMLGraphicalProgram(nullptr);
  EXPECT_EQ(capture.Count(), 1u);
}

// ---------------------------------------------------------------------------
// Layout split and merge

// Where two trees differ, or "" when they are equal: node kinds and names,
// attributes compared as sets, and the child nodes (elements, texts, CDATA
// sections) in order.
std::string TreeDifference(const CXMLNode& a, const CXMLNode& b, const std::string& path = "") {
  // The path grows by one name per level, so a message starts like
  // "/program/sourceCode/FBD/network: attributes". It carries no sibling positions: two networks
  // of one body give the same path.
  const std::string here = path + "/" + N(a.GetNodeName());
  if (a.nodeType() != b.nodeType() || a.GetNodeName() != b.GetNodeName())
    return here + ": " + N(a.GetNodeName()) + " against " + N(b.GetNodeName());
  // Kinds and names are equal from here on. A node that is not an element is compared by its value
  // alone, and the attribute and child checks below are left to elements.
  if (a.nodeType() != XMLNODE_ELEMENT)
    return a.GetNodeValue() == b.GetNodeValue() ? "" : here + ": \"" + N(a.GetNodeValue()) + "\" against \"" +
                                                           N(b.GetNodeValue()) + "\"";
  // A map sorts the attributes by name, which drops their order in the document. The merge may
  // therefore put x and y back behind other attributes and the trees still count as equal.
  auto attributes = [](const CXMLNode& node) {
    std::map<std::wstring, std::wstring> set;
    for (const auto& [name, value] : CXMLElement(node).GetAllAttributes()) set[W(name)] = W(value);
    return set;
  };
  if (attributes(a) != attributes(b))
    return here + ": attributes " + N(CXMLElement(a).GetXML()).substr(0, 200) + " against " +
           N(CXMLElement(b).GetXML()).substr(0, 200);
  const CXMLNodeList left = a.GetChildNodes();
  const CXMLNodeList right = b.GetChildNodes();
  // The sizes have to agree before the loop, which indexes both lists with the same i.
  if (left.size() != right.size()) return here + ": another number of children";
  for (std::size_t i = 0; i < left.size(); ++i) {
    // The search goes depth first and stops at the first difference, so one message names the
    // earliest place in document order.
    std::string difference = TreeDifference(left[i], right[i], here);
    if (!difference.empty()) return difference;
  }
  return "";
}

// Uses EXPECT_TRUE because an ASSERT macro needs a function returning void. After a failed parse
// the test is marked as failed but goes on with the document it gets.
CXMLDocument Parse(const wchar_t* text) {
  CXMLDocument document;
  EXPECT_TRUE(document.loadXML(text));
  return document;
}

// A program with an FBD body of two networks, as the project writer stores it.
const wchar_t kFbdUnit[] = LR"(<program name="Drawn" version="1.0.0">
  <vars/>
  <sourceCode type="FBD">
    <FBD>
      <network order="N:1" disabled="false" disableCondition="" error="false" width="100" height="60">
        <conn id="C:10" error="false">
          <segment xStart="0" yStart="5" xEnd="20" yEnd="5"/>
          <segment xEnd="20" yEnd="15"/>
          <startPin>V:1</startPin>
          <endPin>FB:2.IN</endPin>
        </conn>
        <var id="V:1" error="false" type="Input" name="A" x="0" y="0" height="10"><pin>C:10</pin></var>
        <funBlock id="FB:2" name="TON" error="false" x="20" y="0" width="40" imgwidth="16" imgheight="12">
          <inputPin name="IN" negated="false">C:10</inputPin>
        </funBlock>
        <comment id="M:3" x="0" y="40" width="60">Start &amp; stop</comment>
      </network>
      <network order="N:2" disabled="false" disableCondition="" error="false" width="80" height="40">
        <conn id="C:10" error="false">
          <segment xStart="10" yStart="5" xEnd="40" yEnd="5"/>
          <startPin>V:1</startPin>
          <endPin>V:2</endPin>
        </conn>
        <var id="V:1" error="false" type="Input" name="D" x="0" y="0"><pin>C:10</pin></var>
        <var id="V:2" error="false" type="Output" name="E" x="40" y="0"><pin>C:10</pin></var>
      </network>
    </FBD>
  </sourceCode>
</program>)";

// Its layout, and nothing else.
const wchar_t kFbdLayout[] = LR"(<program name="Drawn">
  <sourceCode type="FBD">
    <FBD>
      <network order="N:1" width="100" height="60">
        <conn id="C:10">
          <segment xStart="0" yStart="5" xEnd="20" yEnd="5"/>
          <segment xEnd="20" yEnd="15"/>
        </conn>
        <var id="V:1" x="0" y="0"/>
        <funBlock id="FB:2" x="20" y="0" width="40" imgwidth="16" imgheight="12"/>
        <comment id="M:3" x="0" y="40" width="60"/>
      </network>
      <network order="N:2" width="80" height="40">
        <conn id="C:10"><segment xStart="10" yStart="5" xEnd="40" yEnd="5"/></conn>
        <var id="V:1" x="0" y="0"/>
        <var id="V:2" x="40" y="0"/>
      </network>
    </FBD>
  </sourceCode>
</program>)";

// A function block with an SFC body whose step B1 is written in FBD.
const wchar_t kSfcUnit[] = LR"(<functionBlock name="Chart">
  <sourceCode type="SFC">
    <SFC>
      <network order="N:Net1" error="false" label="Main" width="640" height="480">
        <conn id="C:C1" error="false">
          <segment xStart="10" yStart="20" xEnd="10" yEnd="60"/>
          <segment xEnd="40" yEnd="60"/>
          <startPin>ACT:S1</startPin>
          <endPin>TR:T1</endPin>
        </conn>
        <step id="ACT:S1" error="false" type="Init" x="10" y="20">
          <pin name="OUT1" type="Output">C:C1</pin>
          <action name="B1" type="N"/>
          <action name="A0" type="P"/>
        </step>
        <transition id="TR:T1" error="false" type="Normal" x="40" y="60">
          <pin name="IN1" type="Input" xPos="0"><condition name="TC1" code="true" expr="false" var="false" hidden="false"/>C:C1</pin>
        </transition>
        <jump id="J:J1" name="S1" error="false" x="40" y="140"><pin>C:C2</pin></jump>
      </network>
      <steps>
        <step name="A0"><sourceCode type="ST"><![CDATA[x := 1;]]></sourceCode></step>
        <step name="B1" initial="true">
          <sourceCode type="FBD">
            <FBD>
              <network order="N:1" disabled="false" error="false" width="90" height="30">
                <conn id="C:5" error="false">
                  <segment xStart="5" yStart="5" xEnd="30" yEnd="5"/>
                  <startPin>V:1</startPin>
                  <endPin>V:2</endPin>
                </conn>
                <var id="V:1" error="false" type="Input" name="a" x="0" y="0"><pin>C:5</pin></var>
                <var id="V:2" error="false" type="Output" name="b" x="30" y="0"><pin>C:5</pin></var>
              </network>
            </FBD>
          </sourceCode>
        </step>
      </steps>
      <transitions>
        <transition name="TC1"><sourceCode type="ST"><![CDATA[bA AND NOT bB]]></sourceCode></transition>
      </transitions>
    </SFC>
  </sourceCode>
</functionBlock>)";

// Shows which parts a layout keeps as keys. Step A0 and transition TC1 have ST bodies without any
// layout, so only their names remain; B1 keeps its sourceCode with the type as the way down to the
// nested FBD network. Values such as the label, the jump's name and "initial" stay with the unit.
const wchar_t kSfcLayout[] = LR"(<functionBlock name="Chart">
  <sourceCode type="SFC">
    <SFC>
      <network order="N:Net1" width="640" height="480">
        <conn id="C:C1">
          <segment xStart="10" yStart="20" xEnd="10" yEnd="60"/>
          <segment xEnd="40" yEnd="60"/>
        </conn>
        <step id="ACT:S1" x="10" y="20"/>
        <transition id="TR:T1" x="40" y="60"/>
        <jump id="J:J1" x="40" y="140"/>
      </network>
      <steps>
        <step name="A0"/>
        <step name="B1">
          <sourceCode type="FBD">
            <FBD>
              <network order="N:1" width="90" height="30">
                <conn id="C:5"><segment xStart="5" yStart="5" xEnd="30" yEnd="5"/></conn>
                <var id="V:1" x="0" y="0"/>
                <var id="V:2" x="30" y="0"/>
              </network>
            </FBD>
          </sourceCode>
        </step>
      </steps>
      <transitions>
        <transition name="TC1"/>
      </transitions>
    </SFC>
  </sourceCode>
</functionBlock>)";

// A layout file that lives while the test runs.
struct LayoutFile {
  // The same path in two forms: the narrow one for std::remove, the wide one for the XML calls.
  std::string path;
  CString widePath;
  LayoutFile() {
    // The process id and the test's name keep test processes running at the same time apart. Two
    // objects alive within one test would share the path, so the loops create one per pass and let
    // it go before the next.
    path = ::testing::TempDir() + "layout_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml";
    widePath = CString(Utf8ToWide(path.data(), path.size()));
  }
  // The result is ignored, so an object whose file was never written can be destroyed as well.
  ~LayoutFile() { std::remove(path.c_str()); }
  void Save(const CXMLDocument& layout) const { layout.save(widePath.GetString()); }
};

// After a split: every network keeps its "order", every object its "id",
// and no layout is left.
void ExpectNoLayoutLeft(const CXMLDocument& unitDoc) {
  // The double slash also finds networks nested in SFC steps, so the FBD action inside a chart is
  // held to the same rules. The assertion below it guards against a loop over nothing; it ends
  // this helper only, not the calling test.
  const CXMLElementList networks = unitDoc.selectNodes(L"//network");
  ASSERT_FALSE(networks.empty());
  for (const CXMLElement& network : networks) {
    SCOPED_TRACE(N(network.getAttribute(L"order")));
    EXPECT_TRUE(network.HasAttribute(L"order"));
    EXPECT_FALSE(network.HasAttribute(L"width"));
    EXPECT_FALSE(network.HasAttribute(L"height"));
    for (CXMLNode node = network.getFirstChild(); !node.empty(); node = node.getNextSibling()) {
      const CXMLElement object(node);
      EXPECT_TRUE(object.HasAttribute(L"id")) << N(object.GetXML());
      // The height is missing from this list on purpose: a network's height is layout and moves,
      // while an object's own height, such as the 10 of variable V:1, stays in the unit.
      for (const wchar_t* name : {L"x", L"y", L"width", L"imgwidth", L"imgheight"})
        EXPECT_FALSE(object.HasAttribute(name)) << N(object.GetXML());
      EXPECT_TRUE(object.selectSingleNode(L"segment").empty()) << N(object.GetXML());
    }
  }
}

TEST(GraphicalLayout, SplitAndMergeBackRestoreTheUnitDocument) {
  struct Case {
    const char* what;
    const wchar_t* unit;
    const wchar_t* layout;
  };
  const Case cases[] = {
      {"FBD body of two networks", kFbdUnit, kFbdLayout},
      {"SFC body with an FBD action", kSfcUnit, kSfcLayout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramErrorCapture capture;
    // The split edits the unit's document in place, so the comparison at the end needs a second,
    // untouched parse.
    const CXMLDocument original = Parse(c.unit);
    CXMLDocument unitDoc = Parse(c.unit);
    CXMLDocument layoutDoc;
    ASSERT_TRUE(CPlcSource::XMLSplitGraphicalInfo(unitDoc, layoutDoc));
    EXPECT_EQ(TreeDifference(layoutDoc.getDocumentElement(), Parse(c.layout).getDocumentElement()), "");
    ExpectNoLayoutLeft(unitDoc);

    LayoutFile file;
    // The merge takes a path and not a document, so the layout has to be on disk before the call.
    file.Save(layoutDoc);
    CXMLElement unitElement = unitDoc.getDocumentElement();
    ASSERT_TRUE(CPlcSource::XMLMergeGraphicalInfo(unitElement, file.widePath.GetString()));
    // Child order counts in this comparison: the segments must come back in front of startPin and
    // endPin, not at the end of the connection.
    EXPECT_EQ(TreeDifference(unitDoc.getDocumentElement(), original.getDocumentElement()), "");
    EXPECT_TRUE(capture.Records().empty());
  }

  // The split keeps what is not layout: the object's own height, the keys,
  // the steps' names and bodies.
  CXMLDocument unitDoc = Parse(kFbdUnit);
  CXMLDocument layoutDoc;
  ASSERT_TRUE(CPlcSource::XMLSplitGraphicalInfo(unitDoc, layoutDoc));
  EXPECT_EQ(W(unitDoc.selectSingleNode(L"//network[1]/var").getAttribute(L"height")), L"10");
  CXMLDocument chartDoc = Parse(kSfcUnit);
  CXMLDocument chartLayout;
  ASSERT_TRUE(CPlcSource::XMLSplitGraphicalInfo(chartDoc, chartLayout));
  // The path goes through "steps", which leaves out the step element drawn in the chart's network.
  // That makes two, A0 and B1, in file order.
  const CXMLElementList steps = chartDoc.selectNodes(L"//steps/step");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(W(steps[0].getAttribute(L"name")), L"A0");
  EXPECT_EQ(W(steps[1].getAttribute(L"name")), L"B1");
  EXPECT_EQ(W(steps[0].selectSingleNode(L"sourceCode").GetCDATAText()), L"x := 1;");
  EXPECT_EQ(W(chartDoc.selectSingleNode(L"//network/step/action").getAttribute(L"name")), L"B1");
}

TEST(GraphicalLayout, SplitRefusesWhatItDoesNotHandleAndChangesNothing) {
  struct Case {
    const char* what;
    const wchar_t* unit;
  };
  // The LD body has widths and coordinates that look like layout, yet it is refused for its type.
  // The network text case has the right type but no FBD element to split.
  const Case cases[] = {
      {"LD body",
       LR"(<program name="L"><sourceCode type="LD"><LD><network order="N:1" width="9" height="9">)"
       LR"(<contact id="CN:2" x="1" y="2"/></network></LD></sourceCode></program>)"},
      {"LD2 body", LR"(<program name="L"><sourceCode type="LD2"><LD2 version="1"/></sourceCode></program>)"},
      {"no body", LR"(<program name="P"><vars/></program>)"},
      {"network text", LR"(<program name="P"><sourceCode type="FBD"><![CDATA[$N:1^ 0,0 $E]]></sourceCode></program>)"},
      // The chart's network comes first: nothing of it may move.
      {"SFC action marked FBD without a body",
       LR"(<program name="C"><sourceCode type="SFC"><SFC><network order="N:1" width="5" height="5">)"
       LR"(<step id="ACT:S1" x="1" y="2"/></network><steps><step name="A"><sourceCode type="FBD"/></step></steps>)"
       LR"(</SFC></sourceCode></program>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramErrorCapture capture;
    CXMLDocument unitDoc = Parse(c.unit);
    // The serialised text is compared here and not the tree, so even a changed attribute order
    // would show.
    const CString before = unitDoc.GetXML();
    CXMLDocument layoutDoc;
    EXPECT_FALSE(CPlcSource::XMLSplitGraphicalInfo(unitDoc, layoutDoc));
    EXPECT_EQ(W(unitDoc.GetXML()), W(before));
    // A refused split must not leave a root element behind: a layout document that holds something
    // is turned down by the next split.
    EXPECT_TRUE(layoutDoc.getDocumentElement().empty());
    EXPECT_EQ(capture.Count(), 1u);
  }
  // A layout document that already holds something is not written into.
  ProgramErrorCapture capture;
  // Here the unit could be split and only the target is at fault, so the unit must come through
  // with its layout still in it.
  CXMLDocument unitDoc = Parse(kFbdUnit);
  CXMLDocument used = Parse(L"<other/>");
  EXPECT_FALSE(CPlcSource::XMLSplitGraphicalInfo(unitDoc, used));
  EXPECT_EQ(TreeDifference(unitDoc.getDocumentElement(), Parse(kFbdUnit).getDocumentElement()), "");
}

TEST(GraphicalLayout, MergeRefusesALayoutThatDoesNotMatch) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since none of the lambdas below captures anything.
    void (*change)(CXMLDocument& layout);
    bool secondNetworkMerged;  // a network that matches is merged all the same
  };
  // A wrong unit name, letter case included, or a wrong body type rejects the whole layout. A
  // mismatch inside the first network costs only that network, and the second still gets its
  // layout back.
  const Case cases[] = {
      {"another unit name",
       [](CXMLDocument& layout) { layout.getDocumentElement().setAttribute(L"name", L"Other"); }, false},
      {"the unit name in another case",
       [](CXMLDocument& layout) { layout.getDocumentElement().setAttribute(L"name", L"drawn"); }, false},
      {"another body type",
       [](CXMLDocument& layout) { layout.selectSingleNode(L"/program/sourceCode").setAttribute(L"type", L"SFC"); },
       false},
      {"objects in another order",
       [](CXMLDocument& layout) {
         CXMLElement network = layout.selectSingleNode(L"//network[1]");
         // Moves the connection C:10 behind M:3. The layout still has the same four ids, but they
         // no longer stand at the unit's positions, which shows that objects are matched in order
         // and not looked up by id.
         network.appendChild(network.removeChild(network.getFirstChild()));
       },
       true},
      {"an object fewer",
       [](CXMLDocument& layout) {
         CXMLElement network = layout.selectSingleNode(L"//network[1]");
         // Takes out the comment M:3, leaving three layout objects against four in the unit.
         network.removeChild(network.getLastChild());
       },
       true},
      {"a network of another order",
       [](CXMLDocument& layout) { layout.selectSingleNode(L"//network[1]").setAttribute(L"order", L"N:7"); }, true},
      {"a network fewer",
       [](CXMLDocument& layout) {
         CXMLElement root = layout.selectSingleNode(L"//FBD");
         // Removes the entry of N:2, so one network stands against the unit's two and the second
         // has no layout to take.
         root.removeChild(root.getLastChild());
       },
       false},
  };
  const CXMLDocument original = Parse(kFbdUnit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CXMLDocument unitDoc = Parse(kFbdUnit);
    CXMLDocument layoutDoc;
    // Each case splits a fresh unit, because the change edits the layout and the merge may fill in
    // part of the unit.
    ASSERT_TRUE(CPlcSource::XMLSplitGraphicalInfo(unitDoc, layoutDoc));
    c.change(layoutDoc);
    LayoutFile file;
    file.Save(layoutDoc);
    // Made after the setup, so it counts only what the merge reports.
    ProgramErrorCapture capture;
    CXMLElement unitElement = unitDoc.getDocumentElement();
    EXPECT_FALSE(CPlcSource::XMLMergeGraphicalInfo(unitElement, file.widePath.GetString()));
    EXPECT_GE(capture.Count(), 1u);
    // The second network is compared alone, since a merge that returns false may still have
    // restored it. An empty difference means that it has its layout back.
    const std::string second = TreeDifference(unitDoc.selectSingleNode(L"//network[2]"),
                                              original.selectSingleNode(L"//network[2]"));
    EXPECT_EQ(second.empty(), c.secondNetworkMerged) << second;
  }

  ProgramErrorCapture capture;
  CXMLDocument unitDoc = Parse(kFbdUnit);
  CXMLElement unitElement = unitDoc.getDocumentElement();
  const std::string missing = ::testing::TempDir() + "no_such_layout.xml";
  const CString widePath(Utf8ToWide(missing.data(), missing.size()));
  // A missing file and a null path are separate failures with one report each, which gives the
  // count of two below.
  EXPECT_FALSE(CPlcSource::XMLMergeGraphicalInfo(unitElement, widePath.GetString()));
  EXPECT_FALSE(CPlcSource::XMLMergeGraphicalInfo(unitElement, nullptr));
  EXPECT_EQ(capture.Count(), 2u);
  // This unit was never split, so it still has its own layout, and neither failed merge may take
  // any of it away.
  EXPECT_EQ(TreeDifference(unitDoc.getDocumentElement(), original.getDocumentElement()), "");
}

}  // namespace
