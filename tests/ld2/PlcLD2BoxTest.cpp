// Boxes built from the units and operators they call: pins, the rung line,
// enable pins, extensible inputs, in-out pins and method call names.

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "LD2TestSupport.h"
#include "build/PlcOperator.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "ld2/PlcLD2Objects.h"
#include "platform/ProgramError.h"

using namespace ld2test;
using Names = std::vector<std::wstring>;

namespace {

// The parameters of a timer: IN (BOOL), PT (TIME) / Q (BOOL), ET (TIME).
void TimerParams(Params& p) {
  // The order of these calls is the pin order the tests expect: IN before PT, Q before ET. IN and
  // Q are the only BOOL entries on their sides, so they are the pins that can carry the rung.
  p.In(L"IN", L"BOOL");
  p.In(L"PT", L"TIME");
  p.Out(L"Q", L"BOOL");
  p.Out(L"ET", L"TIME");
}

// A block that has a name and nothing else. The parameters reach a box separately through the
// Params lists, so one unit can serve several boxes with different pins in the same test.
struct NamedUnit {
  CPlcFunctionBlock unit;
  explicit NamedUnit(const wchar_t* name) { unit.SetName(name); }
};

// Builds an operator whose pins depend on the definition alone. Only two input types are filled
// in; with more operands the rest stay at the zero that def{} gives them.
CPlcOperator MakeOperator(const wchar_t* name, int operands, TYVAR in0, TYVAR in1, TYVAR out) {
  PLC_OPERATORDEF def{};
  def.opCod = PLC_OPT_AND;
  def.numOprGraphic = operands;
  def.numOprIL = 1;
  def.inpType[0] = in0;
  def.inpType[1] = in1;
  def.outType = out;
  // Copies nine characters at most and writes no terminator when the name is that long. Shorter
  // names such as AND are padded with zeros.
  std::wcsncpy(def.name, name, 9);
  return CPlcOperator(def, L"", L"");
}

// A function F with the result type given (none: void) and parameters.
struct Function {
  CPlcFunction unit;
  explicit Function(const wchar_t* result) {
    unit.SetName(L"F");
    if (result != nullptr)
      unit.AccessResultVar().GetType().SetType(result);
    else
      unit.SetVoid();
  }
  // Parameters of one class keep the order of these calls as pins, but the classes may be mixed:
  // FunctionPinsAndResult adds the in-out X last and still finds its pin first.
  CPlcVar* Add(const wchar_t* name, CLASSVAR cls, const wchar_t* type, bool hidden = false) {
    CPlcVar* var = Var(name, cls, type, hidden);
    unit.AddVar(var);
    return var;
  }
};

}  // namespace

TEST(LD2Box, BlockWithBoolInputAndOutputRidesTheRung) {
  OptionGuard guard;
  Params p;
  TimerParams(p);
  const NamedUnit named(L"TON");
  const CPlcFunctionBlock& unit = named.unit;
  // The three flags ask for enable pins, for in-out pins behind the others, and for a program
  // call. With all of them false the box adds EN and ENO only when its own pins cannot carry the
  // rung.
  CPlcLD2Block box(&unit, false, &p.inputs, &p.outputs, &p.inOuts, false, false);
  EXPECT_EQ(box.objType, 2);
  EXPECT_EQ(box.name, L"TON");
  EXPECT_EQ(Ids(box.inputs), (Names{L"IN", L"PT"}));
  EXPECT_EQ(Ids(box.outputs), (Names{L"Q", L"ET"}));
  // One output carries the rung line. Q qualifies as BOOL, ET is a TIME and stays an ordinary
  // output.
  EXPECT_EQ(LinePins(box.outputs), (Names{L"Q"}));
  EXPECT_EQ(Pin(box.inputs, 0)->dataType, TYVAR_BOOL);
  EXPECT_EQ(Pin(box.inputs, 1)->dataType, TYVAR_TIME);
  EXPECT_EQ(Pin(box.inputs, 0)->direction, 2);
  EXPECT_EQ(Pin(box.outputs, 0)->direction, 1);
  EXPECT_EQ(Pin(box.outputs, 1)->parent, &box);
  EXPECT_FALSE(box.HasEnablePins());
  EXPECT_EQ(box.GetSignature(), 0u);
  EXPECT_EQ(box.GetFirstBoolInputPin(), Pin(box.inputs, 0));
}

TEST(LD2Box, EnablePinsWhenAskedOrNeeded) {
  OptionGuard guard;
  const NamedUnit named(L"TON");
  const CPlcFunctionBlock& unit = named.unit;
  {
    Params p;
    TimerParams(p);
    // The timer could ride the rung through IN and Q, so here the enable pins come from the flag
    // alone. They are put in front of the other pins on both sides.
    CPlcLD2Block box(&unit, true, &p.inputs, &p.outputs, &p.inOuts, false, false);
    EXPECT_EQ(Ids(box.inputs), (Names{L"EN", L"IN", L"PT"}));
    EXPECT_EQ(Ids(box.outputs), (Names{L"ENO", L"Q", L"ET"}));
    // ENO takes the line away from Q; the two never carry it together.
    EXPECT_EQ(LinePins(box.outputs), (Names{L"ENO"}));
    EXPECT_TRUE(box.HasEnablePins());
    EXPECT_EQ(Pin(box.inputs, 0)->dataType, TYVAR_BOOL);
  }
  {
    // No BOOL input of its own.
    Params p;
    // PV is an INT, so the rung has no pin to enter by. The BOOL output Q alone is not enough, and
    // EN and ENO are added as a pair although the flag is false.
    p.In(L"PV", L"INT");
    p.Out(L"Q", L"BOOL");
    CPlcLD2Block box(&unit, false, &p.inputs, &p.outputs, &p.inOuts, false, false);
    EXPECT_EQ(Ids(box.inputs), (Names{L"EN", L"PV"}));
    EXPECT_EQ(Ids(box.outputs), (Names{L"ENO", L"Q"}));
    EXPECT_EQ(LinePins(box.outputs), (Names{L"ENO"}));
  }
  {
    // A program call has only the enable pins.
    Params p;
    TimerParams(p);
    // The timer parameters are passed in but produce no pins: the program flag overrides them,
    // even though IN and Q could have carried the rung.
    CPlcLD2Block box(&unit, false, &p.inputs, &p.outputs, &p.inOuts, false, true);
    EXPECT_EQ(Ids(box.inputs), (Names{L"EN"}));
    EXPECT_EQ(Ids(box.outputs), (Names{L"ENO"}));
    EXPECT_EQ(box.GetXMLElemName(), std::wstring(L"program"));
  }
}

TEST(LD2Box, BlockSkipsHiddenParameters) {
  OptionGuard guard;
  Params p;
  p.In(L"IN", L"BOOL");
  p.In(L"H", L"BOOL", true);
  // HQ stands before Q in the list and is BOOL as well, so a box that took hidden entries into
  // account would meet it first.
  p.Out(L"HQ", L"BOOL", true);
  p.Out(L"Q", L"BOOL");
  const NamedUnit named(L"FB");
  const CPlcFunctionBlock& unit = named.unit;
  CPlcLD2Block box(&unit, false, &p.inputs, &p.outputs, &p.inOuts, false, false);
  EXPECT_EQ(Ids(box.inputs), (Names{L"IN"}));
  EXPECT_EQ(Ids(box.outputs), (Names{L"Q"}));
}

TEST(LD2Box, BoolInOutRidesTheRungUnlessPassedByReference) {
  OptionGuard guard;
  const NamedUnit named(L"FB");
  const CPlcFunctionBlock& unit = named.unit;
  for (bool byRef : {false, true}) {
    // The option belongs to the class and not to one box. It has to be set before the constructor
    // runs, since the constructor picks the pins by it.
    CPlcLD2ExeObject::SetVarIOByRefOption(byRef);
    Params p;
    p.In(L"PV", L"INT");
    p.InOut(L"X", L"BOOL");
    CPlcLD2Block box(&unit, false, &p.inputs, &p.outputs, &p.inOuts, false, false);
    EXPECT_EQ(box.HasVarIOByReference(), byRef);
    if (byRef) {
      // By reference, X cannot carry the rung, and PV is an INT, so EN and ENO become necessary. X
      // keeps its pin, now behind EN.
      EXPECT_EQ(Ids(box.inputs), (Names{L"EN", L"X$in", L"PV"}));
      EXPECT_EQ(LinePins(box.outputs), (Names{L"ENO"}));
    } else {
      // By value, X is a BOOL on both sides, X$in and X$out, which is enough to lead the rung
      // through without enable pins.
      EXPECT_EQ(Ids(box.inputs), (Names{L"X$in", L"PV"}));
      EXPECT_EQ(Ids(box.outputs), (Names{L"X$out"}));
      EXPECT_EQ(LinePins(box.outputs), (Names{L"X$out"}));
    }
    // EN shifts X$in from index 0 to index 1 in the by-reference case.
    EXPECT_TRUE(Pin(box.inputs, byRef ? 1 : 0)->inOut);
  }
}

TEST(LD2Box, InOutPinsFirstOrLast) {
  OptionGuard guard;
  const NamedUnit named(L"FB");
  const CPlcFunctionBlock& unit = named.unit;
  Params p;
  p.In(L"IN", L"BOOL");
  p.Out(L"Q", L"BOOL");
  p.InOut(L"X", L"INT");
  // X was added last but its pins come before IN and Q. Only the enable pins stand ahead of them.
  CPlcLD2Block first(&unit, true, &p.inputs, &p.outputs, &p.inOuts, false, false);
  EXPECT_EQ(Ids(first.inputs), (Names{L"EN", L"X$in", L"IN"}));
  EXPECT_EQ(Ids(first.outputs), (Names{L"ENO", L"X$out", L"Q"}));
  // EN and ENO do not count for the position: X$in at index 1, directly after EN, is still first.
  EXPECT_EQ(first.GetInOutPinsPos(), INOUTPINS_FIRST);
  CPlcLD2Block last(&unit, false, &p.inputs, &p.outputs, &p.inOuts, true, false);
  EXPECT_EQ(Ids(last.inputs), (Names{L"IN", L"X$in"}));
  EXPECT_EQ(Ids(last.outputs), (Names{L"Q", L"X$out"}));
  // In-outs placed behind the other pins are reported as MIXED. FIRST needs them in front on both
  // sides.
  EXPECT_EQ(last.GetInOutPinsPos(), INOUTPINS_MIXED);
  Params plain;
  TimerParams(plain);
  CPlcLD2Block none(&unit, false, &plain.inputs, &plain.outputs, &plain.inOuts, false, false);
  EXPECT_EQ(none.GetInOutPinsPos(), INOUTPINS_NONE);
}

TEST(LD2Box, InOutPinsPositionOfHandMadeBoxes) {
  struct Case {
    Names inputs;
    Names outputs;
    InOutPinsPos expected;
  };
  // The second and third rows have the in-out in front on one side only, the outputs in one and
  // the inputs in the other. Either way the result is MIXED.
  const Case cases[] = {
      {{L"EN", L"X$in", L"IN"}, {L"ENO", L"X$out", L"Q"}, INOUTPINS_FIRST},
      {{L"IN", L"X$in"}, {L"X$out", L"Q"}, INOUTPINS_MIXED},
      {{L"X$in"}, {L"Q", L"X$out"}, INOUTPINS_MIXED},
      {{L"IN"}, {L"Q"}, INOUTPINS_NONE},
  };
  for (const Case& c : cases) {
    CPlcLD2Function box;
    for (const std::wstring& id : c.inputs) {
      CPlcLD2Pin* pin = Add(box.inputs, &box, NewPin(id.c_str(), TYVAR_BOOL, 2));
      // NewPin receives just id, type and direction, so the in-out mark is set by hand for ids
      // with a $, such as X$in.
      pin->inOut = id.find(L'$') != std::wstring::npos;
    }
    for (const std::wstring& id : c.outputs) {
      CPlcLD2Pin* pin = Add(box.outputs, &box, NewPin(id.c_str(), TYVAR_BOOL, 1));
      pin->inOut = id.find(L'$') != std::wstring::npos;
    }
    EXPECT_EQ(box.GetInOutPinsPos(), c.expected) << c.inputs.size() << " inputs";
  }
}

TEST(LD2Box, FunctionPinsAndResult) {
  OptionGuard guard;
  Function f(L"BOOL");
  f.Add(L"A", CLASSVAR_INPUT, L"BOOL");
  f.Add(L"H", CLASSVAR_INPUT, L"INT", true);  // inputs keep hidden ones
  f.Add(L"O", CLASSVAR_OUTPUT, L"INT");
  // Outputs differ from inputs here: the hidden HO gets no pin, while the hidden H above does.
  f.Add(L"HO", CLASSVAR_OUTPUT, L"INT", true);
  f.Add(L"X", CLASSVAR_INOUT, L"BOOL");
  CPlcLD2Function box(&f.unit, false, false);
  EXPECT_EQ(box.objType, 3);
  EXPECT_EQ(box.name, L"F");
  EXPECT_FALSE(box.IsVoid());
  EXPECT_EQ(Ids(box.inputs), (Names{L"X$in", L"A", L"H"}));
  // The result pin is named after the function and stands before the declared output O, but behind
  // the in-out pin.
  EXPECT_EQ(Ids(box.outputs), (Names{L"X$out", L"F", L"O"}));
  // X$out is a BOOL and comes first in the list, yet the line goes to the result F.
  EXPECT_EQ(LinePins(box.outputs), (Names{L"F"}));
  CPlcLD2Function last(&f.unit, false, true);
  EXPECT_EQ(Ids(last.inputs), (Names{L"A", L"H", L"X$in"}));
  EXPECT_EQ(Ids(last.outputs), (Names{L"F", L"O", L"X$out"}));
}

TEST(LD2Box, VoidFunctionGetsEnablePins) {
  OptionGuard guard;
  Function f(nullptr);
  f.Add(L"A", CLASSVAR_INPUT, L"BOOL");
  // A could take the rung in, but a void function has no result pin and this one declares no
  // output, so nothing could lead the rung out. EN and ENO fill that gap.
  CPlcLD2Function box(&f.unit, false, false);
  EXPECT_TRUE(box.IsVoid());
  EXPECT_EQ(Ids(box.inputs), (Names{L"EN", L"A"}));
  EXPECT_EQ(Ids(box.outputs), (Names{L"ENO"}));
}

TEST(LD2Box, MethodBoxNamesAndCallText) {
  OptionGuard guard;
  CPlcFunctionBlock owner;
  owner.SetName(L"FB1");
  CPlcMethod method(&owner);
  method.SetName(L"Reset");
  method.AccessResultVar().GetType().SetType(L"BOOL");
  method.AddVar(Var(L"ALL", CLASSVAR_INPUT, L"BOOL"));
  CPlcLD2Method box(&method, &owner, false, false);
  EXPECT_EQ(box.objType, 24);
  // The box name joins the owner's name and the method's name with a dot. The call text further
  // down puts the instance in place of the owner: FB1.Reset becomes Timer1.Reset.
  EXPECT_EQ(box.name, L"FB1.Reset");
  EXPECT_FALSE(box.isProgram);
  EXPECT_FALSE(box.IsVoid());
  EXPECT_TRUE(box.HasVarIOByReference());
  // The result pin carries the method's own name, without the owner part that the box name has.
  EXPECT_EQ(Ids(box.outputs), (Names{L"Reset"}));
  box.instance = L"Timer1";
  EXPECT_EQ(box.GetFullMethodName(), L"Timer1.Reset");

  // Created only at this point, so the single error counted below belongs to the bare box.
  ProgramErrorCapture capture;
  CPlcLD2Method bare;
  // With no dot in the name and no instance there is nothing to form a call from. The result is an
  // empty string and one program error.
  bare.name = L"Reset";
  EXPECT_EQ(bare.GetFullMethodName(), L"");
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(LD2Box, OperatorPins) {
  const CPlcOperator both = MakeOperator(L"AND", 2, TYVAR_BOOL, TYVAR_BOOL, TYVAR_BOOL);
  CPlcLD2Operator box(&both, false);
  EXPECT_EQ(box.objType, 10);
  EXPECT_EQ(box.name, L"AND");
  EXPECT_EQ(Ids(box.inputs), (Names{L"0", L"1"}));
  // Operands are numbered from 0 and the result takes the number after them, so two operands give
  // output 2.
  EXPECT_EQ(Ids(box.outputs), (Names{L"2"}));
  EXPECT_EQ(LinePins(box.outputs), (Names{L"2"}));

  // GT has no BOOL input: EN and ENO.
  CPlcLD2Operator gt(CPlcOperator::GetOperator(PLC_OPT_GT), false);
  // The enable pins do not take part in the numbering: the operands stay 0 and 1 behind EN, and
  // the result stays 2.
  EXPECT_EQ(Ids(gt.inputs), (Names{L"EN", L"0", L"1"}));
  EXPECT_EQ(Ids(gt.outputs), (Names{L"ENO", L"2"}));
  EXPECT_EQ(LinePins(gt.outputs), (Names{L"ENO"}));
  EXPECT_FALSE(gt.HasVarIOByReference());
}

TEST(LD2Box, OperatorWithMoreThanTwoOperandsStops) {
  ProgramErrorCapture capture;
  const CPlcOperator three = MakeOperator(L"ODD", 3, TYVAR_BOOL, TYVAR_BOOL, TYVAR_BOOL);
  // The constructor stops at the third operand. Pins 0 and 1 are in place by then, the output has
  // not been made, and one program error is reported.
  CPlcLD2Operator box(&three, false);
  EXPECT_EQ(Ids(box.inputs), (Names{L"0", L"1"}));
  EXPECT_TRUE(box.outputs.IsEmpty());
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(LD2Box, AddAndDeleteInputPins) {
  CPlcLD2Operator box(CPlcOperator::GetOperator(PLC_OPT_GT), false);
  ASSERT_EQ(Ids(box.inputs), (Names{L"EN", L"0", L"1"}));
  EXPECT_TRUE(box.AddInputPin());
  // The new pin is the fourth in the list but gets number 2, because EN is not counted.
  EXPECT_EQ(Ids(box.inputs), (Names{L"EN", L"0", L"1", L"#I2"}));
  // An added pin starts without a type; it does not take one over from its neighbours.
  EXPECT_EQ(Pin(box.inputs, 3)->dataType, TYVAR_UNDEF);
  EXPECT_EQ(Pin(box.inputs, 3)->direction, 2);
  EXPECT_EQ(Pin(box.inputs, 3)->parent, &box);
  auto* operand = new CPlcLD2Const();
  Pin(box.inputs, 3)->ConnectObj(operand);
  EXPECT_TRUE(box.DeleteInputPin());  // the pin goes with its operand (ASan)
  EXPECT_EQ(Ids(box.inputs), (Names{L"EN", L"0", L"1"}));
  // Two operands are the least that must remain, and EN does not count as one of them, so this
  // call removes nothing.
  EXPECT_FALSE(box.DeleteInputPin());

  CPlcLD2Function mux;
  mux.name = L"MUX";
  for (const wchar_t* id : {L"K", L"I0", L"I1"}) Add(mux.inputs, &mux, NewPin(id, TYVAR_INT, 2));
  // The selector K does not count as an extensible input. With I0 and I1 the box is already at its
  // minimum of two.
  EXPECT_FALSE(mux.DeleteInputPin());
  EXPECT_TRUE(mux.AddInputPin());
  EXPECT_EQ(Ids(mux.inputs), (Names{L"K", L"I0", L"I1", L"I2"}));
  EXPECT_TRUE(mux.DeleteInputPin());

  CPlcLD2Function wide;
  // Stops one short of the limit of 32: the next pin still fits, and the one after it is refused
  // with the count unchanged.
  for (int i = 0; i < 31; ++i) wide.AddInputPin();
  EXPECT_EQ(wide.inputs.GetCount(), 31);
  EXPECT_TRUE(wide.AddInputPin());
  EXPECT_FALSE(wide.AddInputPin());
  EXPECT_EQ(wide.inputs.GetCount(), 32);
}

TEST(LD2Box, AddEnablePinsMovesTheRungConnection) {
  OptionGuard guard;
  Params p;
  TimerParams(p);
  const NamedUnit named(L"TON");
  const CPlcFunctionBlock& unit = named.unit;
  CPlcLD2Block box(&unit, false, &p.inputs, &p.outputs, &p.inOuts, false, false);
  CPlcLD2Contact* contact = Contact(L"4", L"start");
  // Without EN the rung enters at IN, so this contact stands for everything to the left of the
  // box.
  Pin(box.inputs, 0)->ConnectObj(contact);
  EXPECT_TRUE(box.AddEnablePins());
  EXPECT_EQ(Ids(box.inputs), (Names{L"EN", L"IN", L"PT"}));
  EXPECT_EQ(Ids(box.outputs), (Names{L"ENO", L"Q", L"ET"}));
  // The link has two ends, the pin's connected and the contact's parent, and both must change to
  // EN. IN is left free.
  EXPECT_EQ(Pin(box.inputs, 0)->connected, contact);
  EXPECT_EQ(contact->parent, Pin(box.inputs, 0));
  EXPECT_EQ(Pin(box.inputs, 1)->connected, nullptr);
  EXPECT_EQ(LinePins(box.outputs), (Names{L"ENO"}));
  // A second call finds the enable pins in place, adds nothing and returns false.
  EXPECT_FALSE(box.AddEnablePins());
}

TEST(LD2Box, RemoveEnablePinsNeedsAFreePin) {
  OptionGuard guard;
  const NamedUnit named(L"FB");
  const CPlcFunctionBlock& unit = named.unit;
  {
    // EN carries a contact and no BOOL input is free.
    Params p;
    p.In(L"PV", L"INT");
    p.Out(L"Q", L"BOOL");
    CPlcLD2Block box(&unit, false, &p.inputs, &p.outputs, &p.inOuts, false, false);
    Pin(box.inputs, 0)->ConnectObj(Contact(L"1", L"A"));
    CPlcLD2Pin* enTarget = nullptr;
    CPlcLD2Pin* enoTarget = nullptr;
    // The contact needs another BOOL input to move to, and PV is an INT. A refusal leaves the pins
    // and the rung line as they were.
    EXPECT_FALSE(box.CanRemoveEnablePins(&enTarget, &enoTarget));
    EXPECT_FALSE(box.RemoveEnablePins());
    EXPECT_EQ(Ids(box.inputs), (Names{L"EN", L"PV"}));
    EXPECT_EQ(LinePins(box.outputs), (Names{L"ENO"}));
  }
  {
    // EN carries a variable: it goes with EN; the rung line moves to Q.
    Params p;
    p.In(L"PV", L"INT");
    p.Out(L"Q", L"BOOL");
    CPlcLD2Block box(&unit, false, &p.inputs, &p.outputs, &p.inOuts, false, false);
    auto* variable = new CPlcLD2Variable();
    variable->name = L"ok";
    // A variable, unlike a contact, does not have to find a new pin, so PV being an INT is no
    // obstacle here.
    Pin(box.inputs, 0)->ConnectObj(variable);
    EXPECT_TRUE(box.RemoveEnablePins());
    EXPECT_EQ(Ids(box.inputs), (Names{L"PV"}));
    EXPECT_EQ(Ids(box.outputs), (Names{L"Q"}));
    EXPECT_EQ(LinePins(box.outputs), (Names{L"Q"}));
  }
  {
    // A logic tree on EN moves to the first free BOOL input.
    Params p;
    TimerParams(p);
    CPlcLD2Block box(&unit, true, &p.inputs, &p.outputs, &p.inOuts, false, false);
    // An empty node is enough: what matters is that EN holds logic that must not be lost.
    auto* orNode = new CPlcLD2Or();
    Pin(box.inputs, 0)->ConnectObj(orNode);
    CPlcLD2Pin* enTarget = nullptr;
    CPlcLD2Pin* enoTarget = nullptr;
    EXPECT_TRUE(box.CanRemoveEnablePins(&enTarget, &enoTarget));
    // The check changes nothing, so IN is still at index 1 behind EN. After the removal the same
    // pin is at index 0. Q behind ENO shifts in the same way.
    EXPECT_EQ(enTarget, Pin(box.inputs, 1));
    EXPECT_EQ(enoTarget, Pin(box.outputs, 1));
    EXPECT_TRUE(box.RemoveEnablePins());
    EXPECT_EQ(Ids(box.inputs), (Names{L"IN", L"PT"}));
    EXPECT_EQ(Pin(box.inputs, 0)->connected, orNode);
    EXPECT_EQ(orNode->parent, Pin(box.inputs, 0));
    EXPECT_EQ(LinePins(box.outputs), (Names{L"Q"}));
  }
  {
    // A box without EN has nothing to remove.
    Params p;
    TimerParams(p);
    CPlcLD2Block box(&unit, false, &p.inputs, &p.outputs, &p.inOuts, false, false);
    // With no EN the answer is false, and the call can be made with null for both targets.
    EXPECT_FALSE(box.CanRemoveEnablePins(nullptr, nullptr));
    EXPECT_FALSE(box.RemoveEnablePins());
  }
}

TEST(LD2Box, ByReferenceInOutPinsNeverTakeTheRung) {
  OptionGuard guard;
  CPlcLD2ExeObject::SetVarIOByRefOption(true);
  const NamedUnit named(L"FB");
  const CPlcFunctionBlock& unit = named.unit;
  Params p;
  p.InOut(L"X", L"BOOL");
  CPlcLD2Block box(&unit, false, &p.inputs, &p.outputs, &p.inOuts, false, false);
  ASSERT_EQ(Ids(box.inputs), (Names{L"EN", L"X$in"}));
  // The logic on EN needs a free BOOL input. X$in is free and BOOL, but passed by reference it may
  // not take the rung, so the first removal fails.
  Pin(box.inputs, 0)->ConnectObj(new CPlcLD2And());
  EXPECT_FALSE(box.RemoveEnablePins());
  // The option is read again at each call and not remembered from construction. The same box that
  // refused a moment ago now lets EN go.
  CPlcLD2ExeObject::SetVarIOByRefOption(false);
  EXPECT_TRUE(box.RemoveEnablePins());
  // X$in has moved up to index 0 and holds the node that was on EN.
  EXPECT_EQ(Pin(box.inputs, 0)->id, L"X$in");
  EXPECT_NE(Pin(box.inputs, 0)->connected, nullptr);
  EXPECT_EQ(LinePins(box.outputs), (Names{L"X$out"}));
}

TEST(LD2Box, RemovingEnOfABoxWithoutEnoKeepsItsOutputs) {
  CPlcLD2Function box;
  box.name = L"F";
  // Put together by hand because the constructors add EN and ENO as a pair, and this test needs EN
  // alone.
  Add(box.inputs, &box, NewPin(L"EN", TYVAR_BOOL, 2));
  Add(box.inputs, &box, NewPin(L"A", TYVAR_BOOL, 2));
  CPlcLD2Pin* q = Add(box.outputs, &box, NewPin(L"Q", TYVAR_BOOL, 1));
  q->outputLine = true;
  // The first output here is Q and not ENO. It must survive, and it keeps the rung line it already
  // had.
  EXPECT_TRUE(box.RemoveEnablePins());
  EXPECT_EQ(Ids(box.inputs), (Names{L"A"}));
  EXPECT_EQ(Ids(box.outputs), (Names{L"Q"}));
  EXPECT_EQ(LinePins(box.outputs), (Names{L"Q"}));
}

TEST(LD2Box, InOutEntryThatIsNoVariableStopsThePins) {
  OptionGuard guard;
  ProgramErrorCapture capture;
  Function f(L"INT");
  f.Add(L"A", CLASSVAR_INOUT, L"INT");
  // A function block is no variable. It is placed between A and B to show what happens to entries
  // before and after it.
  auto* stray = new CPlcFunctionBlock();
  stray->SetName(L"STRAY");
  f.unit.AccessInOutVars().AddTail(stray);
  f.unit.AccessInOutVars().AddTail(Var(L"B", CLASSVAR_INOUT, L"INT"));
  CPlcLD2Function box(&f.unit, false, false);
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Records()[0].file, "PlcLD2Objects");
  // A got its pins before the stray entry ended the loop, and B got none. The rest of the box is
  // still built: the result F and, as A is an INT, the enable pins.
  EXPECT_EQ(Ids(box.inputs), (Names{L"EN", L"A$in"}));
  EXPECT_EQ(Ids(box.outputs), (Names{L"ENO", L"A$out", L"F"}));
}
