#pragma once
// The lookup machine of name resolution: three layers of scope (object
// lists seen as locals, single objects seen as locals, object lists seen as
// globals), stacked for nested scopes, and an optional fallback that turns a
// literal into a constant.

#include <vector>

#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/PlcObject.h"

class CSymbolContext {
 public:
  using ListLayer = std::vector<const CPlcObjList*>;
  using ObjectLayer = std::vector<CPlcObject*>;

  // Empty stacks, an empty constants list, and a first set of current layers.
  explicit CSymbolContext(bool flag);
  // The copy refers to the other's layers and constants list; it does not
  // own them, and only the source releases them.
  CSymbolContext(const CSymbolContext& other);
  CSymbolContext& operator=(const CSymbolContext& other);
  ~CSymbolContext();

  // Returns the previous value.
  bool SetResolveConstants(bool on);
  bool GetResolveConstants() const { return m_bResolveConstants; }
  bool GetFlag() const { return m_bFlag; }

  // Saves the current layers and starts three new empty ones.
  void PushContext();
  // Makes the most recently saved layers current again.
  void PopContext();
  // Drops every layer and the constants, and starts afresh.
  void ResetContext();

  // Each appends unless already there (pointer comparison).
  bool AddToContext(const CPlcObjList* list);
  bool AddToLocalContext(const CPlcObjList* list);
  bool AddObjectToLocalContext(CPlcObject* object);
  // From the local lists, or else from the globals.
  bool RemoveFromContext(const CPlcObjList* list);
  // Empties the local-list and local-object layers.
  bool RemoveLocalContext();
  bool IsGlobalContext(CPlcObjList* list) const;

  // Local lists, local objects, global lists in this order; then, when
  // resolving constants, a literal as a new constant. foundIn (when given)
  // receives the list of the hit (null for a local object).
  CPlcObject* FindInContext(const CPlcIdent& name, const CPlcObjList** foundIn);

  const CPlcObjList* GetConstants() const { return m_pConstants; }
  int GetDepth() const { return static_cast<int>(m_savedGlobals.size()); }
  const ListLayer* GetGlobalLayer() const { return m_pGlobal; }
  const ListLayer* GetLocalListLayer() const { return m_pLocalLists; }
  const ObjectLayer* GetLocalObjectLayer() const { return m_pLocalObjects; }

 private:
  template <class L>
  L* NewLayer();
  template <class L>
  void FreeLayer(L* layer);
  void FreeAllLayers();
  void FreeConstants();
  void CopyPointers(const CSymbolContext& other);

  bool m_bResolveConstants;
  std::vector<ListLayer*> m_savedGlobals;
  std::vector<ListLayer*> m_savedLocalLists;
  std::vector<ObjectLayer*> m_savedLocalObjects;
  ListLayer* m_pGlobal;
  ListLayer* m_pLocalLists;
  ObjectLayer* m_pLocalObjects;
  CPlcObjList* m_pConstants;
  bool m_bFlag;
  bool Owns(const void* part) const;
  void AddOwned(const void* part) { m_owned.push_back(part); }
  // False when part is not owned.
  bool ReleaseOwned(const void* part);

  // What this context allocated itself and so releases; a copy starts with
  // nothing. A few entries (three per scope level and the constants).
  std::vector<const void*> m_owned;
};
