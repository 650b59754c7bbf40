/*
 * Resolves names against the current scope level, which consists of three layers: local lists,
 * local objects and global lists. PushContext sets the current layers aside and PopContext brings
 * them back, while the Add and Remove methods and FindInContext work on the current layers only.
 * Layers and the constants list are plain pointers that copies of a context share. Whether one is
 * deleted depends on m_owned, where each context records what it allocated itself, so a source
 * must outlive the use of its copies.
 */
#include "core/SymbolContext.h"

#include <algorithm>
#include <memory>

#include "core/LiteralConstant.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {
const char* const kSource = "SymbolContext";
}

bool CSymbolContext::Owns(const void* part) const {
  return std::find(m_owned.begin(), m_owned.end(), part) != m_owned.end();
}

// Takes part off the ownership record without deleting it; a true result obliges the caller to do
// the delete.
bool CSymbolContext::ReleaseOwned(const void* part) {
  // The most recent parts are released first: search from the back.
  for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it) {
    if (*it != part) continue;
    // A reverse iterator's base() lies one element further on, so the step by std::next is needed
    // to erase the match itself. With four entries and a match on the last, it.base() is the end
    // and std::next(it).base() is index 3.
    m_owned.erase(std::next(it).base());
    return true;
  }
  return false;
}

template <class L>
L* CSymbolContext::NewLayer() {
  // A layer must be recorded as owned here, or FreeLayer would never delete it.
  L* layer = new L();
  AddOwned(layer);
  return layer;
}

template <class L>
void CSymbolContext::FreeLayer(L* layer) {
  if (layer == nullptr) return;
  // A layer borrowed from another context fails this test and is left alone, which lets a copy pop
  // or reset without destroying its source's layers.
  if (ReleaseOwned(layer)) delete layer;
}

CSymbolContext::CSymbolContext(bool flag)
    : m_bResolveConstants(false),
      m_pGlobal(nullptr),
      m_pLocalLists(nullptr),
      m_pLocalObjects(nullptr),
      m_pConstants(nullptr),
      m_bFlag(flag) {
  m_pConstants = new CPlcObjList(false, false, nullptr);
  AddOwned(m_pConstants);
  // All three current pointers are still null, so this push saves nothing and the depth starts at
  // 0.
  PushContext();
}

CSymbolContext::CSymbolContext(const CSymbolContext& other)
    : m_bResolveConstants(false),
      m_pGlobal(nullptr),
      m_pLocalLists(nullptr),
      m_pLocalObjects(nullptr),
      m_pConstants(nullptr),
      m_bFlag(false) {
  CopyPointers(other);
}

CSymbolContext& CSymbolContext::operator=(const CSymbolContext& other) {
  // Without this test a self-assignment would free the layers and then copy the nulled pointers.
  if (this == &other) return *this;
  // The own layers and constants must go before CopyPointers overwrites the only pointers to them.
  FreeAllLayers();
  FreeConstants();
  CopyPointers(other);
  return *this;
}

// m_owned is left out on purpose: the pointers are shared, the duty to delete is not. Until the
// copy pushes a level of its own, what it adds to a current layer shows in the source too.
void CSymbolContext::CopyPointers(const CSymbolContext& other) {
  m_bResolveConstants = other.m_bResolveConstants;
  m_savedGlobals = other.m_savedGlobals;
  m_savedLocalLists = other.m_savedLocalLists;
  m_savedLocalObjects = other.m_savedLocalObjects;
  m_pGlobal = other.m_pGlobal;
  m_pLocalLists = other.m_pLocalLists;
  m_pLocalObjects = other.m_pLocalObjects;
  m_pConstants = other.m_pConstants;
  m_bFlag = other.m_bFlag;
}

CSymbolContext::~CSymbolContext() {
  FreeAllLayers();
  FreeConstants();
}

void CSymbolContext::FreeAllLayers() {
  for (ListLayer* layer : m_savedGlobals) FreeLayer(layer);
  for (ListLayer* layer : m_savedLocalLists) FreeLayer(layer);
  for (ObjectLayer* layer : m_savedLocalObjects) FreeLayer(layer);
  m_savedGlobals.clear();
  m_savedLocalLists.clear();
  m_savedLocalObjects.clear();
  FreeLayer(m_pGlobal);
  FreeLayer(m_pLocalLists);
  FreeLayer(m_pLocalObjects);
  m_pGlobal = nullptr;
  m_pLocalLists = nullptr;
  m_pLocalObjects = nullptr;
}

void CSymbolContext::FreeConstants() {
  if (m_pConstants != nullptr && ReleaseOwned(m_pConstants)) delete m_pConstants;
  m_pConstants = nullptr;
}

bool CSymbolContext::SetResolveConstants(bool on) {
  const bool previous = m_bResolveConstants;
  m_bResolveConstants = on;
  return previous;
}

// The three layers are saved together, which keeps the three stacks in step. After construction
// and one more push the depth is 1 and the context owns six layers and the constants list.
void CSymbolContext::PushContext() {
  if (m_pGlobal != nullptr) m_savedGlobals.push_back(m_pGlobal);
  if (m_pLocalLists != nullptr) m_savedLocalLists.push_back(m_pLocalLists);
  if (m_pLocalObjects != nullptr) m_savedLocalObjects.push_back(m_pLocalObjects);
  m_pGlobal = NewLayer<ListLayer>();
  m_pLocalLists = NewLayer<ListLayer>();
  m_pLocalObjects = NewLayer<ObjectLayer>();
}

void CSymbolContext::PopContext() {
  FreeLayer(m_pGlobal);
  FreeLayer(m_pLocalLists);
  FreeLayer(m_pLocalObjects);
  m_pGlobal = nullptr;
  m_pLocalLists = nullptr;
  m_pLocalObjects = nullptr;
  // Popping the first level is reported as an error, and its entries are lost already, as the
  // current layers were freed above.
  if (m_savedGlobals.empty() && m_savedLocalLists.empty() && m_savedLocalObjects.empty()) {
    ProgramError(kSource, 86);
    // Usable, empty layers rather than none.
    m_pGlobal = NewLayer<ListLayer>();
    m_pLocalLists = NewLayer<ListLayer>();
    m_pLocalObjects = NewLayer<ObjectLayer>();
    return;
  }
  if (!m_savedGlobals.empty()) {
    m_pGlobal = m_savedGlobals.back();
    m_savedGlobals.pop_back();
  }
  if (!m_savedLocalLists.empty()) {
    m_pLocalLists = m_savedLocalLists.back();
    m_savedLocalLists.pop_back();
  }
  if (!m_savedLocalObjects.empty()) {
    m_pLocalObjects = m_savedLocalObjects.back();
    m_savedLocalObjects.pop_back();
  }
}

// The resolve-constants setting and the flag survive a reset.
void CSymbolContext::ResetContext() {
  // A context at its first level whose layers are its own empties them and
  // keeps them (and an empty constants list), instead of making new ones.
  if (m_savedGlobals.empty() && m_savedLocalLists.empty() && m_savedLocalObjects.empty() && m_pGlobal != nullptr &&
      m_pLocalLists != nullptr && m_pLocalObjects != nullptr && Owns(m_pGlobal) && Owns(m_pLocalLists) &&
      Owns(m_pLocalObjects)) {
    m_pGlobal->clear();
    m_pLocalLists->clear();
    m_pLocalObjects->clear();
    // The constants list is kept only when it is present, empty and owned; otherwise a new one
    // takes its place.
    if (m_pConstants == nullptr || !m_pConstants->empty() || !Owns(m_pConstants)) {
      FreeConstants();
      m_pConstants = new CPlcObjList(false, false, nullptr);
      AddOwned(m_pConstants);
    }
    return;
  }
  // Reached with saved levels or borrowed layers. Freeing nulls the current pointers, so the push
  // below saves nothing and the depth is 0 again.
  FreeAllLayers();
  FreeConstants();
  m_pConstants = new CPlcObjList(false, false, nullptr);
  AddOwned(m_pConstants);
  PushContext();
}

bool CSymbolContext::AddToContext(const CPlcObjList* list) {
  if (m_pGlobal == nullptr) {
    ProgramError(kSource, 252);
    return false;
  }
  // Lists are searched in the order they were added, so of two lists holding the same name the
  // earlier one wins. Adding a list again does not move it.
  if (std::find(m_pGlobal->begin(), m_pGlobal->end(), list) == m_pGlobal->end()) m_pGlobal->push_back(list);
  return true;
}

bool CSymbolContext::AddToLocalContext(const CPlcObjList* list) {
  if (m_pLocalLists == nullptr) {
    ProgramError(kSource, 275);
    return false;
  }
  if (std::find(m_pLocalLists->begin(), m_pLocalLists->end(), list) == m_pLocalLists->end())
    m_pLocalLists->push_back(list);
  return true;
}

bool CSymbolContext::AddObjectToLocalContext(CPlcObject* object) {
  if (m_pLocalObjects == nullptr) {
    ProgramError(kSource, 264);
    return false;
  }
  if (std::find(m_pLocalObjects->begin(), m_pLocalObjects->end(), object) == m_pLocalObjects->end())
    m_pLocalObjects->push_back(object);
  return true;
}

// Removes one entry per call: a list present among both locals and globals stays global after the
// first call. False without an error report means the current level does not hold it.
bool CSymbolContext::RemoveFromContext(const CPlcObjList* list) {
  if (m_pLocalLists == nullptr || m_pGlobal == nullptr) {
    ProgramError(kSource, 295);
    return false;
  }
  auto local = std::find(m_pLocalLists->begin(), m_pLocalLists->end(), list);
  if (local != m_pLocalLists->end()) {
    m_pLocalLists->erase(local);
    return true;
  }
  auto global = std::find(m_pGlobal->begin(), m_pGlobal->end(), list);
  if (global != m_pGlobal->end()) {
    m_pGlobal->erase(global);
    return true;
  }
  return false;
}

bool CSymbolContext::RemoveLocalContext() {
  if (m_pLocalLists == nullptr || m_pLocalObjects == nullptr) {
    ProgramError(kSource, 324);
    return false;
  }
  m_pLocalLists->clear();
  m_pLocalObjects->clear();
  return true;
}

bool CSymbolContext::IsGlobalContext(CPlcObjList* list) const {
  return m_pGlobal != nullptr && std::find(m_pGlobal->begin(), m_pGlobal->end(), list) != m_pGlobal->end();
}

// Saved levels are not searched, so an outer scope's lists must be added again after a push to
// stay visible. On a miss or a literal constant foundIn is not written, so the caller should set
// it beforehand.
CPlcObject* CSymbolContext::FindInContext(const CPlcIdent& name, const CPlcObjList** foundIn) {
  if (m_pGlobal == nullptr || m_pLocalLists == nullptr || m_pLocalObjects == nullptr) {
    ProgramError(kSource, 156);
    return nullptr;
  }
  for (const CPlcObjList* list : *m_pLocalLists) {
    if (list == nullptr) continue;
    if (CPlcObject* found = list->FindByName(name)) {
      if (foundIn != nullptr) *foundIn = list;
      return found;
    }
  }
  // Single objects have no list to search them, so their encoded names are compared directly.
  const CString& key = name.GetEncoding();
  for (CPlcObject* object : *m_pLocalObjects) {
    if (object != nullptr && object->GetName().GetEncoding() == key) {
      if (foundIn != nullptr) *foundIn = nullptr;
      return object;
    }
  }
  for (const CPlcObjList* list : *m_pGlobal) {
    if (list == nullptr) continue;
    if (CPlcObject* found = list->FindByName(name)) {
      if (foundIn != nullptr) *foundIn = list;
      return found;
    }
  }
  if (!m_bResolveConstants || m_pConstants == nullptr) return nullptr;
  // The constants list is not searched first, so looking up the same literal again builds another
  // variable.
  std::unique_ptr<CPlcVar> constant(MakeLiteralConstant(name.GetString()));
  if (constant == nullptr) return nullptr;
  // If the list refuses the variable, the unique_ptr destroys it on return; once it is accepted,
  // release() keeps it alive for the list and the caller.
  if (!m_pConstants->AddTail(constant.get())) return nullptr;
  return constant.release();
}
