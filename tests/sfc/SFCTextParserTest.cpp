/*
 * Checks the text form of charts in both directions: what the writer produces is compared with
 * exact strings, what the reader builds is inspected field by field, and round trips join the two.
 * Most texts go straight to CPPlcSFCCode through Parse; those that concern the entry point go
 * through CPlcSFCCode::Deserialize. From either result the tests step down to a network, then to
 * its objects and their pins, by means of unchecked casting helpers. EveryKindChart supplies the
 * chart shared by the larger tests. The raw pointers taken from a result are used only while that
 * result is alive.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "SFCTestSupport.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "core/PlcResource.h"
#include "parse/PPlcModule.h"
#include "parse/PPlcSFCCode.h"
#include "platform/CodeParser.h"
#include "platform/ProgramError.h"
#include "platform/SourceRef.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcSFCObject.h"

using namespace sfctest;

namespace {

using Result = std::unique_ptr<CPlcSFCParsingResult>;

// The text parser over a text; null when it does not parse.
std::unique_ptr<CPPlcSFCCode> Parse(const wchar_t* text, bool codeOnly = false, CPlcProgram* owner = nullptr) {
  // In code-only mode the text may hold step and transition blocks but no networks.
  auto parser = std::make_unique<CPPlcSFCCode>(codeOnly);
  // Bodies read during the parse report this program as their owner, so it is handed over before
  // ParseCode runs.
  parser->SetOwner(owner);
  if (!parser->ParseCode(text)) return nullptr;
  return parser;
}

// The index goes straight to the list and the result is not checked, so assert first that the
// parse succeeded and that the chart has that many networks.
CPlcSFCNetwork* Network(CPlcSFCParsingResult& result, unsigned long index = 0) {
  return static_cast<CPlcSFCNetwork*>(result.GetSFCCode()->GetNetworks()[index]);
}

// T has to match the list: CPlcSFCAction for GetSteps, CPlcSFCTransition for GetTransitions and so
// on. The static_cast does not notice a wrong pairing, so a mismatch compiles and then reads the
// object as another type.
template <typename T>
T* Element(const CPlcSFCObjList& list, unsigned long index = 0) {
  return static_cast<T*>(list[index]);
}

CPlcSFCPin* Pin(const CPlcSFCObjList& list, unsigned long index = 0) { return Element<CPlcSFCPin>(list, index); }

// A null list, as a parser has before its first parse, gives null. The index itself is not checked
// and must lie within the list.
CPlcProgram* Body(CPlcObjList* list, int index) {
  return list ? static_cast<CPlcProgram*>((*list)[static_cast<unsigned>(index)]) : nullptr;
}

// A transition inside a network, from its lines.
std::wstring TransitionNetwork(const std::wstring& pinLines) {
  // pinLines lands between @PCD and @P, the place of the input pins. The tab before @P separates
  // it from the last pin, so the lines need no line feed at their end.
  return L"$N:N1^ 0,0\n\t$TR:T1^ 1,2,0\n\t\t@PCD\n" + pinLines + L"\t\t@P\n\t\tOUT1 * 0 \n\t $E\n $E\n";
}

// An unreadable text comes back as a marker string, so the caller's comparison fails with a
// visible value instead of using a null result.
CString Roundtrip(const CString& text, CPlcProgram* owner) {
  Result result(CPlcSFCCode::Deserialize(text.GetString(), owner, nullptr, nullptr, nullptr));
  if (!result) return L"<unreadable>";
  return CPlcSFCCode::SerializeSFC(result.get(), false);
}

// A chart of every object kind with two step bodies and a transition body.
Result EveryKindChart(CPlcProgram& owner) {
  // The text packs the awkward forms together: escaped quotes, a quoted expression (IN2), a code
  // condition (COND!) with its TRANSITION block, hidden pins (@PH), and a connection without
  // points whose end is null:X. The mark after a name tells validity: ^ is valid, * is not, so S1
  // and C9 are read as not valid.
  auto* result = Parse(
                     L"$N:NET1^ 100,50\n"
                     L"\t@N \"Main line\"\n\n"
                     L"$ACT:S0^ 10,20,1 @P OUT1 TR:T1.IN1 @C \"Open $\"V1$\" at 5$$\" @CD A0 @CDP A0P $E\n"
                     L"$ACT:S1* 10,60,0 @P IN1 C:C1 OUT1 J:J1.IN1 @CD A1 $E\n"
                     L"$TR:T1^ 10,40,0 @PCD IN1 START C:C0 3 IN2 \"x > 3\" * 4 IN3 COND! C:C2 5 @PH "
                     L"@P OUT1 C:C1 6 @PH OUT2 * 7 $E\n"
                     L"$J:J1^ 10,80 @N S0 @P C:C3 $E\n"
                     L"$C:C1^ 1,2,3,4,5,6 @P TR:T1.OUT1 ACT:S1.IN1 $E\n"
                     L"$C:C9* @P * null:X $E\n"
                     L"$E\n"
                     L"INITIAL_STEP A0 : { CODE:ST }x := 1;\nEND_STEP\n"
                     L"STEP A1 : { CODE:IL }\tLD TRUE\nEND_STEP\n"
                     L"TRANSITION COND : { CODE:ST }COND := TRUE; END_TRANSITION\n",
                     false, &owner)
                     .release();
  // Ownership moves from the parser type to its result type. A failed parse arrives here as null,
  // which callers have to assert against.
  return Result(result);
}

}  // namespace

// ---------------------------------------------------------------------------
// Writing

TEST(SFCTextWriter, QuotedTextsAndExpressionConditions) {
  // An object built in code and never marked valid is written with * after its name, which is why
  // the expected texts here differ from the ^ of the parsed samples.
  CPlcSFCAction step;
  step.SetObjectName(L"S1");
  // In quoted text the writer turns \" into $\" and $ into $$. The final $ shows why the second is
  // needed: left single, it would stand before the closing quote and the pair would read as an
  // escaped quote.
  step.SetComment(L"Open \"V1\" at 5$");
  step.AddInputPin(MakePin(L"IN1"));
  EXPECT_EQ(step.Serialize(), L"\t$ACT:S1* 0,0,0\n\t\t@P\n\t\tIN1 *\n\t\t@C \"Open $\"V1$\" at 5$$\"\n\t $E\n ");

  CPlcSFCTransition transition;
  transition.SetObjectName(L"T5");
  auto* pin = MakePin(L"IN1", L"C3");
  pin->SetCondition(L"x > 3");
  // With the expression flag set the condition is written in quotes, so its spaces and the > stay
  // within one token. The 0 after C:C3 in the expected text is the pin's position.
  pin->SetExpression(true);
  transition.AddInputPin(pin);
  EXPECT_EQ(transition.Serialize(), L"\t$TR:T5* 0,0,0\n\t\t@PCD\n\t\tIN1 \"x > 3\" C:C3 0 \n\t\t@P\n\t $E\n ");

  // A label is quoted only when it would not read back as one token.
  CPlcSFCNetwork network;
  network.SetObjectName(L"N1");
  network.SetLabel(L"Main line");
  EXPECT_EQ(network.Serialize(), L"$N:N1* 0,0\n\t@N \"Main line\"\n\n$E\n");
  network.SetLabel(L"Start");
  EXPECT_EQ(network.Serialize(), L"$N:N1* 0,0\n\t@N Start\n\n$E\n");
  // These labels are at risk when bare: a:b holds a separator, it's holds a quote character, STEP
  // is the keyword that opens a block, and x(*y starts a comment. Only the label read back is
  // checked, not the way it was written.
  for (const wchar_t* label : {L"a:b", L"it's", L"STEP", L"x(*y"}) {
    network.SetLabel(label);
    std::unique_ptr<CPPlcSFCCode> parser = Parse(network.Serialize().GetString());
    ASSERT_NE(parser, nullptr) << Narrow(label);
    EXPECT_EQ(Network(*parser)->GetLabel(), label);
  }
}

TEST(SFCTextWriter, IECTextFormBlocks) {
  // The nested chart has no initial step: it is written without a report.
  ProgramErrorCapture errors;
  CPlcProgram owner;
  Result result = EveryKindChart(owner);
  ASSERT_NE(result, nullptr);
  // Bodies of every language, each text exactly as given.
  auto addBody = [](CPlcObjList* list, const wchar_t* name, TYSOURCE language, const wchar_t* text) {
    auto* body = new CPlcProgram();
    body->SetName(name);
    body->SetSourceType(language);
    body->SetSourceCode(text);
    list->AddTail(body);
  };
  // The parsed bodies are cleared so that the lists hold only the ones added below, while the
  // chart with its steps and transitions stays as it was.
  result->GetStepsList()->Reset();
  result->GetTransList()->Reset();
  addBody(result->GetStepsList(), L"A0", TYSOURCE_ST, L"x := 1;");
  addBody(result->GetStepsList(), L"A1", TYSOURCE_IL, L"\tLD TRUE\n");
  // The text looks like the start of a network, yet it must pass through untouched: only a body
  // marked SFC is read and rewritten as a chart.
  addBody(result->GetStepsList(), L"A2", TYSOURCE_FBD, L"$N:1 legacy network text\n");
  addBody(result->GetStepsList(), L"A3", TYSOURCE_SFC, L"$N:INNER^ 1,1\n$E\nSTEP B0 : { CODE:ST }y := 2;\nEND_STEP\n");
  addBody(result->GetTransList(), L"T1", TYSOURCE_ST, L"T1 := TRUE;");

  const CString text = CPlcSFCCode::SerializeSFC(result.get(), false);
  const CString network = result->GetSFCCode()->Serialize();
  // Networks come first in the full text and the blocks follow. The prefix must match before it is
  // cut off, or the block comparison below would start at the wrong place.
  ASSERT_EQ(text.Left(network.GetLength()), network);
  const CString blocks = text.Mid(network.GetLength());
  // addBody sets no initial mark, so INITIAL_STEP comes from the chart, where the initial step S0
  // names A0 as its action. Each body ends up followed by two line feeds: A0, which has none of
  // its own, gains both, while A1 already ends in one and gains one. A step block has an empty
  // line before it, a transition block has not.
  EXPECT_EQ(blocks,
            L"\nINITIAL_STEP A0 :\n\t{ CODE:ST }x := 1;\n\nEND_STEP\n"
            L"\nSTEP A1 :\n\t{ CODE:IL }\tLD TRUE\n\nEND_STEP\n"
            L"\nSTEP A2 :\n\t{ CODE:FBD }$N:1 legacy network text\n\nEND_STEP\n"
            L"\nSTEP A3 :\n\t{ CODE:SFC }$N:INNER^ 1,1\n$E\n\nSTEP B0 :\n\t{ CODE:ST }y := 2;\n\nEND_STEP\n\nEND_STEP\n"
            L"TRANSITION T1 :\n\t{ CODE:ST }T1 := TRUE;\n\nEND_TRANSITION\n");
  EXPECT_EQ(errors.Count(), 0u);

  // Read back, every body keeps its text and gains line feeds at its end only.
  Result again(CPlcSFCCode::Deserialize(text.GetString(), &owner, nullptr, nullptr, nullptr));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetSFCCode()->Serialize(), network);
  ASSERT_EQ(again->GetStepsList()->GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    CPlcProgram* before = Body(result->GetStepsList(), i);
    CPlcProgram* after = Body(again->GetStepsList(), i);
    EXPECT_EQ(after->GetName().Get(), before->GetName().Get());
    EXPECT_EQ(after->GetSrcType(), before->GetSrcType());
    if (before->GetSrcType() == TYSOURCE_SFC) continue;  // rewritten as its own text form
    CString rest = after->GetSourceCode().Mid(before->GetSourceCode().GetLength());
    EXPECT_EQ(after->GetSourceCode().Left(before->GetSourceCode().GetLength()), before->GetSourceCode());
    // SpanIncluding returns the leading run of line feeds, so equality means that the added tail
    // holds nothing else.
    EXPECT_EQ(rest.SpanIncluding(L"\n"), rest);
  }
  // The reader keeps everything between the closing brace and END_TRANSITION, so the two line
  // feeds added by the writer are now part of the body.
  EXPECT_EQ(Body(again->GetTransList(), 0)->GetSourceCode(), L"T1 := TRUE;\n\n");

  // Two networks are concatenated in order.
  CPlcSFCCode chart;
  for (const wchar_t* name : {L"A", L"B"}) {
    auto* net = new CPlcSFCNetwork();
    net->SetObjectName(name);
    chart.AddNetwork(net);
  }
  EXPECT_EQ(chart.Serialize(), L"$N:A* 0,0\n$E\n$N:B* 0,0\n$E\n");
}

TEST(SFCTextWriter, NestingDeeperThanTheLimitLeavesTheBlockEmpty) {
  ProgramErrorCapture errors;
  // Each level is an SFC step body holding the next one.
  CString text = L"$N:N^ 0,0\n$E\n";
  // The loop wraps the innermost chart kMaxNestingDepth + 2 times, working from the inside out, so
  // the finished text is nested deeper than the writer will follow.
  for (int level = 0; level < CPlcSFCCode::kMaxNestingDepth + 2; ++level)
    text = CString(L"$N:N^ 0,0\n$E\nSTEP B : { CODE:SFC }") + text + L"\nEND_STEP\n";
  CPlcProgram owner;
  Result result(CPlcSFCCode::Deserialize(text.GetString(), &owner, nullptr, nullptr, nullptr));
  // Reading succeeds at this depth because an SFC body is kept as source text. The nested charts
  // are opened only when the whole is written.
  ASSERT_NE(result, nullptr);
  // Drops any reports made while reading, so that the count below belongs to the writer alone.
  errors.Clear();
  CString written = CPlcSFCCode::SerializeSFC(result.get(), false);
  EXPECT_GE(errors.Count(), 1u);
  // The block at the limit keeps its header and END_STEP with no text between them, and the rest
  // of the chart is still written.
  EXPECT_NE(written.Find(L"\t{ CODE:SFC }\nEND_STEP\n"), -1);
}

// ---------------------------------------------------------------------------
// Reading

TEST(SFCTextParser, EmptyTextGivesAnEmptyChart) {
  auto parser = Parse(L"");
  ASSERT_NE(parser, nullptr);
  EXPECT_TRUE(parser->GetSFCCode()->GetNetworks().IsEmpty());
  // An empty list and a null list differ: after a parse the lists exist even when nothing was
  // found, and null means that no parse has taken place.
  ASSERT_NE(parser->GetStepsList(), nullptr);
  EXPECT_TRUE(parser->GetStepsList()->IsEmpty());
  EXPECT_TRUE(parser->GetTransList()->IsEmpty());
  // Before a parse there are no lists.
  CPPlcSFCCode fresh;
  EXPECT_EQ(fresh.GetStepsList(), nullptr);
  EXPECT_EQ(fresh.GetSFCCode(), nullptr);
}

// The text is on one line with spaces around the separators, unlike anything the writer produces,
// so the reader must depend on tokens and not on layout.
TEST(SFCTextParser, StepHeaderAndPins) {
  // Only 1 makes a step initial. Another number such as 2 is no error: the text parses and the
  // step is an ordinary one.
  const struct {
    const wchar_t* initial;
    bool isInitial;
  } cases[] = {{L"1", true}, {L"0", false}, {L"2", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.initial));
    std::wstring text = std::wstring(L"$N : NET1 ^ 100 , 50 $ACT : S1 ^ 10 , 20 , ") + c.initial +
                        L" @P IN1 C : C1 OUT1 * @C \"Start here\" @CD A0 @CDP A1 $E $E";
    auto parser = Parse(text.c_str());
    ASSERT_NE(parser, nullptr);
    CPlcSFCNetwork* network = Network(*parser);
    EXPECT_EQ(network->GetObjectName(), L"NET1");
    EXPECT_TRUE(network->IsValid());
    // The two numbers after a network's name are its size, whereas those after a step's name are
    // its position.
    EXPECT_EQ(network->GetWidth(), 100);
    EXPECT_EQ(network->GetHeight(), 50);
    auto* step = Element<CPlcSFCAction>(network->GetSteps());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->GetObjectName(), L"S1");
    EXPECT_EQ(step->IsInitType(), c.isInitial);
    EXPECT_EQ(step->GetX(), 10);
    EXPECT_EQ(step->GetY(), 20);
    EXPECT_EQ(step->GetComment(), L"Start here");
    EXPECT_EQ(step->GetNAction(), L"A0");
    EXPECT_EQ(step->GetPAction(), L"A1");
    ASSERT_EQ(step->GetInputPins().GetCount(), 1);
    ASSERT_EQ(step->GetOutputPins().GetCount(), 1);
    // A reference splits at the colon: in C : C1 the C gives the kind, SFC_CONNECTION, and C1 the
    // name. A lone * stands for no reference and gives SFC_NONE.
    EXPECT_EQ(Pin(step->GetInputPins())->GetConnection(), L"C1");
    EXPECT_EQ(Pin(step->GetInputPins())->GetConnectedType(), SFC_CONNECTION);
    EXPECT_EQ(Pin(step->GetInputPins())->GetDirection(), SFC_PIN_IN);
    EXPECT_EQ(Pin(step->GetInputPins())->GetParent(), step);
    EXPECT_EQ(Pin(step->GetOutputPins())->GetConnectedType(), SFC_NONE);
    EXPECT_EQ(Pin(step->GetOutputPins())->GetDirection(), SFC_PIN_OUT);
  }
}

TEST(SFCTextParser, ConditionPins) {
  {
    // The ! after the condition marks it as code instead of a variable, and the * leaves the pin
    // unconnected. The position may be left out.
    auto parser = Parse(TransitionNetwork(L"IN1 x ! *").c_str());
    ASSERT_NE(parser, nullptr);
    auto* transition = Element<CPlcSFCTransition>(Network(*parser)->GetTransitions());
    CPlcSFCPin* pin = Pin(transition->GetInputPins());
    EXPECT_EQ(pin->GetCondition(), L"x");
    EXPECT_TRUE(pin->IsCode());
    EXPECT_FALSE(pin->IsVariable());
    EXPECT_TRUE(pin->GetConnection().IsEmpty());
  }
  {
    // The spaces inside the index are dropped, so the condition becomes a[1,2]. Then C : 4 is a
    // reference to an object named 4, 7 is the position and @PH hides the pin.
    auto parser = Parse(TransitionNetwork(L"IN1 a [ 1 , 2 ] C : 4 7 @PH").c_str());
    ASSERT_NE(parser, nullptr);
    auto* transition = Element<CPlcSFCTransition>(Network(*parser)->GetTransitions());
    CPlcSFCPin* pin = Pin(transition->GetInputPins());
    EXPECT_EQ(pin->GetCondition(), L"a[1,2]");
    EXPECT_TRUE(pin->IsVariable());
    EXPECT_FALSE(pin->IsCode());
    EXPECT_TRUE(pin->IsHidden());
    EXPECT_EQ(pin->GetConnection(), L"4");
    EXPECT_EQ(pin->GetXPos(), 7);
    EXPECT_EQ(transition->GetObjectName(), L"T1");
    EXPECT_EQ(Pin(transition->GetOutputPins())->GetDirection(), SFC_PIN_OUT);
  }
  {
    // A quoted condition is an expression; a plain pin may be hidden; any number of pins.
    auto parser = Parse(TransitionNetwork(L"IN1 \"x > $\"a$\"\" C:C3 0 IN2 C:C4 1 IN3 * 2\n").c_str());
    ASSERT_NE(parser, nullptr);
    auto* transition = Element<CPlcSFCTransition>(Network(*parser)->GetTransitions());
    ASSERT_EQ(transition->GetInputPins().GetCount(), 3);
    CPlcSFCPin* pin = Pin(transition->GetInputPins());
    EXPECT_EQ(pin->GetCondition(), L"x > \"a\"");
    EXPECT_TRUE(pin->IsExpression());
    EXPECT_FALSE(pin->IsVariable());
    // IN2 has no condition: the C before the colon is read as the kind of a reference, not as a
    // variable called C.
    EXPECT_TRUE(Pin(transition->GetInputPins(), 1)->GetCondition().IsEmpty());
    EXPECT_EQ(Pin(transition->GetInputPins(), 1)->GetConnection(), L"C4");
  }
}

TEST(SFCTextParser, MalformedTextsFail) {
  const wchar_t* cases[] = {
      // A fourth index.
      L"$N:N1^ 0,0 $TR:T1^ 0,0,0 @PCD IN1 a[1,2,3,4] * @P OUT1 * $E $E",
      // Transition kind 5.
      L"$N:N1^ 0,0 $TR:T1^ 0,0,5 @PCD IN1 x * @P OUT1 * $E $E",
      // A reference kind that is none.
      L"$N:N1^ 0,0 $ACT:S1^ 0,0,0 @P IN1 X : 3 $E $E",
      // A position that is not a whole number.
      L"$N:N1^ 0,0 $J:J1^ 0,0 @N S1 @P C:C1 7x $E $E",
      // A missing closing "$E".
      L"$N:N1^ 0,0 $ACT:S1^ 0,0,0 @P IN1 * ",
      // A step block after a transition block.
      L"TRANSITION T : { CODE:ST } END_TRANSITION STEP S : { CODE:ST } END_STEP",
      // An unclosed quote.
      L"$N:N1^ 0,0 @N \"open",
  };
  // No partial chart comes out of a failed parse: the result is null even where the text goes
  // wrong only at its very end, as with the missing $E.
  for (const wchar_t* text : cases) {
    SCOPED_TRACE(Narrow(text));
    EXPECT_EQ(Parse(text), nullptr);
  }
}

TEST(SFCTextParser, JumpAndConnection) {
  auto parser = Parse(
      L"$N:N1^ 0,0\n\t$J:J1* 5,6\n\t\t@N S0\n\t\t@P \n\t\t C:C9\n\n\t$E\n"
      L"\t$C:C1^ 1,2,3,4,70000,6\n\t\t@P\n\t\tACT:S1\n\t\t*\n\t$E\n$E\n");
  ASSERT_NE(parser, nullptr);
  // A jump's pin has no name of its own in the text: its reference follows @P directly, here after
  // line feeds that carry no meaning.
  auto* jump = Element<CPlcSFCJump>(Network(*parser)->GetJumps());
  EXPECT_FALSE(jump->IsValid());
  EXPECT_EQ(jump->GetReferencedObject(), L"S0");
  EXPECT_EQ(Pin(jump->GetInputPins())->GetConnection(), L"C9");
  EXPECT_EQ(Pin(jump->GetInputPins())->GetDirection(), SFC_PIN_IN);
  EXPECT_EQ(Pin(jump->GetInputPins())->GetParent(), jump);
  auto* connection = Element<CPlcSFCConnection>(Network(*parser)->GetConnections());
  EXPECT_EQ(connection->GetX(), 1);
  EXPECT_EQ(connection->GetY(), 2);
  // The six numbers pair up into three points, (1,2), (3,4) and (70000,6), and the first of them
  // also serves as the connection's X and Y. Coordinates keep 16 bits, so 70000 is stored as 70000
  // - 65536 = 4464.
  ASSERT_EQ(connection->GetPoints().size(), 3u);
  EXPECT_EQ(connection->GetPoints()[2].first, static_cast<std::uint16_t>(70000 & 0xFFFF));
  // The two references after @P are start and end, in that order. ACT gives the kind SFC_STEP, and
  // the * leaves the end without a name.
  EXPECT_EQ(connection->GetStartPin().GetConnection(), L"S1");
  EXPECT_EQ(connection->GetStartPin().GetConnectedType(), SFC_STEP);
  EXPECT_EQ(connection->GetStartPin().GetParent(), connection);
  EXPECT_TRUE(connection->GetEndPin().GetConnection().IsEmpty());
}

TEST(SFCTextParser, CodeBlocks) {
  auto parser = Parse(
      L"STEP S1 : { CODE : ST }\n  x := 1; (* keep *)\n\tEND_STEP\n"
      L"INITIAL_STEP S2 : { CODE : SFC }$N:N^ 0,0 $E STEP B : { CODE:ST } end_step y := 2; END_STEP\n"
      L"TRANSITION T : {CODE:IL} LD TRUE END_TRANSITION END_STEP\n"
      L"STEP S3 : { CODE : XX } END_STEP\n"
      L"TRANSITION T1 : { CODE : ST } END_TRANSITION\n",
      false);
  ASSERT_NE(parser, nullptr);
  CPlcObjList* steps = parser->GetStepsList();
  ASSERT_EQ(steps->GetCount(), 3);
  EXPECT_EQ(Body(steps, 0)->GetName().Get(), L"S1");
  EXPECT_EQ(Body(steps, 0)->GetSrcType(), TYSOURCE_ST);
  // A body is taken verbatim from just after the closing brace to just before the end keyword,
  // with its white space and comments.
  EXPECT_EQ(Body(steps, 0)->GetSourceCode(), L"\n  x := 1; (* keep *)\n\t");
  EXPECT_EQ(Body(steps, 1)->GetSrcType(), TYSOURCE_SFC);
  // Blocks inside an SFC body are matched in pairs, so the first END_STEP closes B, END_TRANSITION
  // closes T, and only the next END_STEP closes S2. The lower-case end_step is ordinary text. B
  // therefore does not count among the outer steps, of which there are three.
  EXPECT_EQ(Body(steps, 1)->GetSourceCode(),
            L"$N:N^ 0,0 $E STEP B : { CODE:ST } end_step y := 2; END_STEP\n"
            L"TRANSITION T : {CODE:IL} LD TRUE END_TRANSITION ");
  // An unknown language name such as XX does not fail the parse: the block is kept with its source
  // type unset.
  EXPECT_EQ(Body(steps, 2)->GetSrcType(), TYSOURCE_UNSET);
  ASSERT_EQ(parser->GetTransList()->GetCount(), 1);
  EXPECT_EQ(Body(parser->GetTransList(), 0)->GetSourceCode(), L" ");

  // Code-only mode: blocks alone, no networks; no block at all is fine.
  CPlcProgram owner;
  auto blocks = Parse(L"STEP S1 : { CODE:ST } x := 1; END_STEP", true, &owner);
  ASSERT_NE(blocks, nullptr);
  EXPECT_EQ(Body(blocks->GetStepsList(), 0)->GetOwner(), &owner);
  EXPECT_NE(Parse(L"", true), nullptr);
  EXPECT_EQ(Parse(L"$N:N1^ 0,0 $E", true), nullptr);
}

// ---------------------------------------------------------------------------
// Round trips and the entry point

TEST(SFCTextRoundTrip, WrittenReadAndWrittenAgainIsTheSame) {
  CPlcProgram owner;
  Result chart = EveryKindChart(owner);
  ASSERT_NE(chart, nullptr);
  // The network text of every object kind, mended cases included.
  const CString networkText = chart->GetSFCCode()->Serialize();
  // The comparison starts from text the writer made, not from the hand-written sample, whose
  // spacing differs. From there one more read and write must change nothing.
  EXPECT_EQ(Roundtrip(networkText, &owner), networkText);
  const CString first = CPlcSFCCode::SerializeSFC(chart.get(), false);

  // The mended fields read back whole.
  Result again(CPlcSFCCode::Deserialize(first.GetString(), &owner, nullptr, nullptr, nullptr));
  ASSERT_NE(again, nullptr);
  CPlcSFCNetwork* network = Network(*again);
  EXPECT_EQ(network->GetLabel(), L"Main line");
  auto* step = Element<CPlcSFCAction>(network->GetSteps());
  EXPECT_EQ(step->GetComment(), L"Open \"V1\" at 5$");
  auto* transition = Element<CPlcSFCTransition>(network->GetTransitions());
  EXPECT_EQ(Pin(transition->GetInputPins(), 1)->GetCondition(), L"x > 3");
  EXPECT_TRUE(Pin(transition->GetInputPins(), 1)->IsExpression());
  EXPECT_TRUE(Pin(transition->GetOutputPins())->IsHidden());
  auto* unconnected = Element<CPlcSFCConnection>(network->GetConnections(), 1);
  // C9 gives no numbers after its name, so it has no points. Its end, null:X, keeps the name X
  // although it has no kind.
  EXPECT_TRUE(unconnected->GetPoints().empty());
  EXPECT_EQ(unconnected->GetEndPin().GetConnection(), L"X");
  EXPECT_EQ(unconnected->GetEndPin().GetConnectedType(), SFC_NONE);
  EXPECT_EQ(Body(again->GetStepsList(), 0)->GetOwner(), &owner);
}

TEST(SFCTextRoundTrip, StepCommentThroughModuleText) {
  CPlcSFCAction* step = MakeStep(L"S0", SFC_ACT_INIT);
  step->SetComment(L"Open \"V1\" at 5$");
  step->AddOutputPin(MakePin(L"OUT1"));
  auto* network = new CPlcSFCNetwork();
  network->SetObjectName(L"N1");
  network->AddNetworkObject(step);
  CPlcSFCCode chart;
  chart.AddNetwork(network);

  // The chart text sits between END_VAR and END_PROGRAM, so the module parser has to find where
  // the unit's code ends and pass the escaped comment on unchanged.
  const std::wstring module = L"PROGRAM Main { CODE:SFC }\nVAR\n  x : BOOL;\nEND_VAR\n" +
                              std::wstring(chart.Serialize().GetString()) + L"END_PROGRAM\n";
  CPlcModule target(L"TEST", PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  CPPlcModule parser;
  // The parser works on these objects through pointers, so they are all set before
  // PreProcessModule and declared ahead of the parser, which keeps them alive longer than it.
  parser.SetModule(&target);
  parser.SetResource(&resource);
  parser.SetMsgParser(&sink);
  parser.SetErrors(&errors);
  ASSERT_TRUE(parser.PreProcessModule(module.c_str(), L"main.st"));
  EXPECT_EQ(errors.NumErrors(), 0);
  const CPlcObject* found = target.GetProgramsList().FindByName(L"Main");
  ASSERT_NE(found, nullptr);
  // The lookup returns a const object, but Deserialize takes its owner as non-const.
  auto* unit = const_cast<CPlcProgram*>(found->GetAsPOU());
  ASSERT_NE(unit, nullptr);
  // This is a second, separate parse: the module stage left the chart as source text in the unit,
  // and only here does it become steps and pins.
  Result result(CPlcSFCCode::Deserialize(unit->GetSourceCode().GetString(), unit, nullptr, nullptr, nullptr));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(Element<CPlcSFCAction>(Network(*result)->GetSteps())->GetComment(), L"Open \"V1\" at 5$");
}

TEST(SFCDeserialize, XMLFirstThenTextWithMessages) {
  CPlcProgram owner;
  // Any root element will do: well-formed XML without networks gives an empty chart, not a
  // failure, and <other> is no exception.
  for (const wchar_t* xml : {L"<SFC/>", L"<other><x/></other>"}) {
    Result result(CPlcSFCCode::Deserialize(xml, &owner, nullptr, nullptr, nullptr));
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->GetSFCCode()->GetNetworks().IsEmpty());
  }

  // A value no result here uses, so a code that was never written can be told from one that was.
  int code = -5;
  CSourceRef position;
  CString message;
  Result bad(CPlcSFCCode::Deserialize(L"$N:N1^ 0,0\n$ACT:S1^ 0,0,0 @P\n IN1 X:3 $E $E", &owner, &code, &position,
                                      &message));
  EXPECT_EQ(bad, nullptr);
  EXPECT_EQ(code, 1);
  // Lines count from 1, and two line feeds stand before IN1. The message names IN1, the start of
  // the faulty pin, and not X, the kind that could not be read.
  EXPECT_EQ(position.m_nLine, 3);
  EXPECT_EQ(message, L"Parser error:\t\t\t\n\nLine:\t3\nToken:\tIN1");

  // Success leaves the out arguments alone.
  code = -5;
  // Out arguments may be null one by one: here the code is asked for without position or message.
  Result good(CPlcSFCCode::Deserialize(L"$N:N1^ 0,0 $E", &owner, &code, nullptr, nullptr));
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(code, -5);
}

TEST(SFCDeserialize, DamagedTextsEndInTime) {
  ProgramErrorCapture errors;
  CPlcProgram owner;
  Result chart = EveryKindChart(owner);
  ASSERT_NE(chart, nullptr);
  const CString text = CPlcSFCCode::SerializeSFC(chart.get(), false);
  // Cuts the text every seven characters, from the empty text upwards, so that it ends inside many
  // different constructs. Some prefixes may still parse, so null is accepted and only a returned
  // result has to hold a chart.
  for (int length = 0; length < text.GetLength(); length += 7) {
    Result result(CPlcSFCCode::Deserialize(text.Left(length).GetString(), &owner, nullptr, nullptr, nullptr));
    if (result) {
      EXPECT_NE(result->GetSFCCode(), nullptr);
    }
  }
  // The fixed seed makes each run use the same sequence, so a failure can be repeated.
  std::mt19937 random(54);
  std::wstring binary;
  // The values run from 1 to 0xD7FF: a zero would end the string early, and the surrogate range
  // starts just above.
  for (int i = 0; i < 4096; ++i) binary += static_cast<wchar_t>(1 + random() % 0xD7FF);
  Result none(CPlcSFCCode::Deserialize(binary.c_str(), &owner, nullptr, nullptr, nullptr));
  EXPECT_EQ(none, nullptr);

  // A megabyte of tokens of the text form in random order.
  const wchar_t* words[] = {L"$N", L"$ACT", L"$TR", L"$J", L"$C", L"$E", L"@P", L"@PCD", L"@N", L":", L"^", L"*",
                            L",", L"1", L"IN1", L"STEP", L"END_STEP", L"{", L"}", L"\"", L"(*", L"[", L"]", L"!"};
  std::wstring noise;
  // Grows to at least 1,048,576 characters, overshooting by no more than the last word and its
  // space.
  while (noise.size() < (1u << 20)) {
    noise += words[random() % (sizeof(words) / sizeof(words[0]))];
    noise += L' ';
  }
  // Nothing measures the time: a parser caught in a loop shows as a test that does not finish.
  // Whether the noise parses is left open.
  Result result(CPlcSFCCode::Deserialize(noise.c_str(), &owner, nullptr, nullptr, nullptr));
  if (result) {
    EXPECT_NE(result->GetSFCCode(), nullptr);
  }
}
