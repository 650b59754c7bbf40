/*
 * Turns a unit body drawn as a function block or ladder network into instruction list text. The
 * body is read into a model, ladder networks are converted to the function block form, and the
 * boxes are written in execution order. Values pass between boxes in the accumulator, in a named
 * variable or in a numbered temporary; a store that the next box may not need is held back in
 * shared state until the next reader drops or writes it. Nets must be named before generation, and
 * temporaries are declared last, when their use is known.
 */
#include "fbd/PlcFBDPreprocess.h"

#include <memory>

#include "build/PlcCode.h"
#include "parse/PlcFBDTranslation.h"
#include "build/PlcIfDefParser.h"
#include "build/PlcNativeFunctions.h"
#include "build/PlcSTPreprocess.h"
#include "build/PlcUtils.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcIdent.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

const char* const kErrorSource = "PlcFBDPreprocess";

// Message codes of the translation (module letter F).
constexpr int kErrNetworkNotOk = 1025;
constexpr int kErrNotWired = 1026;
constexpr int kErrTempWithoutType = 1030;
constexpr int kErrAllTemporaries = 1031;
constexpr int kErrNegatedAddress = 1033;
constexpr int kErrNegatedSizeof = 1034;
constexpr int kErrNoFunctionBlock = 1035;
constexpr int kErrInOutUnconnected = 1036;
constexpr int kErrNoCallee = 1037;
constexpr int kErrNoDefault = 1038;
constexpr int kErrNoParameter = 1039;
constexpr int kErrInOutSource = 1040;
constexpr int kErrUnreadableBody = 1041;

// The two placeholders take the line and the token, in the order in which ReportUnreadableBody
// passes them.
const PLCERR_TAB kMessages[] = {
    {L'F', kErrUnreadableBody, L"the body cannot be read at line %s, token %s"},
};

// Lets a caller report a broken internal condition and leave in one statement; the result is false
// in all cases.
bool Fail(int line, const wchar_t* text) {
  ProgramError(kErrorSource, line, text);
  return false;
}

// The length is compared first, because for a shorter text the start position would wrap below
// zero. "x$in" ends with "$in"; "in" does not.
bool EndsWith(const CString& text, const wchar_t* suffix) {
  const std::wstring& s = text.str();
  const std::wstring tail(suffix);
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Cuts by length without looking at the text, so the caller must have tested the suffix with
// EndsWith. "val$out" without "$out" gives "val".
CString WithoutSuffix(const CString& text, const wchar_t* suffix) {
  return text.Left(text.GetLength() - static_cast<int>(std::wstring(suffix).size()));
}

// Jumps and returns are not counted although they are generated in order too, so a negated jump
// input does not force a temporary in AssignNetVariables.
bool IsBoxKind(FBDObjType kind) {
  return kind == FBD_BLOCK || kind == FBD_FUNCTION || kind == FBD_OPERATOR || kind == FBD_METHOD;
}

// A net driven by one of these needs no name of its own, since ReadOperand takes the operand from
// the box.
bool IsValueBox(const CPlcFBDObject* object) {
  return object != nullptr &&
         (object->kind == FBD_VARIABLE || object->kind == FBD_CONST || object->kind == FBD_EXPRESSION);
}

// The owner of the pin linked to a wire end, or null.
CPlcFBDObject* EndOwner(const CPlcFBDPin* end) {
  // Goes from the wire end to the box pin it is attached to, and from there to the box. Null
  // covers a missing end, a loose end and a pin without owner alike.
  return end != nullptr && end->linkedPin != nullptr ? end->linkedPin->owner : nullptr;
}

// The cast is unchecked, so callers must have seen FBD_VARIABLE first. The pointer leads into the
// variable's own text and is good only while that text stays unchanged.
const wchar_t* VariableName(const CPlcFBDObject* object) {
  return static_cast<const CPlcFBDVariable*>(object)->text.GetString();
}

// The line and token of the reader's message ("Line:\t%d\nToken:\t%s").
void SplitReaderMessage(const CString& message, CString& line, CString& token) {
  // In a message that starts with the line part and the number 12, the marker is at 0 and the line
  // break at 8. The marker has 6 characters, so 8 - 0 - 6 = 2 characters are taken from position
  // 6, which is "12".
  const int at = message.Find(L"Line:\t");
  const int tokenAt = message.Find(L"Token:\t");
  if (at >= 0) {
    const int end = message.Find(L'\n', at);
    line = message.Mid(at + 6, end >= 0 ? end - at - 6 : message.GetLength());
  }
  // The token runs to the end of the message. A part that is missing leaves its argument as it
  // was, which is why the caller passes in empty strings.
  if (tokenAt >= 0) token = message.Mid(tokenAt + 7);
}

}  // namespace

CPlcFBDPreprocess::CPlcFBDPreprocess(bool varInOutByRef) : varInOutByRef(varInOutByRef) {}

// The translator owns the model it has read. After a finished run code is null, and deleting null
// does nothing.
CPlcFBDPreprocess::~CPlcFBDPreprocess() { delete code; }

// ---------------------------------------------------------------------------
// entries

void CPlcFBDPreprocess::ReportUnreadableBody(CPlcErrors& errors, const CPlcProgram& unit, const CString& message) {
  // The table with the text for 1041 is handed over before the error that uses it is added.
  errors.SetErrTab(kMessages, static_cast<int>(sizeof(kMessages) / sizeof(kMessages[0])));
  CString line, token;
  SplitReaderMessage(message, line, token);
  if (line.IsEmpty()) line = L"1";
  const CSourceRef position = CPlcErrors::MessagePosition(unit);
  errors.AddError(kErrUnreadableBody, L'F', &position, unit.GetFullObjPath().GetString(), line.GetString(),
                  token.GetString());
}

void CPlcFBDPreprocess::ReportUnreadableBody(CPlcProgram* target, const CString& message) {
  // Without an error list the message is dropped; the caller still learns of the failure from the
  // false that ReadBody returns.
  if (errors == nullptr) return;
  ReportUnreadableBody(*errors, *target, message);
}

bool CPlcFBDPreprocess::ReadBody(CPlcProgram* target, NetType type) {
  // A model from an earlier read is released first. The pointer is cleared at once, so it cannot
  // dangle if the new read does not finish.
  delete code;
  code = nullptr;
  // The results are keyed by the expression boxes of the body being read.
  exprResults.clear();
  CString message;
  code = CPlcFBDCode::Deserialize(target->GetSourceCode().GetString(), &message,
                                  type == NET_LD ? L"ErrParsLD.txt" : L"ErrParsFBD.txt", type);
  if (code == nullptr) {
    ReportUnreadableBody(target, message);
    return false;
  }
  return true;
}

// Runs the function block form from start to end: read, adjust the case, generate, release the
// model. The text is emptied first and then filled directly, so after a failure it may hold the
// part written so far and is complete only when true is returned.
bool CPlcFBDPreprocess::PreProcess(CPlcProgram* target, CPlcModuleSymbols* moduleSymbols, CString& text) {
  symbols = moduleSymbols;
  text.Empty();
  output = &text;
  sourceRef.Init();
  unit = target;
  if (target == nullptr) return Fail(__LINE__, L"no unit to translate");
  if (!ReadBody(target, NET_FBD)) return false;
  // Done just when identifiers are not case sensitive, and before ProcessCode compares or writes
  // any name.
  if (!CPlcIdent::GetCaseSensitivity()) code->MakeUpper(false);
  const bool result = ProcessCode(target);
  delete code;
  code = nullptr;
  return result;
}

// The ladder entry. It converts each network with MakeFBD before ProcessCode, and from there on
// both kinds of body take the same path. The unit and the source position are set ahead of the
// conversion because AddError uses them when a network is refused.
bool CPlcFBDPreprocess::PreProcessLD(CPlcProgram* target, CPlcModuleSymbols* moduleSymbols, CString& text) {
  text.Empty();
  sourceRef.Init();
  unit = target;
  if (target == nullptr) return Fail(__LINE__, L"no unit to translate");
  if (!ReadBody(target, NET_LD)) return false;
  if (!CPlcIdent::GetCaseSensitivity()) code->MakeUpper(true);
  for (CPlcFBDNetwork* net : code->networks) {
    auto* ld = dynamic_cast<CPlcLDNetwork*>(net);
    // A network of another class counts as a failed conversion. The model is released here because
    // this return does not reach the delete at the end.
    if (ld == nullptr || !ld->MakeFBD()) {
      AddError(net, -1);
      delete code;
      code = nullptr;
      return false;
    }
  }
  symbols = moduleSymbols;
  text.Empty();
  output = &text;
  sourceRef.Init();
  unit = target;
  // The converted model goes through MakeUpper a second time, now with false as in PreProcess.
  if (!CPlcIdent::GetCaseSensitivity()) code->MakeUpper(false);
  const bool result = ProcessCode(target);
  delete code;
  code = nullptr;
  return result;
}

bool CPlcFBDPreprocess::ProcessCode(CPlcProgram* target) {
  // Numbering starts again for a unit and runs on across its networks, so a $$TMP name occurs once
  // in the whole unit.
  tmpCount = 0;
  for (CPlcFBDNetwork* net : code->networks) {
    if (!IsNetworkEnabled(net)) continue;
    // The enabled networks all get their order before any text is written, so a fault in the last
    // of them still leaves the output empty.
    if (!net->ExecutionOrder()) {
      AddError(net, -1);
      return false;
    }
  }
  if (!GenerateNetworks(target)) return false;
  // Has to follow generation, which gives the temporaries their names and marks the nets whose
  // store was really written.
  return DeclareTemporaries(target);
}

// Asked again in each pass over the networks: ordering, edges, generation and declaration. The
// answer must not change during a run, or a network could be generated without having been
// ordered.
bool CPlcFBDPreprocess::IsNetworkEnabled(const CPlcFBDNetwork* net) {
  if (net == nullptr || net->GetDisabled()) return false;
  const CString condition = net->GetDisableIfNotDefString();
  if (condition.IsEmpty()) return true;
  // With a condition but no symbols the network counts as disabled. The same holds when the
  // condition cannot be evaluated or turns out false.
  if (symbols == nullptr) return false;
  CPlcIfDefParser parser;
  bool result = false;
  return parser.Eval(condition.GetString(), *symbols, result) == IFDEF_OK && result;
}

// ---------------------------------------------------------------------------
// networks

CString CPlcFBDPreprocess::Pragma() const { return L"\t{R:\"" + currentRef + L"\"}"; }

// The reference is read at the moment of writing, so currentRef has to be set for a box before its
// first line.
void CPlcFBDPreprocess::Line(const CString& text) { *output += text + Pragma() + L"\n"; }

// Writes a held-back store after all, because the accumulator is about to be overwritten or the
// value is wanted by name. The net is marked used, which makes DeclareTemporaries declare its
// variable.
void CPlcFBDPreprocess::FlushPendingStore() {
  if (!pendingStore.IsEmpty()) {
    *output += pendingStore;
    if (pendingNet != nullptr) pendingNet->used = true;
  }
  ClearPending();
}

// accuValue names the temporary whose value is in the accumulator, pendingStore is the text of a
// store not yet written. pendingNet is left alone, since it is looked at just when pendingStore is
// filled.
void CPlcFBDPreprocess::ClearPending() {
  accuValue.Empty();
  pendingStore.Empty();
}

bool CPlcFBDPreprocess::GenerateNetworks(CPlcProgram* target) {
  *output += L"{SRC:" + target->GetFullObjPath() + L"}\n";
  // Contact edges are computed ahead of all networks, so a network that reads an edge variable
  // finds the value of the current run.
  GenerateEdges(target);
  // The label number lives outside the loop over the networks, so jump targets stay unique in the
  // whole unit.
  int label = 0;
  for (CPlcFBDNetwork* net : code->networks) {
    if (!IsNetworkEnabled(net)) continue;
    network = net;
    *output += L"\n\n\n(*** Network " + net->id + L" ***)\n\n";
    if (!net->label.IsEmpty()) *output += net->label + L":\n\n";
    // The heading and the label are written before this test, so a jump to a network with nothing
    // to execute still finds its target.
    if (net->executionList.IsEmpty()) continue;
    if (!AssignNetVariables(net)) return false;
    // Nothing in the accumulator carries over from one network to the next.
    ClearPending();
    pendingNet = nullptr;

    // The executable objects by their order.
    std::vector<CPlcFBDExeObject*> byOrder;
    for (CPlcFBDObject* object : net->executionList) {
      switch (object->kind) {
        case FBD_BLOCK:
        case FBD_FUNCTION:
        case FBD_OPERATOR:
        case FBD_METHOD:
        case FBD_RETURN:
        case FBD_JUMP:
          break;
        default:
          continue;
      }
      if (object->order < 0) continue;
      const auto at = static_cast<std::size_t>(object->order);
      // The slot number is the order itself: orders 0, 1 and 3 make four slots, with slot 2 empty.
      // If two objects share an order, the first one in the list keeps the slot.
      if (at >= byOrder.size()) byOrder.resize(at + 1, nullptr);
      if (byOrder[at] == nullptr) byOrder[at] = static_cast<CPlcFBDExeObject*>(object);
    }
    for (CPlcFBDExeObject* box : byOrder) {
      // The first empty slot ends the network. With slots 0, 1 and 3 filled just 0 and 1 are
      // generated, so the orders have to run from 0 without a gap.
      if (box == nullptr) break;
      currentRef = box->CreateReference(net, nullptr);
      // A chain is a run of boxes under one enable condition. Its start jumps over the boxes to
      // the label at its end when EN is false; a chain without an EN pin gets a remark in place of
      // the jump.
      if (box->chainStart) {
        if (box->chainEnPin != nullptr) {
          // An expression box feeding EN is compiled before EN is read.
          CPlcFBDPinList enPins(true);
          enPins.AddTail(box->chainEnPin);
          GenerateExpressions(enPins, target);
          CString operand;
          bool negated = false;
          if (!GetInputOperand(box->chainEnPin, operand, &negated, false)) return false;
          CString jump;
          jump.Format(L"JMPCN\t$$L%d", label);
          // An empty operand means that the enable value is still in the accumulator, so the jump
          // follows without a load. Otherwise it is loaded by name: EN wired to x gives LD x and
          // JMPCN $$L0, and a negated EN gives LDN x.
          if (!operand.IsEmpty()) {
            *output += CString(negated ? L"LDN" : L"LD") + L"\t\t" + operand + Pragma() + L"\n";
            *output += jump + Pragma() + L"\t(* EN / ENO start *)\n\n";
          } else {
            *output += jump + Pragma() + L"\t(* EN/ENO start *)\n\n";
          }
        } else {
          *output += L"(* Skipped EN/ENO line start *)\n\n";
        }
      }
      bool generated = false;
      switch (box->kind) {
        case FBD_BLOCK:
          generated = GenerateBlockCall(static_cast<CPlcFBDBlock*>(box), target);
          break;
        case FBD_FUNCTION:
        case FBD_METHOD:
          generated = GenerateFunctionCall(box, target);
          break;
        case FBD_OPERATOR:
          generated = GenerateOperator(static_cast<CPlcFBDOperator*>(box), target);
          break;
        case FBD_RETURN:
        case FBD_JUMP:
          generated = GenerateJumpReturn(static_cast<CPlcFBDOperator*>(box), target);
          break;
        default:
          return Fail(__LINE__, L"object of an unexpected kind to generate");
      }
      if (!generated) return false;
      if (box->chainEnd) {
        // The store has to stand before the label. Behind it the accumulator may also come from
        // the jump, so the value could no longer be stored there, and readers in a later chain
        // must load it by name.
        if (!pendingStore.IsEmpty()) *output += pendingStore;
        ClearPending();
        if (box->chainEnPin != nullptr) {
          CString end;
          end.Format(L"$$L%d:\t(* EN/ENO end *)\n\n", label);
          *output += end;
          // Raised just after a label was written, so the jump at the start of the chain and the
          // label at its end share one number.
          ++label;
        } else {
          *output += L"(* Skipped EN/ENO end *)\n\n";
        }
        // Written behind the label, so it is reached whether the boxes ran or were jumped over.
        if (!GenerateChainEnd(box)) return false;
      }
    }
    // A store still held back when the boxes end is written here.
    FlushPendingStore();
    // Comes after the flush, because its own loads overwrite the accumulator.
    GenerateCoilEdges(target, net);
  }
  network = nullptr;
  return true;
}

// Gives the enable output of the last box its value: the EN of the chain, or TRUE when there is
// none. Variables and block inputs are stored directly and a temporary is held back for the next
// reader. A jump or return wired to ENO is written here too, because GenerateJumpReturn passes
// over it.
bool CPlcFBDPreprocess::GenerateChainEnd(CPlcFBDExeObject* box) {
  // EN is stored only into an enable output: a box without one keeps its data outputs.
  CPlcFBDPin* eno = nullptr;
  for (CPlcFBDPin* pin : box->outputPins)
    if (IsEnEnoPin(pin)) {
      eno = pin;
      break;
    }
  if (eno == nullptr || eno->linkedPin == nullptr || eno->connectionNetwork == nullptr) return true;
  CString value = L"TRUE";
  bool negated = false;
  if (box->chainEnPin != nullptr) {
    value.Empty();
    if (!GetInputOperand(box->chainEnPin, value, &negated, false)) return false;
  }
  if (value.IsEmpty()) return true;
  *output += CString(negated ? L"LDN\t" : L"LD\t") + value + L"\n";
  CPlcFBDConnectionNetwork* net = eno->connectionNetwork;
  if (!net->tempVariable.IsEmpty()) {
    // The load above left the value in the accumulator, so the store is offered to the next reader
    // in the same way as in StoreOutput.
    accuValue = net->tempVariable;
    pendingStore = L"ST\t" + net->tempVariable + L"\n";
    pendingNet = net;
    return true;
  }
  // The jump is kept until the loop is over: it leaves the network, and stores written behind it
  // would be missed whenever it is taken.
  CPlcFBDOperator* jump = nullptr;
  for (CPlcFBDPin* sink : net->sinks) {
    CPlcFBDObject* owner = EndOwner(sink);
    if (owner == nullptr) return Fail(__LINE__, L"ENO sink without linked pin or owner");
    if (owner->kind == FBD_VARIABLE)
      Line(L"ST\t" + CString(VariableName(owner)));
    else if (owner->kind == FBD_BLOCK)
      Line(L"ST\t" + sink->GetObjConn());
    else if (owner->kind == FBD_JUMP || owner->kind == FBD_RETURN)
      jump = static_cast<CPlcFBDOperator*>(owner);
  }
  if (jump != nullptr) {
    if (jump->inputPins.GetCount() != 1) return Fail(__LINE__, L"jump or return without exactly one input");
    const bool inverted = jump->inputPins.GetHead()->negated;
    if (jump->kind == FBD_JUMP)
      *output += CString(inverted ? L"JMPCN\t" : L"JMPC\t") + jump->name + L"\n\n";
    else
      *output += CString(inverted ? L"RETCN" : L"RETC") + L"\n\n";
  }
  ClearPending();
  pendingNet = net;
  return true;
}

// Reports against a network, which is either the object itself or its direct owner. With -1 the
// message code is derived from the fault recorded on the object; any other code is reported as
// given.
void CPlcFBDPreprocess::AddError(CPlcFBDObject* object, int errorCode) {
  if (object == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"error without object");
    return;
  }
  CPlcFBDNetwork* net = nullptr;
  if (object->kind == FBD_NETWORK || object->kind == FBD_LD_NETWORK)
    net = static_cast<CPlcFBDNetwork*>(object);
  else
    net = dynamic_cast<CPlcFBDNetwork*>(object->owner);
  if (net == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"error without network");
    return;
  }
  // The first object recorded for a network stays. Callers that want a certain object shown
  // therefore set errorObject before the call.
  if (net->errorObject == nullptr) net->errorObject = object;
  CPlcFBDObject* errorObject = net->errorObject;
  // An errorKind of 2, for example, is reported as 1026, while 6, 7 and 8 all give 1032.
  if (errorCode == -1) {
    switch (errorObject->errorKind) {
      case 2:
        errorCode = kErrNotWired;
        break;
      case 3:
        errorCode = 1027;
        break;
      case 4:
        errorCode = 1028;
        break;
      case 5:
        errorCode = 1029;
        break;
      case 6:
      case 7:
      case 8:
        errorCode = 1032;
        break;
      default:
        // Kind 1, and refusals that named no fault: the network is not usable.
        errorCode = kErrNetworkNotOk;
        break;
    }
  }
  // The position comes from the recorded object and not from the argument. It is put into the
  // shared sourceRef before the error list receives it.
  errorObject->CreateReference(net, &sourceRef);
  if (unit != nullptr) sourceRef.SetSourceName(unit->GetFullObjPath().GetString());
  if (errors != nullptr) errors->AddError(errorCode, L'F', &sourceRef);
}

// ---------------------------------------------------------------------------
// net values, operands and stores

bool CPlcFBDPreprocess::IsEnEnoPin(const CPlcFBDPin* pin) {
  // Serves both sides of a link: a box pin is known by its own id, a wire end by the id of the pin
  // it is attached to.
  if (pin == nullptr) return false;
  if (pin->id == L"EN" || pin->id == L"ENO") return true;
  return pin->linkedPin != nullptr && (pin->linkedPin->id == L"EN" || pin->linkedPin->id == L"ENO");
}

// Drops the enable pins but keeps the order and the unconnected pins, so index 0 is the operand
// that the generators bring into the accumulator.
std::vector<CPlcFBDPin*> CPlcFBDPreprocess::DataInputs(const CPlcFBDExeObject* box) {
  std::vector<CPlcFBDPin*> pins;
  for (CPlcFBDPin* pin : box->inputPins)
    if (!IsEnEnoPin(pin)) pins.push_back(pin);
  return pins;
}

// Decides how the value of each net is passed on. A net driven by a value box or by a data output
// of a block gets no name, because readers ask the source. Another net borrows the name of a
// target that is stored anyway, such as a block input or a variable, and what remains gets a $$TMP
// variable. Readers and writers tell the cases apart by whether tempVariable is filled.
bool CPlcFBDPreprocess::AssignNetVariables(CPlcFBDNetwork* net) {
  bool anyNamed = false;
  for (CPlcFBDConnectionNetwork* n : net->connectionNetworks) {
    n->tempVariable.Empty();
    n->outputVariable.Empty();
    n->used = false;
    bool named = false;
    for (CPlcFBDPin* source : n->sources) {
      const CPlcFBDObject* owner = EndOwner(source);
      if (IsValueBox(owner) || (owner != nullptr && owner->kind == FBD_BLOCK && !IsEnEnoPin(source))) named = true;
    }
    if (named) {
      anyNamed = true;
      continue;
    }
    // When one of several sinks is a negated box input, no target lends its name. The value goes
    // to a temporary, and each reader applies its own negation to it.
    bool forceTemp = false;
    if (n->sinks.GetCount() > 1)
      for (CPlcFBDPin* sink : n->sinks) {
        const CPlcFBDPin* input = sink->linkedPin;
        if (input != nullptr && input->owner != nullptr && IsBoxKind(input->owner->kind) && input->negated &&
            !IsEnEnoPin(sink))
          forceTemp = true;
      }
    bool decided = false;
    if (!forceTemp) {
      // The first sink that can lend a name decides. Operator inputs and enable pins lend none, so
      // a net that leads just to those becomes a temporary.
      for (CPlcFBDPin* sink : n->sinks) {
        const CPlcFBDPin* input = sink->linkedPin;
        if (input == nullptr || input->owner == nullptr) continue;
        const FBDObjType kind = input->owner->kind;
        if (kind == FBD_BLOCK) {
          if (IsEnEnoPin(sink)) continue;
          if (n->sources.GetCount() != 1) return Fail(__LINE__, L"block input net without one source");
          const CPlcFBDPin* driver = n->sources.GetHead()->linkedPin;
          // An output ending in $out stands for the variable that was passed to the in-out
          // parameter, so the net must carry the name of that variable and not of the block input.
          if (driver != nullptr && driver->owner != nullptr &&
              (driver->owner->kind == FBD_FUNCTION || driver->owner->kind == FBD_METHOD) &&
              EndsWith(driver->id, L"$out")) {
            CPlcFBDPin* variable = FindInOutSource(n, net);
            if (variable == nullptr) return false;
            n->outputVariable = VariableName(variable->owner);
          } else {
            n->outputVariable = sink->GetObjConn();
          }
          decided = true;
          break;
        }
        if ((kind == FBD_FUNCTION || kind == FBD_METHOD) && !IsEnEnoPin(sink) && EndsWith(input->id, L"$in")) {
          CPlcFBDPin* variable = FindInOutSource(n, net);
          if (variable == nullptr) return false;
          n->outputVariable = VariableName(variable->owner);
          decided = true;
          break;
        }
        if (kind == FBD_VARIABLE) {
          n->outputVariable = VariableName(input->owner);
          decided = true;
          break;
        }
      }
    }
    if (decided) {
      anyNamed = true;
      continue;
    }
    n->tempVariable.Format(L"$$TMP%d", tmpCount++);
  }
  // A network in which all nets would be temporaries is refused. errorObject is set beforehand so
  // that the report points at the network itself.
  if (!anyNamed && !net->connectionNetworks.IsEmpty()) {
    net->errorObject = net;
    AddError(net, kErrAllTemporaries);
    return false;
  }
  return true;
}

// Follows an in-out value back to the variable behind it. The output "p$out" of a function leads
// to its input "p$in", and the search goes on from the net of that input until a variable is
// found. A null result has already been reported, so callers just pass the failure on.
CPlcFBDPin* CPlcFBDPreprocess::FindInOutSource(CPlcFBDConnectionNetwork* net, CPlcFBDNetwork* owner) {
  std::unordered_set<const CPlcFBDConnectionNetwork*> visited;
  for (;;) {
    if (net == nullptr || net->sources.GetCount() != 1) {
      ProgramError(kErrorSource, __LINE__, L"in-out net without exactly one source");
      return nullptr;
    }
    // Without the set of visited nets, functions wired in a ring through their in-out pins would
    // keep this loop running forever.
    if (!visited.insert(net).second) {
      // The in-out chain comes back to itself.
      AddError(owner, kErrInOutSource);
      return nullptr;
    }
    CPlcFBDPin* pin = net->sources.GetHead()->linkedPin;
    if (pin == nullptr || pin->owner == nullptr) {
      ProgramError(kErrorSource, __LINE__, L"in-out net source without pin");
      return nullptr;
    }
    if (pin->owner->kind == FBD_VARIABLE) return pin;
    if (pin->owner->kind == FBD_FUNCTION && EndsWith(pin->id, L"$out")) {
      const CString inName = WithoutSuffix(pin->id, L"$out") + L"$in";
      const auto* function = static_cast<const CPlcFBDExeObject*>(pin->owner);
      const CPlcFBDPin* input = nullptr;
      for (const CPlcFBDPin* candidate : function->inputPins)
        if (candidate->id == inName) {
          input = candidate;
          break;
        }
      if (input == nullptr || input->linkedPin == nullptr || input->linkedPin->connectionNetwork == nullptr ||
          input->linkedPin->connectionNetwork->sources.GetCount() != 1) {
        AddError(owner, kErrInOutUnconnected);
        return nullptr;
      }
      net = input->linkedPin->connectionNetwork;
      continue;
    }
    if (pin->owner->kind == FBD_BLOCK) {
      ProgramError(kErrorSource, __LINE__, L"in-out chain reaches a block");
      return nullptr;
    }
    AddError(owner, kErrInOutSource);
    return nullptr;
  }
}

// Entry for reading one operand. The record of visited enable outputs belongs to a single read, so
// it is cleared here and not in ReadOperand, which calls itself.
bool CPlcFBDPreprocess::GetInputOperand(CPlcFBDPin* pin, CString& text, bool* negated, bool keepState) {
  enoVisits.clear();
  return ReadOperand(pin, text, negated, keepState);
}

// Finds the text under which a pin's value is read and whether it is to be negated. With keepState
// false the read uses up the held-back store; ComputeNegatedOperands passes true to look ahead,
// which leaves the store in place for temporaries and value boxes. Empty text with a true result
// can mean that the value is in the accumulator or that the pin is not connected, so a caller that
// must tell them apart looks at linkedPin.
bool CPlcFBDPreprocess::ReadOperand(CPlcFBDPin* pin, CString& text, bool* negated, bool keepState) {
  bool neg = false;
  if (negated != nullptr) *negated = false;
  if (pin == nullptr || pin->linkedPin == nullptr) return true;
  CString held, store;
  if (!keepState) {
    // The state is taken over and cleared before the cases part, so the code below has to write
    // the store or drop it knowingly.
    held = accuValue;
    store = pendingStore;
    ClearPending();
  }
  CPlcFBDConnectionNetwork* net = pin->linkedPin->connectionNetwork;
  if (net == nullptr) return Fail(__LINE__, L"operand pin without connection network");
  if (!net->tempVariable.IsEmpty()) {
    if (net->sources.GetCount() != 1) return Fail(__LINE__, L"temporary net without exactly one source");
    const CPlcFBDPin* driver = net->sources.GetHead()->linkedPin;
    // The accumulator has the driver's raw result, while the temporary receives it through STN if
    // the driver is negated. Two negations cancel: with driver and pin both negated, the raw value
    // is what the pin wants.
    neg = driver != nullptr && driver->negated;
    if (pin->negated) neg = !neg;
    const CString& inAccu = keepState ? accuValue : held;
    // The accumulator serves just when no negation is left, no other sink reads the net, and the
    // value noted there belongs to this very temporary.
    if (!neg && net->sinks.GetCount() == 1 && net->tempVariable == inAccu) {
      // The value is still in the accumulator: the held-back store is dropped.
      text.Empty();
      return true;
    }
    if (!keepState) {
      if (!store.IsEmpty()) {
        *output += store;
        if (pendingNet != nullptr) pendingNet->used = true;
      }
      net->used = true;
    }
    // A negation of the driver is already part of the stored value, so just the pin's own is
    // reported to the caller.
    if (negated != nullptr) *negated = pin->negated;
    text = net->tempVariable;
    return true;
  }
  // The operand will be loaded over the accumulator, so a store that is still open has to be
  // written first.
  if (!keepState && !store.IsEmpty()) {
    *output += store;
    if (pendingNet != nullptr) pendingNet->used = true;
  }
  CPlcFBDObject* source = net->sourceObject;
  if (source == nullptr) return Fail(__LINE__, L"connection network without source object");
  switch (source->kind) {
    case FBD_VARIABLE: {
      const auto* variable = static_cast<const CPlcFBDVariable*>(source);
      text = variable->text;
      neg = variable->pin.negated;
      break;
    }
    case FBD_CONST:
      text = static_cast<const CPlcFBDConst*>(source)->text;
      break;
    case FBD_EXPRESSION: {
      const auto found = exprResults.find(static_cast<const CPlcFBDExpression*>(source));
      // GenerateExpressions must have run for this pin. An expression that failed to compile has
      // no entry, and the translation ends here.
      if (found == exprResults.end()) return false;
      text = found->second;
      break;
    }
    case FBD_BLOCK: {
      if (net->sources.GetCount() != 1) return Fail(__LINE__, L"block output net without exactly one source");
      CPlcFBDPin* end = net->sources.GetHead();
      // An enable output repeats the condition of its chain: reading it means reading that EN, or
      // TRUE if the chain has none.
      if (IsEnEnoPin(end)) {
        auto* block = static_cast<CPlcFBDExeObject*>(source);
        if (block->chainEnPin == nullptr) {
          text = L"TRUE";
        } else {
          if (!enoVisits.insert(block).second) {
            // ENO read back through its own EN.
            AddError(network != nullptr ? static_cast<CPlcFBDObject*>(network) : block, kErrInOutSource);
            return false;
          }
          if (!ReadOperand(block->chainEnPin, text, nullptr, false)) return false;
        }
      } else {
        text = end->GetObjConn();
        neg = end->linkedPin != nullptr && end->linkedPin->negated;
      }
      break;
    }
    default:
      // Operators, functions and methods have no text to ask for; their result was stored under
      // the name chosen in AssignNetVariables.
      text = net->outputVariable;
      break;
  }
  if (pin->negated) neg = !neg;
  if (negated != nullptr) *negated = neg;
  return true;
}

// Stores the accumulator into whatever an output feeds. A temporary with a single reader is held
// back, because the next box may take the value straight from the accumulator; one with several
// readers is written at once. The instruction is null for a plain ST or STN, and S or R for the
// set and reset operators.
bool CPlcFBDPreprocess::StoreOutput(CPlcFBDPin* pin, const wchar_t* instruction) {
  if (pin == nullptr || pin->linkedPin == nullptr) return true;
  CPlcFBDConnectionNetwork* net = pin->linkedPin->connectionNetwork;
  if (net == nullptr) return Fail(__LINE__, L"output pin without connection network");
  if (IsEnEnoPin(pin)) return true;
  // Another output's held-back store is written before this one replaces it.
  FlushPendingStore();
  const bool withInstruction = instruction != nullptr;
  const CString op = pin->negated ? L"STN\t" : L"ST\t";
  // With S or R the caller wrote the instruction for the first store.
  const auto storeOp = [&]() -> CString {
    if (!withInstruction) return op;
    // For S on the variables a and b the caller has already written the first S, so the first
    // store adds just "a" and the second a full "S" with "b".
    if (instructionOpen) {
      instructionOpen = false;
      return CString();
    }
    return CString(instruction) + L"\t";
  };
  if (!net->tempVariable.IsEmpty()) {
    if (net->sinks.GetCount() == 1 && !withInstruction) {
      accuValue = net->tempVariable;
      pendingStore = op + net->tempVariable + Pragma() + L"\n";
      pendingNet = net;
      if (IsEnEnoPin(net->sinks.GetHead())) {
        net->used = true;
        *output += pendingStore;
      }
    } else {
      // S and R store at once: the temporary is read by name afterwards.
      net->used = true;
      *output += storeOp() + net->tempVariable + Pragma() + L"\n";
    }
    // A single reader is served by the temporary alone. With several, the loop below also stores
    // into the variables directly, but passes over block inputs: the net is marked used, and the
    // block call fetches the temporary itself.
    if (net->sinks.GetCount() <= 1) return true;
  }
  for (CPlcFBDPin* sink : net->sinks) {
    CPlcFBDObject* owner = EndOwner(sink);
    if (owner == nullptr) return Fail(__LINE__, L"sink without linked pin or owner");
    if (IsEnEnoPin(sink)) continue;
    CString target;
    if (owner->kind == FBD_VARIABLE)
      target = VariableName(owner);
    else if (owner->kind == FBD_BLOCK && !net->used)
      target = sink->GetObjConn();
    else
      continue;
    *output += storeOp() + target + Pragma() + L"\n";
  }
  return true;
}

// Counterpart of StoreOutput for a value that can be read by name. One move instruction copies it
// from source to target; a negated pin takes LD source and STN target instead.
bool CPlcFBDPreprocess::MoveOutput(CPlcFBDPin* pin, const CString& source, const wchar_t* moveInstruction) {
  if (pin == nullptr || pin->linkedPin == nullptr) return true;
  CPlcFBDConnectionNetwork* net = pin->linkedPin->connectionNetwork;
  if (net == nullptr) return Fail(__LINE__, L"output pin without connection network");
  if (IsEnEnoPin(pin)) return true;
  FlushPendingStore();
  const CString move(moveInstruction);
  const auto copy = [&](const CString& target) -> CString {
    if (!pin->negated) return move + L"\t" + source + L"," + target + Pragma() + L"\n";
    return L"LD\t" + source + Pragma() + L"\n" + L"STN\t" + target + Pragma() + L"\n";
  };
  if (!net->tempVariable.IsEmpty()) {
    if (net->sinks.GetCount() == 1) {
      // The copy is held back, but the flush above left accuValue empty. The next reader therefore
      // writes the copy and reads the temporary by name, since the accumulator need not hold this
      // value.
      pendingStore = copy(net->tempVariable);
      pendingNet = net;
      if (IsEnEnoPin(net->sinks.GetHead())) {
        net->used = true;
        *output += pendingStore;
      }
    } else {
      net->used = true;
      *output += copy(net->tempVariable);
    }
    if (net->sinks.GetCount() <= 1) return true;
  }
  for (CPlcFBDPin* sink : net->sinks) {
    CPlcFBDObject* owner = EndOwner(sink);
    if (owner == nullptr) return Fail(__LINE__, L"sink without linked pin or owner");
    if (IsEnEnoPin(sink)) continue;
    if (owner->kind == FBD_VARIABLE)
      *output += copy(VariableName(owner));
    else if (owner->kind == FBD_BLOCK && !net->used)
      *output += copy(sink->GetObjConn());
  }
  return true;
}

// Compiles the expression boxes wired to the given pins, once per box in a body; later users find
// the name in exprResults. It must run before the first operand of a box is loaded, because the
// compiled text overwrites the accumulator. A failure is not returned here but shows when
// ReadOperand finds no entry.
void CPlcFBDPreprocess::GenerateExpressions(const CPlcFBDPinList& pins, CPlcProgram* target) {
  for (const CPlcFBDPin* pin : pins) {
    if (pin == nullptr || pin->linkedPin == nullptr || pin->linkedPin->connectionNetwork == nullptr) continue;
    const auto* expression = dynamic_cast<const CPlcFBDExpression*>(pin->linkedPin->connectionNetwork->sourceObject);
    if (expression == nullptr || exprResults.count(expression) != 0) continue;
    // The box id makes the name unique in the body: box 7 stores its result in $EXPR$7.
    const CString name = L"$EXPR$" + expression->id;
    if (CompileExpression(target, expression->text, name)) exprResults[expression] = name;
  }
}

bool CPlcFBDPreprocess::CompileExpression(CPlcProgram* target, const CString& text, const CString& name) {
  CPlcVar* result = utils::CPlcUtils::MakeCPlcVarGenerated(name, CPlcType(TYVAR_UNDEF, TYVAR_NONE), target);
  const CString reference = L"{R:\"" + currentRef + L"\"}";
  CString il;
  CPlcSTPreprocess st(errors, false, false);
  if (!st.PreProcessExpression(result, text, &il, target, symbols, reference.GetString())) return false;
  // The expression was compiled into a separate text, so the store can still go out ahead of it,
  // while the accumulator holds the value it needs.
  if (!pendingStore.IsEmpty()) FlushPendingStore();
  *output += il;
  return true;
}

// ---------------------------------------------------------------------------
// calls and operators

bool CPlcFBDPreprocess::GenerateBlockCall(CPlcFBDBlock* block, CPlcProgram* target) {
  if (block->IsProgram())
    *output += L"(* Call for PROGRAM " + block->name + L" *)\n";
  else
    *output += L"(* Call for FB " + block->name + L" instance " + block->id + L" *)\n";
  // Three steps follow: inputs are copied into the instance, the call is written, and outputs are
  // copied to their targets. Expressions come before all of them.
  GenerateExpressions(block->inputPins, target);
  std::vector<CPlcIdent> assigned;
  for (CPlcFBDPin* pin : DataInputs(block)) {
    CString operand;
    bool negated = false;
    if (!GetInputOperand(pin, operand, &negated, false)) return false;
    // Empty means not connected here. A net whose only sink is a block input was given that
    // input's name and not a temporary, so its value is not left in the accumulator. No assignment
    // is written for such a pin.
    if (operand.IsEmpty()) continue;
    const CString targetName = pin->linkedPin->GetObjConn();
    assigned.emplace_back(pin->id.GetString());
    // The producer stored straight into this input, so a copy onto itself is left out. The pin was
    // recorded as assigned before this test, which the in-out check below relies on.
    if (operand == targetName && !negated) continue;
    if (negated) {
      Line(L"LDN\t" + operand);
      Line(L"ST\t" + targetName);
    } else {
      Line(L"MOVE\t" + operand + L"," + targetName);
    }
  }
  // With in-outs passed by reference, each in-out variable of the block type needs a connected
  // pin: variable v needs v$in. The type is looked up by name, whereas the call further down uses
  // the id, which is the instance.
  if (varInOutByRef && !block->IsProgram()) {
    CPlcObject* found = symbols != nullptr ? symbols->GlobalSearch(block->name.GetString(), false) : nullptr;
    auto* fb = found != nullptr && found->GetObjectType() == PLCOBJ_FB ? dynamic_cast<CPlcFunctionBlock*>(found)
                                                                         : nullptr;
    if (fb == nullptr) {
      AddError(block, kErrNoFunctionBlock);
      return false;
    }
    for (const CPlcObject* entry : fb->GetInOutVars()) {
      if (entry == nullptr || entry->GetObjectType() != PLCOBJ_VAR)
        return Fail(__LINE__, L"in-out entry that is no variable");
      const CPlcIdent wanted((entry->GetName().Get() + L"$in").GetString());
      bool present = false;
      for (const CPlcIdent& name : assigned)
        if (name == wanted) present = true;
      if (!present) {
        AddError(block, kErrInOutUnconnected);
        return false;
      }
    }
  }
  Line(CString(block->IsProgram() ? L"PCAL\t" : L"CAL\t") + block->id);
  for (CPlcFBDPin* pin : block->outputPins) {
    if (pin->linkedPin == nullptr) continue;
    if (!MoveOutput(pin, pin->linkedPin->GetObjConn())) return false;
  }
  *output += L"\n";
  return true;
}

// Prepares negated operands that cannot be loaded with LDN because they are not the first one. For
// the inputs a, NOT b and NOT c it writes b and c through STN into $$NEG0 and $$NEG1. Numbering
// starts again for each box, so the names are good just for that box's own lines; negTempCount
// keeps the highest number needed for DeclareTemporaries.
bool CPlcFBDPreprocess::ComputeNegatedOperands(const std::vector<CPlcFBDPin*>& further,
                                               std::unordered_map<const CPlcFBDPin*, CString>& names) {
  CString remembered;
  int used = 0;
  bool first = true;
  for (CPlcFBDPin* pin : further) {
    CString operand;
    bool negated = false;
    if (!GetInputOperand(pin, operand, &negated, true)) return false;
    if (negated && !operand.IsEmpty()) {
      // The LD below overwrites the accumulator, so a store still held back goes out first. Its
      // name is noted beforehand, because the flush clears accuValue.
      if (!pendingStore.IsEmpty()) {
        if (first) remembered = accuValue;
        FlushPendingStore();
      }
      CString name;
      name.Format(L"$$NEG%d", used++);
      *output += L"LD\t" + operand + L"\nSTN\t";
      Line(name);
      names[pin] = name;
      if (used > negTempCount) negTempCount = used;
    }
    first = false;
  }
  // Brings the noted value back into the accumulator after the negated operands have used it.
  if (!remembered.IsEmpty()) *output += L"LD\t" + remembered + L"\n";
  return true;
}

// Writes a call as a load of the first operand and one line with the callee and the other
// operands: inputs a, b and c of f give LDP0 a and then f b, c. Declared output parameters follow
// as further arguments, and the return value is stored from the accumulator after the call.
bool CPlcFBDPreprocess::GenerateFunctionCall(CPlcFBDExeObject* box, CPlcProgram* target) {
  const bool isMethod = box->kind == FBD_METHOD;
  const CString callName = isMethod ? static_cast<CPlcFBDMethod*>(box)->GetFullMethodName() : box->name;
  *output += CString(isMethod ? L"(* Call for method " : L"(* Call for function ") + callName + L" *)\n";
  GenerateExpressions(box->inputPins, target);

  CPlcObject* callee = nullptr;
  if (symbols != nullptr) {
    int error = 0;
    callee = symbols->ResolveObjectPath(callName.GetString(), nullptr, nullptr, &error);
    if (callee != nullptr) callee = symbols->GetBaseObject(callee, &error);
  }
  const enuPLCObjType calleeType = callee != nullptr ? callee->GetObjectType() : PLCOBJ_NULL;
  // The declaration is needed to find defaults for open inputs, to check the in-out parameters and
  // to tell output parameters from the return value.
  auto* function = dynamic_cast<CPlcFunction*>(callee);
  if (function == nullptr ||
      (calleeType != PLCOBJ_FUNCTION && calleeType != PLCOBJ_METHOD && calleeType != PLCOBJ_METHODPROTOTYPE)) {
    AddError(box, kErrNoCallee);
    return false;
  }

  const std::vector<CPlcFBDPin*> data = DataInputs(box);
  std::unordered_map<const CPlcFBDPin*, CString> negNames;
  // The first operand is left out because it can be loaded with LDN; the others can just be named
  // in the argument list.
  if (data.size() > 1 &&
      !ComputeNegatedOperands(std::vector<CPlcFBDPin*>(data.begin() + 1, data.end()), negNames))
    return false;

  std::vector<CPlcIdent> assigned;
  // Keyed by the parameter name without $in, so the $out pin of the same parameter finds the
  // operand that was passed.
  std::unordered_map<std::wstring, CString> inOutValues;
  CString call;
  bool firstArgument = true;
  const auto separator = [&]() {
    call += firstArgument ? L" " : L", ";
    firstArgument = false;
  };
  for (std::size_t i = 0; i < data.size(); ++i) {
    CPlcFBDPin* pin = data[i];
    CString operand;
    bool negated = false;
    if (!GetInputOperand(pin, operand, &negated, false)) return false;
    const bool inOut = EndsWith(pin->id, L"$in");
    if (operand.IsEmpty()) {
      // Linked but without text: the value is in the accumulator already and no load is written.
      // An in-out parameter cannot be served like this, since it needs a variable with a name.
      if (i == 0 && pin->linkedPin != nullptr) {
        call = callName;
        if (inOut) {
          AddError(box, kErrInOutSource);
          return false;
        }
        continue;
      }
      // Not recorded as assigned, so the in-out check further down reports it.
      if (inOut) continue;
      const CPlcObject* parameter = function->GetInputVars().FindByName(pin->id.GetString());
      const auto* variable = dynamic_cast<const CPlcVar*>(parameter);
      if (variable == nullptr) {
        AddError(box, kErrNoParameter);
        return false;
      }
      // An unconnected input takes the initial value from the callee's declaration. If that is
      // empty as well, the call is refused below.
      operand = variable->GetFunctionParamInitValue();
    }
    if (operand.IsEmpty()) {
      AddError(box, kErrNoDefault);
      return false;
    }
    if (inOut) inOutValues[WithoutSuffix(pin->id, L"$in").str()] = operand;
    if (i == 0) {
      Line(CString(negated ? L"LDN\t" : L"LDP0\t") + operand);
      call = callName;
    } else {
      separator();
      const auto neg = negNames.find(pin);
      call += negated && neg != negNames.end() ? neg->second : operand;
    }
    assigned.emplace_back(pin->id.GetString());
  }
  const CPlcFBDPin* firstFromOutput = nullptr;
  // Without data inputs, the first output other than ENO takes the place of the loaded operand.
  // firstFromOutput keeps it from being passed a second time as an argument.
  if (data.empty()) {
    for (CPlcFBDPin* pin : box->outputPins) {
      if (IsEnEnoPin(pin)) continue;
      CString operand;
      bool negated = false;
      if (!GetInputOperand(pin, operand, &negated, false)) return false;
      Line(CString(negated ? L"LDN\t" : L"LDP0\t") + operand);
      call = callName;
      firstFromOutput = pin;
      break;
    }
  }
  for (const CPlcObject* entry : function->GetInOutVars()) {
    if (entry == nullptr || entry->GetObjectType() != PLCOBJ_VAR)
      return Fail(__LINE__, L"in-out entry that is no variable");
    const CPlcIdent wanted((entry->GetName().Get() + L"$in").GetString());
    bool present = false;
    for (const CPlcIdent& name : assigned)
      if (name == wanted) present = true;
    if (!present) {
      AddError(box, kErrInOutUnconnected);
      return false;
    }
  }
  if (box->inputPins.IsEmpty() && box->outputPins.IsEmpty()) call = callName;
  if (call.IsEmpty()) call = callName;
  for (CPlcFBDPin* pin : box->outputPins) {
    if (pin == firstFromOutput) continue;
    // Pins that are not declared outputs, such as in-out results and the return value, get their
    // turn after the call.
    if (function->GetOutputVars().FindByName(pin->id.GetString()) == nullptr) continue;
    CString operand;
    bool negated = false;
    if (!GetInputOperand(pin, operand, &negated, false)) return false;
    separator();
    // NULL holds the place of an unconnected output, so the arguments after it keep their
    // positions.
    call += operand.IsEmpty() ? CString(L"NULL") : operand;
  }
  Line(call);
  // In-out results are copied from the operand that was passed in. Pins that are neither in-out
  // nor declared outputs take the accumulator, and declared outputs need nothing more because they
  // were arguments of the call.
  for (CPlcFBDPin* pin : box->outputPins) {
    if (EndsWith(pin->id, L"$out")) {
      const auto value = inOutValues.find(WithoutSuffix(pin->id, L"$out").str());
      if (value == inOutValues.end()) return Fail(__LINE__, L"in-out output without recorded value");
      if (!MoveOutput(pin, value->second)) return false;
    } else if (function->GetOutputVars().FindByName(pin->id.GetString()) == nullptr) {
      if (!StoreOutput(pin, nullptr)) return false;
    }
  }
  *output += L"\n";
  return true;
}

// The usual pattern is to load the first operand, apply the operator to each further one and store
// the accumulator. Moves, S and R, the address operators and SIZEOF depart from it in the branches
// below.
bool CPlcFBDPreprocess::GenerateOperator(CPlcFBDOperator* op, CPlcProgram* target) {
  if (op->inputPins.IsEmpty()) return Fail(__LINE__, L"operator without inputs");
  const CString& name = op->name;
  const bool isMove = name == L"MOVE" || name == L"IMOVE";
  const bool isSetReset = name == L"S" || name == L"R";
  const bool isLogic = name == L"AND" || name == L"OR" || name == L"XOR";
  const bool isAddress = name == L"ADR" || name == L"REF";
  const bool isSizeof = name == L"SIZEOF";
  const std::vector<CPlcFBDPin*> data = DataInputs(op);
  // With more than two inputs a comparison becomes a chain: GT on a, b and c asks for a > b and b
  // > c. With two inputs a single instruction is enough.
  const bool chained = (name == L"GT" || name == L"GE" || name == L"EQ" || name == L"LE" || name == L"LT") &&
                       data.size() > 2;
  const auto refer = [&](const CPlcFBDPin* pin) {
    // A pin with a substituteKind brings its own reference, so the lines of one operator can point
    // at different places. For other pins the last reference stays in force.
    if (pin != nullptr && pin->substituteKind != FBD_NONE) currentRef = pin->CreateReference(network, nullptr);
  };

  CPlcFBDPin* first = data.empty() ? nullptr : data.front();
  refer(first);
  GenerateExpressions(op->inputPins, target);
  // A negated further operand of an operator without the N modifier is
  // computed into a temporary first, so the operator reads NOT of it.
  std::unordered_map<const CPlcFBDPin*, CString> negNames;
  if (!isLogic && !isMove && !isSetReset && !isAddress && !isSizeof && data.size() > 1 &&
      !ComputeNegatedOperands(std::vector<CPlcFBDPin*>(data.begin() + 1, data.end()), negNames))
    return false;

  CString operand;
  bool negated = false;
  if (!GetInputOperand(first, operand, &negated, false)) return false;
  // ADR, REF and IMOVE do not accept a negated operand. The operator is entered as errorObject
  // directly, because AddError would keep an object recorded earlier.
  if (isAddress || (name == L"IMOVE" && negated)) {
    if (negated) {
      network->errorObject = op;
      AddError(network, kErrNegatedAddress);
      return false;
    }
  }
  if (isAddress) {
    Line(name + L"\t" + operand);
  } else if (isSizeof) {
    if (negated) {
      network->errorObject = op;
      AddError(network, kErrNegatedSizeof);
      return false;
    }
    Line(L"LD\tSIZE#" + operand);
  } else if (!operand.IsEmpty()) {
    // A move loads nothing for a plain named operand, which MoveOutput copies below. Just its
    // negated operand is loaded, with LDN, and then stored from the accumulator.
    if (negated)
      Line(L"LDN\t" + operand);
    else if (!isMove)
      Line(L"LD\t" + operand);
  }

  // Begins a line that StoreOutput finishes with the target; instructionOpen tells it that the
  // instruction is already there.
  if (isSetReset) {
    *output += name + L"\t";
    instructionOpen = true;
  } else if (!isMove) {
    for (std::size_t i = 1; i < data.size(); ++i) {
      CPlcFBDPin* pin = data[i];
      refer(pin);
      CString further;
      bool furtherNegated = false;
      if (!GetInputOperand(pin, further, &furtherNegated, false)) return false;
      const auto neg = negNames.find(pin);
      // The temporary already holds the negated value, so the flag is cleared to keep it from
      // being negated twice.
      if (furtherNegated && neg != negNames.end()) {
        further = neg->second;
        furtherNegated = false;
      }
      // Logic operators carry the negation in the instruction itself: inputs a and NOT b of AND
      // give LD a and ANDN b.
      Line(name + (furtherNegated && isLogic ? L"N" : L"") + L"\t" + further);
      // GT on a, b and c gives LD a, GT b, AND( b, GT c and a closing bracket. The bracket loads
      // the middle operand again as the left side of the next comparison. With a fourth input d,
      // the bracket is closed before AND( c is opened.
      if (chained && i + 1 < data.size()) {
        if (i > 1) *output += L")\n";
        Line(L"AND(\t" + further);
      }
    }
    if (chained) *output += L")\n";
  }

  // Copying by name needs an operand that has a name and is not negated. A value still in the
  // accumulator goes through StoreOutput instead.
  const bool moveNamed = isMove && !operand.IsEmpty() && !negated;
  for (CPlcFBDPin* pin : op->outputPins) {
    bool stored = false;
    if (moveNamed)
      stored = MoveOutput(pin, operand, name == L"IMOVE" ? L"IMOVE" : L"MOVE");
    else
      stored = StoreOutput(pin, isSetReset ? name.GetString() : nullptr);
    if (!stored) {
      instructionOpen = false;
      return false;
    }
  }
  if (instructionOpen) {
    // S or R with no store: the line still ends.
    *output += L"\n";
    instructionOpen = false;
  }
  *output += L"\n";
  return true;
}

// Loads the condition and then jumps or returns on it. Negation of the pin is expressed by JMPCN
// or RETCN, negation of the source by LDN.
bool CPlcFBDPreprocess::GenerateJumpReturn(CPlcFBDOperator* box, CPlcProgram* target) {
  if (box->inputPins.GetCount() != 1) return Fail(__LINE__, L"jump or return without exactly one input");
  CPlcFBDPin* pin = box->inputPins.GetHead();
  if (pin->linkedPin != nullptr) {
    CPlcFBDConnectionNetwork* net = pin->linkedPin->connectionNetwork;
    // A condition that comes straight from an ENO without a temporary was dealt with by
    // GenerateChainEnd; going on here would write the jump a second time.
    if (net != nullptr && !net->sources.IsEmpty() && IsEnEnoPin(net->sources.GetHead()->linkedPin) &&
        net->tempVariable.IsEmpty())
      return true;
  }
  GenerateExpressions(box->inputPins, target);
  CString operand;
  bool negated = false;
  if (!GetInputOperand(pin, operand, &negated, false)) return false;
  // The flag combines the negation of source and pin, and comparing it with the pin's own leaves
  // that of the source. For a plain variable x on a negated jump pin both are true, so LD x is
  // followed by JMPCN.
  if (!operand.IsEmpty()) Line(CString(negated != pin->negated ? L"LDN\t" : L"LD\t") + operand);
  if (box->kind == FBD_JUMP)
    Line(CString(pin->negated ? L"JMPCN\t" : L"JMPC\t") + box->name);
  else if (box->kind == FBD_RETURN)
    Line(pin->negated ? L"RETCN" : L"RETC");
  else
    return Fail(__LINE__, L"jump generator given another kind");
  *output += L"\n";
  return true;
}

// ---------------------------------------------------------------------------
// edges and temporaries

CPlcVar* CPlcFBDPreprocess::DeclareBool(CPlcProgram* target, const CString& name, bool startsTrue,
                                        bool generatedList) {
  // The type is BOOL from the start, so the pending flag is off and no dependencies are needed.
  // Edge variables go to the generated list, $$NEG variables to the temporary list.
  auto* variable = new CPlcVar();
  variable->SetName(CPlcIdent(name.GetString()));
  variable->GetType().SetType(TYVAR_BOOL, TYVAR_NONE, 0);
  variable->GetType().SetStrLen(0);
  variable->bTypePending_ = false;
  variable->MarkTemp();
  if (startsTrue) variable->GetInit().SetScalarValue(CPLCNumericValue(1), 0);
  variable->SetOwner(target);
  (generatedList ? target->AccessGeneratedVarsList() : target->AccessTempVarsList()).AddTail(variable);
  return variable;
}

// Writes the edge detection for contacts ahead of the networks. For a rising edge on x the value
// is x AND NOT memory, and then the memory takes x: when x goes from 0 to 1 the value is 1 in that
// run and 0 in the next. A falling edge is NOT x AND memory.
bool CPlcFBDPreprocess::GenerateEdges(CPlcProgram* target) {
  std::unordered_set<std::wstring> generated;
  bool headed = false;
  for (CPlcFBDNetwork* net : code->networks) {
    if (!IsNetworkEnabled(net) || net->contactEdges.IsEmpty()) continue;
    if (!headed) {
      *output += L"\n(* Edges generation *)\n\n";
      headed = true;
    }
    for (const CPlcFBDEdge* edge : net->contactEdges) {
      const bool rising = edge->edgeKind == 2;
      CString value, memory;
      value.Format(L"%s%s", rising ? L"$$P_" : L"$$N_", edge->id.GetString());
      memory.Format(L"%s%s", rising ? L"$$MEMP_" : L"$$MEMN_", edge->id.GetString());
      value = CPlcOprRef::GetSingleElementVariableIdentifier(value, true);
      memory = CPlcOprRef::GetSingleElementVariableIdentifier(memory, true);
      // One variable may sit on several contacts, also in different networks. It is computed once
      // per direction, since a second computation would find the memory already updated and lose
      // the edge.
      if (!generated.insert(value.str()).second) continue;
      CString text;
      if (rising)
        text.Format(L"LD\t%s\nANDN\t%s\n", edge->id.GetString(), memory.GetString());
      else
        text.Format(L"LDN\t%s\nAND\t%s\n", edge->id.GetString(), memory.GetString());
      *output += text;
      text.Format(L"ST\t%s\nLD\t%s\nST\t%s\n\n", value.GetString(), edge->id.GetString(), memory.GetString());
      *output += text;
      // The memory of a rising edge starts TRUE, so a variable that is TRUE in the very first run
      // does not count as an edge. The memory of a falling edge starts FALSE, with the same effect
      // for a variable that is FALSE.
      DeclareBool(target, memory, rising, true);
      DeclareBool(target, value, false, true);
    }
  }
  return true;
}

// Serves all edge coils of a network with one value and one memory per direction: network 1 uses
// $$P_NETWORK1 and $$MEMP_NETWORK1 for rising edges. The value is just read here, which is why the
// call stands after the boxes.
bool CPlcFBDPreprocess::GenerateCoilEdges(CPlcProgram* target, CPlcFBDNetwork* net) {
  if (net == nullptr) return Fail(__LINE__, L"coil edges without network");
  std::vector<const CPlcFBDEdge*> rising, falling;
  for (const CPlcFBDEdge* edge : net->coilEdges) (edge->edgeKind == 2 ? rising : falling).push_back(edge);
  const auto block = [&](const std::vector<const CPlcFBDEdge*>& edges, bool up) {
    if (edges.empty()) return;
    const CString value = CString(up ? L"$$P_NETWORK" : L"$$N_NETWORK") + net->id;
    const CString memory = CString(up ? L"$$MEMP_NETWORK" : L"$$MEMN_NETWORK") + net->id;
    DeclareBool(target, memory, up, true);
    DeclareBool(target, value, false, true);
    CString text;
    text.Format(up ? L"\n(* P coil edges generation *)\n\nLD\t%s\nANDN\t%s\n"
                   : L"\n(* N coil edges generation *)\n\nLDN\t%s\nAND\t%s\n",
                value.GetString(), memory.GetString());
    *output += text;
    // ST leaves the accumulator as it is, so one edge result can be stored into coil after coil.
    for (const CPlcFBDEdge* edge : edges) *output += L"ST\t" + edge->id + L"\n";
    // The memory is updated last, because the edge is the difference between the value and the
    // memory of the previous run.
    text.Format(L"LD\t%s\nST\t%s\n\n", value.GetString(), memory.GetString());
    *output += text;
  };
  block(rising, true);
  block(falling, false);
  return true;
}

// Builds a variable for each net with a $$TMP name and finds its type or the names its type
// depends on. A temporary with an open type whose net is not marked used stays undeclared, and the
// temporaries that depend on it take over its dependencies.
bool CPlcFBDPreprocess::DeclareTemporaries(CPlcProgram* target) {
  CPlcObjList undeclared(false, false, nullptr);
  for (CPlcFBDNetwork* net : code->networks) {
    if (!IsNetworkEnabled(net)) continue;
    network = net;
    for (CPlcFBDConnectionNetwork* n : net->connectionNetworks) {
      if (n->tempVariable.IsEmpty()) continue;
      auto variable = std::make_unique<CPlcVar>();
      variable->SetName(CPlcIdent(n->tempVariable.GetString()));
      variable->SetOwner(target);
      variable->bTypePending_ = true;
      if (n->sourceObject != nullptr) n->sourceObject->CreateReference(net, &variable->AccessSourceRef());
      const CPlcFBDPin* driver = n->sources.IsEmpty() ? nullptr : n->sources.GetHead()->linkedPin;
      CPlcFBDObject* source = n->sourceObject;
      // Collects the operands at the given positions, counted without enable pins, as the names
      // that decide the type. Nothing is held back at this point, so the reads write no text.
      // Reading a temporary by name does mark its net used, which counts for nets that come later
      // in this loop.
      const auto addOperands = [&](const CPlcFBDExeObject* box, int firstIndex, int lastIndex) {
        int index = 0;
        for (CPlcFBDPin* pin : box->inputPins) {
          if (IsEnEnoPin(pin)) continue;
          if (index >= firstIndex && index <= lastIndex) {
            CString operand;
            if (!GetInputOperand(pin, operand, nullptr, false)) return false;
            if (!operand.IsEmpty()) variable->AddDependency(CPlcIdent(operand.GetString()));
          }
          ++index;
        }
        return true;
      };
      if (IsEnEnoPin(driver)) {
        variable->GetType().SetType(TYVAR_BOOL, TYVAR_NONE, 0);
      } else if (source != nullptr && source->kind == FBD_OPERATOR) {
        const auto* op = static_cast<const CPlcFBDOperator*>(source);
        const CString& name = op->name;
        // Comparisons, S and R give BOOL whatever their operands are. Operators not named in these
        // tests depend on all their data inputs.
        if (name == L"S" || name == L"R" || name == L"GT" || name == L"GE" || name == L"EQ" || name == L"NE" ||
            name == L"LE" || name == L"LT") {
          variable->GetType().SetType(TYVAR_BOOL, TYVAR_NONE, 0);
        } else if (name == L"SIZEOF") {
          variable->GetType().SetType(TYVAR_DWORD, TYVAR_NONE, 0);
        } else {
          if (name == L"ADR") variable->GetType().SetType(TYVAR_POINTER, TYVAR_NONE, 0);
          if (name == L"REF") variable->GetType().SetType(TYVAR_REFERENCE, TYVAR_NONE, 0);
          if (!addOperands(op, 0, 0x7fffffff)) return false;
          if (name == L"MUL") variable->MarkTypePromotion();
        }
      } else if (source != nullptr && source->kind == FBD_FUNCTION) {
        const auto* function = static_cast<const CPlcFBDFunction*>(source);
        bool found = false;
        const CPlcFunTypeDef& info = GetNativeFunctionInfo(function->name.GetString(), &found);
        // A function that is not native becomes the dependency itself. A native one either has a
        // fixed return type or takes it from a range of its parameters.
        if (!found) {
          variable->AddDependency(CPlcIdent(function->name.GetString()));
        } else if (info.HasDeterminedReturnType()) {
          variable->GetType() = info.retType;
        } else {
          if (info.IsReturnTypeSizeSumOfPars()) variable->AddDependency(CPlcIdent(L"+"));
          if (!addOperands(function, info.retTypeFirstPar, info.retTypeLastPar)) return false;
        }
      } else if (source != nullptr && source->kind == FBD_METHOD) {
        variable->AddDependency(CPlcIdent(static_cast<const CPlcFBDMethod*>(source)->GetFullMethodName().GetString()));
      } else {
        AddError(net, kErrTempWithoutType);
        return false;
      }
      // Just a variable with two or more dependencies stays pending, so no other can be left
      // undeclared below.
      if (variable->GetNumDependencies() < 2) variable->bTypePending_ = false;
      if (n->used || !variable->bTypePending_) {
        variable->MarkTemp();
        // Ownership is given up at the moment of adding; on the error returns above the variable
        // is still freed by its unique_ptr.
        target->AccessTempVarsList().AddTail(variable.release());
      } else {
        undeclared.AddTail(variable.release());
      }
    }
  }
  network = nullptr;
  // Temporaries that depend on an undeclared one take over its dependencies.
  // The pending temporaries are indexed by the names they depend on, so each
  // undeclared one finds its dependants without a scan of every temporary.
  if (!undeclared.IsEmpty()) {
    std::unordered_map<std::wstring, std::vector<CPlcVar*>> dependants;
    for (CPlcObject* q : target->GetTempVarsList()) {
      auto* declared = dynamic_cast<CPlcVar*>(q);
      if (declared == nullptr || !declared->bTypePending_) continue;
      if (declared->GetNumDependencies() == 0) return Fail(__LINE__, L"pending temporary without dependencies");
      for (int i = 0; i < declared->GetNumDependencies(); ++i)
        dependants[declared->GetDependency(i).GetEncoding().str()].push_back(declared);
    }
    for (CPlcObject* p : undeclared) {
      const auto* hidden = static_cast<const CPlcVar*>(p);
      const auto found = dependants.find(hidden->GetName().GetEncoding().str());
      if (found == dependants.end()) continue;
      // A copy, because the push_back below can extend the very list that is being walked. If
      // $$TMP1 depends on $$TMP0 and c, and the undeclared $$TMP0 on a and b, then $$TMP1 ends up
      // with c, a and b.
      std::vector<CPlcVar*> users = found->second;
      std::unordered_set<CPlcVar*> done;
      for (CPlcVar* declared : users) {
        // A variable that names the same dependency twice is indexed twice, and must take over the
        // new names just once.
        if (!done.insert(declared).second) continue;
        for (int i = 0; i < declared->GetNumDependencies(); ++i) {
          if (!(declared->GetDependency(i) == hidden->GetName())) continue;
          declared->RemoveDependency(i);
          for (int k = 0; k < hidden->GetNumDependencies(); ++k) {
            declared->AddDependency(hidden->GetDependency(k));
            // Keeps the index current: if an inherited name is itself an undeclared temporary
            // whose turn comes later, it is replaced then.
            dependants[hidden->GetDependency(k).GetEncoding().str()].push_back(declared);
          }
          break;
        }
      }
    }
    std::unordered_set<std::wstring> hiddenNames;
    for (const CPlcObject* p : undeclared) hiddenNames.insert(p->GetName().GetEncoding().str());
    for (CPlcObject* q : target->GetTempVarsList()) {
      auto* declared = dynamic_cast<CPlcVar*>(q);
      if (declared == nullptr) continue;
      // Runs backwards because removing an entry shifts the ones after it. What is removed are
      // names of undeclared temporaries that the replacement above has left over.
      for (int i = declared->GetNumDependencies() - 1; i >= 0; --i)
        if (hiddenNames.count(declared->GetDependency(i).GetEncoding().str()) != 0) declared->RemoveDependency(i);
    }
  }
  for (int i = 0; i < negTempCount; ++i) {
    CString name;
    name.Format(L"$$NEG%d", i);
    // A name that is already in the list is skipped, so it is not declared twice.
    if (target->GetTempVarsList().FindByName(name.GetString()) != nullptr) continue;
    DeclareBool(target, name, false, false);
  }
  return true;
}

// ---------------------------------------------------------------------------
// the unit compiler's entry (declared in parse/PlcFBDTranslation.h)

bool TranslateFBDUnit(CPlcProgram* unit, CPlcModuleSymbols* symbols, CPlcErrors* errors, bool varInOutByRef, bool ld,
                      CString& il) {
  CPlcFBDPreprocess translator(varInOutByRef);
  // Set before the run, because without an error list a fault gives a false result but no message.
  // The translator lives for this one call, so no state passes from one unit to the next.
  translator.errors = errors;
  return ld ? translator.PreProcessLD(unit, symbols, il) : translator.PreProcess(unit, symbols, il);
}
