/*
 * Keeps the contents of one program module: a list for each kind of object, plus code buffers,
 * binaries, forced allocations and a document. AddObject files a copy of what it is given by
 * object type, and Find, CompareModule and Merge then work across those lists. Tasks refer to
 * programs by name only, so the task methods edit name lists and clear program owners on removal.
 * Buffers and the document carry an ownership flag, which decides whether this module deletes them
 * or merely borrows them from the module it was copied from.
 */
#include "core/PlcModule.h"

#include <utility>

#include "core/PlcCodeBuffer.h"
#include "core/PlcTask.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

namespace {
const char* const kSource = "PlcModule";

// Every kind bit that Find looks at.
constexpr unsigned long kAllFindKinds = PLCOBJ_TASK | PLCOBJ_FUNCTION | PLCOBJ_FB | PLCOBJ_PROGRAM | PLCOBJ_VAR |
                                        PLCOBJ_MACRO | PLCOBJ_STRUCT | PLCOBJ_ENUM | PLCOBJ_SUBRANGE |
                                        PLCOBJ_TYPEDEF | PLCOBJ_INTERFACE;
}  // namespace

CPlcModule::CPlcModule(const wchar_t* name, PlcModuleType type)
    : m_tasks(false, false, nullptr),
      m_functions(false, false, nullptr),
      m_functionBlocks(false, false, nullptr),
      m_programs(false, false, nullptr),
      m_macros(false, false, nullptr),
      m_structs(false, false, nullptr),
      m_enums(false, false, nullptr),
      m_subranges(false, false, nullptr),
      m_typedefs(false, false, nullptr),
      m_interfaces(false, false, nullptr),
      m_operators(false, false, nullptr),
      m_moduleType(type),
      m_strName(name) {}

// The initializers copy the object lists, the type, the name and the build set; CopyFrom supplies
// the remaining members, so a new member has to be added in one of the two places.
CPlcModule::CPlcModule(const CPlcModule& other)
    : m_tasks(other.m_tasks),
      m_functions(other.m_functions),
      m_functionBlocks(other.m_functionBlocks),
      m_programs(other.m_programs),
      m_globalVars(other.m_globalVars),
      m_macros(other.m_macros),
      m_structs(other.m_structs),
      m_enums(other.m_enums),
      m_subranges(other.m_subranges),
      m_typedefs(other.m_typedefs),
      m_interfaces(other.m_interfaces),
      m_operators(other.m_operators),
      m_moduleType(other.m_moduleType),
      m_strName(other.m_strName),
      m_buildSet(other.m_buildSet) {
  CopyFrom(other);
}

CPlcModule& CPlcModule::operator=(const CPlcModule& other) {
  if (this == &other) return *this;
  m_tasks = other.m_tasks;
  m_functions = other.m_functions;
  m_functionBlocks = other.m_functionBlocks;
  m_programs = other.m_programs;
  m_globalVars = other.m_globalVars;
  m_macros = other.m_macros;
  m_structs = other.m_structs;
  m_enums = other.m_enums;
  m_subranges = other.m_subranges;
  m_typedefs = other.m_typedefs;
  m_interfaces = other.m_interfaces;
  m_operators = other.m_operators;
  m_moduleType = other.m_moduleType;
  m_strName = other.m_strName;
  m_buildSet = other.m_buildSet;
  // CopyFrom overwrites the buffer slots without deleting anything, so owned buffers must be
  // released before it runs or they would leak.
  ReleaseCodeBuffers();
  // Needed ahead of CopyFrom for the same reason: it replaces the document pointer directly.
  SetWksDOM(nullptr, false);
  CopyFrom(other);
  return *this;
}

// Expects that this module owns no buffers or document any more. What it takes over is borrowed,
// so the other module must keep its buffers and document alive as long as this one uses them.
void CPlcModule::CopyFrom(const CPlcModule& other) {
  for (int i = 0; i < 4; ++i) m_hostWords[i] = other.m_hostWords[i];
  // The buffers and the document stay the other module's.
  m_mainBuffer = {other.m_mainBuffer.buffer, false};
  m_auxBuffers.clear();
  // Slots keep their positions, so an index into the auxiliary buffers means the same in both
  // modules.
  for (const CodeBufferSlot& slot : other.m_auxBuffers) m_auxBuffers.push_back({slot.buffer, false});
  m_forcedAllocations = other.m_forcedAllocations;
  m_bRealloc1 = other.m_bRealloc1;
  m_bRealloc2 = other.m_bRealloc2;
  m_bHidden = other.m_bHidden;
  m_strTemplateName = other.m_strTemplateName;
  m_strVersion = other.m_strVersion;
  m_strDescription = other.m_strDescription;
  m_strSourceText = other.m_strSourceText;
  m_strEmbeddedFilesData = other.m_strEmbeddedFilesData;
  m_bModuleOk = other.m_bModuleOk;
  m_pWksDocument = other.m_pWksDocument;
  // Leaves deletion to the other module; with true here, both destructors could delete the same
  // document.
  m_bWksDocumentOwned = false;
  m_binaries = other.m_binaries;
  m_binaryVarAddresses = other.m_binaryVarAddresses;
  m_datablockAliases = other.m_datablockAliases;
  m_applicationDBs = other.m_applicationDBs;
  m_applicationDBTableOffset = other.m_applicationDBTableOffset;
}

CPlcModule::~CPlcModule() {
  ReleaseCodeBuffers();
  SetWksDOM(nullptr, false);
}

// Borrowed buffers are only forgotten. The slots are emptied as well, so a second call finds
// nothing to delete.
void CPlcModule::ReleaseCodeBuffers() {
  if (m_mainBuffer.owned) delete m_mainBuffer.buffer;
  m_mainBuffer = {};
  for (CodeBufferSlot& slot : m_auxBuffers)
    if (slot.owned) delete slot.buffer;
  m_auxBuffers.clear();
}

void CPlcModule::SetWksDOM(CXMLDocument* document, bool owned) {
  // Passing the document already held does not delete it; such a call only changes who owns it.
  if (m_bWksDocumentOwned && m_pWksDocument != document) delete m_pWksDocument;
  m_pWksDocument = document;
  // A null document is never marked as owned.
  m_bWksDocumentOwned = document != nullptr && owned;
}

// ---- objects ----------------------------------------------------------------------------

void CPlcModule::AddObject(CPlcObject* object) {
  // The caller keeps the original in every case, since only the copy below is stored.
  if (object == nullptr) return;
  CPlcObject* copy = object->CreateCopy();
  if (copy == nullptr) return;
  CPlcObjList* list = nullptr;
  // The type is a single value here, not a mask. Each case either picks the list for the common
  // AddTail at the end or deals with the copy itself and returns.
  switch (copy->GetObjectType()) {
    case PLCOBJ_TASK: list = &m_tasks; break;
    case PLCOBJ_FUNCTION: list = &m_functions; break;
    case PLCOBJ_FB: list = &m_functionBlocks; break;
    case PLCOBJ_PROGRAM: list = &m_programs; break;
    case PLCOBJ_MACRO: list = &m_macros; break;
    case PLCOBJ_STRUCT: list = &m_structs; break;
    case PLCOBJ_ENUM: list = &m_enums; break;
    case PLCOBJ_SUBRANGE: list = &m_subranges; break;
    case PLCOBJ_TYPEDEF: list = &m_typedefs; break;
    case PLCOBJ_INTERFACE: list = &m_interfaces; break;
    case PLCOBJ_OPERATOR: list = &m_operators; break;
    case PLCOBJ_VAR:
      // A global variable has no owner; it joins without a group.
      copy->SetOwner(nullptr);
      list = &m_globalVars;
      break;
    case PLCOBJ_VARGROUP: {
      // Groups go through the container's own AddGroup, not AddTail, because they bring their
      // variables with them.
      CPlcVarGroup* group = copy->GetAsVarGroup();
      m_globalVars.AddGroup(group);
      // A group the container did not keep is nobody's: it goes with its variables.
      if (!m_globalVars.GetVarGroups().FindByObject(group)) delete group;
      return;
    }
    default:
      // Methods, prototypes, type descriptors, instructions, labels and
      // references have no list in a module.
      delete copy;
      return;
  }
  // A list that refuses the copy has not taken ownership, so it is deleted here. The caller is not
  // told.
  if (!list->AddTail(copy)) delete copy;
}

void CPlcModule::AddObjects(CPlcObjList* list) {
  if (list == nullptr) return;
  // The list passed in may be one of this module's own, which AddObject extends; looping over a
  // snapshot keeps the iteration valid and finite.
  const std::vector<CPlcObject*> objects(list->begin(), list->end());
  for (CPlcObject* object : objects) AddObject(object);
}

// When objects of several kinds share a name, the order of this table decides. With a mask of
// PLCOBJ_FB | PLCOBJ_STRUCT and both present, the function block is returned. Operators have no
// row, so they are not found here whatever the mask.
CPlcObject* CPlcModule::Find(const CPlcIdent& name, unsigned long kindMask) const {
  const std::pair<unsigned long, const CPlcObjList*> lists[] = {
      {PLCOBJ_TASK, &m_tasks},        {PLCOBJ_FUNCTION, &m_functions}, {PLCOBJ_FB, &m_functionBlocks},
      {PLCOBJ_PROGRAM, &m_programs},  {PLCOBJ_VAR, &m_globalVars},     {PLCOBJ_MACRO, &m_macros},
      {PLCOBJ_STRUCT, &m_structs},    {PLCOBJ_ENUM, &m_enums},         {PLCOBJ_SUBRANGE, &m_subranges},
      {PLCOBJ_TYPEDEF, &m_typedefs},  {PLCOBJ_INTERFACE, &m_interfaces},
  };
  for (const auto& [bit, list] : lists) {
    // Kinds outside the mask are skipped before any name is compared; a mask of 0 therefore gives
    // null.
    if ((kindMask & bit) == 0) continue;
    if (CPlcObject* found = list->FindByName(name)) return found;
  }
  return nullptr;
}

// Only the object lists count: a module with nothing but binaries or code buffers is still empty.
bool CPlcModule::IsEmpty() const {
  return m_tasks.IsEmpty() && m_functions.IsEmpty() && m_functionBlocks.IsEmpty() && m_programs.IsEmpty() &&
         m_globalVars.IsEmpty() && m_macros.IsEmpty() && m_structs.IsEmpty() && m_enums.IsEmpty() &&
         m_subranges.IsEmpty() && m_typedefs.IsEmpty() && m_interfaces.IsEmpty() && m_operators.IsEmpty();
}

// Clears the object lists only. Binaries, code buffers, the document and the descriptive texts
// stay.
void CPlcModule::Reset() {
  m_tasks.Reset();
  m_functionBlocks.Reset();
  m_functions.Reset();
  m_programs.Reset();
  m_macros.Reset();
  m_globalVars.Reset();
  m_typedefs.Reset();
  m_enums.Reset();
  m_structs.Reset();
  m_subranges.Reset();
  m_interfaces.Reset();
  m_operators.Reset();
}

void CPlcModule::SetAllReadOnly(bool readOnly) {
  // The cast gives all entries of the braced list one pointer type, without which the loop could
  // not deduce it.
  for (CPlcObjList* list : {&m_tasks, &m_functions, &m_functionBlocks, &m_programs,
                            static_cast<CPlcObjList*>(&m_globalVars), &m_macros, &m_structs, &m_enums, &m_subranges,
                            &m_typedefs, &m_interfaces})
    list->SetAllReadOnly(readOnly);
}

void CPlcModule::SetAllHidden(bool hidden) {
  for (CPlcObjList* list : {&m_tasks, &m_functions, &m_functionBlocks, &m_programs,
                            static_cast<CPlcObjList*>(&m_globalVars), &m_macros, &m_structs, &m_enums, &m_subranges,
                            &m_typedefs, &m_interfaces})
    list->SetAllHidden(hidden);
}

void CPlcModule::GetRetainVariables(CPlcObjList& out) const {
  // Into an owning list the module's variables would change their parent list.
  if (!out.IsTmpList()) {
    ProgramError(kSource, 402);
    return;
  }
  // The result replaces earlier content and refers to the module's own variables, so it must not
  // outlive them.
  out.RemoveAllElements();
  for (CPlcObject* object : m_globalVars) {
    // Entries that are not variables give null and are skipped.
    const CPlcVar* var = object->GetAsVar();
    if (var != nullptr && var->GetAttr() == ATTVAR_RETAIN) out.AddTail(object);
  }
}

// Moves the objects instead of copying them, so the other module's lists are drained. With append
// they go behind this module's objects, otherwise in front. Units move first, then global
// variables, then the remaining kinds.
void CPlcModule::Merge(CPlcModule& other, bool append) {
  // Moving a list into itself would make no sense, so merging with itself does nothing.
  if (&other == this) return;
  CPlcObjList* const mine[] = {&m_tasks, &m_functions, &m_functionBlocks, &m_programs, &m_macros,
                               &m_structs, &m_enums, &m_subranges, &m_typedefs, &m_interfaces};
  // Must list the kinds in the same order as the array above, since entries are paired by index
  // alone.
  CPlcObjList* const theirs[] = {&other.m_tasks,   &other.m_functions, &other.m_functionBlocks,
                                 &other.m_programs, &other.m_macros,   &other.m_structs,
                                 &other.m_enums,   &other.m_subranges, &other.m_typedefs,
                                 &other.m_interfaces};
  constexpr int kUnits = 4;  // tasks, functions, function blocks, programs
  for (int i = 0; i < kUnits; ++i) append ? mine[i]->MoveToTail(theirs[i]) : mine[i]->MoveToHead(theirs[i]);
  // Groups move over whole (same-named groups merge) in both modes, so that
  // every variable stays with its group's container.
  m_globalVars.MergeGlobalVars(other.m_globalVars);
  // The bound is the length of both arrays: four unit lists and six others. A further kind needs a
  // row in each array and a higher bound.
  for (int i = kUnits; i < 10; ++i) append ? mine[i]->MoveToTail(theirs[i]) : mine[i]->MoveToHead(theirs[i]);
  // The operators stay where they are.
  AddForcedAllocation(&other);
  // The append choice is handed on, so the build set is merged in the same mode as the lists.
  m_buildSet.Merge(other.m_buildSet, append);
}

// The differences of all lists are gathered in one sub-list and wrapped in a single module item.
// If the tasks report 2 and the structs 1, the result is 3 while items grows by one entry. The
// module's own name, version and texts are not compared.
int CPlcModule::CompareModule(const CPlcModule& other, enuCompareType type,
                              std::list<CCompareDiffItem>& items) const {
  std::list<CCompareDiffItem> subItems;
  int count = 0;
  count += m_tasks.CompareList(other.m_tasks, type, false, DIFF_OBJECT, subItems);
  count += m_programs.CompareList(other.m_programs, type, false, DIFF_OBJECT, subItems);
  count += m_functions.CompareList(other.m_functions, type, false, DIFF_OBJECT, subItems);
  count += m_functionBlocks.CompareList(other.m_functionBlocks, type, false, DIFF_OBJECT, subItems);
  count += m_globalVars.DoCompare(other.m_globalVars, type, subItems);
  count += m_enums.CompareList(other.m_enums, type, false, DIFF_OBJECT, subItems);
  count += m_structs.CompareList(other.m_structs, type, false, DIFF_OBJECT, subItems);
  count += m_typedefs.CompareList(other.m_typedefs, type, false, DIFF_OBJECT, subItems);
  count += m_interfaces.CompareList(other.m_interfaces, type, false, DIFF_OBJECT, subItems);
  count += m_macros.CompareList(other.m_macros, type, false, DIFF_OBJECT, subItems);
  count += m_subranges.CompareList(other.m_subranges, type, false, DIFF_OBJECT, subItems);
  count += m_operators.CompareList(other.m_operators, type, false, DIFF_OBJECT, subItems);
  if (!subItems.empty()) {
    // Stays empty, because no property of the module itself is compared.
    std::list<CCompareDiffField> fields;
    items.emplace_back(static_cast<const void*>(this), static_cast<const void*>(&other), DIFF_MODULE, fields,
                       subItems);
  }
  return count;
}

// ---- tasks ------------------------------------------------------------------------------

CPlcTask* CPlcModule::FindTask(const wchar_t* name) const {
  if (name == nullptr) return nullptr;
  return CPlcObject::GetAsTask(m_tasks.FindByName(name));
}

void CPlcModule::ClearProgramOwner(const CPlcIdent& program) {
  // Every program of that name (the list does not insist on unique names).
  for (CPlcObject* found : m_programs.FindByNameMultiple(program)) found->SetOwner(nullptr);
}

// Returns the task only if the name was added; null also stands for a name already listed. The
// program itself is not looked up, so a name may be listed before its program exists.
CPlcTask* CPlcModule::AddProgramToTask(const wchar_t* program, const wchar_t* task) {
  if (program == nullptr || task == nullptr) return nullptr;
  CPlcTask* target = FindTask(task);
  if (target == nullptr) {
    // The task is released from the pointer only once the list holds it; on refusal it is
    // destroyed on return.
    auto created = std::make_unique<CPlcTask>(true);
    created->SetName(task);
    if (!m_tasks.AddTail(created.get())) return nullptr;
    target = created.release();
  }
  const CPlcIdent name(program);
  for (const CPlcIdent& listed : target->GetProgramNames())
    if (listed == name) return nullptr;
  target->AccessProgramNames().push_back(name);
  return target;
}

// The name "*" stands for all programs of the task. Null means that nothing was removed, which
// includes "*" on a task without programs.
CPlcTask* CPlcModule::RemoveProgramFromTask(const wchar_t* program, const wchar_t* task) {
  CPlcTask* target = FindTask(task);
  if (target == nullptr || program == nullptr) return nullptr;
  if (CString(program) == L"*") return RemoveAllProgramsFromTask(target) ? target : nullptr;
  const CPlcIdent name(program);
  auto& names = target->AccessProgramNames();
  for (auto it = names.begin(); it != names.end(); ++it) {
    if (*it != name) continue;
    ClearProgramOwner(name);
    // Erasing invalidates the iterator, so the method must return at once and not go on with the
    // loop.
    names.erase(it);
    return target;
  }
  return nullptr;
}

bool CPlcModule::RemoveAllProgramsFromTask(CPlcTask* task) {
  if (task == nullptr || task->GetProgramNames().empty()) return false;
  // The names are needed to find the programs, so the owners are cleared before the list is.
  for (const CPlcIdent& name : task->GetProgramNames()) ClearProgramOwner(name);
  task->AccessProgramNames().clear();
  return true;
}

// Swaps the first matching name with its neighbour. In A, B, C, moving C toward the front gives at
// = 2 and neighbour = 1, hence A, C, B. Null means only that the task was not found; the task is
// also returned when nothing moved.
CPlcTask* CPlcModule::MoveTaskProgram(const wchar_t* program, const wchar_t* task, bool towardFront) {
  CPlcTask* target = FindTask(task);
  if (target == nullptr) return nullptr;
  auto& names = target->AccessProgramNames();
  if (names.size() < 2 || program == nullptr) return target;
  const CPlcIdent name(program);
  // The size serves as "not found", since no valid index can equal it.
  std::size_t at = names.size();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) {
      at = i;
      break;
    }
  if (at == names.size()) return target;
  std::size_t neighbour = 0;
  if (towardFront) {
    // The first entry cannot go further forward; without this test the subtraction below would
    // wrap around.
    if (at == 0) return target;
    neighbour = at - 1;
  } else {
    if (at + 1 == names.size()) return target;
    neighbour = at + 1;
  }
  // No temporary is needed for the swap, as name already holds the value being overwritten.
  names[at] = names[neighbour];
  names[neighbour] = name;
  return target;
}

// The tasks themselves stay in the module; only their program lists are emptied.
void CPlcModule::RemoveAllPrgFromAllTasks() {
  const std::vector<CPlcObject*> tasks(m_tasks.rbegin(), m_tasks.rend());
  for (CPlcObject* object : tasks)
    if (CPlcTask* task = object->GetAsTask()) RemoveAllProgramsFromTask(task);
}

// ---- forced allocations -----------------------------------------------------------------

void CPlcModule::AddForcedAllocation(const CPlcIdent& name) { m_forcedAllocations[name] = Find(name, kAllFindKinds); }

void CPlcModule::AddForcedAllocation(CPlcModule* other) {
  if (other == nullptr) return;
  // A snapshot, so that a module can take over its own entries.
  const std::map<CPlcIdent, CPlcObject*> entries = other->m_forcedAllocations;
  // A resolved entry is taken over with its pointer and replaces one of the same name here. An
  // unresolved one is looked up again in this module, which is why Merge calls this after the
  // objects have moved.
  for (const auto& [name, object] : entries) {
    if (object != nullptr)
      m_forcedAllocations[name] = object;
    else
      AddForcedAllocation(name);
  }
}

// Adds to the list without emptying it first, unlike GetRetainVariables, so results can be
// accumulated.
void CPlcModule::GetForcedAllocation(CPlcObjList& out, unsigned long kindMask) const {
  if (!out.IsTmpList()) {
    ProgramError(kSource, 471);
    return;
  }
  for (const auto& entry : m_forcedAllocations) {
    CPlcObject* object = entry.second;
    // Names still unresolved have a null object and are left out. Object types are bits, so a mask
    // of PLCOBJ_FB | PLCOBJ_VAR selects both kinds.
    if (object != nullptr && (static_cast<unsigned long>(object->GetObjectType()) & kindMask) != 0)
      out.AddTail(object);
  }
}

// ---- binaries ---------------------------------------------------------------------------

void CPlcModule::RecordBinaryVariables(const CPlcBinaryBlob& blob) {
  // Variable names share one map across all binaries, so the binary recorded last determines the
  // address of a repeated name.
  for (const CPlcBinaryVariable& var : blob.GetGlobalVars()) m_binaryVarAddresses[var.GetName()] = var.GetAddress();
}

void CPlcModule::AddBinary(const CString& name, const CString& identifier, const CString& processor,
                           const unsigned char* code, unsigned long size,
                           const std::vector<CPlcBinaryVariable>& globals,
                           const std::map<CString, int>& functionOffsets, int textOffset, int textSize,
                           int rodataOffset, int rodataSize, int dataOffset, int dataSize, int bssSize) {
  auto blob = std::make_shared<CPlcBinaryBlob>(name, identifier, processor, code, size, globals, functionOffsets,
                                               textOffset, textSize, rodataOffset, rodataSize, dataOffset, dataSize,
                                               bssSize);
  m_binaries.push_back(blob);
  for (const CPlcBinaryVariable& var : globals) m_binaryVarAddresses[var.GetName()] = var.GetAddress();
}

void CPlcModule::AddBinary(std::shared_ptr<CPlcBinaryBlob> blob) {
  if (blob == nullptr) return;
  // Has to run before the move below, which leaves blob null.
  RecordBinaryVariables(*blob);
  m_binaries.push_back(std::move(blob));
}

void CPlcModule::AddBinaries(const std::vector<std::shared_ptr<CPlcBinaryBlob>>& blobs, const CString& processor) {
  for (const std::shared_ptr<CPlcBinaryBlob>& blob : blobs) {
    // Binaries for another processor are skipped silently, so the number added can be smaller than
    // the number passed.
    if (blob == nullptr || blob->GetProcessor() != processor) continue;
    // Comes before the recording, so the map receives the addresses as they stand after this call.
    // The blob is shared, not copied, so other holders see the change too.
    blob->ClearAddresses();
    m_binaries.push_back(blob);
    RecordBinaryVariables(*blob);
  }
}

// The address map is derived from the binaries, so the two are cleared together; otherwise lookups
// would still find variables of removed binaries.
void CPlcModule::ClearBinaries() {
  m_binaries.clear();
  m_binaryVarAddresses.clear();
}

CPlcAddrBase CPlcModule::FindBinaryGlobalVarAddress(const CString& name) const {
  const auto found = m_binaryVarAddresses.find(name);
  // An unknown name is not reported as an error; callers have to test for the invalid address.
  return found != m_binaryVarAddresses.end() ? found->second : CPlcAddrBase::GetInvalidAddress();
}

void CPlcModule::SetDatablockAliases(const std::map<CString, DataBlockAliasTranslationData>& aliases) {
  // With the module's own map passed in there is nothing to copy.
  if (&aliases == &m_datablockAliases) return;
  m_datablockAliases = aliases;
}

// ---- code buffers -----------------------------------------------------------------------

CPlcCodeBuffer* CPlcModule::CreateMainCodeBuffer() {
  // A previous buffer owned by this module ends here, and pointers to it become invalid. A
  // borrowed one is left to its owner.
  if (m_mainBuffer.owned) delete m_mainBuffer.buffer;
  m_mainBuffer = {new CPlcCodeBuffer(), true};
  return m_mainBuffer.buffer;
}

CPlcCodeBuffer* CPlcModule::CreateAuxCodeBuffer() {
  // The vector may move its slots as it grows, but the buffers are allocated separately, so
  // pointers returned earlier remain valid.
  m_auxBuffers.push_back({new CPlcCodeBuffer(), true});
  return m_auxBuffers.back().buffer;
}

const CPlcCodeBuffer* CPlcModule::GetMainCodeBuffer(bool allowNull) const {
  // The parameter only decides whether a missing buffer is reported; null is returned either way.
  if (m_mainBuffer.buffer == nullptr && !allowNull) ProgramError(kSource, 629);
  return m_mainBuffer.buffer;
}

const CPlcCodeBuffer* CPlcModule::GetAuxiliaryCodeBuffer(unsigned long index, bool flag) const {
  // Indexes count from 0 in order of creation: with two buffers, 0 and 1 are valid and 2 is
  // reported. A set flag is reported for every index.
  if (flag || index >= m_auxBuffers.size()) {
    ProgramError(kSource, 635);
    return nullptr;
  }
  return m_auxBuffers[index].buffer;
}
