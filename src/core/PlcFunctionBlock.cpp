/*
 * Holds a function block's parameters, methods, implicit THIS and SUPER variables and its link to
 * the block it extends. Variables are filed by class as for a function, and the list operations
 * build on CPlcProgram. Inheritance questions follow m_pBase from block to block, as long as
 * m_extends is not empty, and keep a record of visited blocks so that a cycle ends the walk. The
 * virtual-table index is kept as the initial value of a variable. Compare reports changes in the
 * base name and interfaces as fields, and changes in the lists as items.
 */
#include "core/PlcFunctionBlock.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "core/PlcMethod.h"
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
constexpr wchar_t kMethodsListName[] = L"Methods";
constexpr wchar_t kDerivedBlockLookupListName[] = L"Derived block lookup";
constexpr wchar_t kThisVariablesListName[] = L"THIS variables";

// A linear search that compares addresses, so two blocks with the same name count as different.
bool Contains(const std::vector<const CPlcFunctionBlock*>& blocks, const CPlcFunctionBlock* block) {
  return std::find(blocks.begin(), blocks.end(), block) != blocks.end();
}

}  // namespace

// Starts without a base block. The flag true on m_derivedLookup makes it a temporary list, unlike
// the parameter and method lists.
CPlcFunctionBlock::CPlcFunctionBlock()
    : m_inOuts(false, SharedListName<kInOutsListName>()),
      m_inputs(false, SharedListName<kInputsListName>()),
      m_outputs(false, SharedListName<kOutputsListName>()),
      m_externals(false, SharedListName<kExternalsListName>()),
      m_methods(false, SharedListName<kMethodsListName>()),
      m_derivedLookup(true, SharedListName<kDerivedBlockLookupListName>()),
      m_pBase(nullptr),
      m_thisVars(false, SharedListName<kThisVariablesListName>()),
      m_stackFrameSize(0),
      m_frameSize(0),
      m_bitFrameSize(0),
      m_alignment(0),
      m_bOOFeatures(false) {
  SetObjectType(PLCOBJ_FB);
  SetUpImplicitVars();
}

// Builds each list from the source's list and name, and copies the base pointer as it is. Use
// CreateCopy where the copy needs variables and methods of its own.
CPlcFunctionBlock::CPlcFunctionBlock(const CPlcFunctionBlock& other)
    : CPlcProgram(other),
      m_extends(other.m_extends),
      m_interfaces(other.m_interfaces),
      m_inOuts(other.m_inOuts, other.m_inOuts.GetListName()),
      m_inputs(other.m_inputs, other.m_inputs.GetListName()),
      m_outputs(other.m_outputs, other.m_outputs.GetListName()),
      m_externals(other.m_externals, other.m_externals.GetListName()),
      m_methods(other.m_methods, other.m_methods.GetListName()),
      m_thisVar(other.m_thisVar),
      m_superVar(other.m_superVar),
      m_derivedLookup(other.m_derivedLookup, other.m_derivedLookup.GetListName()),
      m_pBase(other.m_pBase),
      m_thisVars(other.m_thisVars, other.m_thisVars.GetListName()),
      m_vtblIndexVar(other.m_vtblIndexVar),
      m_stackFrameSize(other.m_stackFrameSize),
      m_frameSize(other.m_frameSize),
      m_bitFrameSize(other.m_bitFrameSize),
      m_alignment(other.m_alignment),
      m_strInstanceEditFunc(other.m_strInstanceEditFunc),
      m_bOOFeatures(other.m_bOOFeatures) {
  SetObjectType(PLCOBJ_FB);
}

CPlcFunctionBlock::~CPlcFunctionBlock() = default;

// Both variables have a derived type and take this block as their base object, so they have to be
// set up for each new block.
void CPlcFunctionBlock::SetUpImplicitVars() {
  m_thisVar.SetName(L"THIS");
  m_thisVar.SetClass(CLASSVAR_THIS);
  m_thisVar.GetType().SetType(TYVAR_DERIVED, TYVAR_NONE, 0);
  m_thisVar.SetBaseObject(this);
  m_superVar.SetName(L"SUPER");
  m_superVar.SetClass(CLASSVAR_SUPER);
  m_superVar.GetType().SetType(TYVAR_DERIVED, TYVAR_NONE, 0);
  m_superVar.SetBaseObject(this);
}

// Parameters and methods are duplicated with this block as owner, while m_pBase is copied as a
// pointer, so both blocks refer to the same base. THIS and SUPER are not assigned and keep the
// base object they had.
CPlcFunctionBlock& CPlcFunctionBlock::operator=(const CPlcFunctionBlock& other) {
  if (this == &other) return *this;
  CPlcProgram::operator=(other);
  m_extends.Set(other.m_extends);
  m_frameSize = other.m_frameSize;
  m_bitFrameSize = other.m_bitFrameSize;
  m_stackFrameSize = other.m_stackFrameSize;
  m_pBase = other.m_pBase;
  m_bOOFeatures = other.m_bOOFeatures;
  m_alignment = other.m_alignment;
  DeepCopyList(m_inOuts, other.m_inOuts, this);
  DeepCopyList(m_inputs, other.m_inputs, this);
  DeepCopyList(m_outputs, other.m_outputs, this);
  DeepCopyList(m_externals, other.m_externals, this);
  DeepCopyList(m_methods, other.m_methods, this);
  m_interfaces = other.m_interfaces;
  SetGroup(other.GetGroup());
  m_strInstanceEditFunc = other.m_strInstanceEditFunc;
  return *this;
}

CPlcObject* CPlcFunctionBlock::CreateCopy() const {
  // Starts from a fresh block, so THIS and SUPER of the copy refer to the copy. What assignment
  // leaves out, such as m_derivedLookup and m_thisVars, keeps its initial state.
  CPlcFunctionBlock* copy = new CPlcFunctionBlock();
  *copy = *this;
  return copy;
}

void CPlcFunctionBlock::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------
// variables

bool CPlcFunctionBlock::AddVar(CPlcVar* var) {
  if (var == nullptr) return CPlcProgram::AddVar(var);
  switch (var->GetClass()) {
    case CLASSVAR_INPUT: return AddOwned(m_inputs, var);
    case CLASSVAR_OUTPUT: return AddOwned(m_outputs, var);
    case CLASSVAR_INOUT: return AddOwned(m_inOuts, var);
    case CLASSVAR_EXTERNAL: return AddOwned(m_externals, var);
    default: return CPlcProgram::AddVar(var);
  }
}

bool CPlcFunctionBlock::DeleteVar(CPlcVar* var) {
  if (var == nullptr) return false;
  // Removal stops at the first list that held the variable, so var is not used again afterwards.
  // The base class is asked last.
  if (m_inOuts.Remove(var, true) || m_inputs.Remove(var, true) || m_outputs.Remove(var, true) ||
      m_externals.Remove(var, true))
    return true;
  return CPlcProgram::DeleteVar(var);
}

// Clears variables only; the methods stay in place.
void CPlcFunctionBlock::ResetVariables() {
  CPlcProgram::ResetVariables();
  m_inOuts.Reset();
  m_inputs.Reset();
  m_outputs.Reset();
  m_externals.Reset();
}

void CPlcFunctionBlock::SetReadOnly(bool readOnly) {
  CPlcProgram::SetReadOnly(readOnly);
  m_inOuts.SetAllReadOnly(readOnly);
  m_inputs.SetAllReadOnly(readOnly);
  m_outputs.SetAllReadOnly(readOnly);
  m_externals.SetAllReadOnly(readOnly);
  m_methods.SetAllReadOnly(readOnly);
}

// Has two modes. Normally the base variables come first, then inputs, in-outs and outputs. With
// thisOnly on a block with object-oriented features, the THIS variables take their place. A target
// that is not temporary is reported and left unchanged.
int CPlcFunctionBlock::GetVariableList(CPlcObjList& target, bool withConstants, bool withExternals, bool thisOnly,
                                       bool withGenerated) const {
  if (!target.IsTmpList()) {
    ProgramError(kErrorSource, 1441);
    return 0;
  }
  if (!thisOnly || !m_bOOFeatures) {
    CPlcProgram::GetVariableList(target, withConstants, withExternals, thisOnly, withGenerated);
    AppendAll(target, m_inputs);
    AppendAll(target, m_inOuts);
    AppendAll(target, m_outputs);
  } else {
    // This branch doesn't call the base class, so it has to empty the target and add constants,
    // generated and temporary variables itself, as the flags ask.
    target.RemoveAllElements();
    AppendAll(target, m_thisVars);
    if (withConstants) AppendAll(target, GetConstList());
    if (withGenerated) {
      AppendAll(target, GetGeneratedVarsList());
      AppendAll(target, GetTempVarsList());
    }
  }
  // Applies to both modes, so externals come last whenever they are wanted.
  if (withExternals) AppendAll(target, m_externals);
  return target.GetCount();
}

CPlcObject* CPlcFunctionBlock::FindInVariableLists(const CPlcIdent& name) const {
  // Same lists and order as GetVariableList(with constants, without externals).
  if (CPlcObject* found = CPlcProgram::FindInVariableLists(name)) return found;
  // Inputs are searched before in-outs here, so for a name in both lists the input is returned.
  for (const CPlcObjList* list : {&m_inputs, &m_inOuts, &m_outputs})
    if (CPlcObject* found = list->FindByName(name)) return found;
  return nullptr;
}

// Lists the variables with constants and externals but without generated ones, then the methods.
// The recursive form appends the children of each method after that, so all methods come before
// any of their children.
void CPlcFunctionBlock::GetAllChildrenObjects(CPlcObjList& target, bool recursive) {
  if (!target.IsTmpList()) {
    ProgramError(kErrorSource, 786);
    return;
  }
  target.RemoveAllElements();
  GetVariableList(target, true, true, false, false);
  AppendAll(target, m_methods);
  if (!recursive) return;
  for (CPlcObject* method : m_methods) {
    // Each method gets a temporary list of its own, because a call of this kind may empty its
    // target, as this one does, and would then wipe what was gathered so far.
    CPlcObjList children(true, L"");
    method->GetAllChildrenObjects(children, recursive);
    AppendAll(target, children);
  }
}

// A block with a base looks in the derived lookup list, and a block without one uses the search of
// the base class.
const CPlcVar* CPlcFunctionBlock::GetTaskDiagVar() const {
  if (m_pBase == nullptr) return CPlcProgram::GetTaskDiagVar();
  return FindTaskDiagVarIn(m_derivedLookup);
}

// The qualified call fixes which search runs, without virtual dispatch, and the cast lets both
// accessors share it.
CPlcVar* CPlcFunctionBlock::AccessTaskDiagVar() { return const_cast<CPlcVar*>(CPlcFunctionBlock::GetTaskDiagVar()); }

bool CPlcFunctionBlock::IsUneditableCode() const {
  const TYSOURCE type = GetSrcType();
  // An abstract block counts as uneditable too, which is not so for a function.
  return type == TYSOURCE_EMBEDDED || type == TYSOURCE_BINARY || type == TYSOURCE_ABSTRACT;
}

// Uses the same section words and order as a function's signature, but has no result to add.
// Externals and methods play no part, so changing them leaves the value alone.
unsigned long CPlcFunctionBlock::GetGraphicalSignature() const {
  std::uint32_t hash = Hash(L"input", 0);
  hash = HashNames(m_inputs, hash);
  hash = Hash(L"output", hash);
  hash = HashNames(m_outputs, hash);
  hash = Hash(L"inout", hash);
  hash = HashNames(m_inOuts, hash);
  return hash;
}

// ---------------------------------------------------------------------------
// methods

bool CPlcFunctionBlock::AddMethod(CPlcMethod* method) {
  if (method == nullptr) {
    ProgramError(kErrorSource, 2407);
    return false;
  }
  // The owner is set after the list has accepted the method, so a refused one keeps the owner it
  // had.
  if (!m_methods.AddTail(method)) return false;
  method->SetOwner(this);
  return true;
}

// Appends to out without emptying it. A block that is not abstract adds nothing, even if one of
// its methods is marked abstract.
void CPlcFunctionBlock::GetAbstractMethods(CPlcObjList& out) const {
  if (!IsAbstract()) return;
  for (CPlcObject* obj : m_methods) {
    const CPlcMethod* method = CPlcObject::GetAsMethod(obj);
    if (method == nullptr) {
      ProgramError(kErrorSource, 1572);
      return;
    }
    if (method->GetSrcType() == TYSOURCE_ABSTRACT) out.AddTail(obj);
  }
}

bool CPlcFunctionBlock::HasAbstractMethods() const {
  if (!IsAbstract()) return false;
  CPlcObjList found(true, L"");
  GetAbstractMethods(found);
  return !found.IsEmpty();
}

void CPlcFunctionBlock::CollectInheritedAbstractMethods(CPlcObjList& out) const {
  // This block is entered as visited from the start, so an EXTENDS chain that leads back to it
  // stops there.
  std::vector<const CPlcFunctionBlock*> visited{this};
  CollectInherited(out, visited);
}

// Goes to the farthest ancestor first and adds methods on the way back. If C extends B and B
// extends A, the abstract methods of A are added before those of B, and a name abstract in both
// appears once, as A's. The methods of the starting block itself are not added.
void CPlcFunctionBlock::CollectInherited(CPlcObjList& out, std::vector<const CPlcFunctionBlock*>& visited) const {
  if (m_extends.IsEmpty() || m_pBase == nullptr) return;
  if (Contains(visited, m_pBase)) return;  // an EXTENDS cycle
  visited.push_back(m_pBase);
  m_pBase->CollectInherited(out, visited);
  for (CPlcObject* obj : m_pBase->m_methods) {
    const CPlcMethod* method = CPlcObject::GetAsMethod(obj);
    if (method == nullptr) {
      ProgramError(kErrorSource, 1595);
      return;
    }
    if (method->GetSrcType() == TYSOURCE_ABSTRACT && out.FindByName(obj->GetName()) == nullptr) out.AddTail(obj);
  }
}

// Tells whether this block is the type of var or one that type extends, directly or through
// others. If var is of type C, and C extends B, the walk tests C and then B, so both answer true.
// A variable whose base object is not a function block gives false.
bool CPlcFunctionBlock::IsAncestor(const CPlcVar* var) const {
  if (var == nullptr) {
    ProgramError(kErrorSource, 2318);
    return false;
  }
  const CPlcFunctionBlock* block = dynamic_cast<const CPlcFunctionBlock*>(var->GetBaseObject());
  if (block == nullptr || !block->IsFunctionBlock()) return false;
  std::vector<const CPlcFunctionBlock*> visited;
  while (block != nullptr) {
    if (block == this) return true;
    // An empty EXTENDS name ends the chain, whatever m_pBase holds.
    if (block->m_extends.IsEmpty()) return false;
    if (Contains(visited, block)) return false;  // an EXTENDS cycle
    visited.push_back(block);
    block = block->m_pBase;
  }
  return false;
}

// ---------------------------------------------------------------------------
// virtual-table index

int CPlcFunctionBlock::GetVirtualTableIndex() const {
  const CPlcInit& init = m_vtblIndexVar.GetInit();
  if (init.IsEmpty()) return -1;
  const CPlcInitElement& element = init[0];
  if (!element.IsScalar()) ProgramError("PlcInit", 101);
  if (element.GetCount() == 0) return 0;
  return static_cast<int>(element.Get().Value());
}

bool CPlcFunctionBlock::HasDefaultVirtualTableIndex() const {
  // A stored -1 counts as default as well, so setting the index to -1 has the same effect here as
  // never setting it.
  return m_vtblIndexVar.GetInit().IsEmpty() || GetVirtualTableIndex() == -1;
}

// Writes to the initial value of m_vtblIndexVar, the place GetVirtualTableIndex reads from.
void CPlcFunctionBlock::SetVirtualTableIndex(int index) {
  CPlcInitValue value{CPLCNumericValue(index)};
  value.SetName(m_vtblIndexVar.GetName());
  m_vtblIndexVar.GetInit().SetInitValue(value, 0);
}

// ---- compare ---------------------------------------------------------------------------------

int CPlcFunctionBlock::Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                               std::list<CCompareDiffItem>& items) const {
  int count = CPlcProgram::Compare(other, type, fields, items);
  const CPlcFunctionBlock* that = dynamic_cast<const CPlcFunctionBlock*>(&other);
  // Without a function block on the other side there is nothing more to compare, so the count of
  // the base class is returned.
  if (that == nullptr) return count;

  if (m_extends != that->m_extends) {
    fields.emplace_back(CCompareValue(m_extends.Get()), CCompareValue(that->m_extends.Get()),
                        LoadTranslatedString(1064));
    ++count;
  }
  // The fourth argument is true for parameters, whose position matters to a caller, and false for
  // externals and methods, which are matched by name.
  count += m_inOuts.CompareList(that->m_inOuts, type, true, DIFF_OBJECT, items);
  count += m_inputs.CompareList(that->m_inputs, type, true, DIFF_OBJECT, items);
  count += m_externals.CompareList(that->m_externals, type, false, DIFF_OBJECT, items);
  count += m_methods.CompareList(that->m_methods, type, false, DIFF_OBJECT, items);
  // Outputs belong to the block's interface as much as its inputs do.
  count += m_outputs.CompareList(that->m_outputs, type, true, DIFF_OBJECT, items);

  // Implemented interfaces by key, each one on one side only reported once.
  if (!m_interfaces.empty() || !that->m_interfaces.empty()) {
    const CString key = LoadTranslatedString(1065);
    // Both key sets are built before the loops, so the order of the interfaces doesn't matter.
    // With A and B here and B and C there, A is reported with an empty right side and C with an
    // empty left side, and count grows by 2.
    std::unordered_set<std::wstring> mine, theirs;
    for (const CPlcIdent& name : m_interfaces) mine.insert(name.GetEncoding().str());
    for (const CPlcIdent& name : that->m_interfaces) theirs.insert(name.GetEncoding().str());
    for (const CPlcIdent& name : m_interfaces) {
      if (theirs.count(name.GetEncoding().str()) != 0) continue;
      fields.emplace_back(CCompareValue(name.Get()), CCompareValue(CString()), key);
      ++count;
    }
    for (const CPlcIdent& name : that->m_interfaces) {
      if (mine.count(name.GetEncoding().str()) != 0) continue;
      fields.emplace_back(CCompareValue(CString()), CCompareValue(name.Get()), key);
      ++count;
    }
  }
  return count;
}
