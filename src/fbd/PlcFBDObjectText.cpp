// The legacy network text of the network model: every object writes its own
// tagged block ("$V:2^ 10,20,I" ... "$E"). The reader is the "fbdNetwork"
// grammar of the module text parsers (parse/PPlcFBDCode.h).
//
// Every pin is written by the kind of object it names ("C:" for the wire it
// is attached to), so that it reads back naming the same object. The writer
// never writes what its reader refuses, since one refused object loses the
// whole body: a pin whose connected kind has no prefix the reader accepts is
// written unconnected, names that the reader must take as one token lose
// their blanks, a wire without route points writes its position as its
// point, a jump or return writes exactly one input pin, and a comment ending
// in "$" (which would escape the closing quote) gets a blank after it.

#include "fbd/PlcFBDNetwork.h"
#include "fbd/PlcFBDObject.h"

namespace {

wchar_t Marker(const CPlcFBDObject& object) { return object.ok ? L'^' : L'*'; }

// The prefixes the network text reader accepts for a pin's connected kind.
bool HasTextPrefix(FBDObjType kind) {
  switch (kind) {
    case FBD_BLOCK:
    case FBD_FUNCTION:
    case FBD_METHOD:
    case FBD_VARIABLE:
    case FBD_CONST:
    case FBD_CROSS:
    case FBD_CONNECTION:
    case FBD_OPERATOR:
    case FBD_RETURN:
    case FBD_JUMP:
    case FBD_POWER_RAIL:
    case FBD_CONTACT:
    case FBD_COIL:
      return true;
    default:
      return false;
  }
}

// The prefix the reader takes for the pin's connected kind; empty for a
// kind it has none for. An expression is named as a variable, as which it
// is written.
CString TextPrefix(const CPlcFBDObject& writer, const CPlcFBDPin& pin) {
  FBDObjType kind = pin.connectedKind;
  if (kind == FBD_EXPRESSION) kind = FBD_VARIABLE;
  return HasTextPrefix(kind) ? writer.ObjTypeToRef(kind) : CString();
}

// A reference by the connected kind's prefix and the whole connection text;
// empty when the pin is written unconnected.
CString KindReference(const CPlcFBDObject& writer, const CPlcFBDPin& pin, bool byObjConn) {
  const CString conn = byObjConn ? pin.GetObjConn() : pin.connection;
  const CString prefix = TextPrefix(writer, pin);
  if (conn.IsEmpty() || prefix.IsEmpty()) return CString();
  return prefix + L":" + pin.connection;
}

// A box pin's reference: "*", or the connected kind's prefix and the
// connection text before an in-out suffix ("C:" and the wire).
CString BoxPinReference(const CPlcFBDObject& writer, const CPlcFBDPin& pin) {
  const CString conn = pin.GetObjConn();
  const CString prefix = TextPrefix(writer, pin);
  if (conn.IsEmpty() || prefix.IsEmpty()) return L"*";
  return prefix + L":" + conn;
}

// The own pin of a variable or an expression: "*", or the connected kind's
// prefix and the whole connection text.
CString ValuePinReference(const CPlcFBDObject& writer, const CPlcFBDPin& pin) {
  const CString reference = KindReference(writer, pin, false);
  return reference.IsEmpty() ? CString(L"*") : reference;
}

// A name the reader takes as one token (or one bracketed index list).
CString WithoutBlanks(const CString& text) {
  CString result = text;
  result.Remove(L' ');
  result.Remove(L'\t');
  result.Remove(L'\r');
  result.Remove(L'\n');
  return result;
}

CString BoxPins(const CPlcFBDObject& box, const CPlcFBDPinList& pins) {
  CString text;
  for (const CPlcFBDPin* pin : pins) {
    CString line;
    line.Format(L"\t\t%s %s %s\n", pin->id, pin->negated ? L"!" : L"", BoxPinReference(box, *pin));
    text += line;
  }
  return text;
}

// "@PI", the input pins, "@PO", the output pins, "$E".
CString BoxBody(const CPlcFBDExeObject& box) {
  CString text;
  text += L"\t\t@PI\n";
  text += BoxPins(box, box.inputPins);
  text += L"\t\t@PO\n";
  text += BoxPins(box, box.outputPins);
  text += L"\t$E\n";
  return text;
}

CString JumpOrReturn(const CPlcFBDOperator& box, const wchar_t* tag) {
  CString text;
  text.Format(L"\t%s:%s%c %d,%d\n", tag, box.id, Marker(box), box.x, box.y);
  CString line;
  line.Format(L"\t\t%s %s\n", L"@N", WithoutBlanks(box.name));
  text += line;
  // The reader takes exactly one condition pin.
  const CPlcFBDPin* pin = box.inputPins.GetHead();
  line.Format(L"\t\t%s \n\t\t %s %s\n\n", L"@P", pin != nullptr && pin->negated ? L"!" : L"",
              pin != nullptr ? BoxPinReference(box, *pin) : CString(L"*"));
  text += line;
  text += L"\t$E\n";
  return text;
}

// A contact's or coil's pin line, under the name the reader sorts it by.
CString LadderPin(const CPlcFBDObject& writer, const wchar_t* name, const CPlcFBDPin& pin, bool withNegation) {
  const wchar_t* negation = withNegation && pin.negated ? L"! " : L"";
  const CString reference = KindReference(writer, pin, false);
  CString line;
  if (reference.IsEmpty())
    line.Format(L"\t\t\t%s %s %c\n", name, negation, L'*');
  else
    line.Format(L"\t\t\t%s %s %s\n ", name, negation, reference);
  return line;
}

CString LadderElement(const CPlcFBDObject& object, const wchar_t* tag, std::int32_t ladderKind, const CString& name,
                      const CPlcFBDPin& input, const CPlcFBDPin& output, bool inputNegation) {
  CString text;
  text.Format(L"\t%s:%s%c %d,%d,%d\n", tag, object.id, Marker(object), object.x, object.y,
              ladderKind >= 0 && ladderKind <= 4 ? ladderKind : 5);
  CString line;
  line.Format(L"\t\t%s %s\n", L"@N", WithoutBlanks(name));
  text += line;
  text += L"\t\t@P\n";
  text += LadderPin(object, L"I", input, inputNegation);
  text += LadderPin(object, L"O", output, true);
  text += L"\t$E\n\n";
  return text;
}

template <typename T>
void AppendAll(CString& text, const CPlcFBDObjList<T>& list) {
  for (T* object : list) text += object->Serialize();
}

}  // namespace

CString CPlcFBDObject::Serialize() { return CString(); }

CString CPlcFBDConst::Serialize() {
  CString text;
  text.Format(L"\t%s:%s%c %d,%d\n", L"$K", id, Marker(*this), x, y);
  CString line;
  line.Format(L"\t\t%s %s\n\n", L"@N", this->text);
  text += line;
  line.Format(L"\t\t%s %s\n\n", L"@P", BoxPinReference(*this, pin));
  text += line;
  text += L"\t$E\n";
  return text;
}

CString CPlcFBDComment::Serialize() {
  CString result;
  result.Format(L"\t%s:%s%c %d,%d\n", L"$CO", id, Marker(*this), x, y);
  text.Remove(L'"');
  // A "$" before the closing quote would escape it.
  CString written = text;
  if (!written.IsEmpty() && written[written.GetLength() - 1] == L'$') written += L' ';
  CString line;
  line.Format(L"\t\t%s \"%s\"\n\n", L"@N", written);
  result += line;
  result += L"\t$E\n";
  return result;
}

CString CPlcFBDVariable::Serialize() {
  CString result;
  result.Format(L"\t%s:%s%c %d,%d,%c\n", L"$V", id, Marker(*this), x, y, pin.direction == 1 ? L'I' : L'O');
  CString line;
  line.Format(L"\t\t%s %s\n", L"@N", WithoutBlanks(text));
  result += line;
  result += L"\t\t@P\n";
  line.Format(L"\t\t%s\n", ValuePinReference(*this, pin));
  result += line;
  result += L"\t$E\n";
  return result;
}

CString CPlcFBDExpression::Serialize() {
  CString result;
  result.Format(L"\t%s:%s%c %d,%d,I\n", L"$V", id, Marker(*this), x, y);
  CString line;
  line.Format(L"\t\t%s %s\n", L"@N", L"?");
  result += line;
  result += L"\t\t@P\n";
  line.Format(L"\t\t%s\n", ValuePinReference(*this, pin));
  result += line;
  result += L"\t$E\n";
  return result;
}

CString CPlcFBDOperator::Serialize() {
  CString text;
  text.Format(L"\t%s:%s%c %d,%d,%d\n", L"$O", id, Marker(*this), x, y, static_cast<int>(width));
  CString line;
  line.Format(L"\t\t%s %s\n", L"@N", name);
  text += line;
  return text + BoxBody(*this);
}

CString CPlcFBDFunction::Serialize() {
  CString text;
  text.Format(L"\t%s:%s%c %d,%d,%d\n", L"$F", id, Marker(*this), x, y, static_cast<int>(width));
  CString line;
  line.Format(L"\t\t%s %s\n", L"@N", name);
  text += line;
  return text + BoxBody(*this);
}

CString CPlcFBDBlock::Serialize() {
  CString text;
  text.Format(L"\t%s:%s%c %d,%d, %d\n", L"$FB", id, Marker(*this), x, y, static_cast<int>(width));
  CString line;
  line.Format(L"\t\t%s %s\n", L"@N", name);
  text += line;
  return text + BoxBody(*this);
}

CString CPlcFBDMethod::Serialize() {
  CString text;
  text.Format(L"\t%s:%s%c %d,%d, %d\n", L"$M", id, Marker(*this), x, y, static_cast<int>(width));
  CString line;
  line.Format(L"\t\t%s %s\n", L"@N", name);
  text += line;
  line.Format(L"\t\t%s %s\n", L"@I", instanceName);
  text += line;
  return text + BoxBody(*this);
}

CString CPlcFBDJump::Serialize() { return JumpOrReturn(*this, L"$J"); }

CString CPlcFBDReturn::Serialize() { return JumpOrReturn(*this, L"$R"); }

CString CPlcFBDCross::Serialize() {
  CString text;
  text.Format(L"\t%s:%s%c ", L"$I", id, Marker(*this));
  CString line;
  line.Format(L"%d,%d\n", x, y);
  text += line;
  text += L"\t\t@P\n";
  for (int side : {2, 0, 3, 1}) {
    const CString reference = KindReference(*this, pins[side], false);
    if (reference.IsEmpty())
      line.Format(L"\t\t\t%c\n", L'*');
    else
      line.Format(L"\t\t\t%s\n", reference);
    text += line;
  }
  text += L"\t$E\n\n";
  return text;
}

CString CPlcFBDConnection::Serialize() {
  CString text;
  text.Format(L"\t%s:%s%c ", L"$C", id, Marker(*this));
  CString numbers;
  if (route.empty()) {
    // The reader needs one point at least: the wire's position.
    numbers.Format(L"%d,%d", static_cast<unsigned>(static_cast<std::uint16_t>(x)),
                   static_cast<unsigned>(static_cast<std::uint16_t>(y)));
  } else {
    for (std::size_t i = 0; i < route.size(); ++i) {
      CString pair;
      pair.Format(i == 0 ? L"%d,%d" : L",%d,%d", static_cast<unsigned>(route[i].x),
                  static_cast<unsigned>(route[i].y));
      numbers += pair;
    }
  }
  text += numbers;
  text += L"\n\t\t@P\n\t\t";
  const CString start = KindReference(*this, startPin, true);
  text += start.IsEmpty() ? CString(L"*") : start;
  text += L"\n\t\t";
  const CString end = KindReference(*this, endPin, true);
  text += end.IsEmpty() ? CString(L"*") : end + L"\n";
  text += L"\t$E\n";
  return text;
}

CString CPlcLDContact::Serialize() {
  return LadderElement(*this, L"$CN", contactKind, name, inputPin, outputPin, true);
}

CString CPlcLDCoil::Serialize() { return LadderElement(*this, L"$CL", coilKind, name, inputPin, outputPin, false); }

CString CPlcLDPowerRail::Serialize() {
  CString text;
  text.Format(L"\t%s:%s%c %d,%i\n", L"$PR", id, Marker(*this), x, railKind == 1 ? 1 : 0);
  CString line;
  line.Format(L"\t\t%s %d", L"@PP", pins.GetCount());
  text += line;
  for (const CPlcFBDPin* pin : pins) {
    line.Format(L",%d", pin->y);
    text += line;
  }
  line.Format(L"\n\t\t%s\n", L"@P");
  text += line;
  for (const CPlcFBDPin* pin : pins) {
    line.Format(L"\t\t\t%s ", pin->id);
    text += line;
    if (pin->negated) text += L"! ";
    const CString reference = KindReference(*this, *pin, false);
    if (reference.IsEmpty())
      line.Format(L"%c\n", L'*');
    else
      line.Format(L"%s\n", reference);
    text += line;
  }
  text += L"\t$E\n\n";
  return text;
}

CString CPlcFBDConnectionNetwork::Serialize() {
  CString text;
  AppendAll(text, connections);
  AppendAll(text, crosses);
  return text;
}

CString CPlcFBDNetwork::Serialize() {
  CString text;
  text.Format(L"%s:%s%c %d,%d\n", L"$N", id, Marker(*this), width, height);
  if (!label.IsEmpty()) {
    CString line;
    line.Format(L"\t%s %s\n\n", L"@N", label);
    text += line;
  }
  AppendAll(text, constants);
  AppendAll(text, comments);
  AppendAll(text, variables);
  AppendAll(text, expressions);
  AppendAll(text, operators);
  AppendAll(text, connectionNetworks);
  AppendAll(text, functions);
  AppendAll(text, blocks);
  AppendAll(text, methods);
  text += L"$E\n";
  return text;
}

CString CPlcLDNetwork::Serialize() {
  CString text;
  text.Format(L"\t%s:%s%c %d,%d\n", L"$N", id, Marker(*this), width, height);
  if (!label.IsEmpty()) {
    CString line;
    line.Format(L"\t%s %s\n\n", L"@N", label);
    text += line;
  }
  AppendAll(text, connectionNetworks);
  AppendAll(text, comments);
  AppendAll(text, constants);
  AppendAll(text, variables);
  AppendAll(text, expressions);
  AppendAll(text, operators);
  AppendAll(text, functions);
  AppendAll(text, blocks);
  AppendAll(text, methods);
  AppendAll(text, coils);
  AppendAll(text, powerRails);
  AppendAll(text, contacts);
  text += L"$E\n";
  return text;
}
