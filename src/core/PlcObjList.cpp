#include "core/PlcObjList.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/Prefetch.h"
#include "platform/ProgramError.h"

// Hosts walk the lists with std::list<CPlcObject*> iterators: the pooled
// nodes must not change their type.
static_assert(std::is_same_v<CPlcObjList::const_iterator, std::list<CPlcObject*>::const_iterator> &&
              std::is_same_v<CPlcObjList::const_reverse_iterator, std::list<CPlcObject*>::const_reverse_iterator>);

namespace {

// Lists up to this long are emptied without fetching ahead; the objects a
// longer list fetches ahead of the one being deleted.
constexpr std::size_t kShortList = 16;
constexpr std::size_t kAhead = 12;

// Asks for the cache lines of an object that its destructor reads (an
// instruction, the largest object of long lists, spans up to three).
inline void PrefetchObject(const CPlcObject* obj) { PrefetchLines(obj, 3 * 64); }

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

// A copy of a list's sequence, so that a list can be added to itself; short
// lists (most are) are copied to the stack.
class Snapshot {
 public:
  explicit Snapshot(const CPlcObjList& list) : m_count(list.size()) {
    if (m_count > kInline) {
      m_heap.assign(list.begin(), list.end());
      m_data = m_heap.data();
    } else {
      std::copy(list.begin(), list.end(), m_inline);
    }
  }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  CPlcObject* const* begin() const { return m_data; }
  CPlcObject* const* end() const { return m_data + m_count; }

 private:
  static constexpr std::size_t kInline = 32;
  std::size_t m_count;
  CPlcObject* m_inline[kInline];
  std::vector<CPlcObject*> m_heap;
  CPlcObject** m_data = m_inline;
};

}  // namespace

// ---- construction ---------------------------------------------------------------

CPlcObjList::CPlcObjList(bool referenceList, bool uniqueNames, const wchar_t* name)
    : CPlcObjList(referenceList, uniqueNames, CSharedString(name)) {}

CPlcObjList::CPlcObjList(bool referenceList, const wchar_t* name) : CPlcObjList(referenceList, false, name) {}

CPlcObjList::CPlcObjList(bool referenceList, bool uniqueNames, const CSharedString& name)
    : m_bReferenceList(referenceList),
      m_bUniqueNames(uniqueNames),
      m_bCursorInvalid(true),
      m_nCursorIndex(0),
      m_cursor(Base::cend()),
      m_strListName(name) {}

CPlcObjList::CPlcObjList(bool referenceList, const CSharedString& name) : CPlcObjList(referenceList, false, name) {}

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
      m_strListName(std::move(other.m_strListName)) {
  other.SettleIndex();
  Base::swap(static_cast<Base&>(other));
  m_pSlots = std::move(other.m_pSlots);
  m_nSlotShift = other.m_nSlotShift;
  m_nFiled = static_cast<std::uint32_t>(other.m_nFiled);
  TakeNameView(other);
  other.ClearNames();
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
  m_pSlots = std::move(other.m_pSlots);
  m_nSlotShift = other.m_nSlotShift;
  m_nFiled = static_cast<std::uint32_t>(other.m_nFiled);
  TakeNameView(other);
  m_bReferenceList = other.m_bReferenceList;
  m_bUniqueNames = other.m_bUniqueNames;
  m_strListName = std::move(other.m_strListName);
  InvalidateCursor();
  other.ClearNames();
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
  if (m_bUniqueNames && FindKey(obj->GetName().GetEncoding()) != nullptr) return false;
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

bool CPlcObjList::AddTail(CPlcObject* obj) {
  // Most objects are appended to an owning list without unique names by the
  // code that just made them: no look-up is due (the index files the object
  // on its next use, see SettleIndex) and no reference record is kept. An
  // append leaves the cursor valid, as it moves no node before it.
  if (obj != nullptr && !m_bUniqueNames && !m_bReferenceList && obj->m_pParentList == nullptr) {
    Base::push_back(obj);
    ++m_nUnindexed;
    obj->m_pParentList = this;
    return true;
  }
  return LinkBefore(end(), obj);
}

bool CPlcObjList::AddHead(const CPlcObjList* other) {
  if (other == nullptr) return true;
  const Snapshot objects(*other);
  bool all = true;
  for (auto it = objects.end(); it != objects.begin();)
    if (!AddHead(*--it)) all = false;
  return all;
}

bool CPlcObjList::AddTail(const CPlcObjList* other) {
  if (other == nullptr) return true;
  const Snapshot objects(*other);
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

std::size_t CPlcObjList::KeyHash(const CString& key) {
  // Two characters a step; the final fold brings the upper half, where the
  // second character of each step lands, down to the table position.
  const std::wstring& text = key.str();
  const wchar_t* p = text.data();
  std::size_t n = text.size();
  constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdull;
  std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ n;
  for (; n >= 2; n -= 2, p += 2) {
    const std::uint64_t pair =
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint64_t>(static_cast<std::uint32_t>(p[1])) << 32;
    hash = (hash ^ pair) * kMultiplier;
  }
  if (n != 0) hash = (hash ^ static_cast<std::uint32_t>(p[0])) * kMultiplier;
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

inline CPlcObject* CPlcObjList::FindFiled(const CString& key, std::size_t hash) const {
  if (m_nFiled == 0) return nullptr;
  const std::wstring& text = key.str();
  const std::size_t mask = SlotMask();
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const NameSlot& slot = m_pSlots[i];
    if (slot.obj == nullptr) return nullptr;
    if (slot.hash == hash && slot.obj->GetName().GetEncoding().str() == text) return slot.obj;
  }
}

CPlcObject* CPlcObjList::FindFilledKey(const CString& key) const {
  SettleIndex();
  if (m_nFiled == 0) return nullptr;
  return FindFiled(key, KeyHash(key));
}

std::size_t CPlcObjList::SlotOf(const CPlcObject* obj, std::size_t hash) const {
  if (m_nFiled == 0) return npos;
  const std::size_t mask = SlotMask();
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const NameSlot& slot = m_pSlots[i];
    if (slot.obj == nullptr) return npos;
    if (slot.obj == obj && slot.hash == hash) return i;
  }
}

void CPlcObjList::PutSlot(std::size_t hash, CPlcObject* obj) const {
  const std::size_t capacity = m_pSlots ? SlotMask() + 1 : 0;
  if ((m_nFiled + 1) * 2 > capacity) {
    // At most half full, so that a look-up of a missing key ends soon.
    std::size_t grown = capacity == 0 ? 8 : capacity * 2;
    while ((m_nFiled + m_nUnindexed + 1) * 2 > grown) grown *= 2;
    std::unique_ptr<NameSlot[]> old = std::move(m_pSlots);
    m_pSlots = std::make_unique<NameSlot[]>(grown);
    m_nSlotShift = static_cast<std::uint8_t>(std::countr_zero(grown));
    if (old) {
      // Each run of occupied slots is copied from its start, so that the
      // objects of one key keep the order in which they were filed.
      std::size_t first = 0;
      while (old[first].obj != nullptr) ++first;
      for (std::size_t n = 0, i = first; n < capacity; ++n, i = (i + 1) & (capacity - 1)) {
        if (old[i].obj == nullptr) continue;
        std::size_t j = old[i].hash & SlotMask();
        while (m_pSlots[j].obj != nullptr) j = (j + 1) & SlotMask();
        m_pSlots[j] = old[i];
      }
    }
  }
  std::size_t j = hash & SlotMask();
  while (m_pSlots[j].obj != nullptr) j = (j + 1) & SlotMask();
  m_pSlots[j] = NameSlot{hash, obj};
  ++m_nFiled;
}

void CPlcObjList::EraseSlot(std::size_t slot) {
  // Later slots of the run move back into the gap when their probe sequence
  // passes it; this keeps every run without holes and in filing order.
  std::size_t gap = slot;
  for (std::size_t j = (slot + 1) & SlotMask(); m_pSlots[j].obj != nullptr; j = (j + 1) & SlotMask()) {
    const std::size_t home = m_pSlots[j].hash & SlotMask();
    if (((j - home) & SlotMask()) >= ((j - gap) & SlotMask())) {
      m_pSlots[gap] = m_pSlots[j];
      gap = j;
    }
  }
  m_pSlots[gap] = NameSlot{0, nullptr};
  --m_nFiled;
}

void CPlcObjList::File(CPlcObject* obj) const {
  const CString& key = obj->GetName().GetEncoding();
  PutSlot(KeyHash(key), obj);
  if (m_pNameView) (*m_pNameView)[key].push_back(obj);
}

void CPlcObjList::UnfileFromView(const CString& key, const CPlcObject* obj) {
  if (!m_pNameView) return;
  NameIndex& view = *m_pNameView;
  auto entry = view.find(key);
  if (entry != view.end() && EraseOne(entry->second, obj)) {
    if (entry->second.empty()) view.erase(entry);
    return;
  }
  for (auto it = view.begin(); it != view.end(); ++it)
    if (EraseOne(it->second, obj)) {
      if (it->second.empty()) view.erase(it);
      return;
    }
}

void CPlcObjList::ClearNames() {
  m_pSlots.reset();
  m_nSlotShift = 0;
  m_nFiled = 0;
  m_nUnindexed = 0;
  // A map view that was handed out stays, empty.
  if (m_pNameView) m_pNameView->clear();
}

void CPlcObjList::RefillNameView() const {
  // Made from the table run by run, so that each key's objects are listed
  // in the order they were filed.
  NameIndex& view = *m_pNameView;
  view.clear();
  if (m_nFiled == 0) return;
  std::size_t first = 0;
  while (m_pSlots[first].obj != nullptr) ++first;
  for (std::size_t n = 0, i = first; n <= SlotMask(); ++n, i = (i + 1) & SlotMask())
    if (CPlcObject* obj = m_pSlots[i].obj) view[obj->GetName().GetEncoding()].push_back(obj);
}

void CPlcObjList::TakeNameView(CPlcObjList& other) {
  // Each list keeps its own map view object; only the entries move.
  if (other.m_pNameView) {
    if (!m_pNameView) m_pNameView = std::make_unique<NameIndex>();
    *m_pNameView = std::move(*other.m_pNameView);
    other.m_pNameView->clear();
  } else if (m_pNameView) {
    RefillNameView();
  }
}

void CPlcObjList::IndexObject(CPlcObject* obj) {
  SettleIndex();
  File(obj);
}

void CPlcObjList::SettleIndex() const {
  // The acquire pairs with the release of SettleIndexShared: a list seen
  // settled is seen with its whole table.
  if (m_nUnindexed.Acquire() == 0) return;
  if (s_bSharedLookups) {
    SettleIndexShared();
    return;
  }
  auto it = Base::cend();
  std::advance(it, -static_cast<std::ptrdiff_t>(m_nUnindexed));
  for (; it != Base::cend(); ++it) {
    --m_nUnindexed;  // counts down, so that the table grows once for the whole run
    File(*it);
  }
}

void CPlcObjList::SettleIndexShared() const {
  static std::mutex locks[64];
  std::lock_guard<std::mutex> lock(locks[(reinterpret_cast<std::uintptr_t>(this) >> 6) % 64]);
  const std::uint32_t pending = m_nUnindexed;
  if (pending == 0) return;
  // The count stays until the table is whole, so that a thread that finds
  // it 0 reads a finished table.
  auto it = Base::cend();
  std::advance(it, -static_cast<std::ptrdiff_t>(pending));
  for (; it != Base::cend(); ++it) File(*it);
  m_nUnindexed.Release(0);
}

void CPlcObjList::UnindexObject(CPlcObject* obj) {
  SettleIndex();
  const CString& key = obj->GetName().GetEncoding();
  const std::size_t hash = KeyHash(key);
  bool keyFiled = false;
  if (m_nFiled != 0) {
    for (std::size_t i = hash & SlotMask(); m_pSlots[i].obj != nullptr; i = (i + 1) & SlotMask()) {
      const NameSlot& slot = m_pSlots[i];
      if (slot.hash != hash) continue;
      if (slot.obj == obj) {
        EraseSlot(i);
        UnfileFromView(key, obj);
        return;
      }
      if (!keyFiled && slot.obj->GetName().GetEncoding() == key) keyFiled = true;
    }
  }
  ProgramError("PlcObjList", keyFiled ? 771 : 761);
  // The object is indexed under a key it no longer has: drop it from wherever
  // it is, so that no look-up returns an object that left the list.
  if (m_nFiled != 0)
    for (std::size_t i = 0; i <= SlotMask(); ++i)
      if (m_pSlots[i].obj == obj) {
        EraseSlot(i);
        break;
      }
  UnfileFromView(key, obj);
}

void CPlcObjList::ReKey(CPlcObject* obj, const CString& oldKey) {
  SettleIndex();
  const std::size_t slot = SlotOf(obj, KeyHash(oldKey));
  if (slot != npos) {
    EraseSlot(slot);
    UnfileFromView(oldKey, obj);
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
  if (obj->ReferenceNodes().empty() || obj->GetName().GetEncoding() == oldKey) return;
  for (const auto& [list, node] : obj->ReferenceNodes()) list->MoveReferenceKey(obj, oldKey);
}

void CPlcObjList::MoveReferenceKey(CPlcObject* obj, const CString& oldKey) {
  // One occurrence per call: a list that holds the object twice is called twice.
  SettleIndex();
  const std::size_t slot = SlotOf(obj, KeyHash(oldKey));
  if (slot == npos) return;
  EraseSlot(slot);
  UnfileFromView(oldKey, obj);
  IndexObject(obj);
}

const CPlcObjList::NameIndex& CPlcObjList::GetNameIndex() const {
  SettleIndex();
  if (!m_pNameView) {
    m_pNameView = std::make_unique<NameIndex>();
    RefillNameView();
  }
  return *m_pNameView;
}

// ---- reference registrations ------------------------------------------------------

void CPlcObjList::RegisterNode(const_iterator node, CPlcObject* obj) { obj->ReferenceNodes().emplace_back(this, node); }

void CPlcObjList::UnregisterNode(const_iterator node, CPlcObject* obj) {
  auto nodes = obj->ReferenceNodes();
  for (auto it = nodes.begin(); it != nodes.end(); ++it)
    if (it->first == this && it->second == node) {
      nodes.erase(it);
      return;
    }
}

void CPlcObjList::UnregisterAll(CPlcObject* obj) {
  obj->ReferenceNodes().erase_if([this](const auto& entry) { return entry.first == this; });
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
    for (auto& entry : obj->ReferenceNodes())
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

inline void CPlcObjList::ReleaseOwned(CPlcObject* obj, bool deleteOwned, int parentCheckLine) {
  if (obj->m_pParentList != this) {
    ProgramError("PlcObjList", parentCheckLine);
    return;  // another list owns it
  }
  obj->m_pParentList = nullptr;
  if (deleteOwned) delete obj;
}

void CPlcObjList::EmptyAll(bool deleteOwned, int parentCheckLine) {
  InvalidateCursor();
  // The list is emptied first, so that nothing a deleted object does can see
  // it half-way.
  Base taken;
  taken.swap(static_cast<Base&>(*this));
  ClearNames();
  if (m_bReferenceList) {
    for (CPlcObject* obj : taken) UnregisterAll(obj);
    return;
  }
  if (taken.size() <= kShortList) {
    for (CPlcObject* obj : taken) ReleaseOwned(obj, deleteOwned, parentCheckLine);
    return;
  }
  // Deleting an object first touches it, and the objects of a long list have
  // left the caches by then: the objects a few nodes ahead, and the node
  // after those, are fetched while the current one is deleted, so that their
  // misses overlap. The nodes are given back a run at a time, while the run
  // is still at hand, instead of in one walk at the end.
  constexpr int kRun = 64;
  auto ahead = taken.cbegin();
  for (std::size_t i = 0; i < kAhead; ++i, ++ahead) PrefetchObject(*ahead);
  for (;;) {
    auto it = taken.cbegin();
    for (int n = 0; n < kRun && it != taken.cend(); ++n, ++it) {
      if (ahead != taken.cend()) {
        PrefetchObject(*ahead);
        if (++ahead != taken.cend()) PrefetchLine(&*ahead);
      }
      ReleaseOwned(*it, deleteOwned, parentCheckLine);
    }
    // The last run's nodes go with taken.
    if (it == taken.cend()) break;
    Base done;
    done.splice(done.cend(), taken, taken.cbegin(), it);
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
  other->ClearNames();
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
    if (m_bUniqueNames && FindKey(obj->GetName().GetEncoding()) != nullptr) continue;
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
  if (m_bUniqueNames && FindKey(obj->GetName().GetEncoding()) != nullptr) return false;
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
  if (s_bSharedLookups) return *std::next(begin(), static_cast<std::ptrdiff_t>(index));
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
  if (s_bSharedLookups) return std::next(begin(), index);
  (*this)[static_cast<unsigned>(index)];
  return m_cursor;
}

CPlcObjList::iterator CPlcObjList::FindItem(const CPlcObject* obj) const {
  for (const_iterator it = begin(); it != end(); ++it)
    if (*it == obj) return it;
  return end();
}


CPlcObject* CPlcObjList::FindByName(const wchar_t* name) const {
  // An empty list needs no key.
  if (m_nFiled == 0 && m_nUnindexed == 0) return nullptr;
  return FindFilledKey(CPlcIdent(name).GetEncoding());
}

const std::list<CPlcObject*>& CPlcObjList::FindByNameMultiple(const CPlcIdent& name) const {
  // The lists live in the map view, which stays in step with this list, so
  // that the result follows later changes as the index entry it is.
  const NameIndex& view = GetNameIndex();
  auto found = view.find(name.GetEncoding());
  return found == view.end() ? EmptyObjectList() : found->second;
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
    if (FindKey(b->GetName().GetEncoding()) == nullptr) {
      items.emplace_back(none, b, itemType);
      ++total;
    }
  }
  return total;
}
