/*
 * Rewrites the module's declared types in place, replacing the names of typedefs, enumerations and
 * subranges by what they stand for. PreProcess runs three steps, and a failing one stops those
 * after it: typedefs are resolved in dependency order, enumeration elements become global
 * constants, and the variables are substituted. The last step looks up a typedef once per variable
 * and so relies on the first having flattened the chains. Errors in the declarations go to the
 * error collection, broken preconditions to ProgramError, and both make the step return false.
 */
#include "build/TypePreprocess.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <unordered_map>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "types/PlcEnum.h"
#include "types/PlcGlobalVars.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"

namespace {

const char kSource[] = "TypePreprocess";

bool IsIndirect(const CPlcType& type) { return type.IsPointer() || type.IsReference(); }

// The name a typedef is based on: the addressed type of a pointer or
// reference, else its type name.
CString BaseNameOf(const CPlcTypeDef& typeDef) {
  const CPlcType& type = typeDef.GetType();
  return IsIndirect(type) ? type.GetPointedTypeName() : type.GetName().Get();
}

// The first value of an initial value as a 32-bit integer: a real is
// truncated toward zero (and held to the 32-bit range).
std::int32_t FirstValueAsInt32(const CPlcInit& init) {
  const CPLCNumericValue& value = init[0].Get().Value();
  if (value.IsReal()) {
    // 2.9 becomes 2 and -2.9 becomes -2. The range is tested before the cast, because converting a
    // double outside the 32-bit range is undefined in C++.
    const double d = std::trunc(static_cast<double>(value));
    // NaN alone differs from itself; it would slip past both range tests below.
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(d);
  }
  // Keeps the low 32 bits, so 4294967295 comes out as -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<__int64>(value))));
}

// Appends the dimensions of from after those of to; false (nothing copied)
// when there would be more than three.
bool AppendDimensions(CVarDims& to, const CVarDims& from) {
  // The dimensions of to stay in front: an array [1..2] of a type with [1..3, 1..4] ends up with
  // three dimensions in that order, while two and two would make four and are refused.
  const int own = to.GetNumDims();
  const int added = from.GetNumDims();
  if (own + added > CVarDims::MAX_DIMS) return false;
  for (int k = 0; k < added; ++k) to[own + k] = from[k];
  return true;
}

}  // namespace

CTypePreprocessor::CTypePreprocessor(CPlcModule* module, CPlcErrors* errors) : m_pErrors(errors), m_pModule(module) {}

void CTypePreprocessor::SetModule(CPlcModule* module, CPlcErrors* errors) {
  m_pModule = module;
  m_pErrors = errors;
}

bool CTypePreprocessor::HasModuleAndErrors() const {
  if (m_pModule != nullptr && m_pErrors != nullptr) return true;
  ProgramError(kSource, 61, L"type preprocessing without module or error collection");
  return false;
}

bool CTypePreprocessor::PreProcess() {
  if (!HasModuleAndErrors()) return false;
  return ProcessNestedTypes() && ProcessEnumTypes() && ProcessModuleVariables();
}

// ---------------------------------------------------------------------------
// Typedef chains

// Processes the typedefs in the order "repeatedly the first typedef, in list
// order, whose base is no pending typedef". A typedef waits for every pending
// typedef of its base's name; the ready ones are kept in a heap by list
// position, so each step takes the lowest one without rescanning the list.
bool CTypePreprocessor::ProcessNestedTypes() {
  if (!HasModuleAndErrors()) return false;
  CPlcObjList& list = m_pModule->AccessTypeDefsList();

  std::vector<CPlcTypeDef*> typeDefs;
  typeDefs.reserve(list.size());
  for (CPlcObject* object : list) {
    CPlcTypeDef* typeDef = CPlcObject::GetAsTypedef(object);
    if (typeDef == nullptr) {
      ProgramError(kSource, 101, L"typedef list entry that is no typedef");
      return false;
    }
    typeDefs.push_back(typeDef);
  }

  const std::size_t count = typeDefs.size();
  std::vector<CString> baseKeys(count);
  std::map<CString, int> pendingByKey;                // pending typedefs under a key
  std::map<CString, std::vector<std::size_t>> waiters;  // typedefs by the key of their base
  for (std::size_t i = 0; i < count; ++i) {
    // Counts rather than flags, as several typedefs may share a name and a waiting one must see
    // them all done.
    ++pendingByKey[typeDefs[i]->GetName().GetEncoding()];
    baseKeys[i] = CPlcIdent(BaseNameOf(*typeDefs[i])).GetEncoding();
    waiters[baseKeys[i]].push_back(i);
  }

  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<std::size_t>> ready;
  for (std::size_t i = 0; i < count; ++i) {
    // A base that is no typedef of the list, such as an elementary type, needs no waiting.
    const auto pending = pendingByKey.find(baseKeys[i]);
    if (pending == pendingByKey.end() || pending->second == 0) ready.push(i);
  }

  CPlcObjList done(true, false, nullptr);
  // For A : B, B : INT, C : REAL the heap starts with B and C. B is taken first and releases A,
  // which has the lower position and goes before C, so the result is B, A, C.
  while (!ready.empty()) {
    const std::size_t i = ready.top();
    ready.pop();
    CPlcTypeDef* typeDef = typeDefs[i];
    if (!ResolveTypeDef(typeDef, done)) return false;
    done.AddTail(typeDef);
    // The waiters of a name are released once, when its last typedef is done; an earlier release
    // would let them resolve against an incomplete done list.
    int& left = pendingByKey[typeDef->GetName().GetEncoding()];
    if (--left == 0) {
      const auto waiting = waiters.find(typeDef->GetName().GetEncoding());
      if (waiting != waiters.end())
        for (std::size_t j : waiting->second) ready.push(j);
    }
  }

  // Typedefs in a ring wait for each other and do not reach the heap: with A : B and B : A nothing
  // becomes ready and done stays empty.
  if (done.size() != count) {
    m_pErrors->AddError(kErrCircular, kLetter, nullptr);
    return false;
  }
  // The module's list is reordered after all the typedefs are resolved; an error return above
  // leaves its order as it was. The objects themselves stay the same.
  list.RemoveAllElements();
  for (CPlcObject* object : done) list.AddTail(object);
  return true;
}

// Expects a base that is a typedef to stand in done already, with its own chain flattened, so that
// one substitution is enough. A name not found there must be elementary or a known block,
// structure or enumeration.
bool CTypePreprocessor::ResolveTypeDef(CPlcTypeDef* typeDef, const CPlcObjList& done) {
  const CString baseName = BaseNameOf(*typeDef);
  CPlcType& type = typeDef->GetType();

  if (const CPlcTypeDef* base = CPlcObject::GetAsTypedef(done.FindByName(CPlcIdent(baseName)))) {
    const CPlcType& baseType = base->GetType();
    if (IsIndirect(type) && IsIndirect(baseType)) {
      m_pErrors->AddError(kErrPointerToPointer, kLetter, nullptr, typeDef->GetName());
      return false;
    }
    // A pointer to B, where B is INT, stays a pointer and gets INT as its addressed type; a plain
    // typedef takes over the whole type of its base.
    if (type.IsPointer()) type.SetType(TYVAR_POINTER, baseType.GetType(), 0);
    else if (type.IsReference()) type.SetType(TYVAR_REFERENCE, baseType.GetType(), 0);
    else type = baseType;
    if (!AppendDimensions(typeDef->GetDims(), base->GetDims())) {
      m_pErrors->AddError(kErrTooManyDims, kLetter, nullptr, typeDef->GetName());
      return false;
    }
    return true;
  }

  CPlcType scratch;
  // scratch just classifies the name: DERIVED means it is not elementary and must be declared in
  // the module.
  if (scratch.SetType(baseName.GetString()) == TYVAR_DERIVED) {
    const CPlcIdent key(baseName);
    if (m_pModule->GetFunctionBlocksList().FindByName(key) == nullptr &&
        m_pModule->GetStructsList().FindByName(key) == nullptr &&
        m_pModule->GetEnumsList().FindByName(key) == nullptr) {
      m_pErrors->AddError(kErrUnknownBase, kLetter, nullptr, typeDef->GetName());
      return false;
    }
  }
  // Read the type again from its own text; the string length stays as declared.
  const CStringDim length = type.GetStrLenField();
  // A copy of the name is taken, as SetType changes the object the name belongs to.
  const CString text = type.GetName().Get();
  type.SetType(text.GetString());
  type.SetStrLenField(length);
  return true;
}

// ---------------------------------------------------------------------------
// Enumeration constants

bool CTypePreprocessor::ProcessEnumTypes() {
  if (!HasModuleAndErrors()) return false;

  // The constants in the order they are made; a plain constant that a later
  // enumeration shares is withdrawn again.
  CPlcObjList constants(true, false, nullptr);
  // made owns the constants until they are handed to the globals, while the constants list serves
  // the name lookup. Slots are set to null, not erased, so that the indexes in position stay
  // valid.
  std::vector<CPlcVar*> made;                          // withdrawn ones become null
  std::unordered_map<const CPlcObject*, std::size_t> position;  // plain constants in made
  bool ok = true;

  for (CPlcObject* object : m_pModule->GetEnumsList()) {
    CPlcEnum* enumeration = CPlcObject::GetAsEnum(object);
    if (enumeration == nullptr) continue;
    const CPlcObjList& elements = enumeration->GetElementsList();
    for (CPlcObject* entry : elements) {
      const CPlcVar* element = dynamic_cast<const CPlcVar*>(entry);
      if (element == nullptr) {
        ProgramError(kSource, 201, L"enumeration element missing");
        ok = false;
        break;
      }
      // Copies are made because the element stays with its enumeration while the constants go to
      // the globals.
      CPlcVar* qualified = static_cast<CPlcVar*>(element->CreateCopy());
      qualified->SetOwner(enumeration);

      if (CPlcObject* shared = constants.FindByName(element->GetName())) {
        // Taken out of the list and out of made before the delete, so that no pointer to the freed
        // constant is left behind.
        constants.Remove(shared, false);
        const auto slot = position.find(shared);
        if (slot != position.end()) {
          made[slot->second] = nullptr;
          position.erase(slot);
        }
        delete shared;
      } else {
        CPlcVar* plain = static_cast<CPlcVar*>(element->CreateCopy());
        plain->SetOwner(enumeration);
        constants.AddTail(plain);
        position.emplace(plain, made.size());
        made.push_back(plain);
      }

      CString name;
      name.Format(L"%s#%s", enumeration->GetName().GetString(), element->GetName().GetString());
      qualified->SetName(CPlcIdent(name));
      constants.AddTail(qualified);
      made.push_back(qualified);
    }
    if (!ok) break;
  }

  // The list only points at the constants; empty it before they change hands.
  constants.RemoveAllElements();
  if (!ok) {
    // Nothing has reached the globals yet, so all the constants are deleted; the null slots do no
    // harm.
    for (CPlcVar* constant : made) delete constant;
    return false;
  }

  CPlcGlobalVars& globals = m_pModule->AccessGlobalVars();
  for (CPlcVar* constant : made) {
    if (constant == nullptr) continue;
    // A global of the same name wins: the constant is dropped with a warning placed at the global,
    // and processing goes on.
    if (const CPlcObject* global = globals.FindByName(constant->GetName())) {
      CString text;
      const CPlcObject* owner = constant->GetOwner();
      text.Format(L"%s#%s", owner != nullptr ? owner->GetName().GetString() : L"", constant->GetName().GetString());
      const CSourceRef position = CPlcErrors::MessagePosition(*global);
      m_pErrors->AddWarning(kWarnEnumConstHidden, kLetter, &position, text.GetString());
      delete constant;
      continue;
    }
    if (!globals.AddTail(constant)) delete constant;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Variables

bool CTypePreprocessor::ProcessList(const CPlcObjList& list) {
  // A failure is noted and the loop goes on, so one run can report the errors of all the
  // variables.
  bool ok = true;
  for (CPlcObject* object : list)
    if (!ProcessVarType(dynamic_cast<CPlcVar*>(object))) ok = false;
  return ok;
}

bool CTypePreprocessor::ProcessFunctionVars(CPlcFunction* function) {
  bool ok = ProcessVarType(&function->AccessResultVar());
  for (const CPlcObjList* list : {&function->GetInOutVars(), &function->GetOutputVars(), &function->GetInputVars(),
                                  &function->GetVarList(), &function->GetConstList(), &function->GetExternalVars()})
    if (!ProcessList(*list)) ok = false;
  return ok;
}

bool CTypePreprocessor::ProcessModuleVariables() {
  if (!HasModuleAndErrors()) return false;
  bool ok = ProcessList(m_pModule->GetGlobalVarsList());

  for (CPlcObject* object : m_pModule->GetProgramsList()) {
    const CPlcProgram* program = CPlcObject::GetAsProgram(object);
    if (program == nullptr) continue;
    if (!ProcessList(program->GetVarList())) ok = false;
    if (!ProcessList(program->GetConstList())) ok = false;
  }

  for (CPlcObject* object : m_pModule->GetFunctionBlocksList()) {
    const CPlcFunctionBlock* block = CPlcObject::GetAsFunctionBlock(object);
    if (block == nullptr) continue;
    for (const CPlcObjList* list : {&block->GetInputVars(), &block->GetInOutVars(), &block->GetOutputVars(),
                                    &block->GetVarList(), &block->GetConstList(), &block->GetExternalVars()})
      if (!ProcessList(*list)) ok = false;
  }

  // A second round over the blocks, so that the blocks' own variables are handled before those of
  // their methods.
  for (CPlcObject* object : m_pModule->GetFunctionBlocksList()) {
    const CPlcFunctionBlock* block = CPlcObject::GetAsFunctionBlock(object);
    if (block == nullptr) continue;
    for (CPlcObject* entry : block->GetMethods()) {
      CPlcMethod* method = CPlcObject::GetAsMethod(entry);
      // Methods for which GetCodeGenInternal() is set are left as declared, as are such functions
      // below.
      if (method == nullptr || method->GetCodeGenInternal()) continue;
      if (!ProcessFunctionVars(method)) ok = false;
    }
  }

  for (CPlcObject* object : m_pModule->GetFunctionsList()) {
    CPlcFunction* function = CPlcObject::GetAsFunction(object);
    if (function == nullptr || function->GetCodeGenInternal()) continue;
    if (!ProcessFunctionVars(function)) ok = false;
  }

  for (CPlcObject* object : m_pModule->GetStructsList()) {
    const CPlcStruct* structure = CPlcObject::GetAsStruct(object);
    if (structure == nullptr) continue;
    if (!ProcessList(structure->GetElementsList())) ok = false;
  }

  for (CPlcObject* object : m_pModule->GetInterfacesList()) {
    const CPlcInterface* iface = CPlcObject::GetAsInterface(object);
    if (iface == nullptr) continue;
    for (CPlcObject* entry : iface->GetMethodPrototypes()) {
      CPlcMethodPrototype* prototype = CPlcObject::GetAsMethodPrototype(entry);
      if (prototype == nullptr) continue;
      if (!ProcessVarType(&prototype->AccessResultVar())) ok = false;
      if (!ProcessList(prototype->GetInputVars())) ok = false;
    }
  }
  return ok;
}

// Changes the variable in place. Pointers and references are handled on their own, by the type
// they address; for other derived types typedef, enumeration and subrange are tried in turn.
bool CTypePreprocessor::ProcessVarType(CPlcVar* var) {
  if (var == nullptr) {
    ProgramError(kSource, 331, L"variable list entry that is no variable");
    return false;
  }
  const CPlcObjList& typeDefs = m_pModule->GetTypeDefsList();
  const CPlcObjList& enums = m_pModule->GetEnumsList();

  if (IsIndirect(var->GetType()) && var->GetType().GetAddressedType() == TYVAR_DERIVED) {
    const CPlcIdent pointed(var->GetType().GetPointedTypeName());
    if (const CPlcTypeDef* typeDef = CPlcObject::GetAsTypedef(typeDefs.FindByName(pointed))) {
      // The typedefs are flattened by now, so checking this one level finds an indirection hidden
      // behind several names.
      if (IsIndirect(typeDef->GetType())) {
        m_pErrors->AddError(kErrPointerToPointer, kLetter, nullptr, var->GetName());
        return false;
      }
      return TypeSubstitution(var, typeDef);
    }
    const CPlcIdent base(CPlcType::GetBaseTypeName(var->GetType().GetName().Get()));
    if (const CPlcEnum* enumeration = CPlcObject::GetAsEnum(enums.FindByName(base)))
      return RangeSubstitution(var, enumeration);
    return true;
  }

  if (var->GetType().GetType() != TYVAR_DERIVED) return true;
  // Each lookup reads the type name again: a typedef of an enumeration or a
  // subrange is substituted first and then resolved further.
  if (const CPlcTypeDef* typeDef = CPlcObject::GetAsTypedef(typeDefs.FindByName(var->GetType().GetName())))
    if (!TypeSubstitution(var, typeDef)) return false;
  if (const CPlcEnum* enumeration = CPlcObject::GetAsEnum(enums.FindByName(var->GetType().GetName())))
    if (!RangeSubstitution(var, enumeration)) return false;
  if (const CPlcSubrange* subrange =
          CPlcObject::GetAsSubrange(m_pModule->GetSubrangesList().FindByName(var->GetType().GetName())))
    if (!RangeSubstitution(var, subrange)) return false;
  return true;
}

// With MyInt defined as INT, a pointer to MyInt gets the name @INT and a reference the name INT^,
// so that name and type codes agree; other variables take the whole defined type.
bool CTypePreprocessor::TypeSubstitution(CPlcVar* var, const CPlcTypeDef* typeDef) {
  CPlcType& type = var->GetType();
  const CPlcType& defined = typeDef->GetType();
  if (type.IsPointer()) {
    type.SetType(TYVAR_POINTER, defined.GetType(), 0);
    type.SetName((L"@" + defined.GetName().Get()).GetString());
  } else if (type.IsReference()) {
    type.SetType(TYVAR_REFERENCE, defined.GetType(), 0);
    type.SetName((defined.GetName().Get() + L"^").GetString());
  } else {
    type = defined;
  }
  if (!AppendDimensions(var->GetDims(), typeDef->GetDims())) {
    m_pErrors->AddError(kErrTooManyDims, kLetter, nullptr, var->GetName());
    return false;
  }
  // The typedef's initial value is a fallback; the variable's own one wins.
  if (var->GetInit().IsEmpty() && !typeDef->GetInit().IsEmpty()) var->GetInit() = typeDef->GetInit();
  return true;
}

bool CTypePreprocessor::RangeSubstitution(CPlcVar* var, const CPlcObject* range) {
  const CPlcEnum* enumeration = CPlcObject::GetAsEnum(range);
  const CPlcSubrange* subrange = CPlcObject::GetAsSubrange(range);
  if (enumeration == nullptr && subrange == nullptr) {
    ProgramError(kSource, 391, L"range substitution by an object that is no enumeration or subrange");
    return false;
  }
  const TYVAR base = enumeration != nullptr ? enumeration->GetBaseType() : subrange->GetBaseType().GetType();
  CPlcType& type = var->GetType();
  if (IsIndirect(type)) type.SetType(type.GetType(), base, 0);
  else type.SetType(base, TYVAR_NONE, 0);
  // Once the type is replaced by its base, this link still tells which enumeration or subrange the
  // variable was declared with.
  var->SetSourceTypeObject(const_cast<CPlcObject*>(range));

  std::int32_t defaultValue;
  if (enumeration != nullptr) {
    const CPlcVar* first = dynamic_cast<const CPlcVar*>(enumeration->GetElementsList()[0]);
    if (first == nullptr) {
      m_pErrors->AddError(kErrEmptyEnum, kLetter, nullptr, enumeration->GetName());
      return false;
    }
    defaultValue = FirstValueAsInt32(first->GetInit());
  } else {
    // A subrange 5..10 defaults to 5, its lower bound, where an enumeration uses the value of its
    // first element.
    defaultValue = FirstValueAsInt32(subrange->GetValMin());
  }
  if (defaultValue == 0) return true;

  // The default fills only the elements the variable's own initial value
  // leaves open; explicit values, zero included, are kept. A value taken
  // from an init file is complete as it is, and a text that does not parse
  // is left for the variable check to report.
  CPlcInit& init = var->GetInit();
  if (init.HasInitFile()) return true;
  if (init.UpdateValues() != 0) return true;
  const int given = init.GetNumElems();
  const int wanted = var->GetNumberOfElements();
  if (given >= wanted) return true;
  // The default is appended as one entry that is repeated as often as needed: five elements with
  // 7, 0 given and a default of 5 become 7, 0, 5, 5, 5, the new entry having multiplicity 3.
  init.SetScalarValue(CPLCNumericValue(static_cast<int>(defaultValue)), init.GetCount());
  if (wanted - given > 1)
    init.GetInitElements().back().SetMultiplicity(CPlcInitMultiplicity(static_cast<unsigned>(wanted - given)));
  return true;
}
