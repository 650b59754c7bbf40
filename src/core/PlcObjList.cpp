#include "core/PlcObjList.h"

#include <iterator>
#include <vector>

#include "platform/ProgramError.h"

namespace {

const std::list<CPlcObject*>& EmptyObjectList() {
  static const std::list<CPlcObject*> empty;
  return empty;
}

// Removes the first occurrence of obj from a names entry; true when found.
bool EraseOne(std::list<CPlcObject*>& entry, const CPlcObject* obj) {
  for (auto it = entry.begin(); it != entry.end(); ++it)
    if (*it == obj) {
      entry.erase(it);
      return true;
    }
  return false;
}

}  // namespace

// ---- construction ---------------------------------------------------------------

CPlcObjList::CPlcObjList(bool referenceList, bool uniqueNames, const wchar_t* name)
    : m_bReferenceList(referenceList),
      m_bUniqueNames(uniqueNames),
      m_bCursorInvalid(true),
      m_nCursorIndex(0),
      m_cursor(Base::cend()),
      m_strListName(name) {}

CPlcObjList::CPlcObjList(bool referenceList, const wchar_t* name) : CPlcObjList(referenceList, false, name) {}

CPlcObjList::CPlcObjList(const CPlcObjList& other, const wchar_t* name)
    : CPlcObjList(true, other.m_bUniqueNames, name) {
  *this = other;
}

CPlcObjList::CPlcObjList(CPlcObjList&& other) noexcept
    : Base(),
      m_bReferenceList(other.m_bReferenceList),
      m_bUniqueNames(other.m_bUniqueNames),
      m_bCursorInvalid(true),
      m_nCursorIndex(0),
      m_cursor(Base::cend()),
      m_strListName(std::move(other.m_strListName)),
      m_names((other.SettleIndex(), std::move(other.m_names))) {
  Base::swap(static_cast<Base&>(other));
  other.m_names.clear();
  other.m_strListName.Empty();
  other.InvalidateCursor();
  if (m_bReferenceList)
    TakeRegistrations(&other);
  else
    for (CPlcObject* obj : static_cast<Base&>(*this)) obj->m_pParentList = this;
}

CPlcObjList& CPlcObjList::operator=(const CPlcObjList& other) {
  if (&other == this) return *this;
  Reset();
  m_bReferenceList = true;
  m_bUniqueNames = other.m_bUniqueNames;
  for (CPlcObject* obj : other) AddTail(obj);
  return *this;
}

CPlcObjList& CPlcObjList::operator=(CPlcObjList&& other) noexcept {
  if (&other == this) return *this;
  Reset();
  other.SettleIndex();
  Base::swap(static_cast<Base&>(other));
  m_names = std::move(other.m_names);
  m_bReferenceList = other.m_bReferenceList;
  m_bUniqueNames = other.m_bUniqueNames;
  m_strListName = std::move(other.m_strListName);
  InvalidateCursor();
  other.m_names.clear();
  other.m_strListName.Empty();
  other.InvalidateCursor();
  if (m_bReferenceList)
    TakeRegistrations(&other);
  else
    for (CPlcObject* obj : static_cast<Base&>(*this)) obj->m_pParentList = this;
  return *this;
}

CPlcObjList::~CPlcObjList() { Reset(); }

// ---- adding --------------------------------------------------------------------

bool CPlcObjList::LinkBefore(const_iterator pos, CPlcObject* obj) {
  InvalidateCursor();
  if (obj == nullptr) {
    ProgramError("PlcObjList", __LINE__, L"null object added to a list");
    return false;
  }
  // Appended at the tail of a list without unique names, the object is
  // filed under its name on the next look-up (see SettleIndex).
  const bool deferIndex = !m_bUniqueNames && pos == end();
  if (!deferIndex) SettleIndex();
  if (m_bUniqueNames) {
    auto found = m_names.find(obj->GetName().GetEncoding());
    if (found != m_names.end() && !found->second.empty()) return false;
  }
  if (!m_bReferenceList && obj->m_pParentList != nullptr) {
    // One owner only: deleting it from two lists would free it twice. The
    // object stays with the list that owns it.
    ProgramError("PlcObject", 1403);
    return false;
  }
  const const_iterator node = Base::insert(pos, obj);
  if (deferIndex)
    ++m_nUnindexed;
  else
    IndexObject(obj);
  if (m_bReferenceList)
    RegisterNode(node, obj);
  else
    obj->m_pParentList = this;
  return true;
}

bool CPlcObjList::AddHead(CPlcObject* obj) { return LinkBefore(begin(), obj); }

bool CPlcObjList::AddTail(CPlcObject* obj) { return LinkBefore(end(), obj); }

bool CPlcObjList::AddHead(const CPlcObjList* other) {
  if (other == nullptr) return true;
  // A snapshot, so that a list can be added to itself.
  const std::vector<CPlcObject*> objects(other->begin(), other->end());
  bool all = true;
  for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    if (!AddHead(*it)) all = false;
  return all;
}

bool CPlcObjList::AddTail(const CPlcObjList* other) {
  if (other == nullptr) return true;
  const std::vector<CPlcObject*> objects(other->begin(), other->end());
  bool all = true;
  for (CPlcObject* obj : objects)
    if (!AddTail(obj)) all = false;
  return all;
}

bool CPlcObjList::InsertBefore(const_iterator before, CPlcObject* obj) { return LinkBefore(before, obj); }

bool CPlcObjList::InsertBefore(CPlcObject* before, CPlcObject* obj) {
  InvalidateCursor();
  const_iterator it = FindItem(before);
  if (it == end()) return false;
  return InsertBefore(it, obj);
}

bool CPlcObjList::InsertAfter(const_iterator after, CPlcObject* obj) {
  if (after == end()) return AddTail(obj);
  return InsertBefore(std::next(after), obj);
}

// ---- name index --------------------------------------------------------------------

void CPlcObjList::IndexObject(CPlcObject* obj) {
  SettleIndex();
  m_names[obj->GetName().GetEncoding()].push_back(obj);
}

void CPlcObjList::SettleIndex() const {
  if (m_nUnindexed == 0) return;
  auto it = Base::cend();
  std::advance(it, -static_cast<std::ptrdiff_t>(m_nUnindexed));
  m_nUnindexed = 0;
  for (; it != Base::cend(); ++it) m_names[(*it)->GetName().GetEncoding()].push_back(*it);
}

void CPlcObjList::UnindexObject(CPlcObject* obj) {
  SettleIndex();
  auto entry = m_names.find(obj->GetName().GetEncoding());
  bool removed = false;
  if (entry == m_names.end()) {
    ProgramError("PlcObjList", 761);
  } else if (entry->second.size() > 1) {
    removed = EraseOne(entry->second, obj);
    if (!removed) ProgramError("PlcObjList", 771);
  } else if (entry->second.size() == 1 && entry->second.front() == obj) {
    m_names.erase(entry);
    removed = true;
  } else {
    ProgramError("PlcObjList", 771);
  }
  if (removed) return;
  // The object is indexed under a key it no longer has: drop it from wherever
  // it is, so that no look-up returns an object that left the list.
  for (auto it = m_names.begin(); it != m_names.end(); ++it)
    if (EraseOne(it->second, obj)) {
      if (it->second.empty()) m_names.erase(it);
      return;
    }
}

void CPlcObjList::ReKey(CPlcObject* obj, const CString& oldKey) {
  SettleIndex();
  auto entry = m_names.find(oldKey);
  if (entry != m_names.end() && EraseOne(entry->second, obj)) {
    if (entry->second.empty()) m_names.erase(entry);
  } else {
    UnindexObject(obj);
  }
  IndexObject(obj);
}

void CPlcObjList::KeyChanged(CPlcObject* obj, const CString& oldKey) {
  if (obj->m_pParentList != nullptr) obj->m_pParentList->ReKey(obj, oldKey);
  RekeyReferences(obj, oldKey);
}

void CPlcObjList::RekeyReferences(CPlcObject* obj, const CString& oldKey) {
  if (obj->m_referenceNodes.empty() || obj->GetName().GetEncoding() == oldKey) return;
  for (const auto& [list, node] : obj->m_referenceNodes) list->MoveReferenceKey(obj, oldKey);
}

void CPlcObjList::MoveReferenceKey(CPlcObject* obj, const CString& oldKey) {
  // One occurrence per call: a list that holds the object twice is called twice.
  SettleIndex();
  auto entry = m_names.find(oldKey);
  if (entry == m_names.end() || !EraseOne(entry->second, obj)) return;
  if (entry->second.empty()) m_names.erase(entry);
  IndexObject(obj);
}

// ---- reference registrations ------------------------------------------------------

void CPlcObjList::RegisterNode(const_iterator node, CPlcObject* obj) { obj->m_referenceNodes.emplace_back(this, node); }

void CPlcObjList::UnregisterNode(const_iterator node, CPlcObject* obj) {
  auto& nodes = obj->m_referenceNodes;
  for (auto it = nodes.begin(); it != nodes.end(); ++it)
    if (it->first == this && it->second == node) {
      nodes.erase(it);
      return;
    }
}

void CPlcObjList::UnregisterAll(CPlcObject* obj) {
  obj->m_referenceNodes.erase_if([this](const auto& entry) { return entry.first == this; });
}

void CPlcObjList::DropReferenceNode(const_iterator node) {
  InvalidateCursor();
  SettleIndex();
  CPlcObject* obj = *node;
  Base::erase(node);
  UnindexObject(obj);
}

void CPlcObjList::TakeRegistrations(const CPlcObjList* from) {
  for (CPlcObject* obj : static_cast<Base&>(*this))
    for (auto& entry : obj->m_referenceNodes)
      if (entry.first == from) entry.first = this;
}

// ---- removing --------------------------------------------------------------------

CPlcObjList::iterator CPlcObjList::Remove(const_iterator it, bool del) {
  InvalidateCursor();
  if (it == end()) return end();
  SettleIndex();
  CPlcObject* obj = *it;
  if (m_bReferenceList) UnregisterNode(it, obj);
  const_iterator next = Base::erase(it);
  UnindexObject(obj);
  if (!m_bReferenceList) {
    if (obj->m_pParentList == this) {
      obj->m_pParentList = nullptr;
      if (del) delete obj;
    } else {
      // Another list owns it: it stays alive there.
      ProgramError("PlcObjList", 489);
    }
  }
  return next;
}

bool CPlcObjList::Remove(CPlcObject* obj, bool del) {
  InvalidateCursor();
  const_iterator it = FindItem(obj);
  if (it == end()) return false;
  Remove(it, del);
  return true;
}

bool CPlcObjList::Remove(int index, bool del) {
  CPlcObject* obj = (*this)[static_cast<unsigned>(index)];
  if (obj == nullptr) return false;
  return Remove(obj, del);
}

CPlcObject* CPlcObjList::ExtractHead() {
  if (empty()) return nullptr;
  CPlcObject* obj = front();
  Remove(begin(), false);
  return obj;
}

void CPlcObjList::EmptyAll(bool deleteOwned, int parentCheckLine) {
  InvalidateCursor();
  // The list is emptied first, so that nothing a deleted object does can see
  // it half-way.
  Base taken;
  taken.swap(static_cast<Base&>(*this));
  m_names.clear();
  m_nUnindexed = 0;
  if (m_bReferenceList) {
    for (CPlcObject* obj : taken) UnregisterAll(obj);
    return;
  }
  for (CPlcObject* obj : taken) {
    if (obj->m_pParentList != this) {
      ProgramError("PlcObjList", parentCheckLine);
      continue;  // another list owns it
    }
    obj->m_pParentList = nullptr;
    if (deleteOwned) delete obj;
  }
}

void CPlcObjList::Reset() { EmptyAll(true, 540); }

void CPlcObjList::RemoveAllElements() { EmptyAll(false, 520); }

void CPlcObjList::DetachDestroyed(CPlcObject* obj) {
  InvalidateCursor();
  SettleIndex();
  for (const_iterator it = begin(); it != end();) {
    if (*it == obj) {
      it = Base::erase(it);
      UnindexObject(obj);
    } else {
      ++it;
    }
  }
}

// ---- renaming and replacing -----------------------------------------------------------

bool CPlcObjList::Rename(CPlcObject* obj, const CPlcIdent& newName) {
  InvalidateCursor();
  SettleIndex();
  if (FindItem(obj) == end()) return false;
  const CString oldKey = obj->GetName().GetEncoding();
  if (m_bReferenceList) {
    // The object is renamed through its owning list when it has one; every
    // reference list that holds it, this one included, then files it under
    // the new key.
    obj->SetName(newName);
    RekeyReferences(obj, oldKey);
    return true;
  }
  UnindexObject(obj);
  if (obj->m_pParentList == this) {
    obj->m_pParentList = nullptr;
    obj->SetName(newName);
    obj->m_pParentList = this;
  } else {
    ProgramError("PlcObjList", 585);
    obj->SetName(newName);
  }
  IndexObject(obj);
  RekeyReferences(obj, oldKey);
  return true;
}

bool CPlcObjList::Rename(CPlcObject* obj, const wchar_t* newName) { return Rename(obj, CPlcIdent(newName)); }

bool CPlcObjList::Replace(CPlcObject* oldObj, CPlcObject* newObj) {
  InvalidateCursor();
  SettleIndex();
  auto it = Base::begin();
  while (it != Base::end() && *it != oldObj) ++it;
  if (it == Base::end()) return false;
  if (newObj == oldObj) return true;
  if (newObj == nullptr) {
    ProgramError("PlcObjList", __LINE__, L"null object given to Replace");
    return false;
  }
  if (!m_bReferenceList && newObj->m_pParentList != nullptr) {
    // The new object is owned already (by another list or this one).
    ProgramError("PlcObject", 1403);
    return false;
  }
  if (m_bReferenceList) UnregisterNode(it, oldObj);
  *it = newObj;
  UnindexObject(oldObj);
  IndexObject(newObj);
  if (m_bReferenceList) RegisterNode(it, newObj);
  if (!m_bReferenceList) {
    newObj->m_pParentList = this;
    if (oldObj->m_pParentList == this) {
      oldObj->m_pParentList = nullptr;
      delete oldObj;
    } else {
      ProgramError("PlcObjList", 617);
    }
  }
  return true;
}

// ---- moving and copying in ---------------------------------------------------------------

bool CPlcObjList::MoveFrom(CPlcObjList* other, bool toHead) {
  InvalidateCursor();
  if (other == nullptr || other == this) return true;
  Base taken;
  taken.swap(static_cast<Base&>(*other));
  other->m_names.clear();
  other->m_nUnindexed = 0;
  other->InvalidateCursor();
  if (other->m_bReferenceList)
    for (CPlcObject* obj : taken) other->UnregisterAll(obj);
  std::vector<CPlcObject*> refused;
  bool all = true;
  for (CPlcObject* obj : taken) {
    if (!other->m_bReferenceList && obj->m_pParentList == other) obj->m_pParentList = nullptr;
    const bool ok = toHead ? AddHead(obj) : AddTail(obj);
    if (!ok) {
      all = false;
      if (!other->m_bReferenceList) refused.push_back(obj);
    }
  }
  // What this list refused stays with the owning list it came from, so that
  // nothing is left without an owner.
  for (CPlcObject* obj : refused) other->LinkBefore(other->end(), obj);
  return all;
}

bool CPlcObjList::MoveToTail(CPlcObjList* other) { return MoveFrom(other, false); }

bool CPlcObjList::MoveToHead(CPlcObjList* other) { return MoveFrom(other, true); }

bool CPlcObjList::CopyIn(const CPlcObjList& src, CPlcObject* owner, bool atHead) {
  InvalidateCursor();
  std::vector<CPlcObject*> objects(src.begin(), src.end());
  if (atHead) objects.assign(src.rbegin(), src.rend());
  bool all = true;
  for (CPlcObject* obj : objects) {
    if (m_bUniqueNames) {
      auto found = m_names.find(obj->GetName().GetEncoding());
      if (found != m_names.end() && !found->second.empty()) continue;
    }
    CPlcObject* item = obj;
    if (!m_bReferenceList) {
      item = obj->CreateCopy();
      if (item == nullptr) {
        all = false;
        continue;
      }
      if (owner != nullptr) item->SetOwner(owner);
    } else if (owner != nullptr) {
      ProgramError("PlcObjList", atHead ? 388 : 417);
      return false;
    }
    const bool ok = atHead ? AddHead(item) : AddTail(item);
    if (!ok) {
      all = false;
      if (item != obj) delete item;
    }
  }
  return all;
}

bool CPlcObjList::CopyIn(CPlcObject* obj, CPlcObject* owner) {
  InvalidateCursor();
  if (obj == nullptr) return false;
  if (m_bUniqueNames) {
    auto found = m_names.find(obj->GetName().GetEncoding());
    if (found != m_names.end() && !found->second.empty()) return false;
  }
  CPlcObject* item = obj;
  if (!m_bReferenceList) {
    item = obj->CreateCopy();
    if (item == nullptr) return false;
    if (owner != nullptr) item->SetOwner(owner);
  } else if (owner != nullptr) {
    ProgramError("PlcObjList", 447);
    return false;
  }
  if (AddTail(item)) return true;
  if (item != obj) delete item;
  return false;
}

// ---- order and flags ---------------------------------------------------------------------

void CPlcObjList::Reverse() {
  InvalidateCursor();
  SettleIndex();
  Base::reverse();
}

void CPlcObjList::SetAllReadOnly(bool readOnly) {
  for (CPlcObject* obj : *this) obj->SetReadOnly(readOnly);
}

void CPlcObjList::SetAllHidden(bool hidden) {
  for (CPlcObject* obj : *this) obj->SetHidden(hidden);
}

// ---- access -----------------------------------------------------------------------------

CPlcObject* CPlcObjList::operator[](unsigned index) const {
  if (index >= size()) return nullptr;
  if (m_bCursorInvalid || index < m_nCursorIndex) {
    m_cursor = begin();
    m_nCursorIndex = 0;
    m_bCursorInvalid = false;
  }
  while (m_nCursorIndex < index) {
    ++m_cursor;
    ++m_nCursorIndex;
  }
  return *m_cursor;
}

CPlcObject* CPlcObjList::GetHead() const {
  if (empty()) {
    ProgramError("PlcObjList", __LINE__, L"GetHead of an empty list");
    return nullptr;
  }
  return front();
}

CPlcObject* CPlcObjList::GetTail() const {
  if (empty()) {
    ProgramError("PlcObjList", __LINE__, L"GetTail of an empty list");
    return nullptr;
  }
  return back();
}

CPlcObject* CPlcObjList::GetNext(const_iterator& it) const {
  if (it == end()) return nullptr;
  return *it++;
}

CPlcObjList::iterator CPlcObjList::FindIndex(int index) const {
  if (static_cast<unsigned>(index) >= size()) return end();
  (*this)[static_cast<unsigned>(index)];
  return m_cursor;
}

CPlcObjList::iterator CPlcObjList::FindItem(const CPlcObject* obj) const {
  for (const_iterator it = begin(); it != end(); ++it)
    if (*it == obj) return it;
  return end();
}

CPlcObject* CPlcObjList::FindByName(const CPlcIdent& name) const {
  SettleIndex();
  auto found = m_names.find(name.GetEncoding());
  if (found == m_names.end() || found->second.empty()) return nullptr;
  return found->second.front();
}

CPlcObject* CPlcObjList::FindByName(const wchar_t* name) const { return FindByName(CPlcIdent(name)); }

const std::list<CPlcObject*>& CPlcObjList::FindByNameMultiple(const CPlcIdent& name) const {
  SettleIndex();
  auto found = m_names.find(name.GetEncoding());
  return found == m_names.end() ? EmptyObjectList() : found->second;
}

const std::list<CPlcObject*>& CPlcObjList::FindByNameMultiple(const wchar_t* name) const {
  return FindByNameMultiple(CPlcIdent(name));
}

// ---- compare -------------------------------------------------------------------------------

int CPlcObjList::CompareList(const CPlcObjList& other, enuCompareType type, bool byPosition, DiffItemType itemType,
                             std::list<CCompareDiffItem>& items) const {
  SettleIndex();
  other.SettleIndex();
  int total = 0;
  const CPlcObject* const none = nullptr;
  auto comparePair = [&](const CPlcObject* a, const CPlcObject* b) {
    std::list<CCompareDiffField> fields;
    std::list<CCompareDiffItem> subItems;
    total += a->Compare(*b, type, fields, subItems);
    if (!fields.empty() || !subItems.empty()) items.emplace_back(a, b, itemType, fields, subItems);
  };

  if (byPosition) {
    const unsigned count = static_cast<unsigned>(size());
    for (unsigned i = 0; i < count; ++i) {
      const CPlcObject* a = (*this)[i];
      const CPlcObject* b = other[i];
      if (b != nullptr) {
        comparePair(a, b);
      } else {
        items.emplace_back(a, none, itemType);
        ++total;
      }
    }
    for (unsigned i = count; i < other.size(); ++i) {
      items.emplace_back(none, other[i], itemType);
      ++total;
    }
    return total;
  }

  for (const CPlcObject* a : *this) {
    const CPlcObject* b = other.FindByName(a->GetName());
    if (b != nullptr) {
      comparePair(a, b);
    } else {
      items.emplace_back(a, none, itemType);
      ++total;
    }
  }
  // Objects of the other list whose key this list lacks. This runs even when
  // the counts agree and every object was found: with repeated keys ({A, A}
  // against {A, B}) the other list can still hold an unmatched object.
  for (const CPlcObject* b : other) {
    auto found = m_names.find(b->GetName().GetEncoding());
    if (found == m_names.end() || found->second.empty()) {
      items.emplace_back(none, b, itemType);
      ++total;
    }
  }
  return total;
}
