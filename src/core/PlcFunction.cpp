/*
 * Keeps a function's result variable and parameter lists beside what CPlcProgram stores, and
 * answers questions about them. AddVar files a variable by its class; listing, lookup, reset and
 * comparison run the base class first and then cover the extra lists. Copies come in two kinds:
 * the copy constructor builds lists that refer to the same variables, while assignment and
 * CreateCopy duplicate them. CollectPointedVars is the larger analysis: it scans the instructions
 * and then the initial values of local variables for the variables they point to.
 */
#include "core/PlcFunction.h"

#include <string>
#include <unordered_map>

#include "build/PlcCode.h"
#include "build/PlcOperator.h"
#include "core/PlcVisitor.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/PlcInitElement.h"

namespace {

// The names of the lists every such object makes.
constexpr wchar_t kInOutsListName[] = L"In-outs";
constexpr wchar_t kInputsListName[] = L"Inputs";
constexpr wchar_t kOutputsListName[] = L"Outputs";
constexpr wchar_t kExternalsListName[] = L"Externals";
constexpr wchar_t kFunctionInitVarsListName[] = L"Function init vars";

// Every entry ends in a comma and a blank, the last one too, and GetPrototypeString relies on this
// when it cuts the text. An object that is not a variable adds its name and the sign but no type.
void AppendParameters(CString& text, const CPlcObjList& list, const wchar_t* assign) {
  for (const CPlcObject* obj : list) {
    const CPlcVar* var = CPlcObject::GetAsVar(obj);
    text += obj->GetName().Get();
    text += assign;
    if (var != nullptr) text += var->GetType().GetName().Get();
    text += L", ";
  }
}

bool IsIdentifierStart(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || CPlcIdent::IsUnicodeChar(c);
}

// Digits count inside a word but not at its start, so 2ab is scanned as one word and then dropped
// as a whole.
bool IsIdentifierChar(wchar_t c) { return IsIdentifierStart(c) || (c >= L'0' && c <= L'9'); }

// The identifiers of a symbolic initial value that can name a variable of
// the unit: quoted texts are skipped, and so are the words after a dot (a
// member) or a number sign (a typed literal's value) and words that begin
// with a digit.
std::vector<CString> VariableWordsOf(const CString& text) {
  std::vector<CString> words;
  const int length = text.GetLength();
  int i = 0;
  // For ADR(a.b) the loop yields ADR and a, while b is dropped because of the dot before it. Words
  // such as ADR may stay in the result, since the caller matches it against the names of its own
  // variables.
  while (i < length) {
    const wchar_t c = text[i];
    if (c == L'\'' || c == L'"') {
      // A dollar sign escapes the character after it, so both are stepped over and 'it$'s' ends at
      // its last quote. If the closing quote is missing, j runs to the end of the text or past it
      // and the outer loop stops.
      int j = i + 1;
      while (j < length && text[j] != c) j += text[j] == L'$' ? 2 : 1;
      i = j + 1;
      continue;
    }
    if (IsIdentifierChar(c)) {
      // The whole run is consumed even when it is rejected below; otherwise the tail of 2ab would
      // come back as the word ab.
      int j = i;
      while (j < length && IsIdentifierChar(text[j])) ++j;
      const wchar_t before = i > 0 ? text[i - 1] : L' ';
      if (IsIdentifierStart(c) && before != L'.' && before != L'#') words.push_back(text.Mid(i, j - i));
      i = j;
      continue;
    }
    ++i;
  }
  return words;
}

}  // namespace

// Starts as a function with a BOOL result and no parameters. The flag true sets m_initVars apart
// from the other four lists, as its variables are owned elsewhere.
CPlcFunction::CPlcFunction()
    : m_inOuts(false, SharedListName<kInOutsListName>()),
      m_inputs(false, SharedListName<kInputsListName>()),
      m_outputs(false, SharedListName<kOutputsListName>()),
      m_externals(false, SharedListName<kExternalsListName>()),
      m_initVars(true, SharedListName<kFunctionInitVarsListName>()),
      m_bLeaf(false),
      m_bCodeGenInternal(false) {
  SetObjectType(PLCOBJ_FUNCTION);
  SetUpResultVar();
}

CPlcFunction::CPlcFunction(const CPlcFunction& other)
    : CPlcProgram(other),
      m_result(other.m_result),
      m_inOuts(other.m_inOuts, other.m_inOuts.GetListName()),
      m_inputs(other.m_inputs, other.m_inputs.GetListName()),
      m_outputs(other.m_outputs, other.m_outputs.GetListName()),
      m_externals(other.m_externals, other.m_externals.GetListName()),
      m_initVars(other.m_initVars, other.m_initVars.GetListName()),
      m_bLeaf(other.m_bLeaf),
      m_bCodeGenInternal(other.m_bCodeGenInternal) {
  SetObjectType(PLCOBJ_FUNCTION);
  // The copied result is a member of this object, so its owner has to be this function and not the
  // source.
  m_result.SetOwner(this);
}

CPlcFunction::~CPlcFunction() = default;

void CPlcFunction::SetUpResultVar() {
  m_result.SetClass(CLASSVAR_RESULT);
  m_result.GetType().SetType(L"BOOL");
  m_result.SetOwner(this);
}

// The base part goes first, then the lists are duplicated with this function as owner.
// Self-assignment returns before any list is touched.
CPlcFunction& CPlcFunction::operator=(const CPlcFunction& other) {
  if (this == &other) return *this;
  CPlcProgram::operator=(other);
  m_bCodeGenInternal = other.m_bCodeGenInternal;
  m_bLeaf = other.m_bLeaf;
  m_result = other.m_result;
  // Must follow the assignment above, so that the owner is this function whatever the assignment
  // leaves there.
  m_result.SetOwner(this);
  DeepCopyList(m_inOuts, other.m_inOuts, this);
  DeepCopyList(m_outputs, other.m_outputs, this);
  DeepCopyList(m_inputs, other.m_inputs, this);
  DeepCopyList(m_externals, other.m_externals, this);
  SetGroup(other.GetGroup());
  return *this;
}

CPlcObject* CPlcFunction::CreateCopy() const {
  // Goes through assignment and not the copy constructor, which would share the variables with the
  // source. The init variables of the copy stay empty, and the caller receives the new object.
  CPlcFunction* copy = new CPlcFunction();
  *copy = *this;
  return copy;
}

void CPlcFunction::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

void CPlcFunction::SetName(const CPlcIdent& name) {
  CPlcProgram::SetName(name);
  m_result.SetName(name);
}

// The init variables are left out because they belong to other owners.
void CPlcFunction::SetReadOnly(bool readOnly) {
  CPlcProgram::SetReadOnly(readOnly);
  m_inputs.SetAllReadOnly(readOnly);
  m_inOuts.SetAllReadOnly(readOnly);
  m_outputs.SetAllReadOnly(readOnly);
  m_externals.SetAllReadOnly(readOnly);
  m_result.SetReadOnly(readOnly);
}

bool CPlcFunction::IsUneditableCode() const {
  if (m_bCodeGenInternal) return true;
  return GetSrcType() == TYSOURCE_EMBEDDED || GetSrcType() == TYSOURCE_BINARY;
}

// ---------------------------------------------------------------------------
// variables

bool CPlcFunction::AddVar(CPlcVar* var) {
  // A null variable has no class to switch on, so the base class decides what happens to it.
  if (var == nullptr) return CPlcProgram::AddVar(var);
  switch (var->GetClass()) {
    case CLASSVAR_INPUT: return AddOwned(m_inputs, var);
    case CLASSVAR_OUTPUT: return AddOwned(m_outputs, var);
    case CLASSVAR_INOUT: return AddOwned(m_inOuts, var);
    case CLASSVAR_EXTERNAL: return AddOwned(m_externals, var);
    default: return CPlcProgram::AddVar(var);
  }
}

bool CPlcFunction::DeleteVar(CPlcVar* var) {
  // The result is a member and sits in none of the lists, so it can't be removed.
  if (var == nullptr || var == &m_result) return false;
  // The chain stops at the first list that gives the variable up, so var is not used again after
  // its removal. The base lists are tried last.
  if (m_inputs.Remove(var, true) || m_externals.Remove(var, true) || m_outputs.Remove(var, true) ||
      m_inOuts.Remove(var, true))
    return true;
  return CPlcProgram::DeleteVar(var);
}

void CPlcFunction::ResetVariables() {
  CPlcProgram::ResetVariables();
  m_inOuts.Reset();
  m_inputs.Reset();
  m_outputs.Reset();
  m_externals.Reset();
}

// The target must be a temporary list; any other is reported and left as it is, with 0 returned.
// The flags go to the base class, and here withExternals alone has a further effect. The result
// counts the whole target, base entries included.
int CPlcFunction::GetVariableList(CPlcObjList& target, bool withConstants, bool withExternals, bool thisOnly,
                                  bool withGenerated) const {
  if (!target.IsTmpList()) {
    ProgramError(kErrorSource, 2463);
    return 0;
  }
  CPlcProgram::GetVariableList(target, withConstants, withExternals, thisOnly, withGenerated);
  AppendAll(target, m_inOuts);
  AppendAll(target, m_inputs);
  AppendAll(target, m_outputs);
  if (withExternals) AppendAll(target, m_externals);
  return target.GetCount();
}

CPlcObject* CPlcFunction::FindInVariableLists(const CPlcIdent& name) const {
  // Same lists and order as GetVariableList(with constants, without externals).
  if (CPlcObject* found = CPlcProgram::FindInVariableLists(name)) return found;
  // When two lists hold the same name, the first hit wins: base variables, then in-outs, inputs
  // and outputs.
  for (const CPlcObjList* list : {&m_inOuts, &m_inputs, &m_outputs})
    if (CPlcObject* found = list->FindByName(name)) return found;
  return nullptr;
}

bool CPlcFunction::AddToInitVars(CPlcVar* var) {
  if (var == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"null variable");
    return false;
  }
  return m_initVars.AddTail(var);
}

// ---------------------------------------------------------------------------
// questions of the build and the environment

bool CPlcFunction::IsVoid() const {
  return m_result.GetClass() == CLASSVAR_RESULT && m_result.GetType().GetType() == TYVAR_NONE;
}

// Changes the type but not the class, and IsVoid tests both, so the result must still have the
// class that SetUpResultVar gave it.
void CPlcFunction::SetVoid() {
  CPlcType& type = m_result.GetType();
  type.SetType(TYVAR_NONE, TYVAR_NONE, 0);
  type.SetName(L"");
}

int CPlcFunction::GetParamsCount() const { return m_outputs.GetCount() + m_inputs.GetCount() + m_inOuts.GetCount(); }

bool CPlcFunction::HasVariableNumberOfInputs() const {
  const CString& name = m_name.Get();
  return name == L"MIN" || name == L"MAX" || name == L"MUX" || name == L"CONCAT";
}

CString CPlcFunction::GetPrototypeString() const {
  CString text;
  AppendParameters(text, m_inOuts, L":=");
  AppendParameters(text, m_inputs, L":=");
  AppendParameters(text, m_outputs, L"=>");
  // Cuts the separator left by the last entry: "A:=BOOL, " becomes "A:=BOOL". Without parameters
  // no comma is found and the text stays empty.
  const int comma = text.ReverseFind(L',');
  text = comma >= 0 ? text.Left(comma) : CString();
  return L"( " + text + L") ";
}

// Passes one running hash through the pin names, with a section word ahead of each group so that
// inputs, outputs and in-outs start at marked points. The result counts as the first output unless
// the function is void.
unsigned long CPlcFunction::GetGraphicalSignature() const {
  std::uint32_t hash = Hash(L"input", 0);
  hash = HashNames(m_inputs, hash);
  hash = Hash(L"output", hash);
  if (!IsVoid()) hash = Hash(m_result.GetName().GetString(), hash);
  hash = HashNames(m_outputs, hash);
  hash = Hash(L"inout", hash);
  hash = HashNames(m_inOuts, hash);
  return hash;
}

// The code pass can return the same variable several times, once per instruction; the second pass
// adds only variables not yet found. Names are compared by their encoding in both passes.
std::vector<const CPlcVar*> CPlcFunction::CollectPointedVars(const CPlcObjList& listIn) const {
  std::vector<const CPlcVar*> result;
  const CPlcObjList list(listIn, L"");  // a reference copy: the walk never sees the list change

  // The first variable of the list under each key.
  std::unordered_map<std::wstring, const CPlcVar*> byKey;
  for (const CPlcObject* obj : list) {
    const CPlcVar* var = CPlcObject::GetAsVar(obj);
    if (var == nullptr) {
      ProgramError(kErrorSource, 3271);
      return result;
    }
    // The first variable under a key stays, since emplace doesn't replace an existing entry.
    byKey.emplace(var->GetName().GetEncoding().str(), var);
  }

  // Code pass: ADR and REF instructions on a variable of the list.
  for (const CPlcObject* obj : GetCode().GetInstrList()) {
    const CPlcInstr* instr = CPlcObject::GetAsInstruction(obj);
    if (instr == nullptr || instr->GetOperator() == nullptr) continue;
    const PLC_OPT code = instr->GetOperator()->GetOpCod();
    if (code != PLC_OPT_ADR && code != PLC_OPT_REF) continue;
    const CPlcOperandList operands = instr->GetOprList();
    // Just the first operand is examined, and it must be a source reference to name a variable.
    if (operands.empty() || !operands.front()->IsSourceReference()) continue;
    auto found = byKey.find(operands.front()->GetName().GetEncoding().str());
    if (found != byKey.end()) result.push_back(found->second);
  }

  // Initial-value pass: symbolic initial values of the local variables that
  // name a variable of the list, each variable once.
  std::unordered_map<const CPlcVar*, bool> added;
  // Seeded with the finds of the code pass, so that an initial value doesn't add them again.
  for (const CPlcVar* var : result) added[var] = true;
  for (const CPlcObject* obj : GetVarList()) {
    const CPlcVar* local = CPlcObject::GetAsVar(obj);
    if (local == nullptr) {
      ProgramError(kErrorSource, 3242);
      return result;
    }
    const CPlcInit& init = local->GetInit();
    if (init.IsEmpty() || init.IsZero()) continue;
    long long multiplicities = 0;
    const int elementCount = init.GetCount();
    for (int i = 0; i < elementCount; ++i) {
      const CPlcInitMultiplicity& multiplicity = init[i].GetMultiplicity();
      // An entry with multiplicity zero is reported, and the sum drops to 0, which makes n zero
      // and skips this variable's initial value.
      if (multiplicity.GetNumericValue() == 0) {
        ProgramError("PlcInit", 392);
        multiplicities = 0;
        break;
      }
      multiplicities += multiplicity.GetNumericValue();
    }
    // Limits the walk to the smallest of array size, sum of multiplicities and entry count. With
    // 10 array elements and two entries of multiplicities 3 and 4, n goes from 10 to 7 and then to
    // 2, so init[i] stays within the entries.
    long long n = local->GetDims().GetNumElems();
    if (multiplicities < n) n = multiplicities;
    if (n > elementCount) n = elementCount;
    for (int i = 0; i < n; ++i) {
      const CPlcInitElement& element = init[i];
      if (!element.IsScalar() || element.GetCount() == 0) continue;
      const CPlcInitValue& value = element.Get();
      if (value.Type() != INITK_SYM) continue;
      std::unordered_map<std::wstring, bool> named;
      for (const CString& word : VariableWordsOf(value.String())) named[CPlcIdent(word).GetEncoding().str()] = true;
      if (named.empty()) continue;
      for (const CPlcObject* candidate : list) {
        // The cast needs no check, as the first loop has already returned if the list held
        // anything but variables.
        const CPlcVar* var = static_cast<const CPlcVar*>(candidate);
        if (added.count(var) != 0 || named.count(var->GetName().GetEncoding().str()) == 0) continue;
        added[var] = true;
        result.push_back(var);
      }
    }
  }
  return result;
}

// ---- compare ---------------------------------------------------------------------------------

int CPlcFunction::Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                          std::list<CCompareDiffItem>& items) const {
  int count = CPlcProgram::Compare(other, type, fields, items);
  const CPlcFunction* that = dynamic_cast<const CPlcFunction*>(&other);
  // An object that is not a function has no such lists, so the count of the base comparison stands
  // alone.
  if (that == nullptr) return count;

  count += m_inOuts.CompareList(that->m_inOuts, type, true, DIFF_OBJECT, items);
  count += m_inputs.CompareList(that->m_inputs, type, true, DIFF_OBJECT, items);
  count += m_externals.CompareList(that->m_externals, type, false, DIFF_OBJECT, items);
  count += m_initVars.CompareList(that->m_initVars, type, false, DIFF_OBJECT, items);
  count += m_outputs.CompareList(that->m_outputs, type, true, DIFF_OBJECT, items);

  // The result's differences are gathered in lists of their own and hung under a single item,
  // while count grows by all that its comparison reports.
  std::list<CCompareDiffField> resultFields;
  std::list<CCompareDiffItem> resultItems;
  count += m_result.Compare(that->m_result, type, resultFields, resultItems);
  if (!resultFields.empty() || !resultItems.empty())
    items.emplace_back(&m_result, &that->m_result, DIFF_OBJECT, resultFields, resultItems);
  return count;
}
