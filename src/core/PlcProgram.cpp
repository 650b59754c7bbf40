/*
 * Implements a program unit that owns its source text, its compiled code and separate lists of
 * variables, constants, generated variables and temporaries. Work that depends on other parts of
 * the program goes through replaceable tables of function pointers: the constructors fill gaps in
 * two of them, while the declaration text table is shared by the units and tested for null hooks
 * before a hook is called. Renaming a unit or a variable also rewrites the declaration text when
 * that text is active; when it is not, the text is generated on request. The encoded flag steers
 * much of the rest: it selects the type keywords, shuts off inspection of the body, and decides
 * whether the text is overwritten in memory before it is dropped.
 */
#include "core/PlcProgram.h"

#include <cstring>

#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcImageList.h"
#include "core/PlcMethod.h"
#include "core/PlcVisitor.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/PlcVar.h"

namespace {

// The names of the lists every such object makes.
constexpr wchar_t kVariablesListName[] = L"Variables";
// Named arrays are needed because the constructor passes these names as template arguments, and a
// string literal cannot be one.
constexpr wchar_t kConstantsListName[] = L"Constants";
constexpr wchar_t kStTemporariesListName[] = L"ST temporaries";
constexpr wchar_t kGeneratedVariablesListName[] = L"Generated variables";
constexpr wchar_t kTemporaryConstantsListName[] = L"Temporary constants";

// The declaration text manager serves the units' declaration hooks; its
// DefaultDeclarationTextServices is defined with it (types/IECTextVarManager.cpp).
CPlcProgram::DeclarationTextServices& DeclarationServices() {
  // A function-local static is built on the first call, so the table is ready even if another
  // file's static initialiser asks for it first.
  static CPlcProgram::DeclarationTextServices services = CPlcProgram::DefaultDeclarationTextServices();
  return services;
}

// An empty observer means nobody is watching; WipeSourceCode tests for that before calling it.
CPlcProgram::WipeObserver& WipeObserverSlot() {
  static CPlcProgram::WipeObserver observer;
  return observer;
}

// The source language of an object of a POU kind, for the object base's
// path, SID and SFC rules.
TYSOURCE UnitSourceType(const CPlcObject& unit) {
  // The cast yields null for an object that is no CPlcProgram, which is then reported as unset
  // instead of failing.
  const CPlcProgram* program = dynamic_cast<const CPlcProgram*>(&unit);
  return program != nullptr ? program->GetSrcType() : TYSOURCE_UNSET;
}

// The prototype line of the tooltip of functions, methods and prototypes.
CString UnitPrototypeString(const CPlcObject& unit) {
  const CPlcFunction* function = dynamic_cast<const CPlcFunction*>(&unit);
  return function != nullptr ? function->GetPrototypeString() : CString();
}

// These four wrappers give the visitor's keyword table plain functions of the exact parameter
// types it stores. Passing false selects the storage keyword, so an encoded unit yields its
// encoded form.
const wchar_t* ProgramKeyword(CPlcProgram& unit) { return unit.GetSourceTypeString(false); }
const wchar_t* FunctionBlockKeyword(CPlcFunctionBlock& unit) { return unit.GetSourceTypeString(false); }
const wchar_t* FunctionKeyword(CPlcFunction& unit) { return unit.GetSourceTypeString(false); }
const wchar_t* MethodKeyword(CPlcMethod& unit) { return unit.GetSourceTypeString(false); }

// Keywords of the storage form, display texts, and the encoded storage form,
// indexed by TYSOURCE.
struct SourceTypeRow {
  TYSOURCE type;
  const wchar_t* keyword;   // SetSourceType
  const wchar_t* storage;   // GetSourceTypeString(false)
  const wchar_t* encoded;   // the same for an encoded unit
  const wchar_t* display;   // GetSourceTypeString(true)
};

// Also returned for a type that has no row in the table, such as the unset type of a freshly
// constructed unit.
constexpr const wchar_t* kNotAvailable = L"n/a";

// LD2 is stored under its own keyword but displayed as LD, so display text cannot be used to
// restore the type. Embedded and binary units have the same storage form whether encoded or not.
// ABSTRACT is accepted as a keyword, yet both text forms report it as not available.
const SourceTypeRow kSourceTypes[] = {
    {TYSOURCE_IL, L"IL", L"IL", L"ENCODEDIL", L"IL"},
    {TYSOURCE_FBD, L"FBD", L"FBD", L"ENCODEDFBD", L"FBD"},
    {TYSOURCE_LD, L"LD", L"LD", L"ENCODEDLD", L"LD"},
    {TYSOURCE_ST, L"ST", L"ST", L"ENCODEDST", L"ST"},
    {TYSOURCE_SFC, L"SFC", L"SFC", L"ENCODEDSFC", L"SFC"},
    {TYSOURCE_LD2, L"LD2", L"LD2", L"ENCODEDLD2", L"LD"},
    {TYSOURCE_EMBEDDED, L"EMBEDDED", L"EMBEDDED", L"EMBEDDED", L"Embedded"},
    {TYSOURCE_BINARY, L"BINARY", L"BINARY", L"BINARY", L"Binary"},
    {TYSOURCE_ABSTRACT, L"ABSTRACT", kNotAvailable, kNotAvailable, kNotAvailable},
};

// The search compares the type field, so rows may stand in any order and a type without a row
// gives null, which callers must handle.
const SourceTypeRow* FindSourceType(TYSOURCE type) {
  for (const SourceTypeRow& row : kSourceTypes)
    if (row.type == type) return &row;
  return nullptr;
}

bool IsPOUKind(enuPLCObjType type) {
  return type == PLCOBJ_PROGRAM || type == PLCOBJ_FB || type == PLCOBJ_FUNCTION || type == PLCOBJ_METHOD;
}

}  // namespace

// The object base gets at the language and prototype of derived units through these pointers, and
// so needs no knowledge of the derived classes itself.
CPlcUnitServices CPlcObject::DefaultUnitServices() {
  CPlcUnitServices services;
  services.pfnSourceType = &UnitSourceType;
  services.pfnPrototypeString = &UnitPrototypeString;
  return services;
}

plc::CPlcUnitKeywordServices plc::CPlcTypeVisitor::DefaultUnitKeywordServices() {
  CPlcUnitKeywordServices services;
  services.pfnProgram = &ProgramKeyword;
  services.pfnFunctionBlock = &FunctionBlockKeyword;
  services.pfnFunction = &FunctionKeyword;
  services.pfnMethod = &MethodKeyword;
  return services;
}

// ---------------------------------------------------------------------------
// services

void CPlcProgram::InstallDeclarationTextServices(const DeclarationTextServices& services) {
  // The whole table is replaced, so a hook left null in the new one is switched off, not inherited
  // from the previous table.
  DeclarationServices() = services;
}

const CPlcProgram::DeclarationTextServices& CPlcProgram::GetDeclarationTextServices() {
  return DeclarationServices();
}

void CPlcProgram::SetWipeObserverForTest(WipeObserver observer) { WipeObserverSlot() = std::move(observer); }

// Fills just the null entries, so a function installed earlier by someone else survives the
// construction of further units. Both constructors call this; once the tables are complete, a call
// comes down to the null checks.
void CPlcProgram::InstallServices() {
  const CPlcUnitServices& current = CPlcObject::GetUnitServices();
  if (current.pfnSourceType == nullptr || current.pfnPrototypeString == nullptr) {
    // The table is completed in a local copy and then installed as a whole, since the getter hands
    // out a const reference.
    CPlcUnitServices services = current;
    const CPlcUnitServices defaults = CPlcObject::DefaultUnitServices();
    if (services.pfnSourceType == nullptr) services.pfnSourceType = defaults.pfnSourceType;
    if (services.pfnPrototypeString == nullptr) services.pfnPrototypeString = defaults.pfnPrototypeString;
    CPlcObject::InstallUnitServices(services);
  }
  const plc::CPlcUnitKeywordServices& keywords = plc::CPlcTypeVisitor::GetUnitKeywordServices();
  if (keywords.pfnProgram == nullptr || keywords.pfnFunctionBlock == nullptr || keywords.pfnFunction == nullptr ||
      keywords.pfnMethod == nullptr) {
    plc::CPlcUnitKeywordServices services = keywords;
    const plc::CPlcUnitKeywordServices defaults = plc::CPlcTypeVisitor::DefaultUnitKeywordServices();
    if (services.pfnProgram == nullptr) services.pfnProgram = defaults.pfnProgram;
    if (services.pfnFunctionBlock == nullptr) services.pfnFunctionBlock = defaults.pfnFunctionBlock;
    if (services.pfnFunction == nullptr) services.pfnFunction = defaults.pfnFunction;
    if (services.pfnMethod == nullptr) services.pfnMethod = defaults.pfnMethod;
    plc::CPlcTypeVisitor::InstallUnitKeywordServices(services);
  }
}

// ---------------------------------------------------------------------------
// construction, copy, destruction

CPlcProgram::CPlcProgram()
    : m_variables(false, SharedListName<kVariablesListName>()),
      m_constants(false, SharedListName<kConstantsListName>()),
      m_srcType(TYSOURCE_UNSET),
      m_stTempVars(false, SharedListName<kStTemporariesListName>()),
      m_generatedVars(false, SharedListName<kGeneratedVariablesListName>()),
      m_frameCallerSize(0),
      m_frameLocalSize(0),
      m_bWaitSwitch(false),
      m_bGeneratedBody(false),
      m_bHashValid(false),
      m_hash(0),
      m_tmpConsts(false, SharedListName<kTemporaryConstantsListName>()),
      m_bEncoded(false),
      m_images(std::make_shared<CPlcImageList>()) {
  // The base records the kind as data, so the constructor has to set it; a derived class
  // overwrites it in its own constructor, which runs later.
  SetObjectType(PLCOBJ_PROGRAM);
  InstallServices();
}

// Unlike assignment, copy construction also carries over the build state: generated variables, ST
// temporaries, the temporary bank, errors and the cached hash with its valid flag. The image list
// is shared with the source unit, not cloned.
CPlcProgram::CPlcProgram(const CPlcProgram& other)
    : CPlcObject(other),
      CPlcObjectWithIECDeclaration(other),
      m_strSourceCode(other.m_strSourceCode),
      m_strEncodedSourceCode(other.m_strEncodedSourceCode),
      m_code(other.m_code),
      m_variables(other.m_variables, other.m_variables.GetListName()),
      m_constants(other.m_constants, other.m_constants.GetListName()),
      m_srcType(other.m_srcType),
      m_stTempVars(other.m_stTempVars, other.m_stTempVars.GetListName()),
      m_generatedVars(other.m_generatedVars, other.m_generatedVars.GetListName()),
      m_frameCallerSize(other.m_frameCallerSize),
      m_frameLocalSize(other.m_frameLocalSize),
      m_bWaitSwitch(other.m_bWaitSwitch),
      m_bGeneratedBody(other.m_bGeneratedBody),
      m_tempBank(other.m_tempBank),
      m_bHashValid(other.m_bHashValid),
      m_hash(other.m_hash),
      m_strEncodeAlg(other.m_strEncodeAlg),
      m_strEncodeInfo(other.m_strEncodeInfo),
      m_tmpConsts(other.m_tmpConsts, other.m_tmpConsts.GetListName()),
      m_creationDate(other.m_creationDate),
      m_lastModifiedDate(other.m_lastModifiedDate),
      m_errors(other.m_errors),
      m_bEncoded(other.m_bEncoded),
      m_images(other.m_images),
      m_bNestedSFCBody(other.m_bNestedSFCBody),
      m_nBodyTextLine(other.m_nBodyTextLine),
      m_nBodyTextColumn(other.m_nBodyTextColumn) {
  // The kind follows the class being built; a derived class sets its own.
  SetObjectType(PLCOBJ_PROGRAM);
  SetGroup(other.GetGroup());
  InstallServices();
}

CPlcProgram::~CPlcProgram() {
  // The bodies of the last SFC compare go while this unit is still whole.
  m_sfcCompareResults.reset();
  // Plain units skip the overwrite, as their text is released with the string member anyway.
  if (m_bEncoded) WipeSourceCode();
}

CPlcProgram& CPlcProgram::operator=(const CPlcProgram& other) {
  // Needed for correctness, not just speed: DeepCopyList resets the target before reading the
  // source, so assigning a unit to itself would empty its lists.
  if (this == &other) return *this;
  // The kind stays that of this object's class.
  const enuPLCObjType kind = GetObjectType();
  // The base assignment may bring the other object's kind with it, so the kind saved above is put
  // back straight afterwards.
  CPlcObject::operator=(other);
  SetObjectType(kind);
  m_strSourceCode = other.m_strSourceCode;
  SetDescription(other.GetDescription());
  m_code = other.m_code;
  m_srcType = other.m_srcType;
  m_bWaitSwitch = other.m_bWaitSwitch;
  m_bGeneratedBody = other.m_bGeneratedBody;
  m_frameCallerSize = other.m_frameCallerSize;
  m_frameLocalSize = other.m_frameLocalSize;
  m_bEncoded = other.m_bEncoded;
  m_bNestedSFCBody = other.m_bNestedSFCBody;
  m_nBodyTextLine = other.m_nBodyTextLine;
  m_nBodyTextColumn = other.m_nBodyTextColumn;
  m_strEncodedSourceCode = other.m_strEncodedSourceCode;
  m_strEncodeAlg = other.m_strEncodeAlg;
  m_strEncodeInfo = other.m_strEncodeInfo;
  SetGroup(other.GetGroup());
  // The three lists are refilled with copies of the elements, with this unit passed as the new
  // owner, so both units can later change their variables independently.
  DeepCopyList(m_variables, other.m_variables, this);
  DeepCopyList(m_constants, other.m_constants, this);
  DeepCopyList(m_tmpConsts, other.m_tmpConsts, this);
  m_IECDeclaration = other.m_IECDeclaration;
  m_creationDate = other.m_creationDate;
  m_lastModifiedDate = other.m_lastModifiedDate;
  // Copies the pointer alone: after the assignment both units refer to the same image list.
  m_images = other.m_images;
  return *this;
}

CPlcObject* CPlcProgram::CreateCopy() const {
  // Constructs an empty unit and assigns to it, so the result follows the rules of operator= and
  // not those of the copy constructor. The caller receives a raw pointer and must take ownership.
  CPlcProgram* copy = new CPlcProgram();
  *copy = *this;
  return copy;
}

void CPlcProgram::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------
// list helpers

void CPlcProgram::AppendAll(CPlcObjList& target, const CPlcObjList& source) { target.AddTail(&source); }

// Each result seeds the next call, so the hash depends on the order of the names as well as on the
// names themselves. An empty list returns the seed unchanged, and a result can be passed on as the
// seed for another list.
std::uint32_t CPlcProgram::HashNames(const CPlcObjList& list, std::uint32_t seed) {
  for (const CPlcObject* obj : list) seed = Hash(obj->GetName().GetString(), seed);
  return seed;
}

void CPlcProgram::DeepCopyList(CPlcObjList& target, const CPlcObjList& source, CPlcObject* owner) {
  // The old elements go first, so the source must be a different list from the target.
  target.Reset();
  // A temporary list does not own what it holds, so its elements are given no owner.
  target.CopyIn(source, target.IsTmpList() ? nullptr : owner, false);
}

bool CPlcProgram::AddOwned(CPlcObjList& list, CPlcVar* var) {
  // The owner is set after the list has accepted the variable; a refused one keeps the owner it
  // had.
  if (!list.AddTail(var)) return false;
  var->SetOwner(this);
  return true;
}

// ---------------------------------------------------------------------------
// naming and flags

void CPlcProgram::SetName(const CPlcIdent& name) {
  // A unit in a list must be renamed through that list, otherwise it would stay filed under its
  // old key.
  if (GetParentList() != nullptr) {
    // The list files the unit under its new key and calls back here.
    GetParentList()->Rename(this, name);
    return;
  }
  // The declaration text is rewritten before the base stores the new name, so the hook still sees
  // the unit under its old one. Without a valid, active text or a rename hook, the name alone
  // changes.
  const DeclarationTextServices& services = DeclarationServices();
  if (m_IECDeclaration.GetIECDeclarationValid() && m_IECDeclaration.GetIECDeclarationActive() &&
      services.pfnRenameObject != nullptr) {
    m_IECDeclaration.SetIECDeclarationString(
        services.pfnRenameObject(m_IECDeclaration.GetIECDeclarationString(), name, *this));
  }
  // No owning list here: the base stores the name and re-keys the reference lists.
  CPlcObject::SetName(name);
}

// The flag is passed down to declared variables and constants; generated variables and temporaries
// are left as they are.
void CPlcProgram::SetReadOnly(bool readOnly) {
  CPlcObject::SetReadOnly(readOnly);
  m_variables.SetAllReadOnly(readOnly);
  m_constants.SetAllReadOnly(readOnly);
}

// Sets the flag and its details but does not transform the source text. Encoding makes the unit
// read-only, while clearing the flag leaves the read-only state as it is, so a caller who wants to
// edit again must lift that separately.
void CPlcProgram::SetEncoded(bool encoded, const wchar_t* alg, const wchar_t* info) {
  m_bEncoded = encoded;
  if (encoded) {
    SetReadOnly(true);
    // Null is accepted for either detail and stored as an empty string.
    m_strEncodeAlg = alg != nullptr ? alg : L"";
    m_strEncodeInfo = info != nullptr ? info : L"";
  } else {
    m_strEncodeAlg.Empty();
    m_strEncodeInfo.Empty();
  }
}

// ---------------------------------------------------------------------------
// body and language

void CPlcProgram::SetSourceType(const CString& keyword) {
  // An unknown keyword matches no row and leaves the current type in place, without an error.
  // Callers that need to know must compare the type before and after.
  for (const SourceTypeRow& row : kSourceTypes) {
    if (keyword == row.keyword) {
      m_srcType = row.type;
      return;
    }
  }
}

// For example, an LD2 unit gives "LD" for display and "LD2" for storage; once encoded, the same
// unit gives "Encrypted" and "ENCODEDLD2".
const wchar_t* CPlcProgram::GetSourceTypeString(bool display) const {
  const SourceTypeRow* row = FindSourceType(m_srcType);
  if (display) {
    // Tested before the row is used, so an encoded unit shows this text whatever its language,
    // even an unset one.
    if (m_bEncoded) return L"Encrypted";
    return row != nullptr ? row->display : kNotAvailable;
  }
  if (row == nullptr) return kNotAvailable;
  return m_bEncoded ? row->encoded : row->storage;
}

bool CPlcProgram::IsUneditableCode() const { return false; }

unsigned long CPlcProgram::GetGraphicalSignature() const { return 0; }

// This is not the opposite of IsXMLGraphicalSource: both return false for an encoded or empty body
// and for textual languages. LD2 is absent from the list here, so an LD2 body that is not XML is
// neither legacy nor XML.
bool CPlcProgram::IsLegacyGraphicalSource() const {
  if (m_bEncoded || m_strSourceCode.IsEmpty()) return false;
  if (m_srcType != TYSOURCE_FBD && m_srcType != TYSOURCE_LD && m_srcType != TYSOURCE_SFC) return false;
  return !IsXMLString(m_strSourceCode.Get().GetString());
}

bool CPlcProgram::IsXMLGraphicalSource() const {
  // Encoded text is ruled out first, because its characters say nothing about the format of the
  // body beneath.
  if (m_bEncoded || m_strSourceCode.IsEmpty()) return false;
  if (m_srcType != TYSOURCE_FBD && m_srcType != TYSOURCE_LD && m_srcType != TYSOURCE_LD2 &&
      m_srcType != TYSOURCE_SFC)
    return false;
  return IsXMLString(m_strSourceCode.Get().GetString());
}

// A program counts as a child when its direct owner is a POU whose language is SFC. Owners further
// up are not examined, and a unit without an owner is no child.
bool CPlcProgram::IsSFCChild() const {
  if (!IsProgram()) return false;
  const CPlcObject* owner = GetOwner();
  if (owner == nullptr || !IsPOUKind(owner->GetObjectType())) return false;
  return UnitSourceType(*owner) == TYSOURCE_SFC;
}

void CPlcProgram::EscapeXMLCharSequence() {
  if (m_bEncoded || m_srcType != TYSOURCE_ST) return;
  // The sequence "]]>" would end a CDATA section early. It can occur in ordinary ST code:
  // "a[b[1]]>2" becomes "a[b[1]] >2", which means the same because the added space merely
  // separates two tokens.
  m_strSourceCode.Access().Replace(L"]]>", L"]] >");
}

// A plain body is just cleared. An encoded one is first overwritten, since clearing a string
// resets its length but leaves the old characters in its buffer.
void CPlcProgram::WipeSourceCode() {
  if (!m_bEncoded) {
    m_strSourceCode.Clear();
    return;
  }
  m_strSourceCode.WipeCompact(0xEE);
  std::wstring& text = m_strSourceCode.Access().str();
  // An empty string ends the work here, so the observer is not called in that case.
  if (text.empty()) return;
  // The whole buffer, spare capacity included, so that no part of the plain
  // text stays in memory; resizing within the capacity does not reallocate.
  text.resize(text.capacity());
  unsigned char* bytes = reinterpret_cast<unsigned char*>(text.data());
  // The count is in bytes, not characters: with a two-byte wchar_t, a capacity of 15 gives 30
  // bytes to fill.
  const std::size_t count = text.size() * sizeof(wchar_t);
  std::memset(bytes, 0xEE, count);
  // Called before the clear, while the buffer still holds the fill pattern. The pointer is good
  // for the duration of the call only, as FreeSourceCode may release the buffer right after.
  if (WipeObserverSlot()) WipeObserverSlot()(bytes, count);
  text.clear();
}

void CPlcProgram::FreeSourceCode() {
  // The wipe must precede the swap, which hands the buffer to a temporary that frees it at the end
  // of the statement; after that the old text can no longer be reached.
  WipeSourceCode();
  // The storage goes too, so that a body set again gets a buffer of its own
  // size rather than one grown from the old body's.
  std::wstring().swap(m_strSourceCode.Access().str());
}

// ---------------------------------------------------------------------------
// variables

bool CPlcProgram::AddVar(CPlcVar* var) {
  if (var == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"null variable");
    return false;
  }
  // The constant attribute is tested before the class, so a constant is accepted whatever its
  // class. Any other variable must be local; otherwise the call returns false without reporting an
  // error, and the caller still has to deal with the variable.
  if (var->GetAttr() == ATTVAR_CONSTANT) return AddOwned(m_constants, var);
  if (var->GetClass() != CLASSVAR_LOCAL) return false;
  return AddOwned(m_variables, var);
}

bool CPlcProgram::DeleteVar(CPlcVar* var) {
  if (var == nullptr) return false;
  // The constants are tried when the variable was not in the first list. False means that neither
  // list removed it; generated variables and temporaries cannot be deleted this way.
  if (m_variables.Remove(var, true)) return true;
  return m_constants.Remove(var, true);
}

void CPlcProgram::ResetVariables() {
  m_variables.Reset();
  m_constants.Reset();
}

int CPlcProgram::GetVariableList(CPlcObjList& target, bool withConstants, bool /*withExternals*/,
                                 bool /*thisOnly*/, bool withGenerated) const {
  // The check comes before the list is emptied, so a list that is not temporary is refused with
  // its contents untouched.
  if (!target.IsTmpList()) {
    ProgramError(kErrorSource, 767);
    return 0;
  }
  // Earlier contents are dropped, so results of several units cannot be gathered by repeated calls
  // on one list. The order is fixed: variables, constants, generated variables, then ST
  // temporaries.
  target.RemoveAllElements();
  AppendAll(target, m_variables);
  if (withConstants) AppendAll(target, m_constants);
  if (withGenerated) {
    AppendAll(target, m_generatedVars);
    AppendAll(target, m_stTempVars);
  }
  return target.GetCount();
}

CPlcVar* CPlcProgram::FindVariable(const CPlcIdent& name) const {
  CPlcObject* found = FindInVariableLists(name);
  // The lookup returns a general object, so its kind is checked before the static cast, which
  // performs no check of its own.
  return found != nullptr && found->IsVar() ? static_cast<CPlcVar*>(found) : nullptr;
}

CPlcObject* CPlcProgram::FindInVariableLists(const CPlcIdent& name) const {
  // Variables are searched first, so one of them hides a constant of the same name. Generated
  // variables and temporaries are not searched.
  if (CPlcObject* found = m_variables.FindByName(name)) return found;
  return m_constants.FindByName(name);
}

void CPlcProgram::GetAllChildrenObjects(CPlcObjList& target, bool /*recursive*/) {
  if (!target.IsTmpList()) {
    ProgramError(kErrorSource, 786);
    return;
  }
  target.RemoveAllElements();
  // Constants are included and generated variables left out; the other two flags have no effect in
  // this implementation.
  GetVariableList(target, true, true, false, false);
}

bool CPlcProgram::AddToTmpConsts(CPlcVar* var) {
  if (var == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"null constant");
    return false;
  }
  // The owner is not set here, in contrast to AddVar.
  return m_tmpConsts.AddTail(var);
}

const CPlcVar* CPlcProgram::FindTaskDiagVarIn(const CPlcObjList& list) const {
  const CPlcObject* found = list.FindByName(CPlcIdent(kTaskDiagVarName));
  return found != nullptr && found->IsVar() ? static_cast<const CPlcVar*>(found) : nullptr;
}

const CPlcVar* CPlcProgram::GetTaskDiagVar() const { return FindTaskDiagVarIn(m_generatedVars); }

// The lookup exists once, in the const version; the cast is sound because the lists hold non-const
// objects.
CPlcVar* CPlcProgram::AccessTaskDiagVar() { return const_cast<CPlcVar*>(GetTaskDiagVar()); }

// ---------------------------------------------------------------------------
// build state

unsigned int CPlcProgram::GetHashCode() {
  // The hash is computed from the text form of the code on the first request and then cached.
  // While the flag stays set, later calls return the stored value without looking at the code
  // again.
  if (!m_bHashValid) {
    m_hash = Hash(m_code.ToString().GetString(), 5381);
    m_bHashValid = true;
  }
  return m_hash;
}

void CPlcProgram::SetHashCode(unsigned int value) {
  m_hash = value;
  // Marks the given value as valid, so the next GetHashCode returns it and does not compute one
  // from the code.
  m_bHashValid = true;
}

void CPlcProgram::DisposeUselessTemporaryVariables() {
  // The loop steps forward only when nothing was removed. After a removal the old iterator is
  // unusable, and the one returned by Remove already stands at the next element, so incrementing
  // it as well would skip a temporary.
  for (auto it = m_stTempVars.begin(); it != m_stTempVars.end();) {
    const CPlcObject* temp = *it;
    if (m_tempBank.IsDisposable(temp->GetName().Get()))
      it = m_stTempVars.Remove(it, true);
    else
      ++it;
  }
}

// ---------------------------------------------------------------------------
// declaration text

void CPlcProgram::UpdateVarIECDeclaration(CPlcVar* var, CString oldName) {
  if (var == nullptr) {
    ProgramError(kErrorSource, 1020);
    return;
  }
  if (!m_IECDeclaration.GetIECDeclarationActive()) return;  // generated on demand
  const CPlcIdent previous(oldName);
  // The variable must already carry its new name when this is called, with the old one passed
  // separately. After renaming "a" to "b", the call takes "a" and reads "b" from the variable;
  // calling it before the rename finds equal names and changes nothing.
  if (var->GetName() == previous) return;
  const DeclarationTextServices& services = DeclarationServices();
  if (services.pfnRenameVar == nullptr) return;
  // The variable's owner is handed over too, so the hook can tell whose declaration the name
  // belongs to.
  m_IECDeclaration.SetIECDeclarationString(services.pfnRenameVar(m_IECDeclaration.GetIECDeclarationString(),
                                                                 previous, var->GetName(), var->GetOwner()));
}

bool CPlcProgram::SetIECDeclarationWithCommit(const CString& text, CString* error,
                                              std::function<bool(const CString&)> nameCheck) {
  const DeclarationTextServices& services = DeclarationServices();
  // Without a commit hook the call fails before anything is stored, so the previous text remains.
  if (services.pfnCommit == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"no declaration text manager to commit the text");
    return false;
  }
  // A commit that fails leaves the variables as they were (the manager builds
  // the new ones aside): only the text is kept, marked invalid.
  return CommitIECDeclaration(text, error, [&] { services.pfnCommit(text, *this, nameCheck); }, {});
}

CString CPlcProgram::GetIECDeclarationString() {
  // An active text is authoritative and returned as it stands. Otherwise the update hook produces
  // it from the unit, and if no hook is installed, the stored text is the fallback.
  if (m_IECDeclaration.GetIECDeclarationActive()) return m_IECDeclaration.GetIECDeclarationString();
  const DeclarationTextServices& services = DeclarationServices();
  if (services.pfnUpdate == nullptr) return m_IECDeclaration.GetIECDeclarationString();
  return services.pfnUpdate(*this);
}
