/*
 * Checks the XML form of SFC charts in both directions: text is parsed into a holder with a chart,
 * a list of step bodies and a list of transition bodies, and the holder is written back as XML.
 * Tests read through the fixture, reach into the result with the small accessors, and then compare
 * the written text as XML or load it and query it by path. ProgramErrorCapture counts the internal
 * errors reported while it is alive, so where it is declared decides which calls are counted.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "SFCTestSupport.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "sfc/PlcSFCBodyServices.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcSFCObject.h"
#include "sfc/PlcXMLSFCCode.h"

using namespace sfctest;

namespace {

// This accessor and the ones below cast and index without a check. The caller has to know that the
// entry exists and has that kind, and that the holder has read a chart, since GetSFCCode is null
// before that.
CPlcSFCNetwork* Network(CPlcSFCParsingResult& result, unsigned index = 0) {
  return static_cast<CPlcSFCNetwork*>(result.GetSFCCode()->GetNetworks()[index]);
}
CPlcSFCAction* Step(CPlcSFCNetwork* network, unsigned index) {
  return static_cast<CPlcSFCAction*>(network->GetSteps()[index]);
}
CPlcSFCTransition* Transition(CPlcSFCNetwork* network, unsigned index) {
  return static_cast<CPlcSFCTransition*>(network->GetTransitions()[index]);
}
CPlcSFCPin* Pin(const CPlcSFCObjList& pins, unsigned index) { return static_cast<CPlcSFCPin*>(pins[index]); }
// Serves both body lists, because step bodies and transition bodies are both stored as programs.
CPlcProgram* Body(CPlcObjList* list, unsigned index) { return static_cast<CPlcProgram*>((*list)[index]); }

// GoogleTest creates a new fixture object for each test, so changes to unit do not carry over from
// one test to the next.
class SFCXMLTest : public ::testing::Test {
 protected:
  SFCXMLTest() { unit.SetSourceType(TYSOURCE_SFC); }

  // Parses the text for unit. A failed parse is only recorded by EXPECT_TRUE and the holder is
  // returned all the same, so a test goes on and may then meet a null chart.
  std::unique_ptr<CPlcXMLSFCCode> Read(const CString& text) {
    auto holder = std::make_unique<CPlcXMLSFCCode>(&unit);
    EXPECT_TRUE(holder->ParseXMLGraphCode(text.GetString(), &unit)) << Narrow(text);
    return holder;
  }
  // A chart element holding one network with the given content.
  static CString Chart(const wchar_t* content) {
    // The part of order after the colon is the network's name, so charts made here have a network
    // called Net1. The content is pasted in as it stands and must be well-formed XML.
    return CString(L"<SFC><network order=\"N:Net1\" width=\"1\" height=\"1\">") + content + L"</network></SFC>";
  }

  // Owner of the bodies that are read. As a fixture member it outlives the holders, which are
  // locals of the test bodies.
  CPlcProgram unit;
};

// Converts every FBD or LD body into an element that holds its text, as the
// FBD model's converter would give its XML form.
}  // namespace

TEST_F(SFCXMLTest, RoundTripKeepsEveryField) {
  ProgramErrorCapture errors;
  CString fixture = ReadData("chart_all_kinds.xml");
  auto first = Read(fixture);
  CString written = CPlcSFCCode::SerializeSFC(first.get(), true);
  // An empty string means that the two documents do not differ. The comparison is made on the XML
  // and not on the characters.
  EXPECT_EQ(XmlDifference(fixture, written), "");

  auto second = Read(written);
  CString rewritten = CPlcSFCCode::SerializeSFC(second.get(), true);
  EXPECT_EQ(XmlDifference(written, rewritten), "");
  EXPECT_EQ(errors.Count(), 0u);

  // The fields are checked on the second holder, so these values have passed through reader,
  // writer and reader again. A value lost in any of these passes shows up here.
  CPlcSFCNetwork* network = Network(*second);
  EXPECT_EQ(network->GetObjectName(), L"Net1");
  EXPECT_EQ(network->GetLabel(), L"Main sequence");
  EXPECT_EQ(network->GetWidth(), 640);
  EXPECT_TRUE(network->IsValid());
  ASSERT_EQ(network->GetSteps().GetCount(), 2);
  CPlcSFCAction* s1 = Step(network, 0);
  EXPECT_TRUE(s1->IsInitType());
  EXPECT_EQ(s1->GetNAction(), L"A0");
  EXPECT_EQ(s1->GetPAction(), L"A0P");
  EXPECT_EQ(s1->GetComment(), L"Start & wait");
  EXPECT_EQ(s1->GetX(), 10);
  EXPECT_EQ(Pin(s1->GetInputPins(), 0)->GetConnection(), L"C3");
  EXPECT_EQ(Pin(s1->GetInputPins(), 0)->GetConnectedType(), SFC_CONNECTION);
  EXPECT_EQ(Pin(s1->GetInputPins(), 0)->GetParent(), s1);
  EXPECT_FALSE(Step(network, 1)->IsValid());

  CPlcSFCTransition* t1 = Transition(network, 0);
  EXPECT_EQ(t1->GetTransType(), SFC_TR_SIMDIV);
  ASSERT_EQ(t1->GetInputPins().GetCount(), 3);
  // The three input pins cover the three kinds of condition: a variable, a code body and an
  // expression. The first two also carry a wire, the last has none and must read as an empty
  // connection, not as a leftover of its neighbours.
  CPlcSFCPin* variable = Pin(t1->GetInputPins(), 0);
  EXPECT_EQ(variable->GetCondition(), L"bStart");
  EXPECT_TRUE(variable->IsVariable());
  EXPECT_EQ(variable->GetConnection(), L"C1");  // the condition pin keeps its wire
  CPlcSFCPin* code = Pin(t1->GetInputPins(), 1);
  EXPECT_TRUE(code->IsCode());
  EXPECT_TRUE(code->IsHidden());
  EXPECT_EQ(code->GetXPos(), 12);
  EXPECT_EQ(code->GetConnection(), L"C4");
  CPlcSFCPin* expression = Pin(t1->GetInputPins(), 2);
  EXPECT_TRUE(expression->IsExpression());
  EXPECT_EQ(expression->GetCondition(), L"x > 'a'");
  EXPECT_TRUE(expression->GetConnection().IsEmpty());
  EXPECT_EQ(Pin(t1->GetOutputPins(), 0)->GetConnection(), L"C2");

  auto* jump = static_cast<CPlcSFCJump*>(network->GetJumps()[0]);
  EXPECT_EQ(jump->GetReferencedObject(), L"S1");
  EXPECT_EQ(Pin(jump->GetInputPins(), 0)->GetConnection(), L"C5");

  auto* c1 = static_cast<CPlcSFCConnection*>(network->GetConnections()[0]);
  // These are ASSERTs because the indexes used next would otherwise run past the end of the list.
  ASSERT_EQ(c1->GetPoints().size(), 3u);
  EXPECT_EQ(c1->GetPoints()[2], CPlcSFCConnection::Point(40, 60));
  EXPECT_EQ(c1->GetX(), 10);
  EXPECT_EQ(c1->GetY(), 20);
  // Wire ends keep the kind of the object and its name apart, so the end pin gives T1 without a
  // prefix.
  EXPECT_EQ(c1->GetStartPin().GetConnectedType(), SFC_STEP);
  EXPECT_EQ(c1->GetEndPin().GetConnection(), L"T1");
  EXPECT_EQ(c1->GetStartPin().GetParent(), c1);
  EXPECT_FALSE(static_cast<CPlcSFCConnection*>(network->GetConnections()[1])->IsValid());

  CPlcObjList* steps = second->GetStepsList();
  // The five step bodies are in ST, IL, LD2, FBD and SFC, in this order, which the indexes below
  // rely on.
  ASSERT_EQ(steps->GetCount(), 5);
  // The text contains ]]>, the sequence that ends a CDATA section. It has to come back whole, so a
  // writer that put the text into a single section unchanged would fail here.
  EXPECT_EQ(Body(steps, 0)->GetSourceCode(), L"x := 1; (* ]]> *)\ns := 'a';");
  EXPECT_EQ(Body(steps, 0)->GetSrcType(), TYSOURCE_ST);
  EXPECT_EQ(Body(steps, 1)->GetSrcType(), TYSOURCE_IL);
  EXPECT_EQ(Body(steps, 2)->GetSrcType(), TYSOURCE_LD2);
  EXPECT_EQ(XmlDifference(Body(steps, 2)->GetSourceCode(),
                          L"<LD2 version=\"1\"><network title=\"N1\"><coil name=\"Q1\"/></network></LD2>"),
            "");
  EXPECT_EQ(Body(steps, 3)->GetSrcType(), TYSOURCE_FBD);
  EXPECT_EQ(Body(steps, 4)->GetSrcType(), TYSOURCE_SFC);
  // A chart used as a step body is marked as a child and belongs to the unit that was read, not to
  // the step.
  EXPECT_TRUE(Body(steps, 4)->IsSFCChild());
  EXPECT_EQ(Body(steps, 4)->GetOwner(), &unit);
  CPlcObjList* transitions = second->GetTransList();
  ASSERT_EQ(transitions->GetCount(), 1);
  EXPECT_EQ(Body(transitions, 0)->GetName().Get(), L"TC1");
  EXPECT_EQ(Body(transitions, 0)->GetSourceCode(), L"bA AND NOT bB");

  // The nested chart is written with its own bodies.
  CXMLDocument document;
  ASSERT_TRUE(document.loadXML(rewritten.GetString()));
  CXMLElement inner = document.selectSingleNode(L"/SFC/steps/step[@name='SUB']/sourceCode/SFC");
  ASSERT_FALSE(inner.empty());
  // The initial mark is set within the nested chart as well, on the body of its own initial step.
  EXPECT_FALSE(inner.selectSingleNode(L"steps/step[@initial='true']").empty());
}

// Each entry has a small document and a check that runs on the result of reading it. An ASSERT
// inside a check leaves only that lambda, so the remaining cases still run.
TEST_F(SFCXMLTest, ReaderCases) {
  struct Case {
    const char* what;
    CString xml;
    std::function<void(CPlcXMLSFCCode&)> check;
  };
  const Case cases[] = {
      {"step without type and with normal are initial",
       Chart(L"<step id=\"ACT:S1\"/><step id=\"ACT:S2\" type=\"normal\"/><step id=\"ACT:S3\" type=\"Normal\"/>"),
       [](CPlcXMLSFCCode& r) {
         // The type is compared with regard to case: a missing type and "normal" both count as
         // initial, and only the spelling "Normal" makes an ordinary step here.
         EXPECT_TRUE(Step(Network(r), 0)->IsInitType());
         EXPECT_TRUE(Step(Network(r), 1)->IsInitType());
         EXPECT_FALSE(Step(Network(r), 2)->IsInitType());
       }},
      {"order N:A:B names A:B, id without colon is the whole name",
       L"<SFC><network order=\"N:A:B\"><step id=\"S9\"/></network></SFC>",
       [](CPlcXMLSFCCode& r) {
         // Only the first colon separates the prefix, so N:A:B gives A:B. Without a colon nothing
         // is cut off and S9 stays S9.
         EXPECT_EQ(Network(r)->GetObjectName(), L"A:B");
         EXPECT_EQ(Step(Network(r), 0)->GetObjectName(), L"S9");
         EXPECT_TRUE(Network(r)->IsValid());  // no error attribute
       }},
      {"error flags", L"<SFC><network order=\"N:A\" error=\"YES\"/><network order=\"N:B\" error=\"0\"/></SFC>",
       [](CPlcXMLSFCCode& r) {
         // The error attribute is the reverse of IsValid: YES makes the network invalid, 0 leaves
         // it valid, and a missing attribute means valid as in the case before.
         EXPECT_FALSE(Network(r, 0)->IsValid());
         EXPECT_TRUE(Network(r, 1)->IsValid());
       }},
      {"step pin TR:T1.IN1", Chart(L"<step id=\"ACT:S1\"><pin name=\"IN1\" type=\"Input\">TR:T1.IN1</pin></step>"),
       [](CPlcXMLSFCCode& r) {
         CPlcSFCPin* pin = Pin(Step(Network(r), 0)->GetInputPins(), 0);
         // The prefix TR becomes the connected type and the rest, with its dot, stays one name.
         // The direction is SFC_PIN_PASS although the element has the type Input.
         EXPECT_EQ(pin->GetConnection(), L"T1.IN1");
         EXPECT_EQ(pin->GetConnectedType(), SFC_TRANSITION);
         EXPECT_EQ(pin->GetDirection(), SFC_PIN_PASS);
         CXMLDocument document;
         ASSERT_TRUE(document.loadXML(CPlcSFCCode::SerializeSFC(&r, true).GetString()));
         // The writer puts C: before the name of a step pin whatever its connected type is, so the
         // prefix TR does not survive a round trip while the name does.
         EXPECT_EQ(document.selectSingleNode(L"/SFC/network/step/pin").GetText(), L"C:T1.IN1");
       }},
      {"conditions TRUE and bStart",
       Chart(L"<transition id=\"TR:T1\"><pin name=\"IN1\" type=\"Input\"><condition name=\"TRUE\"/></pin>"
             L"<pin name=\"IN2\" type=\"Input\"><condition name=\"bStart\"/></pin>"
             L"<pin name=\"IN3\" type=\"Input\"><condition name=\"FALSE\" var=\"1\"/>C:C7</pin></transition>"),
       [](CPlcXMLSFCCode& r) {
         // TRUE without a var attribute is a constant and sets none of the four flags. Another
         // plain name such as bStart counts as a variable even without the attribute.
         CPlcSFCPin* constant = Pin(Transition(Network(r), 0)->GetInputPins(), 0);
         EXPECT_FALSE(constant->IsCode() || constant->IsExpression() || constant->IsVariable() ||
                      constant->IsHidden());
         CPlcSFCPin* variable = Pin(Transition(Network(r), 0)->GetInputPins(), 1);
         EXPECT_TRUE(variable->IsVariable());
         EXPECT_FALSE(variable->IsCode());
         // With var="1" even the name FALSE is a variable. The wire text C:C7 after the condition
         // gives the name C7, but the connected type of this pin stays SFC_NONE.
         CPlcSFCPin* wired = Pin(Transition(Network(r), 0)->GetInputPins(), 2);
         EXPECT_TRUE(wired->IsVariable());
         EXPECT_EQ(wired->GetConnection(), L"C7");
         EXPECT_EQ(wired->GetConnectedType(), SFC_NONE);
       }},
      {"three points write two segments, coordinates cut to 16 bits",
       Chart(L"<conn id=\"C:C1\"><segment xStart=\"70000\" yStart=\"-1\" xEnd=\"5\" yEnd=\"6\"/>"
             L"<segment xEnd=\"7\" yEnd=\"8\"/><startPin/><endPin>J:J1</endPin></conn>"),
       [](CPlcXMLSFCCode& r) {
         auto* connection = static_cast<CPlcSFCConnection*>(Network(r)->GetConnections()[0]);
         // The first segment supplies its start and its end, the second only its end, which makes
         // three points out of two segments.
         ASSERT_EQ(connection->GetPoints().size(), 3u);
         // Coordinates are kept modulo 65536: 70000 - 65536 is 4464, and -1 becomes 65535.
         EXPECT_EQ(connection->GetPoints()[0], CPlcSFCConnection::Point(4464, 65535));
         EXPECT_EQ(connection->GetEndPin().GetConnectedType(), SFC_JUMP);
         CXMLDocument document;
         ASSERT_TRUE(document.loadXML(CPlcSFCCode::SerializeSFC(&r, true).GetString()));
         CXMLElementList segments = document.selectNodes(L"/SFC/network/conn/segment");
         ASSERT_EQ(segments.size(), 2u);
         EXPECT_EQ(segments[0].getAttribute(L"yStart"), L"65535");
         EXPECT_EQ(segments[0].getAttribute(L"xStart"), L"4464");
         // The second segment starts where the first one ends, so its start is not written again.
         EXPECT_FALSE(segments[1].HasAttribute(L"xStart"));
         EXPECT_EQ(segments[1].getAttribute(L"xEnd"), L"7");
       }},
      {"a jump without pin has one input pin", Chart(L"<jump id=\"J:J1\" name=\"S1\"/>"),
       [](CPlcXMLSFCCode& r) {
         auto* jump = static_cast<CPlcSFCJump*>(Network(r)->GetJumps()[0]);
         // The reader adds the pin itself, with an empty connection and the jump as its parent, so
         // code that takes pin 0 of a jump finds one.
         ASSERT_EQ(jump->GetInputPins().GetCount(), 1);
         EXPECT_TRUE(Pin(jump->GetInputPins(), 0)->GetConnection().IsEmpty());
         EXPECT_EQ(Pin(jump->GetInputPins(), 0)->GetParent(), jump);
       }},
      {"an ST sourceCode of plain text reads that text, the transition type SFC is unset",
       L"<SFC><steps><step name=\"A\"><sourceCode type=\"ST\">x := 1;</sourceCode></step></steps>"
       L"<transitions><transition name=\"T\"><sourceCode type=\"SFC\"/></transition>"
       L"<transition name=\"U\"><sourceCode type=\"XX\"><![CDATA[a]]></sourceCode></transition></transitions></SFC>",
       [](CPlcXMLSFCCode& r) {
         EXPECT_EQ(Body(r.GetStepsList(), 0)->GetSourceCode(), L"x := 1;");
         // A transition body cannot be a chart, so SFC is treated like the unknown type XX and
         // both read as TYSOURCE_UNSET. The text of a body with an unknown type is kept all the
         // same.
         EXPECT_EQ(Body(r.GetTransList(), 0)->GetSrcType(), TYSOURCE_UNSET);
         EXPECT_EQ(Body(r.GetTransList(), 1)->GetSrcType(), TYSOURCE_UNSET);
         EXPECT_EQ(Body(r.GetTransList(), 1)->GetSourceCode(), L"a");
       }},
      {"a document without known children", L"<Other><x/></Other>",
       [](CPlcXMLSFCCode& r) {
         // The name of the root element is not checked. The parse succeeds and gives a chart and a
         // step list that are both empty, not null.
         ASSERT_NE(r.GetSFCCode(), nullptr);
         EXPECT_TRUE(r.GetSFCCode()->GetNetworks().IsEmpty());
         EXPECT_TRUE(r.GetStepsList()->IsEmpty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = Read(c.xml);
    c.check(*result);
  }
}

// Network text and XML with unclosed elements are both refused. The holder then still has no
// chart, and writing it gives an empty string instead of failing.
TEST_F(SFCXMLTest, NotXMLReadsNothing) {
  CPlcXMLSFCCode holder(&unit);
  EXPECT_FALSE(holder.ParseXMLGraphCode(L"$N:NET1^ 100,50\n$E\n", &unit));
  EXPECT_FALSE(holder.ParseXMLGraphCode(L"<SFC><network>", &unit));
  EXPECT_EQ(holder.GetSFCCode(), nullptr);
  EXPECT_TRUE(holder.Serialize(true).IsEmpty());

  // Deserialize gives the XML holder for any well-formed XML.
  std::unique_ptr<CPlcSFCParsingResult> result(CPlcSFCCode::Deserialize(L"<SFC/>", &unit, nullptr, nullptr, nullptr));
  // Deserialize returns a plain pointer that the caller has to delete, hence the unique_ptr around
  // it.
  ASSERT_NE(result, nullptr);
  EXPECT_NE(result->GetSFCCode(), nullptr);
}

// A chart without initial step is one not finished (the build refuses it):
// both forms write it with its bodies whole, marking none as initial, and
// report nothing.
TEST_F(SFCXMLTest, StepBodiesWithoutInitialStep) {
  // Declared before Read, so that an error reported while reading would be counted too.
  ProgramErrorCapture errors;
  auto result = Read(L"<SFC><network order=\"N:N1\"><step id=\"ACT:S1\" type=\"Normal\"><action name=\"A\" type=\"N\"/>"
                     L"</step></network><steps><step name=\"A\"><sourceCode type=\"ST\"><![CDATA[x;]]></sourceCode>"
                     L"</step></steps></SFC>");
  EXPECT_FALSE(result->GetSFCCode()->HasInitialStep());
  CXMLDocument document;
  ASSERT_TRUE(document.loadXML(CPlcSFCCode::SerializeSFC(result.get(), true).GetString()));
  // The attribute must be absent altogether; a value of false would fail this check.
  EXPECT_FALSE(document.selectSingleNode(L"/SFC/steps/step").HasAttribute(L"initial"));
  EXPECT_EQ(document.selectSingleNode(L"/SFC/steps/step/sourceCode").GetCDATAText(), CString(L"x;"));
  const CString text = CPlcSFCCode::SerializeSFC(result.get(), false);
  // The line end before STEP ties the match to the start of a line, so INITIAL_STEP A would not
  // match.
  EXPECT_NE(text.Find(L"\nSTEP A :\n"), -1) << text.str();
  EXPECT_EQ(text.Find(L"INITIAL_"), -1) << text.str();
  EXPECT_EQ(errors.Count(), 0u);
}

// The blocks below share one result and build on each other: bodies added in one are still there
// when the next one writes. Each block has its own error capture, so its count covers that block
// alone.
TEST_F(SFCXMLTest, BodiesByLanguage) {
  auto result = Read(L"<SFC><network order=\"N:N1\"><step id=\"ACT:S1\" type=\"Init\"><action name=\"A\" type=\"N\"/>"
                     L"</step></network></SFC>");
  // Appends a body without any check of its text against its language, which lets the test store
  // combinations such as an LD body with an FBD root.
  auto addBody = [](CPlcObjList* list, const wchar_t* name, TYSOURCE language, const wchar_t* text) {
    auto* body = new CPlcProgram();
    body->SetName(name);
    body->SetSourceType(language);
    body->SetSourceCode(text);
    list->AddTail(body);
  };
  addBody(result->GetStepsList(), L"LEG", TYSOURCE_FBD, L"$N:1^ 100,50\n$E\n");
  addBody(result->GetStepsList(), L"LDX", TYSOURCE_LD, L"<LD><network id=\"2\"/></LD>");
  addBody(result->GetStepsList(), L"E2", TYSOURCE_LD2, L"");
  addBody(result->GetStepsList(), L"MIS", TYSOURCE_LD, L"<FBD><network id=\"3\"/></FBD>");
  addBody(result->GetStepsList(), L"SUBT", TYSOURCE_SFC, L"$N:NET1^ 100,50\n$E\n");
  addBody(result->GetTransList(), L"TL", TYSOURCE_LD, L"$N:1^ 100,50\n$E\n");

  {
    // Through the FBD model: a body in network text is written as its XML
    // element, one already in XML as it was stored.
    ProgramErrorCapture errors;
    // No error is expected even though the list holds an empty LD2 body and an LD body whose text
    // has the root FBD.
    CString written = CPlcSFCCode::SerializeSFC(result.get(), true);
    EXPECT_EQ(errors.Count(), 0u);
    CXMLDocument document;
    ASSERT_TRUE(document.loadXML(written.GetString()));
    EXPECT_FALSE(document.selectSingleNode(L"/SFC/steps/step[@name='LEG']/sourceCode/FBD/network").empty());
    EXPECT_FALSE(document.selectSingleNode(L"/SFC/steps/step[@name='LDX']/sourceCode/LD/network").empty());
    EXPECT_FALSE(document.selectSingleNode(L"/SFC/steps/step[@name='E2']/sourceCode/LD2").empty());
    EXPECT_FALSE(document.selectSingleNode(L"/SFC/transitions/transition[@name='TL']/sourceCode/LD/network").empty());
    auto again = Read(written);
    CPlcObjList* steps = again->GetStepsList();
    // The body that was network text comes back with the same language but as XML, so writing has
    // changed its stored form for good. LDX, already XML, comes back character for character.
    EXPECT_EQ(Body(steps, 0)->GetSrcType(), TYSOURCE_FBD);
    EXPECT_EQ(std::wstring(Body(steps, 0)->GetSourceCode().GetString()).rfind(L"<FBD>", 0), 0u);
    EXPECT_EQ(Body(steps, 1)->GetSourceCode(), L"<LD><network id=\"2\"/></LD>");
    // An SFC body in its text form is written as its XML form.
    EXPECT_EQ(Body(steps, 4)->GetSourceCode(), L"<SFC><network order=\"N:NET1\" error=\"false\" width=\"100\" height=\"50\"/></SFC>");
    // Once all bodies are in XML, writing them again changes nothing.
    EXPECT_EQ(XmlDifference(written, CPlcSFCCode::SerializeSFC(again.get(), true)), "");
  }
  {
    // A transition body in SFC is written with its type and an empty sourceCode.
    ProgramErrorCapture errors;
    // A step body in SFC is written as a nested chart, but a transition body in SFC keeps only its
    // type. This is not an error, so the count stays at 0.
    addBody(result->GetTransList(), L"TS", TYSOURCE_SFC, L"<SFC/>");
    CXMLDocument document;
    ASSERT_TRUE(document.loadXML(CPlcSFCCode::SerializeSFC(result.get(), true).GetString()));
    CXMLElement ts = document.selectSingleNode(L"/SFC/transitions/transition[@name='TS']/sourceCode");
    EXPECT_EQ(ts.getAttribute(L"type"), L"SFC");
    EXPECT_FALSE(ts.hasChildNodes());
    EXPECT_EQ(errors.Count(), 0u);
  }
  {
    // A body in network text that does not read is an internal error with an empty sourceCode.
    ProgramErrorCapture errors;
    // Body 0 is LEG. The failure stays within this body: the rest of the document is still written
    // and loads.
    Body(result->GetStepsList(), 0)->SetSourceCode(L"BROKEN");
    CXMLDocument document;
    ASSERT_TRUE(document.loadXML(CPlcSFCCode::SerializeSFC(result.get(), true).GetString()));
    EXPECT_FALSE(document.selectSingleNode(L"/SFC/steps/step[@name='LEG']/sourceCode").hasChildNodes());
    EXPECT_EQ(errors.Count(), 1u);
    // The readable text is put back, because the next block writes the same list and would
    // otherwise count a third error.
    Body(result->GetStepsList(), 0)->SetSourceCode(L"$N:1^ 100,50\n$E\n");
  }
  {
    // A step body that is not SFC and not readable is an internal error with an empty sourceCode.
    ProgramErrorCapture errors;
    // Two ways to be unreadable: a language with no XML form here, whose type reads as an empty
    // string, and an LD2 body with an unclosed element. Each one adds one error, which gives the 2
    // below.
    addBody(result->GetStepsList(), L"ODD", TYSOURCE_EMBEDDED, L"not a chart");
    addBody(result->GetStepsList(), L"BAD2", TYSOURCE_LD2, L"<LD2>");
    CXMLDocument document;
    ASSERT_TRUE(document.loadXML(CPlcSFCCode::SerializeSFC(result.get(), true).GetString()));
    CXMLElement odd = document.selectSingleNode(L"/SFC/steps/step[@name='ODD']/sourceCode");
    EXPECT_EQ(odd.getAttribute(L"type"), L"");
    EXPECT_FALSE(odd.hasChildNodes());
    EXPECT_FALSE(document.selectSingleNode(L"/SFC/steps/step[@name='BAD2']/sourceCode").hasChildNodes());
    EXPECT_EQ(errors.Count(), 2u);
  }
}

// The writer descends into nested charts only down to kMaxNestingDepth. The chart at that depth is
// still written, but its step body gets an empty sourceCode, and the cut is reported once, not for
// each chart below it.
TEST_F(SFCXMLTest, NestedStepBodiesStopAtSixteenCharts) {
  // A chart whose step body is a chart whose step body is ... 20 charts deep.
  CString xml = L"<SFC/>";
  // Starts from one empty chart and wraps it 19 times, which makes 20 charts, more than the writer
  // accepts.
  for (int depth = 0; depth < 19; ++depth)
    xml = L"<SFC><network order=\"N:N\"><step id=\"ACT:S\" type=\"Init\"><action name=\"B\" type=\"N\"/></step>"
          L"</network><steps><step name=\"B\"><sourceCode type=\"SFC\">" +
          xml + L"</sourceCode></step></steps></SFC>";
  auto result = Read(xml);
  ProgramErrorCapture errors;
  CXMLDocument document;
  ASSERT_TRUE(document.loadXML(CPlcSFCCode::SerializeSFC(result.get(), true).GetString()));
  EXPECT_EQ(errors.Count(), 1u);
  CString path = L"/SFC";
  // The path already names the outermost chart, so the loop starts at 1 and the finished path has
  // as many SFC elements as the limit allows.
  for (int depth = 1; depth < CPlcSFCCode::kMaxNestingDepth; ++depth) path += L"/steps/step/sourceCode/SFC";
  CXMLElement deepest = document.selectSingleNode(path.GetString());
  ASSERT_FALSE(deepest.empty());
  CXMLElement cut = deepest.selectSingleNode(L"steps/step/sourceCode");
  ASSERT_FALSE(cut.empty());
  EXPECT_FALSE(cut.hasChildNodes());
}

TEST_F(SFCXMLTest, NetworkToString) {
  auto result = Read(Chart(L"<step id=\"ACT:S1\" type=\"Init\" x=\"3\" y=\"4\"/>"));
  // A single network is written inside a tmpRoot element. The error attributes, missing in the
  // input, are written out as false for the network and the step.
  CString text = Network(*result)->XMLSerializeToString();
  EXPECT_EQ(XmlDifference(text, L"<tmpRoot><network order=\"N:Net1\" error=\"false\" width=\"1\" height=\"1\">"
                                L"<step id=\"ACT:S1\" error=\"false\" type=\"Init\" x=\"3\" y=\"4\"/>"
                                L"</network></tmpRoot>"),
            "");
}

// Copies of the XML holder are views; destroying them leaves the original whole (address sanitizer).
TEST_F(SFCXMLTest, HolderCopiesAreViews) {
  auto original = Read(ReadData("chart_all_kinds.xml"));
  {
    // The copy hands out the same chart pointer as the original, so a change made through one of
    // them is seen through the other.
    CPlcXMLSFCCode copy(*original);
    EXPECT_EQ(copy.GetSFCCode(), original->GetSFCCode());
    CPlcXMLSFCCode assigned(&unit);
    // Copy assignment turns an existing holder into a view as well, here one that had read nothing
    // before.
    assigned = copy;
    EXPECT_EQ(assigned.GetStepsList(), original->GetStepsList());
    // A view that reads gets a chart of its own.
    EXPECT_TRUE(assigned.ParseXMLGraphCode(L"<SFC/>", &unit));
    EXPECT_NE(assigned.GetSFCCode(), original->GetSFCCode());
  }
  {
    CPlcSFCCode chartCopy(*original->GetSFCCode());
    EXPECT_EQ(chartCopy.GetNetworks().GetCount(), 1);
  }
  // The copies are gone at this point. Had one of them deleted the shared lists, these lines would
  // read freed memory, which the address sanitizer reports.
  EXPECT_EQ(original->GetStepsList()->GetCount(), 5);
  EXPECT_EQ(Step(Network(*original), 0)->GetNAction(), L"A0");
  EXPECT_EQ(XmlDifference(ReadData("chart_all_kinds.xml"), CPlcSFCCode::SerializeSFC(original.get(), true)), "");
}

// Texts that XML cannot hold are internal errors, never exceptions out of the writers.
TEST_F(SFCXMLTest, TextsXMLCannotHold) {
  auto result = Read(L"<SFC><network order=\"N:N1\"><step id=\"ACT:S1\" type=\"Init\"><action name=\"A\" type=\"N\"/>"
                     L"</step></network><steps><step name=\"A\"><sourceCode type=\"ST\"><![CDATA[x;]]></sourceCode>"
                     L"</step><step name=\"B\"><sourceCode type=\"ST\"><![CDATA[y;]]></sourceCode></step></steps></SFC>");
  // Declared after Read, so only the writers below are counted. The same capture runs to the end
  // of the test and its count adds up.
  ProgramErrorCapture errors;
  // XML 1.0 allows no control characters below the blank except tab, line feed and carriage
  // return, not even as character references, so this text cannot be escaped.
  Body(result->GetStepsList(), 0)->SetSourceCode(L"x := \x01;");
  CXMLDocument document;
  ASSERT_TRUE(document.loadXML(CPlcSFCCode::SerializeSFC(result.get(), true).GetString()));
  EXPECT_EQ(errors.Count(), 1u);
  // A bad body costs only its own text: the sourceCode of A is empty while B is written in full.
  EXPECT_FALSE(document.selectSingleNode(L"/SFC/steps/step[@name='A']/sourceCode").hasChildNodes());
  EXPECT_EQ(document.selectSingleNode(L"/SFC/steps/step[@name='B']/sourceCode").GetText(), L"y;");

  // The comment belongs to a step of the chart itself and not to a separate body, so nothing can
  // be left out on its own and each of the three writers returns an empty string.
  Step(Network(*result), 0)->SetComment(L"bad \x02 comment");
  EXPECT_TRUE(CPlcSFCCode::SerializeSFC(result.get(), true).IsEmpty());
  EXPECT_TRUE(Network(*result)->XMLSerializeToString().IsEmpty());
  EXPECT_TRUE(result->GetSFCCode()->Serialize(true).IsEmpty());
  // The sum is 1 from the first write, 2 from the second SerializeSFC, 1 from the network and 1
  // from the chart's own Serialize. Reordering or adding writes above changes it.
  EXPECT_EQ(errors.Count(), 5u);  // the body; the chart and its reload; the network; the chart again
}
