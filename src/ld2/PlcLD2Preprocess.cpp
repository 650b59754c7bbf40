// The LD2 translator: the driver, the networks, contacts, coils, jumps,
// returns and the edge blocks. Boxes are in PlcLD2PreprocessCalls.cpp.

#include "ld2/PlcLD2Preprocess.h"

#include <memory>

#include "build/PlcCode.h"
#include "build/PlcIfDefParser.h"
#include "core/PLCNumericValue.h"
#include "core/PlcErrors.h"
#include "core/PlcIdent.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/PPlcLD2Translation.h"
#include "platform/Dictionary.h"
#include "platform/ProgramError.h"
#include "platform/SourceRef.h"
#include "types/PlcVar.h"

namespace {

const char* const kErrorSource = "PlcLD2Preprocess";

const PLCERR_TAB kLD2Messages[] = {
    {L'L', LD2_ERR_BODY, L"the LD2 body cannot be read: %s"},
    {L'L', LD2_ERR_BOX_POSITION, L"a box can only be the first operand of an AND or OR node"},
};

// Empty text counts as blank too, so Process accepts an empty or whitespace-only source even when
// the XML reader refuses it, and the unit translates to a body without networks.
bool IsBlank(const CString& text) {
  for (wchar_t c : text.str())
    if (c != L' ' && c != L'\t' && c != L'\r' && c != L'\n') return false;
  return true;
}

bool StartsWith(const CString& text, const wchar_t* prefix) { return text.str().rfind(prefix, 0) == 0; }

// A variable path as one identifier: dots, commas and brackets become "$%02X".
CString OneIdentifier(const CString& text) { return CPlcOprRef::GetSingleElementVariableIdentifier(text, true); }

// The four kinds that GenerateInput hands to a call generator. GenerateAndOr uses this test to
// reject them after the first operand. A null object is no box.
bool IsBox(const CPlcLD2Object* obj) {
  return obj != nullptr && (obj->objType == FBD_BLOCK || obj->objType == FBD_FUNCTION ||
                            obj->objType == FBD_OPERATOR || obj->objType == FBD_METHOD);
}

}  // namespace

CPlcLD2Preprocess::CPlcLD2Preprocess(bool varInOutByRef, bool edgeContactsPerNetwork)
    : varInOutByRef(varInOutByRef), edgeContactsPerNetwork(edgeContactsPerNetwork) {}

// Process deletes code and sets it to null on its own return paths, so this normally deletes null.
// It still frees the tree if something unexpected leaves Process early.
CPlcLD2Preprocess::~CPlcLD2Preprocess() { delete code; }

void CPlcLD2Preprocess::InstallMessages(CPlcErrors& target) {
  target.SetErrTab(kLD2Messages, static_cast<int>(sizeof(kLD2Messages) / sizeof(kLD2Messages[0])));
}

// Returns false in each case so that callers can write "return Fail(...)". The internal error is
// raised first. The user's message follows only when both a unit and a message collection are set,
// because ReportBody needs the two of them.
bool CPlcLD2Preprocess::Fail(int line, const wchar_t* text) {
  ProgramError(kErrorSource, line, text);
  // The body's XML can describe any of these shapes: the user learns which
  // network of which unit does not translate.
  if (unit != nullptr && errors != nullptr) {
    CString reason;
    if (currentNetwork != nullptr)
      reason.Format(L"network %s: %s", currentNetwork->id.GetString(), text);
    else
      reason = text;
    ReportBody(reason);
  }
  return false;
}

// Builds the source reference put behind generated instructions: object 12 in network 3 gives
// "{R:3$12}". The network part comes from currentNetwork, so that must be set before references
// are built. With no current network, or a null object, that part stays empty.
CString CPlcLD2Preprocess::Ref(const CString& objectId) const {
  CString ref;
  ref.Format(L"{R:%s$%s}", currentNetwork != nullptr ? currentNetwork->id.GetString() : L"", objectId.GetString());
  return ref;
}

CString CPlcLD2Preprocess::Ref(const CPlcLD2Object* obj) const { return Ref(obj != nullptr ? obj->id : CString()); }

// ---------------------------------------------------------------------------
// Driver

bool CPlcLD2Preprocess::Process(CPlcProgram* theUnit, CPlcModuleSymbols* theSymbols, CString& il) {
  if (theUnit == nullptr) return Fail(__LINE__, L"LD2 translation without a unit");
  unit = theUnit;
  symbols = theSymbols;
  output = &il;
  output->Empty();
  if (errors != nullptr) InstallMessages(*errors);

  delete code;
  code = new CPlcLD2Code();
  const CString source = unit->GetSourceCode();
  try {
    // A failed read is an error only if the source has visible content. For a blank source the
    // freshly built code object is used as it stands.
    if (!code->XMLDeserialize(source.GetString()) && !IsBlank(source)) {
      ReportBody(L"not XML");
      delete code;
      code = nullptr;
      return false;
    }
  } catch (CLD2Exception* exception) {
    // The exception is thrown as a pointer, so this handler owns it. Its text has to be copied
    // before the delete.
    const CString element = exception != nullptr ? exception->text : CString();
    delete exception;
    delete code;
    code = nullptr;
    ShowMessageBox(L"exception loading LD2!", nullptr, MB_OK);
    ReportBody(element);
    return false;
  } catch (const std::exception& exception) {
    delete code;
    code = nullptr;
    ShowMessageBox(L"exception loading LD2!", nullptr, MB_OK);
    ReportBody(CString(exception.what()));
    return false;
  }
  // Must run before the labels are collected and before any operand is read, so that labels, jump
  // targets and variable names all reach the later steps in the same case.
  if (!CPlcIdent::GetCaseSensitivity()) code->MakeUpper();

  tmpVarCount = 0;
  labelCount = 0;
  tmpVarIndex.clear();
  enabledNetworks.clear();
  enabledLabels.clear();
  // A separate pass ahead of generation, because a jump may lead to a network further down. Labels
  // of disabled networks are left out, so a jump to one is reported instead of producing an IL
  // jump without a target.
  for (CPlcLD2Object* obj : code->networks) {
    auto* network = static_cast<CPlcLD2Network*>(obj);
    if (network == nullptr) continue;
    const bool enabled = IsNetworkEnabled(network);
    enabledNetworks[network] = enabled;
    if (enabled && !network->label.IsEmpty()) enabledLabels.insert(CPlcIdent(network->label).GetEncoding().str());
  }

  // A failing network does not stop the loop: the remaining ones are still translated, so one
  // compile can report the errors of several networks. The combined result is judged afterwards.
  bool ok = true;
  for (CPlcLD2Object* obj : code->networks) {
    auto* network = static_cast<CPlcLD2Network*>(obj);
    if (network == nullptr || !enabledNetworks[network]) continue;
    if (!GenerateNetwork(network)) ok = false;
  }
  // The networks belong to code, which is deleted below, so the pointer must not outlive it. From
  // here on messages and references no longer name a network either.
  currentNetwork = nullptr;
  if (!ok) {
    delete code;
    code = nullptr;
    return false;
  }

  // The contact block goes in front of the networks because their contacts read the edge flags it
  // computes. The coil block goes behind them because it overwrites the previous-cycle values that
  // the edge coils compare with.
  CString contactBlock;
  if (!edgeContactsPerNetwork) GeneratePNContacts(contactBlock, nullptr);
  CString coilBlock;
  GeneratePNCoils(coilBlock);
  CString text;
  text.Format(L"\t{SRC:%s}\n \n ", unit->GetFullObjPath().GetString());
  text += contactBlock;
  text += *output;
  text += coilBlock;
  *output = text;
  RemoveRedundantLoads();

  // tmpVarCount is the largest number of temporaries one network took, not the sum. Networks
  // taking 2 and 3 share $$VAR$0 to $$VAR$2, so three variables are declared.
  for (int i = 0; i < tmpVarCount; ++i) {
    CString name;
    name.Format(L"$$VAR$%d", i);
    DeclareBool(name);
  }
  delete code;
  code = nullptr;
  return true;
}

void CPlcLD2Preprocess::ReportBody(const CString& reason) {
  if (errors == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"LD2 translation without a message collection");
    return;
  }
  ReportUnreadableBody(*errors, *unit, reason);
}

// Installs the message table itself, so the message text is available even if Process has not run
// on this collection. The parameters hide the fields of the same name. The const_cast is needed
// because the source reference stores a non-const object pointer.
void CPlcLD2Preprocess::ReportUnreadableBody(CPlcErrors& errors, const CPlcProgram& unit, const CString& reason) {
  InstallMessages(errors);
  CSourceRef ref;
  ref.SetPathName(unit.GetFullObjPath().GetString());
  ref.m_pObject = const_cast<CPlcProgram*>(&unit);
  errors.AddError(LD2_ERR_BODY, L'L', &ref, unit.GetFullObjPath().GetString(), reason.GetString());
}

// Despite the field's name, a condition that evaluates to true keeps the network. An empty
// condition keeps it as well. A condition that cannot be evaluated, for want of symbols or because
// the parser fails, drops it.
bool CPlcLD2Preprocess::IsNetworkEnabled(const CPlcLD2Network* network) {
  if (network == nullptr || network->disabled) return false;
  const CString condition = network->disableCondition.Get();
  if (condition.IsEmpty()) return true;
  if (symbols == nullptr) return false;
  CPlcIfDefParser parser;
  bool result = false;
  return parser.Eval(condition.GetString(), *symbols, result) == IFDEF_OK && result;
}

// Collects the network in networkText and appends it to the output only after each assignment has
// succeeded. The header is the exception: with edge contacts per network it goes to the output at
// once, since the contact block must stand between it and the network's instructions.
bool CPlcLD2Preprocess::GenerateNetwork(CPlcLD2Network* network) {
  networkText.Empty();
  // Branch points are valid within one network. Clearing them here is also what allows NewTmpVar
  // to hand out the same names again in the next network.
  branchPoints.clear();
  CString header;
  header.Format(L" \n\t(* Network %s *)\n", network->id.GetString());
  if (edgeContactsPerNetwork)
    *output += header;
  else
    networkText += header;
  if (!network->label.IsEmpty()) {
    CString line;
    line.Format(L"%s:\n", network->label.GetString());
    networkText += line;
  }
  // An assignment that continues from a branch point needs the one storing that point to be
  // translated first. The lookup in the loop relies on this order and fails if the point is not
  // yet known.
  network->ReorderAssignments();
  // Has to precede Ref(network), which takes the network part of the reference from
  // currentNetwork.
  currentNetwork = network;
  const CString networkRef = Ref(network);

  mainAssignmentNumber = 0;
  for (CPlcLD2Object* obj : network->assignments) {
    if (obj == nullptr || obj->objType != LD2_ASSIGNMENT) return Fail(__LINE__, L"LD2 network entry is no assignment");
    auto* assignment = static_cast<CPlcLD2Assignment*>(obj);
    // branchValue is a pending operand: it is set here and emptied by whichever generator writes
    // it out. Clearing it keeps a leftover from the previous assignment out of this rung.
    branchValue.Empty();
    // Edge coils are named after the branch; a second main assignment of an
    // imported network gets its number so that its names stay its own.
    CString edgeKey = assignment->fromTmpVar;
    if (assignment->IsMainAssignment()) {
      ++mainAssignmentNumber;
      if (mainAssignmentNumber > 1) edgeKey.Format(L"M%d", mainAssignmentNumber);
    } else {
      const auto found = branchPoints.find(assignment->fromTmpVar.str());
      if (found == branchPoints.end()) {
        CString text;
        text.Format(L"the assignment continuing from tmpVar \"%s\" follows no assignment that outputs it",
                    assignment->fromTmpVar.GetString());
        return Fail(__LINE__, text.GetString());
      }
      branchValue = found->second;
    }
    // Without input the rung value is the branch value itself, or TRUE for a rung that starts at
    // the power rail. It must be loaded explicitly because GenerateOutputs expects the rung value
    // in the accumulator.
    if (assignment->input.IsEmpty()) {
      CString line;
      line.Format(L"\tLD\t\t%s %s\n", branchValue.IsEmpty() ? L"TRUE" : branchValue.GetString(),
                  networkRef.GetString());
      networkText += line;
      branchValue.Empty();
    } else if (assignment->input.GetCount() == 1) {
      if (!GenerateInput(assignment->input.GetHead(), true)) return false;
    } else {
      return Fail(__LINE__, L"LD2 assignment with more than one input root");
    }
    if (!GenerateOutputs(assignment->outputs, network->id, edgeKey)) return false;
  }
  networkText += L"\n";
  if (!edgeContactsPerNetwork) {
    *output += networkText;
  } else {
    // The block can be built only now, since translating the contacts is what fills edgeContacts.
    // It is still placed ahead of networkText, which reads the flags the block stores.
    CString block;
    GeneratePNContacts(block, network);
    *output += block;
    *output += networkText;
  }
  return true;
}

// tmpVarIndex holds the last index given out in each network, so numbering restarts at 0 per
// network, while tmpVarCount keeps the highest count reached. If one network takes indexes 0 and 1
// and the next takes 0, the count stays 2.
CString CPlcLD2Preprocess::NewTmpVar() {
  const auto found = tmpVarIndex.find(currentNetwork);
  const int index = found == tmpVarIndex.end() ? 0 : found->second + 1;
  tmpVarIndex[currentNetwork] = index;
  if (index >= tmpVarCount) tmpVarCount = index + 1;
  CString name;
  name.Format(L"$$VAR$%d", index);
  return name;
}

// Unlike temporaries, labels are numbered through the whole unit and never restart between
// networks, so two networks cannot define the same one. The first is $$LAB$1.
CString CPlcLD2Preprocess::NewLabel() {
  ++labelCount;
  CString name;
  name.Format(L"$$LAB$%d", labelCount);
  return name;
}

// Fetches the operand text and reports a missing one with the code that belongs to the object's
// kind. Both an empty name and the placeholder "?" count as missing. On that error text is
// emptied, so the placeholder cannot slip into the IL.
bool CPlcLD2Preprocess::GetOperandName(const CPlcLD2Object* obj, CString& text) {
  if (obj == nullptr) return Fail(__LINE__, L"operand of no LD2 object");
  int code = 0;
  switch (obj->objType) {
    case FBD_VARIABLE:
      text = static_cast<const CPlcLD2Variable*>(obj)->name;
      code = LD2_ERR_VARIABLE_NAME;
      break;
    case FBD_CONST:
      text = static_cast<const CPlcLD2Const*>(obj)->name;
      code = LD2_ERR_CONST_TEXT;
      break;
    case FBD_JUMP:
      text = static_cast<const CPlcLD2Jump*>(obj)->name;
      code = LD2_ERR_JUMP_NAME;
      break;
    case FBD_CONTACT:
      text = static_cast<const CPlcLD2Contact*>(obj)->name;
      code = LD2_ERR_CONTACT_NAME;
      break;
    case FBD_COIL:
      text = static_cast<const CPlcLD2Coil*>(obj)->name;
      code = LD2_ERR_COIL_NAME;
      break;
    case FBD_EXPRESSION:
      text = static_cast<const CPlcLD2Expression*>(obj)->GetResultName();
      code = LD2_ERR_EXPRESSION_NAME;
      break;
    default:
      return Fail(__LINE__, L"operand of an LD2 object kind that has none");
  }
  if (text.IsEmpty() || text == L"?") {
    ReportError(obj, code);
    text.Empty();
    return false;
  }
  return true;
}

// Returns true when the message was recorded, the opposite of Fail. A caller that has to stop must
// return false itself.
bool CPlcLD2Preprocess::ReportError(const CPlcLD2Object* obj, int code) {
  if (errors == nullptr) return Fail(__LINE__, L"LD2 translation without a message collection");
  CSourceRef ref;
  CString codeRef;
  if (obj != nullptr)
    codeRef.Format(L"%s$%s", currentNetwork != nullptr ? currentNetwork->id.GetString() : L"", obj->id.GetString());
  ref.SetCodeRef(codeRef.GetString());
  ref.SetGraphic(obj != nullptr);
  if (unit != nullptr) {
    ref.SetPathName(unit->GetFullObjPath().GetString());
    ref.m_pObject = unit;
  }
  errors->AddError(code, L'L', &ref);
  return true;
}

// Drops "LD x" directly after "ST x", because storing leaves the value in the accumulator. The
// rest of both lines must match, source reference included. The first rising edge coil gives such
// a pair: its rung value is stored and reloaded with the same reference. A label or any other line
// in between keeps the load, which is needed when a jump arrives there.
void CPlcLD2Preprocess::RemoveRedundantLoads() {
  const std::wstring& text = output->str();
  std::wstring result;
  result.reserve(text.size());
  std::size_t previousStart = 0;
  std::size_t previousLength = 0;
  bool havePrevious = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(L'\n', pos);
    const bool terminated = end != std::wstring::npos;
    if (!terminated) end = text.size();
    const std::size_t length = end - pos;
    bool drop = false;
    // The fourth character must be a tab, so STN and LDN never match: they store or load the
    // inverted value and are not interchangeable.
    if (havePrevious && previousLength >= 4 && length >= 4 && text.compare(previousStart, 4, L"\tST\t") == 0 &&
        text.compare(pos, 4, L"\tLD\t") == 0 && previousLength == length &&
        text.compare(previousStart + 4, previousLength - 4, text, pos + 4, length - 4) == 0)
      drop = true;
    // A dropped load does not become the previous line, so further identical loads are still
    // compared with the store and dropped too.
    if (!drop) {
      result.append(text, pos, length + (terminated ? 1 : 0));
      previousStart = pos;
      previousLength = length;
      havePrevious = true;
    }
    pos = end + (terminated ? 1 : 0);
  }
  *output = CString(result.c_str());
}

// Ownership passes to the unit's list of generated variables once it accepts the variable. If the
// list refuses, the unique_ptr frees the variable and the result is null. Callers only borrow the
// returned pointer.
CPlcVar* CPlcLD2Preprocess::DeclareBool(const CString& name) {
  auto var = std::make_unique<CPlcVar>();
  var->SetName(name.GetString());
  var->SetOwner(unit);
  var->GetType().SetStrLen(0);
  var->GetType() = TYVAR_BOOL;
  var->GetType().SetUndeterminedIntegerType(false);
  var->SetTmp(true);
  if (!unit->AccessGeneratedVarsList().AddTail(var.get())) return nullptr;
  return var.release();
}

// Copies the generated variables of one unit into another. The $$VAR$ temporaries are skipped if
// the target already has one of that name, since the numbering starts at 0 in each unit. A copy
// the target's list refuses is freed again.
void CPlcLD2Preprocess::DeclareTmpVars(CPlcProgram* target, CPlcProgram* source) {
  if (target == nullptr || source == nullptr) return;
  CPlcObjList& into = target->AccessGeneratedVarsList();
  for (CPlcObject* obj : source->GetGeneratedVarsList()) {
    if (obj == nullptr) continue;
    const CString name = obj->GetName().Get();
    if (StartsWith(name, L"$$VAR$") && into.FindByName(obj->GetName()) != nullptr) continue;
    std::unique_ptr<CPlcObject> copy(obj->CreateCopy());
    if (copy == nullptr) continue;
    copy->SetOwner(target);
    if (into.AddTail(copy.get())) copy.release();
  }
}

// ---------------------------------------------------------------------------
// Input trees

bool CPlcLD2Preprocess::GenerateInput(CPlcLD2Object* obj, bool first) {
  if (obj == nullptr) return Fail(__LINE__, L"LD2 input without an object");
  switch (obj->objType) {
    case FBD_BLOCK:
      return GenerateBlockCall(obj);
    case FBD_FUNCTION:
    case FBD_OPERATOR:
    case FBD_METHOD:
      return GenerateFunctionCall(obj);
    case FBD_CONTACT:
      // The operator is written without its operand, which GenerateContact appends. A closed
      // contact a after branch value $$VAR$0 becomes "LD $$VAR$0" and "ANDN a".
      if (!first) return Fail(__LINE__, L"LD2 contact that does not start its rung");
      if (branchValue.IsEmpty()) {
        networkText += L"\tLD";
      } else {
        CString line;
        line.Format(L"\tLD\t\t%s\n\tAND", branchValue.GetString());
        networkText += line;
        branchValue.Empty();
      }
      return GenerateContact(obj, false);
    case LD2_AND:
    case LD2_OR:
      return GenerateAndOr(obj, first);
    case LD2_TMPVAR: {
      // The editor starts a branch's input with its branch point: alone it
      // is the rung value at that point.
      if (!first) return Fail(__LINE__, L"LD2 branch point inside an input tree");
      CString line;
      line.Format(L"\tLD\t\t%s %s\n", branchValue.IsEmpty() ? L"TRUE" : branchValue.GetString(), Ref(obj).GetString());
      networkText += line;
      branchValue.Empty();
      return true;
    }
    default:
      return Fail(__LINE__, L"LD2 object that cannot stand in an input tree");
  }
}

// Writes the operands from left to right and puts nested nodes in parentheses from the second
// position on. AND(a, OR(b, c)) gives "LD a", "AND( b", "OR c", ")". A nested node in first
// position needs none: OR(a, b) followed by AND c is "LD a", "OR b", "AND c", which IL evaluates
// in that order.
bool CPlcLD2Preprocess::GenerateAndOr(CPlcLD2Object* node, bool first) {
  if (node == nullptr || (node->objType != LD2_AND && node->objType != LD2_OR))
    return Fail(__LINE__, L"LD2 node that is neither AND nor OR");
  const LD2ObjectList& operands =
      node->objType == LD2_AND ? static_cast<CPlcLD2And*>(node)->operands : static_cast<CPlcLD2Or*>(node)->operands;
  if (operands.GetCount() < 2) return Fail(__LINE__, L"LD2 AND or OR node with fewer than two operands");
  const wchar_t* word = node->objType == LD2_AND ? L"AND" : L"OR";
  bool paren = false;
  // Counts the operands written, not those visited. A skipped branch point leaves i at 0 and first
  // unchanged, so the operand behind it still opens the rung.
  int i = 0;
  for (CPlcLD2Object* x : operands) {
    if (x == nullptr) return Fail(__LINE__, L"LD2 node with an empty operand");
    // A branch point leading a series connection is the pending branch
    // value, which the next operand takes in front of it.
    if (x->objType == LD2_TMPVAR && node->objType == LD2_AND && first && i == 0 && !branchValue.IsEmpty()) continue;
    bool ok = true;
    if (x->objType == FBD_CONTACT) {
      if (first && i == 0) {
        // The parenthesis keeps the whole node together behind the branch value. For OR(a, b) it
        // gives "LD $$VAR$0", "AND( a", "OR b", ")"; without it, b alone would switch the rung on
        // even with the branch value FALSE.
        if (branchValue.IsEmpty()) {
          networkText += L"\tLD";
        } else {
          CString line;
          line.Format(L"\tLD\t\t%s\n\tAND(", branchValue.GetString());
          networkText += line;
          branchValue.Empty();
          paren = true;
        }
        ok = GenerateContact(x, false);
      } else if (i > 0) {
        CString op;
        op.Format(L"\t%s", word);
        networkText += op;
        ok = GenerateContact(x, false);
      } else {
        ok = GenerateContact(x, true);
      }
    } else if (x->objType == LD2_AND || x->objType == LD2_OR) {
      // The branch value has now been loaded and "AND(" is open, so the nested node must not start
      // with an LD of its own. Clearing first makes its first operand the one behind the
      // parenthesis.
      if (first && i == 0 && !branchValue.IsEmpty()) {
        CString line;
        line.Format(L"\tLD\t\t%s\n\tAND(", branchValue.GetString());
        networkText += line;
        branchValue.Empty();
        paren = true;
        first = false;
      }
      if (i > 0) {
        CString op;
        op.Format(L"\t%s(", word);
        networkText += op;
      }
      ok = GenerateAndOr(x, first);
      if (ok && i > 0) {
        CString close;
        close.Format(L"\t) %s\n", Ref(x).GetString());
        networkText += close;
      }
    } else {
      // A box evaluates its own operands: in a later position it would
      // discard the operands before it.
      if (i > 0 && IsBox(x)) {
        ReportError(x, LD2_ERR_BOX_POSITION);
        return false;
      }
      ok = GenerateInput(x, first);
    }
    if (!ok) return false;
    first = false;
    ++i;
  }
  // Closes the parenthesis opened for the branch value. Those of nested operands were closed in
  // the loop.
  if (paren) networkText += L"\t)\n";
  return true;
}

// Completes a line the caller has begun with LD, AND, OR or an opening parenthesis, which is why
// the formats start with tabs or with the modifier N. An edge contact reads a helper flag in place
// of its variable.
bool CPlcLD2Preprocess::GenerateContact(CPlcLD2Object* obj, bool firstInParenthesis) {
  auto* contact = static_cast<CPlcLD2Contact*>(obj);
  CString operand;
  if (!GetOperandName(contact, operand)) return false;
  const CString ref = Ref(contact);
  CString line;
  switch (contact->type) {
    case LD2_CONTACT_NORMAL:
      line.Format(L"\t\t%s %s\n", operand.GetString(), ref.GetString());
      break;
    // The N modifier has to follow the operator directly, as in "LDN a" or "ORN a", which is
    // impossible behind "(". There the operand is either loaded and inverted by a separate NOT, or
    // the parenthesis starts with TRUE and continues with "ANDN a".
    case LD2_CONTACT_CLOSED:
      if (firstInParenthesis) {
        line.Format(L"\t\t%s %s\n\tNOT\n", operand.GetString(), ref.GetString());
      } else if (!networkText.IsEmpty() && networkText[networkText.GetLength() - 1] == L'(') {
        line.Format(L"\t\tTRUE\n\tANDN\t\t%s %s\n", operand.GetString(), ref.GetString());
      } else {
        line.Format(L"N\t\t%s %s\n", operand.GetString(), ref.GetString());
      }
      break;
    case LD2_CONTACT_POSITIVE:
    case LD2_CONTACT_NEGATIVE: {
      CString value;
      value.Format(contact->type == LD2_CONTACT_POSITIVE ? L"$$PC$%s" : L"$$NC$%s", operand.GetString());
      line.Format(L"\t\t%s %s\n", OneIdentifier(value).GetString(), ref.GetString());
      // The list keeps the unconverted path, because the edge block needs the real variable name
      // to read. The set makes sure that an operand used by several contacts of the same kind is
      // evaluated once per block.
      if (edgeContactSet.insert(value.str()).second) edgeContacts.push_back(value);
      break;
    }
    default:
      return Fail(__LINE__, L"LD2 contact of a coil's type");
  }
  networkText += line;
  return true;
}

// ---------------------------------------------------------------------------
// Outputs

bool CPlcLD2Preprocess::GenerateOutputs(const LD2ObjectList& outputs, const CString& networkId,
                                        const CString& fromTmpVar) {
  CString line;
  // Branch points keep the rung value for the branches that continue there.
  for (CPlcLD2Object* obj : outputs) {
    if (obj == nullptr || obj->objType != LD2_TMPVAR) continue;
    const CString t = NewTmpVar();
    branchPoints[obj->id.str()] = t;
    line.Format(L"\tST\t\t%s %s\n", t.GetString(), Ref(obj).GetString());
    networkText += line;
  }
  // Edge coils compare the rung value with its value of the previous cycle.
  CString q;
  CString m;
  for (CPlcLD2Object* obj : outputs) {
    if (obj == nullptr || obj->objType != FBD_COIL) continue;
    auto* coil = static_cast<CPlcLD2Coil*>(obj);
    if (coil->type != LD2_CONTACT_POSITIVE && coil->type != LD2_CONTACT_NEGATIVE) continue;
    CString operand;
    if (!GetOperandName(coil, operand)) return false;
    const CString ref = Ref(coil);
    // The first edge coil saves the rung value; further ones of the same assignment share it and
    // its memory. The memory is updated in the coil block at the end of the unit, so all of them
    // compare with the same previous value.
    if (q.IsEmpty()) {
      q.Format(L"$$Q$%s$%s", networkId.GetString(), fromTmpVar.GetString());
      m.Format(L"$$MEMQ$%s$%s", networkId.GetString(), fromTmpVar.GetString());
      edgeCoils.push_back(q);
      line.Format(L"\tST\t\t%s %s\n", q.GetString(), ref.GetString());
      networkText += line;
    }
    // With the rung TRUE and the memory FALSE, a rising coil gets TRUE; in the next cycle the
    // memory is TRUE as well and it falls back to FALSE. A falling coil gets TRUE when the rung is
    // FALSE and the memory still TRUE.
    if (coil->type == LD2_CONTACT_POSITIVE)
      line.Format(L"\tLD\t\t%s %s\n\tANDN\t\t%s %s\n", q.GetString(), ref.GetString(), m.GetString(), ref.GetString());
    else
      line.Format(L"\tLDN\t\t%s %s\n\tAND\t\t%s %s\n", q.GetString(), ref.GetString(), m.GetString(), ref.GetString());
    networkText += line;
    line.Format(L"\tST\t\t%s %s\n", operand.GetString(), ref.GetString());
    networkText += line;
  }
  for (CPlcLD2Object* obj : outputs) {
    if (obj == nullptr) return Fail(__LINE__, L"LD2 assignment with an empty output");
    // One reload in front of the first output is enough, since the stores, sets, resets and
    // conditional jumps after it leave the rung value in place. Emptying q prevents a second one.
    if (!q.IsEmpty()) {
      line.Format(L"\tLD\t\t%s %s\n", q.GetString(), Ref(obj).GetString());
      networkText += line;
      q.Empty();
    }
    switch (obj->objType) {
      case FBD_RETURN:
        networkText += static_cast<CPlcLD2Return*>(obj)->neg ? L"\tRETCN\n" : L"\tRETC\n";
        break;
      case FBD_JUMP: {
        auto* jump = static_cast<CPlcLD2Jump*>(obj);
        CString target;
        if (!GetOperandName(jump, target)) return false;
        // The target goes through the same identifier encoding as the collected labels, otherwise
        // equal names could fail to match. A label of a disabled network is not in the set and is
        // reported here.
        if (enabledLabels.count(CPlcIdent(target).GetEncoding().str()) == 0) {
          ReportError(jump, LD2_ERR_JUMP_TARGET);
          return false;
        }
        line.Format(jump->neg ? L"\tJMPCN\t%s %s\n" : L"\tJMPC\t%s %s\n", target.GetString(), Ref(jump).GetString());
        networkText += line;
        break;
      }
      case FBD_COIL: {
        auto* coil = static_cast<CPlcLD2Coil*>(obj);
        CString operand;
        if (!GetOperandName(coil, operand)) return false;
        const wchar_t* op = nullptr;
        switch (coil->type) {
          case LD2_CONTACT_NORMAL:
            op = L"ST";
            break;
          case LD2_CONTACT_CLOSED:
            op = L"STN";
            break;
          // Already written in the second pass, so op stays null and nothing is emitted.
          case LD2_CONTACT_POSITIVE:
          case LD2_CONTACT_NEGATIVE:
            break;
          case LD2_CONTACT_RESET:
            op = L"R";
            break;
          case LD2_CONTACT_SET:
            op = L"S";
            break;
          default:
            return Fail(__LINE__, L"LD2 coil of an unknown type");
        }
        if (op != nullptr) {
          line.Format(L"\t%s\t\t%s %s\n", op, operand.GetString(), Ref(coil).GetString());
          networkText += line;
        }
        break;
      }
      case LD2_TMPVAR:
        break;
      default:
        return Fail(__LINE__, L"LD2 object that cannot be an output");
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Edge blocks

void CPlcLD2Preprocess::GeneratePNContacts(CString& text, const CPlcLD2Network* network) {
  if ((edgeContactsPerNetwork && network == nullptr) || (!edgeContactsPerNetwork && network != nullptr)) {
    ProgramError(kErrorSource, __LINE__, L"LD2 edge-contact block of the wrong scope");
    return;
  }
  CString ref = L"{R:-1}";
  if (network != nullptr)
    ref.Format(L"{R:%s$%s}", currentNetwork != nullptr ? currentNetwork->id.GetString() : L"",
               network->id.GetString());
  text.Empty();
  if (edgeContacts.empty()) return;
  text += L"\t(* P/N contacts management *)\n";
  std::vector<CString> memories;
  std::unordered_set<std::wstring> memorySet;
  CString line;
  for (const CString& entry : edgeContacts) {
    // Both kind prefixes, $$PC$ and $$NC$, are five characters long; what follows is the variable
    // path as written in the contact.
    const CString v = entry.Mid(5);
    const bool rising = StartsWith(entry, L"$$PC$");
    if (!rising && !StartsWith(entry, L"$$NC$")) {
      ProgramError(kErrorSource, __LINE__, L"LD2 edge contact of no edge kind");
      return;
    }
    CString mem = rising ? L"$$MEMPC$" : L"$$MEMNC$";
    // Each network needs its own memory. If two networks shared one for the same variable, the
    // block of the first would update it and the second would never see the edge.
    if (network != nullptr) mem += L"NET" + network->id;
    mem += v;
    mem = OneIdentifier(mem);
    if (rising)
      line.Format(L"\tLD\t\t%s %s\n\tANDN\t%s %s\n\tST\t\t%s %s\n", v.GetString(), ref.GetString(), mem.GetString(),
                  ref.GetString(), OneIdentifier(entry).GetString(), ref.GetString());
    else
      line.Format(L"\tLDN\t\t%s %s\n\tAND\t\t%s %s\n\tST\t\t%s %s\n", v.GetString(), ref.GetString(), mem.GetString(),
                  ref.GetString(), OneIdentifier(entry).GetString(), ref.GetString());
    text += line;
    if (memorySet.insert(mem.str()).second) memories.push_back(mem);
    // The memory is overwritten only after the flag has been computed from it. In the reverse
    // order the comparison would see the current value twice and never find an edge.
    line.Format(L"\tLD\t\t%s %s\n\tST\t\t%s %s\n", v.GetString(), ref.GetString(), mem.GetString(), ref.GetString());
    text += line;
  }
  text += L"\n";
  for (const CString& entry : edgeContacts) {
    const CString name = OneIdentifier(entry);
    // With blocks per network the same flag can occur in several networks: its name, unlike that
    // of the memory, has no network part. It is declared once and recomputed by each block before
    // use.
    if (unit->GetGeneratedVarsList().FindByName(name.GetString()) != nullptr) continue;
    CPlcVar* var = DeclareBool(name);
    if (var != nullptr && StartsWith(entry, L"$$PC$")) var->GetInit().SetScalarValue(CPLCNumericValue(1), 0);
  }
  for (const CString& mem : memories) DeclareBool(mem);
  // The next network must start with an empty collection, or its block would repeat the contacts
  // of this one.
  if (network != nullptr) {
    edgeContacts.clear();
    edgeContactSet.clear();
  }
}

// Copies each saved rung value into its memory for the next cycle. Process places this block
// behind the networks, so the edge coils have made their comparison before the memory changes.
void CPlcLD2Preprocess::GeneratePNCoils(CString& text) {
  text.Empty();
  if (edgeCoils.empty()) return;
  text += L"\t(* P/N coils management *)\n";
  std::vector<CString> memories;
  std::unordered_set<std::wstring> memorySet;
  CString line;
  for (const CString& q : edgeCoils) {
    if (!StartsWith(q, L"$$Q$")) ProgramError(kErrorSource, __LINE__, L"LD2 edge coil of no rung value");
    // Cutting the four characters of $$Q$ turns $$Q$3$M2 into $$MEMQ$3$M2. The result must equal
    // the name GenerateOutputs formats for the comparison, so the two places have to change
    // together.
    const CString m = L"$$MEMQ$" + q.Mid(4);
    line.Format(L"\tLD\t\t%s {R:-1}\n\tST\t%s {R:-1}\n", q.GetString(), m.GetString());
    text += line;
    if (memorySet.insert(m.str()).second) memories.push_back(m);
  }
  text += L"\n";
  for (const CString& q : edgeCoils) DeclareBool(q);
  for (const CString& m : memories) DeclareBool(m);
}

// ---------------------------------------------------------------------------
// The unit compile's entry

bool TranslateLD2Unit(CPlcProgram* unit, CPlcModuleSymbols* symbols, CPlcErrors* errors, bool varInOutByRef,
                      bool edgeContactsPerNetwork, CString& il) {
  CPlcLD2ExeObject::s_isVarIOByRefOption = varInOutByRef;
  CPlcLD2Preprocess translator(varInOutByRef, edgeContactsPerNetwork);
  translator.errors = errors;
  return translator.Process(unit, symbols, il);
}
