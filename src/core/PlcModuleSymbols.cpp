/*
 * Resolves names and dotted access paths to project objects for one unit at a time. Modules and
 * lists are registered first; their addresses go into a shared set of class lists, grouped by
 * kind. SetPlcObjectContext then fills the symbol context with what the chosen unit may see, and
 * path resolution looks up the first name there and each later name in the type of the element
 * before it. Searches by kind or over all globals work from the class lists alone and leave the
 * unit scope as it was. Copies share the context and the class lists without owning them, so the
 * object they were copied from must outlive them.
 */
#include "core/PlcModuleSymbols.h"

#include <cwchar>
#include <memory>
#include <unordered_set>

#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "types/PlcStruct.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"

namespace {
const char* const kSource = "PlcModuleSymbols";

// Every kind accepted here is later cast to CPlcProgram without a further check, so a kind added
// to this switch must derive from it. Null counts as no unit.
bool IsUnitKind(const CPlcObject* object) {
  if (object == nullptr) return false;
  switch (object->GetObjectType()) {
    case PLCOBJ_PROGRAM:
    case PLCOBJ_FB:
    case PLCOBJ_FUNCTION:
    case PLCOBJ_METHOD: return true;
    default: return false;
  }
}

// Compares without regard to ASCII case and only as a whole: "this" matches "THIS", while "THIS1"
// fails where the keyword ends. The end test comes after the comparison, so both texts have ended
// when it returns true.
bool IsKeyword(const wchar_t* text, const wchar_t* keyword) {
  for (;; ++text, ++keyword) {
    if (AsciiToLower(*text) != AsciiToLower(*keyword)) return false;
    if (*text == L'\0') return true;
  }
}

bool IsKeyword(const CString& text, const wchar_t* keyword) { return IsKeyword(text.GetString(), keyword); }

// Whether the type-name marks ("@", "^", "REF_TO ") leave text as it is.
bool IsBareTypeName(const wchar_t* text) {
  if (text[0] == L'@') return false;
  if (std::wcschr(text, L'^') != nullptr) return false;
  return !CPlcType::IsRefToSpace(text);
}

// The name of a path element as it is looked up.
CPlcIdent ElementName(const CString& element) {
  // The same three marks as in IsBareTypeName, tested on a CString. Only a marked element pays for
  // GetBaseTypeName; an empty one is tested first so that element[0] is not read.
  const bool bare = (element.IsEmpty() || element[0] != L'@') && element.Find(L'^') < 0 && !CPlcType::IsRefToSpace(element);
  if (bare) return CPlcIdent(element);
  return CPlcIdent(CPlcType::GetBaseTypeName(element));
}

// The key a name is searched under: the name without its type-name marks.
CPlcIdent SearchName(const wchar_t* name) {
  if (IsBareTypeName(name)) return CPlcIdent(name);
  return CPlcIdent(CPlcType::GetBaseTypeName(CString(name)));
}

// The objects an EXTENDS or owner climb has passed, so that a cycle ends it.
// Chains are short: the first few are kept in place, a long chain in a set.
class CVisited {
 public:
  // False when the object was there already.
  bool insert(const void* object) {
    // An empty set means the in-place array is still in use; once the set has been filled the
    // array is no longer consulted.
    if (m_set.empty()) {
      for (std::size_t i = 0; i < m_count; ++i)
        if (m_first[i] == object) return false;
      if (m_count < kInPlace) {
        m_first[m_count++] = object;
        return true;
      }
      // Reached with the 17th distinct object: the 16 kept in place move into the set, and the new
      // one follows below.
      m_set.insert(m_first, m_first + m_count);
    }
    return m_set.insert(object).second;
  }

 private:
  static constexpr std::size_t kInPlace = 16;
  const void* m_first[kInPlace] = {};
  std::size_t m_count = 0;
  std::unordered_set<const void*> m_set;
};

// A path of one element without index or arguments: the element is the whole text.
bool IsSingleElement(const wchar_t* path) {
  // Null and empty paths are refused here, so they go on to SplitPath, which rejects them as
  // malformed.
  if (path == nullptr || *path == L'\0') return false;
  return path[std::wcscspn(path, L".[]()")] == L'\0';
}

// Splits an access path into element names; indexes and arguments are
// dropped. False for a malformed path.
bool SplitPath(const wchar_t* path, std::vector<CString>& elements) {
  // Example: "a[1].b(2).c" gives a, b and c. The text between brackets is skipped, including any
  // dots in it, so "a[x.y].b" gives a and b.
  elements.clear();
  if (path == nullptr) return false;
  CString current;
  int brackets = 0;
  int parens = 0;
  for (const wchar_t* p = path; *p != L'\0'; ++p) {
    const wchar_t c = *p;
    const wchar_t next = p[1];
    if (c == L'.' && brackets == 0 && parens == 0) {
      // A dot with no name collected before it, as in ".a" or "a..b", makes the path malformed.
      if (current.IsEmpty()) return false;
      elements.push_back(current);
      current.Empty();
    } else if (c == L'[') {
      if (current.IsEmpty()) return false;
      ++brackets;
    } else if (c == L'(') {
      if (current.IsEmpty()) return false;
      ++parens;
    } else if (c == L']') {
      if (--brackets < 0) return false;
      // After the outermost closing bracket only the end, a dot or "^" may follow: "a[1]b" is
      // refused, while "p[1]^" passes and yields the element "p^", whose mark ElementName removes
      // later. Inner brackets, as in "a[b[1]]", are not tested.
      if (brackets == 0 && parens == 0 && next != L'\0' && next != L'.' && next != L'^') return false;
    } else if (c == L')') {
      if (--parens < 0) return false;
      // Stricter than after an index: "^" may not follow a closing parenthesis.
      if (brackets == 0 && parens == 0 && next != L'\0' && next != L'.') return false;
    } else if (brackets == 0 && parens == 0) {
      current.AppendChar(c);
    }
  }
  // Brackets or parentheses left open at the end of the text make the path malformed.
  if (brackets != 0 || parens != 0) return false;
  if (!current.IsEmpty()) elements.push_back(current);
  return !elements.empty();
}
}  // namespace

// ---- class lists ------------------------------------------------------------------------

std::vector<const CPlcObjList*>* CPlcObjectClassLists::ForKind(enuPLCObjType kind) {
  // The one place that ties a kind to its lists; searching, adding and listing by kind all go
  // through it. Null means that the kind has no lists, and callers must test for it.
  switch (kind) {
    case PLCOBJ_FUNCTION: return &functions;
    case PLCOBJ_FB: return &functionBlocks;
    case PLCOBJ_PROGRAM: return &programs;
    case PLCOBJ_VAR: return &globalVars;
    case PLCOBJ_MACRO: return &macros;
    case PLCOBJ_STRUCT: return &structs;
    case PLCOBJ_ENUM: return &enums;
    case PLCOBJ_SUBRANGE: return &subranges;
    case PLCOBJ_TYPEDEF: return &typedefs;
    case PLCOBJ_INTERFACE: return &interfaces;
    case PLCOBJ_OPERATOR: return &operators;
    default: return nullptr;
  }
}

// The cast lets both versions share one switch; the result is handed out as const again, so
// nothing can be changed through it.
const std::vector<const CPlcObjList*>* CPlcObjectClassLists::ForKind(enuPLCObjType kind) const {
  return const_cast<CPlcObjectClassLists*>(this)->ForKind(kind);
}

// ---- construction -----------------------------------------------------------------------

CPlcModuleSymbols::CPlcModuleSymbols() : CPlcModuleSymbols(nullptr, true, false) {}

// The strict flag starts as false and is set through AddPlcModule, which returns early for a null
// module. An object made without a module therefore starts non-strict, whatever strictExternals
// says.
CPlcModuleSymbols::CPlcModuleSymbols(CPlcModule* module, bool strictExternals, bool programsVisible)
    : m_bStrictExternals(false),
      m_bProgramsVisible(programsVisible),
      m_pContext(new CSymbolContext(true)),
      m_pCurrentObject(nullptr),
      m_pClassLists(new CPlcObjectClassLists()),
      m_bOwnsContext(true),
      m_bOwnsClassLists(true) {
  AddPlcModule(module, strictExternals);
}

// A shallow copy: both objects work on one context and one set of class lists. A unit scope set
// through one is seen by the other, but m_pCurrentObject is separate and does not follow.
CPlcModuleSymbols::CPlcModuleSymbols(const CPlcModuleSymbols& other)
    : m_bStrictExternals(other.m_bStrictExternals),
      m_bProgramsVisible(other.m_bProgramsVisible),
      m_pContext(other.m_pContext),
      m_pCurrentObject(other.m_pCurrentObject),
      m_pClassLists(other.m_pClassLists),
      m_bOwnsContext(false),
      m_bOwnsClassLists(false) {}

CPlcModuleSymbols& CPlcModuleSymbols::operator=(const CPlcModuleSymbols& other) {
  if (this == &other) return *this;
  // Owned parts must go before the pointers are overwritten, or they would leak. The
  // self-assignment test above keeps this from destroying the parts about to be taken over.
  ReleaseParts();
  m_bStrictExternals = other.m_bStrictExternals;
  m_bProgramsVisible = other.m_bProgramsVisible;
  m_pContext = other.m_pContext;
  m_pCurrentObject = other.m_pCurrentObject;
  m_pClassLists = other.m_pClassLists;
  m_bOwnsContext = false;
  m_bOwnsClassLists = false;
  return *this;
}

CPlcModuleSymbols::~CPlcModuleSymbols() { ReleaseParts(); }

// Deletes only what this object owns, then clears pointers and flags so that a second call does
// nothing.
void CPlcModuleSymbols::ReleaseParts() {
  if (m_bOwnsContext) delete m_pContext;
  if (m_bOwnsClassLists) delete m_pClassLists;
  m_pContext = nullptr;
  m_pClassLists = nullptr;
  m_bOwnsContext = false;
  m_bOwnsClassLists = false;
}

// Stores the addresses of the module's own lists, not copies, so objects put into the module later
// are found without registering it again, and the module must outlive its use here. The order of
// the calls matters: within a kind, the module added first wins a name clash. Operator lists are
// not taken from the module; AddPlcObjectList can supply them.
void CPlcModuleSymbols::AddPlcModule(CPlcModule* module, bool strict) {
  if (module == nullptr) return;
  CPlcObjectClassLists& t = *m_pClassLists;
  t.functions.push_back(&module->GetFunctionsList());
  t.functionBlocks.push_back(&module->GetFunctionBlocksList());
  t.programs.push_back(&module->GetProgramsList());
  t.globalVars.push_back(&module->GetGlobalVarsList());
  t.macros.push_back(&module->GetMacrosList());
  t.structs.push_back(&module->GetStructsList());
  t.enums.push_back(&module->GetEnumsList());
  t.subranges.push_back(&module->GetSubrangesList());
  t.typedefs.push_back(&module->GetTypeDefsList());
  t.interfaces.push_back(&module->GetInterfacesList());
  t.modules.push_back(module);
  // Strictness only accumulates: one strict module or list makes the whole object strict, and a
  // later non-strict one does not undo it.
  m_bStrictExternals = m_bStrictExternals || strict;
}

// The list is referred to and not owned, and it ranks after the lists of its kind already present.
// A kind that ForKind does not know is reported as a program error and not stored.
void CPlcModuleSymbols::AddPlcObjectList(CPlcObjList* list, enuPLCObjType kind, bool strict) {
  if (list == nullptr) return;
  std::vector<const CPlcObjList*>* entry = m_pClassLists->ForKind(kind);
  if (entry == nullptr)
    ProgramError(kSource, 66);
  else
    entry->push_back(list);
  m_bStrictExternals = m_bStrictExternals || strict;
}

CPlcModule* CPlcModuleSymbols::GetPlcModule(int index) const {
  if (index < 0 || index >= static_cast<int>(m_pClassLists->modules.size())) return nullptr;
  return m_pClassLists->modules[static_cast<std::size_t>(index)];
}

// The context is emptied in place, which objects sharing it notice, while the class lists are
// replaced by a new, owned set. A copy thus stops sharing the lists here. The strict and program
// visibility flags keep their values.
void CPlcModuleSymbols::Reset() {
  m_pContext->ResetContext();
  m_pCurrentObject = nullptr;
  if (m_bOwnsClassLists) delete m_pClassLists;
  m_pClassLists = new CPlcObjectClassLists();
  m_bOwnsClassLists = true;
}

// ---- lookups ----------------------------------------------------------------------------

CPlcObject* CPlcModuleSymbols::FindInKind(const std::vector<const CPlcObjList*>& lists, const CPlcIdent& name) const {
  // The first list with a match decides, so registration order is search order. Entries need no
  // null test because both adding methods refuse null.
  for (const CPlcObjList* list : lists)
    if (CPlcObject* found = list->FindByName(name)) return found;
  return nullptr;
}

// The base is looked up by its EXTENDS name on every call and not cached. Null means either that
// there is no EXTENDS name or that no registered block has it; ResolveObjectPath tells the two
// apart for SUPER.
CPlcFunctionBlock* CPlcModuleSymbols::FindBaseBlock(const CPlcFunctionBlock& fb) const {
  if (fb.GetExtends().IsEmpty()) return nullptr;
  return CPlcObject::GetAsFunctionBlock(FindInKind(m_pClassLists->functionBlocks, fb.GetExtends()));
}

// Searches the block itself and then its bases, nearest first, so a variable of the derived block
// hides one of the same name further up.
CPlcObject* CPlcModuleSymbols::ResolveFBVariable(const CPlcIdent& name, CPlcFunctionBlock* fb) const {
  CVisited visited;
  for (; fb != nullptr && visited.insert(fb); fb = FindBaseBlock(*fb))
    if (CPlcVar* found = fb->FindVariable(name)) return found;
  return nullptr;
}

// The same climb as for variables, over the method lists; an overriding method is found before the
// one it overrides.
CPlcObject* CPlcModuleSymbols::ResolveFBMethod(const CPlcIdent& name, CPlcFunctionBlock* fb) const {
  CVisited visited;
  for (; fb != nullptr && visited.insert(fb); fb = FindBaseBlock(*fb))
    if (CPlcObject* found = fb->GetMethods().FindByName(name)) return found;
  return nullptr;
}

bool CPlcModuleSymbols::CanSearchListsDirectly() const {
  // A scope of its own holds only the lists given, so the lists themselves
  // answer in the same order, unless literals become constants (which the
  // scope would create) or the scope is in a broken state.
  return !m_pContext->GetResolveConstants() && m_pContext->GetGlobalLayer() != nullptr &&
         m_pContext->GetLocalListLayer() != nullptr && m_pContext->GetLocalObjectLayer() != nullptr;
}

// Searches one kind in all registered lists, by the name without its type marks. An empty name or
// a kind without lists gives null on the direct way.
CPlcObject* CPlcModuleSymbols::ObjectClassSearch(const wchar_t* name, enuPLCObjType kind) {
  if (name == nullptr || *name == L'\0') return nullptr;
  const std::vector<const CPlcObjList*>* lists = m_pClassLists->ForKind(kind);
  if (CanSearchListsDirectly()) {
    if (lists == nullptr) return nullptr;
    const CPlcIdent key = SearchName(name);
    for (const CPlcObjList* list : *lists)
      if (list != nullptr)
        if (CPlcObject* found = list->FindByName(key)) return found;
    return nullptr;
  }
  // The temporary scope covers the unit scope for this one lookup. Push and pop must stay paired,
  // with the lookup between them, or the unit set by SetPlcObjectContext would lose its scope.
  m_pContext->PushContext();
  if (lists != nullptr)
    for (const CPlcObjList* list : *lists) m_pContext->AddToContext(list);
  CPlcObject* found = m_pContext->FindInContext(CPlcIdent(CPlcType::GetBaseTypeName(name)), nullptr);
  m_pContext->PopContext();
  return found;
}

// Ignores the current unit and searches all kinds, programs only on request.
CPlcObject* CPlcModuleSymbols::GlobalSearch(const wchar_t* name, bool withPrograms) const {
  if (name == nullptr || *name == L'\0') return nullptr;
  const CPlcObjectClassLists& t = *m_pClassLists;
  if (CanSearchListsDirectly()) {
    const CPlcIdent key = SearchName(name);
    // The order of kinds settles name clashes: a function is found before a structure or a global
    // variable of the same name, and programs come last. The scope built further down adds the
    // lists in the same order, so a change here must be made there too.
    for (const auto* entry : {&t.functions, &t.functionBlocks, &t.macros, &t.structs, &t.enums, &t.subranges,
                              &t.typedefs, &t.interfaces, &t.operators, &t.globalVars})
      for (const CPlcObjList* list : *entry)
        if (list != nullptr)
          if (CPlcObject* found = list->FindByName(key)) return found;
    if (withPrograms)
      for (const CPlcObjList* list : t.programs)
        if (list != nullptr)
          if (CPlcObject* found = list->FindByName(key)) return found;
    return nullptr;
  }
  m_pContext->PushContext();
  for (const auto* entry : {&t.functions, &t.functionBlocks, &t.macros, &t.structs, &t.enums, &t.subranges,
                            &t.typedefs, &t.interfaces, &t.operators, &t.globalVars})
    for (const CPlcObjList* list : *entry) m_pContext->AddToContext(list);
  if (withPrograms)
    for (const CPlcObjList* list : t.programs) m_pContext->AddToContext(list);
  CPlcObject* found = m_pContext->FindInContext(CPlcIdent(CPlcType::GetBaseTypeName(name)), nullptr);
  m_pContext->PopContext();
  return found;
}

// Gathers the lists of a kind into out, in registration order. An out that is not a temporary list
// is reported and returned unchanged; for a kind without lists, out has already been emptied when
// the error is raised.
CPlcObjList& CPlcModuleSymbols::GetObjectClassList(CPlcObjList& out, enuPLCObjType kind) const {
  if (!out.IsTmpList()) {
    ProgramError(kSource, 912);
    return out;
  }
  out.Reset();
  const std::vector<const CPlcObjList*>* lists = m_pClassLists->ForKind(kind);
  if (lists == nullptr) {
    ProgramError(kSource, 87);
    return out;
  }
  for (const CPlcObjList* list : *lists) out.AddTail(list);
  return out;
}

// ---- unit scope -------------------------------------------------------------------------

void CPlcModuleSymbols::AddGlobals(const std::vector<const CPlcObjList*>& lists) const {
  for (const CPlcObjList* list : lists) m_pContext->AddToContext(list);
}

void CPlcModuleSymbols::AddBlockChain(const CPlcFunctionBlock& fb, bool withVariables) const {
  // The first block without its variables when they are in scope already;
  // every base with them. A cycle of EXTENDS names ends the climb.
  CVisited visited;
  // Example: for C extending B extending A with withVariables false, this adds the parameters of
  // C, then the parameters and variables of B, then those of A.
  const CPlcFunctionBlock* block = &fb;
  bool variables = withVariables;
  while (block != nullptr && visited.insert(block)) {
    m_pContext->AddToLocalContext(&block->GetInOutVars());
    m_pContext->AddToLocalContext(&block->GetInputVars());
    m_pContext->AddToLocalContext(&block->GetOutputVars());
    if (variables) m_pContext->AddToLocalContext(&block->GetVarList());
    variables = true;
    block = FindBaseBlock(*block);
  }
}

// Must run before paths are resolved, since first names are looked up in the context it fills. It
// starts from an empty context each time, so nothing of the previous unit remains visible. False
// is returned only for a method whose owner is not a function block.
bool CPlcModuleSymbols::SetPlcObjectContext(CPlcObject* unit) {
  m_pContext->ResetContext();
  m_pCurrentObject = nullptr;
  const CPlcObjectClassLists& t = *m_pClassLists;
  // Null also lands here. Only global names become visible, and as m_pCurrentObject stays null,
  // paths starting with THIS or SUPER fail.
  if (!IsUnitKind(unit)) {
    AddGlobals(t.globalVars);
    AddGlobals(t.functions);
    AddGlobals(t.interfaces);
    AddGlobals(t.macros);
    return true;
  }

  // The actions and transitions of a chart are programs owned by the chart's
  // unit: they see that unit's scope.
  CVisited visited;
  visited.insert(unit);
  while (unit->IsProgram()) {
    CPlcObject* owner = unit->GetOwner();
    // The kind test must come first, because it is what permits the cast of the owner. Any owner
    // whose source is not SFC ends the climb, and the program keeps its own scope.
    if (!IsUnitKind(owner) || static_cast<CPlcProgram*>(owner)->GetSrcType() != TYSOURCE_SFC) break;
    if (!visited.insert(owner)) break;
    unit = owner;
  }
  // For an action or transition this is the chart's unit and not the object passed in, so THIS and
  // SUPER refer to the block that holds the chart.
  m_pCurrentObject = unit;

  const CPlcProgram& pou = *static_cast<CPlcProgram*>(unit);
  m_pContext->AddToLocalContext(&pou.GetVarList());
  m_pContext->AddToLocalContext(&pou.GetConstList());
  m_pContext->AddToLocalContext(&pou.GetCode().GetLabelList());
  m_pContext->AddToLocalContext(&pou.GetGeneratedVarsList());
  m_pContext->AddToLocalContext(&pou.GetTmpConsts());
  m_pContext->AddToLocalContext(&pou.GetTempVarsList());

  if (m_bProgramsVisible) AddGlobals(t.programs);
  AddGlobals(t.functions);
  AddGlobals(t.interfaces);
  AddGlobals(t.macros);

  // In strict mode a unit sees only the globals it declares as external; otherwise it sees the
  // global variables of every registered list.
  auto addUnitGlobals = [&](const CPlcObjList& externals) {
    if (m_bStrictExternals)
      m_pContext->AddToContext(&externals);
    else
      AddGlobals(t.globalVars);
  };

  switch (unit->GetObjectType()) {
    // Programs see all globals even in strict mode.
    case PLCOBJ_PROGRAM: AddGlobals(t.globalVars); return true;
    case PLCOBJ_FUNCTION: {
      CPlcFunction& function = *static_cast<CPlcFunction*>(unit);
      addUnitGlobals(function.GetExternalVars());
      m_pContext->AddToLocalContext(&function.GetInOutVars());
      m_pContext->AddToLocalContext(&function.GetOutputVars());
      m_pContext->AddToLocalContext(&function.GetInputVars());
      m_pContext->AddObjectToLocalContext(&function.AccessResultVar());
      return true;
    }
    case PLCOBJ_FB: {
      const CPlcFunctionBlock& fb = *static_cast<CPlcFunctionBlock*>(unit);
      addUnitGlobals(fb.GetExternalVars());
      // False, because the block's own variable list went into the local context above with the
      // lists common to all units.
      AddBlockChain(fb, false);
      return true;
    }
    case PLCOBJ_METHOD: {
      CPlcMethod& method = *static_cast<CPlcMethod*>(unit);
      // A method has no external list of its own in use here: it takes its owner's, so without a
      // function block as owner the scope cannot be completed.
      const CPlcFunctionBlock* owner = CPlcObject::GetAsFunctionBlock(static_cast<const CPlcObject*>(method.GetOwner()));
      if (owner == nullptr) {
        ProgramError(kSource, 293);
        return false;
      }
      addUnitGlobals(owner->GetExternalVars());
      m_pContext->AddToLocalContext(&method.GetInOutVars());
      m_pContext->AddToLocalContext(&method.GetOutputVars());
      m_pContext->AddToLocalContext(&method.GetInputVars());
      m_pContext->AddObjectToLocalContext(&method.AccessResultVar());
      // True this time: the common lists added above were the method's, so the owner's variables
      // are still missing from the scope.
      AddBlockChain(*owner, true);
      return true;
    }
    default: return true;
  }
}

// ---- paths ------------------------------------------------------------------------------

CPlcObject* CPlcModuleSymbols::GetBaseObject(CPlcObject* object, int* error) const {
  const CPlcVar* var = CPlcObject::GetAsVar(static_cast<const CPlcObject*>(object));
  if (var == nullptr) return object;
  const CPlcType& type = var->GetType();
  if (type.GetType() != TYVAR_DERIVED && type.GetAddressedType() != TYVAR_DERIVED) return object;
  const CPlcIdent name(type.GetBaseTypeName());
  const CPlcObjectClassLists& t = *m_pClassLists;
  if (CPlcObject* found = FindInKind(t.functionBlocks, name)) return found;
  if (CPlcObject* found = FindInKind(t.structs, name)) return found;
  if (CPlcObject* found = FindInKind(t.interfaces, name)) return found;
  if (error != nullptr) *error = SYMPATH_NOT_FOUND;
  return nullptr;
}

// Returns the object of the last path element and, when elements is given, collects one object per
// element on the way. A given start stands for the first element, whose name is then not looked
// up. The error is written only on failure, so callers set it to SYMPATH_OK beforehand. After a
// failure, elements may hold the part already resolved.
CPlcObject* CPlcModuleSymbols::ResolveObjectPath(const wchar_t* path, CPlcObjList* elements, CPlcObject* start,
                                                 int* error) const {
  auto fail = [error](int code) -> CPlcObject* {
    if (error != nullptr) *error = code;
    return nullptr;
  };
  if (elements != nullptr) elements->RemoveAllElements();
  // Most paths are a single name: it is looked up without being split.
  if (IsSingleElement(path) && !IsKeyword(path, L"THIS") && !IsKeyword(path, L"SUPER")) {
    CPlcObject* current = start;
    if (current == nullptr) {
      const CPlcIdent name = IsBareTypeName(path) ? CPlcIdent(path) : CPlcIdent(CPlcType::GetBaseTypeName(CString(path)));
      current = m_pContext->FindInContext(name, nullptr);
    }
    if (current == nullptr) return fail(SYMPATH_NOT_FOUND);
    if (elements != nullptr) elements->AddTail(current);
    return current;
  }
  std::vector<CString> names;
  if (!SplitPath(path, names)) return fail(SYMPATH_SYNTAX);

  const bool isThis = IsKeyword(names[0], L"THIS");
  const bool isSuper = IsKeyword(names[0], L"SUPER");
  CPlcObject* current = nullptr;
  if (!isThis && !isSuper) {
    current = start != nullptr ? start : m_pContext->FindInContext(ElementName(names[0]), nullptr);
    if (current == nullptr) return fail(SYMPATH_NOT_FOUND);
  } else {
    CPlcObject* unit = m_pCurrentObject;
    // Both keywords need a current function block or method, and at most one member may follow.
    // "SUPER" alone is accepted and yields the base block, while "THIS" must be followed by a
    // member.
    if (unit == nullptr || (!unit->IsFunctionBlock() && !unit->IsMethod()) || names.size() > 2)
      return fail(SYMPATH_THIS_SUPER);
    CPlcFunctionBlock* block = unit->IsFunctionBlock() ? unit->GetAsFunctionBlock()
                                                       : CPlcObject::GetAsFunctionBlock(unit->GetOwner());
    if (block == nullptr) {
      ProgramError(kSource, isSuper ? 504 : 537);
      return nullptr;
    }
    if (isSuper) {
      if (block->GetExtends().IsEmpty()) return fail(SYMPATH_SUPER_NO_BASE);
      CPlcFunctionBlock* base = FindBaseBlock(*block);
      if (base == nullptr) return fail(SYMPATH_SUPER_UNKNOWN);
      current = base;
    } else {
      if (names.size() != 2) return fail(SYMPATH_THIS_SUPER);
      current = block;
    }
  }
  if (elements != nullptr) elements->AddTail(current);

  // Example: for "a.b.c", the first pass finds b in the type of a, and the second finds c in the
  // type of b. The list receives the members a, b and c themselves, not the types they were found
  // in.
  for (std::size_t i = 1; i < names.size(); ++i) {
    int baseError = SYMPATH_OK;
    CPlcObject* holder = GetBaseObject(current, &baseError);
    if (holder == nullptr) return fail(SYMPATH_NOT_FOUND);
    const CPlcIdent name = ElementName(names[i]);
    CPlcObject* found = nullptr;
    switch (holder->GetObjectType()) {
      case PLCOBJ_STRUCT: found = holder->GetAsStruct()->GetElementsList().FindByName(name); break;
      case PLCOBJ_FB: {
        CPlcFunctionBlock* fb = holder->GetAsFunctionBlock();
        // Variables of the whole EXTENDS chain come before methods, so a variable of a base block
        // wins over a method of the same name in the derived block.
        found = ResolveFBVariable(name, fb);
        if (found == nullptr) found = ResolveFBMethod(name, fb);
        break;
      }
      case PLCOBJ_FUNCTION:
      case PLCOBJ_METHOD: found = static_cast<CPlcProgram*>(holder)->FindVariable(name); break;
      case PLCOBJ_PROGRAM:
        // Variables inside a program can be reached by path only when programs were made visible
        // at construction.
        if (!m_bProgramsVisible) return fail(SYMPATH_NO_MEMBERS);
        found = holder->GetAsProgram()->FindVariable(name);
        break;
      case PLCOBJ_INTERFACE: {
        // Up the EXTENDS chain of interfaces; a cycle ends the search.
        CVisited visited;
        const CPlcInterface* itf = holder->GetAsInterface();
        while (itf != nullptr && visited.insert(itf)) {
          found = itf->GetMethodPrototypes().FindByName(name);
          if (found != nullptr || itf->GetExtends().IsEmpty()) break;
          // Base interfaces are looked up in the current context, unlike base blocks, which come
          // from the class lists. This relies on SetPlcObjectContext having added the interfaces.
          itf = CPlcObject::GetAsInterface(
              static_cast<const CPlcObject*>(m_pContext->FindInContext(itf->GetExtends(), nullptr)));
        }
        break;
      }
      // A variable of an elementary type ends here, since GetBaseObject returned the variable
      // itself: for an integer x, "x.y" has no members to search.
      default: return fail(SYMPATH_NO_MEMBERS);
    }
    if (found == nullptr) return fail(SYMPATH_NOT_FOUND);
    if (elements != nullptr) elements->AddTail(found);
    current = found;
  }
  return current;
}

CPlcObject* CPlcModuleSymbols::GetTopObject(const wchar_t* path, int* error) {
  if (error != nullptr) *error = SYMPATH_OK;
  return ResolveObjectPath(path, nullptr, nullptr, error);
}

// The caller takes over the returned list and must delete it. When the path fails, the partly
// filled list is destroyed here and null is returned.
CPlcObjList* CPlcModuleSymbols::GetObjectPath(const wchar_t* path, int* error) {
  auto list = std::make_unique<CPlcObjList>(true, false, nullptr);
  if (error != nullptr) *error = SYMPATH_OK;
  if (ResolveObjectPath(path, list.get(), nullptr, error) == nullptr) return nullptr;
  return list.release();
}

// Goes one step further than GetTopObject: for a path ending in a variable of a function block
// type, it returns the block and not the variable. A path that resolves can therefore still give
// null, when the type of its last element is not found.
CPlcObject* CPlcModuleSymbols::GetTopBaseObject(const wchar_t* path, CPlcObject* start, int* error) {
  if (error != nullptr) *error = SYMPATH_OK;
  CPlcObject* found = ResolveObjectPath(path, nullptr, start, error);
  if (found == nullptr) return nullptr;
  return GetBaseObject(found, error);
}
