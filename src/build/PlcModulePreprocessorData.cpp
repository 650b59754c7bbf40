// The data phase of a build: which structures and function block types need
// storage and in which order (a type after the types it contains), and the
// optimisation that takes the units and structures no phase reached out of
// the module.

#include <algorithm>
#include <list>
#include <unordered_set>
#include <vector>

#include "build/PlcModuleBuildSet.h"
#include "build/PlcModulePreprocessor.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "types/PlcStruct.h"
#include "types/PlcVar.h"

namespace {

// Grows a work list of types until nothing new turns up, then sorts the result. DataPreprocess
// seeds the list from variables and forced allocations, and GetDependentDataList turns each batch
// into dependency nodes whose dependencies form the next batch. Direct containment becomes an edge
// between two types, while the target of a pointer or reference is hung on the data root and noted
// in m_indirectReferences. The finished nodes sit in the data map, from which the matrix writes
// the allocation order into the module's build set. OptimizePLCModule reads the data map, the unit
// map and that build set, so it has to run after they are filled.
constexpr const char* kSource = "PlcModulePreprocessor";

bool IsDataType(const CPlcObject* object) {
  return CPlcObject::IsStruct(object) || CPlcObject::IsFunctionBlock(object);
}

// The objects that the module itself still refers to after a build: the
// forced allocations and everything its build set lists (a build set merged
// in from a library keeps that library's orders and program dependencies).
// Optimisation must leave these in the module, or those references would
// outlive the objects once the unused set is deleted.
std::unordered_set<const CPlcObject*> ObjectsTheModuleRefersTo(const CPlcModule& module) {
  std::unordered_set<const CPlcObject*> held;
  for (const auto& entry : module.GetForcedAllocations())
    if (entry.second != nullptr) held.insert(entry.second);
  const CPlcModuleBuildSet& buildSet = module.GetBuildSet();
  for (const CPlcObject* object : buildSet.GetBuildOrder()) held.insert(object);
  for (const CPlcObject* object : buildSet.GetAllocationOrder()) held.insert(object);
  for (const auto& [program, dependencies] : buildSet.GetProgramDependenciesMap()) {
    held.insert(program);
    for (const CPlcObject* dependency : dependencies) held.insert(dependency);
  }
  for (const auto& entry : buildSet.GetProgramNames()) held.insert(entry.second);
  // The loops above insert without testing for null, so one erase here drops a null entry
  // whichever list it came from.
  held.erase(nullptr);
  return held;
}

}  // namespace

// With pointed false this looks at the variable's own type, with pointed true at the type its
// pointer or reference addresses. The result is null for a type that is not derived, and also when
// the name resolves to something other than a structure or function block, so callers can treat
// null as "nothing to allocate".
CPlcObject* CPlcModulePreprocessor::FindDataType(const CPlcVar& var, bool pointed, CPlcModuleSymbols& symbols) const {
  const CPlcType& type = var.GetType();
  const bool derived = pointed ? (type.IsPointer() || type.IsReference()) && type.GetAddressedType() == TYVAR_DERIVED
                               : type.GetType() == TYVAR_DERIVED;
  if (!derived) return nullptr;
  CPlcObject* found = symbols.GlobalSearch(type.GetBaseTypeName().GetString(), false);
  return IsDataType(found) ? found : nullptr;
}

// Seeds the work list from one variable list. Contained and pointed-to types are treated alike
// here because both need storage; the difference between them matters only later, when
// CollectDataDependencies builds the edges. A type whose name is already in work is not added
// again.
bool CPlcModulePreprocessor::AppendTypeReferences(const CPlcObjList& vars, CPlcObjList& work,
                                                  CPlcModuleSymbols& symbols) const {
  for (CPlcObject* object : vars) {
    const CPlcVar* var = CPlcObject::GetAsVar(static_cast<const CPlcObject*>(object));
    if (var == nullptr) {
      ProgramError(kSource, 4401, L"a variable list holds an object that is no variable");
      return false;
    }
    CPlcObject* type = FindDataType(*var, false, symbols);
    if (type == nullptr) type = FindDataType(*var, true, symbols);
    if (type != nullptr && work.FindByName(type->GetName()) == nullptr) work.AddTail(type);
  }
  return true;
}

// Seeds work with the types used by one unit's variables. An object that is no unit is not an
// error and adds nothing. A method also adds nothing when passed on its own, because its variables
// are gathered below through the function block that holds it.
bool CPlcModulePreprocessor::AppendUnitTypeReferences(const CPlcObject& object, CPlcObjList& work,
                                                      CPlcModuleSymbols& symbols) const {
  const CPlcProgram* unit = object.GetAsPOU();
  if (unit == nullptr || object.IsMethod()) return true;
  bool ok = AppendTypeReferences(unit->GetVarList(), work, symbols) &&
            AppendTypeReferences(unit->GetConstList(), work, symbols) &&
            AppendTypeReferences(unit->GetTempVarsList(), work, symbols) &&
            AppendTypeReferences(unit->GetGeneratedVarsList(), work, symbols);
  if (const CPlcFunctionBlock* block = object.GetAsFunctionBlock()) {
    ok = ok && AppendTypeReferences(block->GetInputVars(), work, symbols) &&
         AppendTypeReferences(block->GetOutputVars(), work, symbols) &&
         AppendTypeReferences(block->GetInOutVars(), work, symbols) &&
         AppendTypeReferences(block->GetExternalVars(), work, symbols);
    for (CPlcObject* methodObject : block->GetMethods()) {
      const CPlcMethod* method = methodObject->GetAsMethod();
      if (method == nullptr) continue;
      // The leading ok stops further lists from being read after a failure, and keeps a later
      // success from hiding it.
      ok = ok && AppendTypeReferences(method->GetVarList(), work, symbols) &&
           AppendTypeReferences(method->GetTempVarsList(), work, symbols) &&
           AppendTypeReferences(method->GetGeneratedVarsList(), work, symbols) &&
           AppendTypeReferences(method->GetInputVars(), work, symbols);
    }
  } else if (const CPlcFunction* function = object.GetAsFunction()) {
    ok = ok && AppendTypeReferences(function->GetInputVars(), work, symbols) &&
         AppendTypeReferences(function->GetOutputVars(), work, symbols) &&
         AppendTypeReferences(function->GetInOutVars(), work, symbols) &&
         AppendTypeReferences(function->GetExternalVars(), work, symbols);
  }
  return ok;
}

// Example: the seed A contains B, and B holds a pointer to C. Round one makes the node of A and
// queues B. Round two makes the node of B and hangs C on the data root, whose count goes from 0 to
// 1, so C is queued. Round three makes the node of C, nothing new appears and the loop ends. B
// must precede A in the order, while C is bound to neither. A false return means an error was
// reported or a later step failed.
bool CPlcModulePreprocessor::DataPreprocess(CPlcDependencyMap& dataMap, CPlcDependencyMap& pouMap,
                                            CPlcModuleSymbols& symbols) {
  CPlcObjList work(true, false, nullptr);
  if (m_pPouRootNode != nullptr)
    for (CPlcObject* block : m_pPouRootNode->GetDependencies())
      if (work.FindByName(block->GetName()) == nullptr) work.AddTail(block);
  if (!AppendTypeReferences(m_pModule->GetGlobalVarsList(), work, symbols)) return false;
  // A structure or function block forced into the allocation needs storage
  // whether or not anything uses it, and so do the types it contains.
  CPlcObjList forced(true, false, nullptr);
  m_pModule->GetForcedAllocation(forced, PLCOBJ_STRUCT | PLCOBJ_FB);
  for (CPlcObject* type : forced)
    if (IsDataType(type) && work.FindByName(type->GetName()) == nullptr) work.AddTail(type);
  for (const auto& [object, node] : pouMap.GetNodes()) {
    // The unit root is this driver's own object in the map and has no variables to read.
    if (object == &m_pouRoot || object == nullptr) continue;
    if (!AppendUnitTypeReferences(*object, work, symbols)) return false;
  }
  // Units whose code is not compiled here still need their data.
  for (CPlcObject* object : m_pModule->GetFunctionsList()) {
    const CPlcFunction* function = CPlcObject::GetAsFunction(static_cast<const CPlcObject*>(object));
    if (function == nullptr) {
      ProgramError(kSource, 4402, L"the function list holds an object that is no function");
      return false;
    }
    // Such a function is taken from the module's list because its types are needed even if the
    // unit map has no node for it. A type already queued through the map is skipped by name.
    if (function->IsUneditableCode() && !AppendUnitTypeReferences(*function, work, symbols)) return false;
  }
  for (CPlcObject* object : m_pModule->GetFunctionBlocksList()) {
    const CPlcFunctionBlock* block = CPlcObject::GetAsFunctionBlock(static_cast<const CPlcObject*>(object));
    if (block == nullptr) {
      ProgramError(kSource, 4403, L"the function block list holds an object that is no function block");
      return false;
    }
    if (block->IsUneditableCode() && !AppendUnitTypeReferences(*block, work, symbols)) return false;
  }

  // Holds what was queued as a dependency, not the seeds. Each object therefore enters work at
  // most once from inside the loop, which is what ends it on recursive types: if A contains B and
  // B contains A, the seed A comes back once, and B is not queued a second time.
  std::unordered_set<CPlcObject*> visited;
  std::size_t lastRootCount = 0;
  std::list<CPlcDependencyNode*> nodes;
  while (!work.empty()) {
    // Emptied for each round so that the set holds just the pointer targets found in this batch.
    m_indirectReferences.clear();
    // On failure the list still owns its nodes, including the one being filled, so they are
    // deleted here before leaving.
    if (!GetDependentDataList(work, nodes, symbols)) {
      for (CPlcDependencyNode* node : nodes) delete node;
      return false;
    }
    // The batch has been turned into nodes by now, so the list can be emptied and refilled with
    // the next one.
    work.RemoveAllElements();
    for (CPlcDependencyNode* node : nodes) {
      // Insert decides who owns the node: an accepted one belongs to the map from here on, a
      // refused one is deleted and its dependencies are not followed.
      if (!dataMap.Insert(node)) {
        delete node;
        continue;
      }
      for (CPlcObject* dependency : node->GetDependencies())
        if (visited.insert(dependency).second) work.AddTail(dependency);
    }
    // Drops the pointers only; the nodes themselves are in the map or already deleted.
    nodes.clear();
    const std::size_t rootCount =
        m_pDataRootNode != nullptr ? static_cast<std::size_t>(std::distance(m_pDataRootNode->GetDependencies().begin(),
                                                                             m_pDataRootNode->GetDependencies().end()))
                                   : 0;
    // Pointer targets are hung on the root and are not dependencies of the node that mentions
    // them, so the loop above does not queue them. A changed root count shows that this round
    // added some.
    if (rootCount != lastRootCount) {
      lastRootCount = rootCount;
      std::vector<CPlcObject*> gained(m_indirectReferences.begin(), m_indirectReferences.end());
      // Sorting by name keeps the queue independent of the order in which the set hands out its
      // pointers.
      std::sort(gained.begin(), gained.end(),
                [](const CPlcObject* a, const CPlcObject* b) { return a->GetName() < b->GetName(); });
      for (CPlcObject* object : gained)
        if (visited.insert(object).second) work.AddTail(object);
    }
  }

  CPlcDependencyMatrix matrix(dataMap, m_pFiles->GetDepsLstFilePtr(), L"-- DATA --");
  if (!matrix.Build()) return false;
  // This is a reference to the build set's own list, so ComputeOrder fills the module directly and
  // nothing is copied back afterwards.
  CPlcObjList& order = m_pModule->AccessBuildSet().AccessDataAllocationOrder();
  const bool ordered = matrix.ComputeOrder(order);
  // The root object belongs to this driver: the module's list must never keep it.
  order.Remove(static_cast<CPlcObject*>(&m_dataRoot), false);
  // Tested after the root is removed, so the failing path leaves no pointer to it in the module
  // either. Each recursive type gets an error of its own at its own position.
  if (!ordered) {
    for (CPlcObject* type : matrix.GetRecursiveObjects()) {
      const CSourceRef position = CPlcErrors::MessagePosition(*type);
      m_pErrors->AddError(kErrRecursiveDataType, L'X', &position, type->GetName());
    }
    return false;
  }
  return true;
}

// A contained type must be laid out before its container, so it becomes a dependency of node. A
// pointer target must not: a structure holding a pointer to its own type would depend on itself
// and be reported as recursive.
bool CPlcModulePreprocessor::CollectDataDependencies(const CPlcObjList& vars, CPlcDependencyNode& node,
                                                     CPlcModuleSymbols& symbols) {
  for (CPlcObject* object : vars) {
    const CPlcVar* var = CPlcObject::GetAsVar(static_cast<const CPlcObject*>(object));
    if (var == nullptr) {
      ProgramError(kSource, 4404, L"a variable list holds an object that is no variable");
      return false;
    }
    if (CPlcObject* type = FindDataType(*var, false, symbols)) {
      node.AddDependency(type);
    } else if (CPlcObject* pointed = FindDataType(*var, true, symbols)) {
      // Reached through a pointer or reference: it needs storage but imposes no order.
      if (m_pDataRootNode != nullptr) m_pDataRootNode->AddDependency(pointed);
      m_indirectReferences.insert(pointed);
    }
  }
  return true;
}

// Makes one node per object of list, in list order. The caller owns whatever is in nodes on
// return, also when the result is false.
bool CPlcModulePreprocessor::GetDependentDataList(const CPlcObjList& list, std::list<CPlcDependencyNode*>& nodes,
                                                  CPlcModuleSymbols& symbols) {
  nodes.clear();
  for (CPlcObject* object : list) {
    auto* node = new CPlcDependencyNode(object);
    // Stored before it is filled, so that an early return below still leaves the node where the
    // caller can delete it.
    nodes.push_back(node);
    bool ok = true;
    if (const CPlcStruct* structure = object->GetAsStruct()) {
      ok = CollectDataDependencies(structure->GetElementsList(), *node, symbols);
      // A base structure counts like a contained one and so comes earlier in the order. A name
      // that finds no structure adds no edge and is not reported here.
      if (ok && !structure->GetExtends().IsEmpty())
        if (CPlcObject* base = CPlcObject::GetAsStruct(
                symbols.ObjectClassSearch(structure->GetExtends().Get().GetString(), PLCOBJ_STRUCT)))
          node->AddDependency(base);
    } else if (const CPlcFunction* function = object->GetAsFunction()) {
      ok = CollectDataDependencies(function->GetExternalVars(), *node, symbols);
    } else if (const CPlcFunctionBlock* block = object->GetAsFunctionBlock()) {
      ok = CollectDataDependencies(block->GetVarList(), *node, symbols) &&
           CollectDataDependencies(block->GetConstList(), *node, symbols) &&
           CollectDataDependencies(block->GetTempVarsList(), *node, symbols) &&
           CollectDataDependencies(block->GetGeneratedVarsList(), *node, symbols) &&
           CollectDataDependencies(block->GetInputVars(), *node, symbols) &&
           CollectDataDependencies(block->GetOutputVars(), *node, symbols) &&
           CollectDataDependencies(block->GetInOutVars(), *node, symbols) &&
           CollectDataDependencies(block->GetExternalVars(), *node, symbols);
      // Methods get no node of their own; the types their variables need are charged to the block.
      for (CPlcObject* methodObject : block->GetMethods()) {
        const CPlcMethod* method = methodObject->GetAsMethod();
        if (method == nullptr || !ok) continue;
        ok = CollectDataDependencies(method->GetVarList(), *node, symbols) &&
             CollectDataDependencies(method->GetTempVarsList(), *node, symbols) &&
             CollectDataDependencies(method->GetGeneratedVarsList(), *node, symbols) &&
             CollectDataDependencies(method->GetInputVars(), *node, symbols);
      }
      if (ok && !block->GetExtends().IsEmpty())
        if (CPlcObject* base = CPlcObject::GetAsFunctionBlock(
                symbols.ObjectClassSearch(block->GetExtends().Get().GetString(), PLCOBJ_FB)))
          node->AddDependency(base);
    } else {
      ProgramError(kSource, 4405, L"an object to allocate is neither a structure nor a function block");
      return false;
    }
    if (!ok) return false;
    node->Compact();
  }
  return true;
}

// Moves unreached objects from the module's lists into unused, without deleting them here.
void CPlcModulePreprocessor::OptimizePLCModule(CPlcDependencyMap& pouMap, CPlcDependencyMap& dataMap,
                                               CPlcUnusedObjectsSet& unused) {
  // A forced allocation forces its object to stay, reached or not.
  const std::unordered_set<const CPlcObject*> held = ObjectsTheModuleRefersTo(*m_pModule);
  CPlcObjList& structs = m_pModule->AccessStructsList();
  for (auto it = structs.begin(); it != structs.end();) {
    CPlcObject* structure = *it;
    if (dataMap.Find(structure) != nullptr || held.count(structure) != 0) {
      ++it;
      continue;
    }
    // Remove returns the position to go on from, so the iterator is not advanced as well. The
    // object has to outlive its removal because it goes into unused next.
    it = structs.Remove(it, false);
    unused.insert(structure);
  }
  for (CPlcObjList* list : {&m_pModule->AccessProgramsList(), &m_pModule->AccessFunctionBlocksList(),
                            &m_pModule->AccessFunctionsList()}) {
    for (auto it = list->begin(); it != list->end();) {
      CPlcObject* object = *it;
      const CPlcProgram* unit = object->GetAsPOU();
      // A unit with uneditable code stays even when no map holds it.
      bool keep = unit != nullptr && unit->IsUneditableCode();
      if (!keep) keep = pouMap.Find(object) != nullptr;
      // A function block can be needed for its data alone, for instance as the type of a structure
      // element, and then the data map is the place to find it.
      if (!keep && object->IsFunctionBlock()) keep = dataMap.Find(object) != nullptr;
      if (!keep) keep = held.count(object) != 0;
      if (keep) {
        ++it;
        continue;
      }
      it = list->Remove(it, false);
      unused.insert(object);
    }
  }
}
