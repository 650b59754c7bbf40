#pragma once
// The container of the object model: an ordered list of object pointers with
// an index from name key to objects. An owning list is the parent list of each
// of its objects and deletes them; a reference list only points at objects that
// some owning list holds. Copying a list gives a reference list.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "core/CompareDiff.h"
#include "core/PlcIdent.h"
#include "core/PlcObject.h"
#include "platform/CString.h"
#include "platform/FixedPool.h"
#include "platform/SharedString.h"

// A count of a list that threads may read while the one that holds the
// list's lock changes it: relaxed loads and stores, and an acquire load and a
// release store where the list's names are filed (see SettleIndex). Written
// only by one thread at a time, so an increment needs no atomic step.
class CPlcObjListCount {
 public:
  CPlcObjListCount() = default;
  CPlcObjListCount(const CPlcObjListCount&) = delete;
  CPlcObjListCount& operator=(const CPlcObjListCount&) = delete;
  operator std::uint32_t() const { return m_value.load(std::memory_order_relaxed); }
  CPlcObjListCount& operator=(std::uint32_t value) {
    m_value.store(value, std::memory_order_relaxed);
    return *this;
  }
  CPlcObjListCount& operator++() { return *this = *this + 1; }
  CPlcObjListCount& operator--() { return *this = *this - 1; }
  std::uint32_t Acquire() const { return m_value.load(std::memory_order_acquire); }
  void Release(std::uint32_t value) { m_value.store(value, std::memory_order_release); }

 private:
  std::atomic<std::uint32_t> m_value{0};
};

// The nodes come from a pool of blocks of their size (a build makes one per
// instruction); the iterators are those of any std::list<CPlcObject*>.
class CPlcObjList : private std::list<CPlcObject*, CFixedPoolAllocator<CPlcObject*>> {
  using Base = std::list<CPlcObject*, CFixedPoolAllocator<CPlcObject*>>;

 public:
  // Iterators never let a caller change which object a node holds: that goes
  // through the list's operations, which keep the name index and ownership.
  using iterator = Base::const_iterator;
  using const_iterator = Base::const_iterator;
  using reverse_iterator = Base::const_reverse_iterator;
  using const_reverse_iterator = Base::const_reverse_iterator;
  using value_type = CPlcObject*;
  using size_type = Base::size_type;
  using NameIndex = std::map<CString, std::list<CPlcObject*>>;

  CPlcObjList(bool referenceList, bool uniqueNames, const wchar_t* name);
  CPlcObjList(bool referenceList, const wchar_t* name);
  // A list whose name is a text that other lists share (see SharedListName).
  CPlcObjList(bool referenceList, bool uniqueNames, const CSharedString& name);
  CPlcObjList(bool referenceList, const CSharedString& name);
  // An empty reference list over the other's objects (operator=).
  CPlcObjList(const CPlcObjList& other, const wchar_t* name = nullptr);
  CPlcObjList(CPlcObjList&& other) noexcept;
  // Reset, then a reference list over the other's objects; the list name is kept.
  CPlcObjList& operator=(const CPlcObjList& other);
  CPlcObjList& operator=(CPlcObjList&& other) noexcept;

  // Virtual operations, in table order.
  virtual ~CPlcObjList();
  virtual bool AddHead(const CPlcObjList* other);
  virtual bool AddHead(CPlcObject* obj);
  virtual bool AddTail(const CPlcObjList* other);
  virtual bool AddTail(CPlcObject* obj);
  virtual void Reverse();
  virtual iterator Remove(const_iterator it, bool del);
  virtual bool Remove(CPlcObject* obj, bool del);
  virtual void Reset();
  virtual bool Rename(CPlcObject* obj, const CPlcIdent& newName);
  virtual void SetAllReadOnly(bool readOnly);

  // Read access of the sequence.
  const_iterator begin() const { return Base::cbegin(); }
  const_iterator end() const { return Base::cend(); }
  const_iterator cbegin() const { return Base::cbegin(); }
  const_iterator cend() const { return Base::cend(); }
  const_reverse_iterator rbegin() const { return Base::crbegin(); }
  const_reverse_iterator rend() const { return Base::crend(); }
  using Base::empty;
  using Base::size;
  CPlcObject* front() const { return Base::front(); }
  CPlcObject* back() const { return Base::back(); }
  int GetCount() const { return static_cast<int>(size()); }
  int GetSize() const { return static_cast<int>(size()); }
  bool IsEmpty() const { return empty(); }

  // Indexed access through the cached cursor: ascending loops cost one step each.
  CPlcObject* operator[](unsigned index) const;
  // First and last object; null (reported) for an empty list.
  CPlcObject* GetHead() const;
  CPlcObject* GetTail() const;
  iterator GetHeadPosition() const { return begin(); }
  CPlcObject* GetAt(const_iterator it) const { return it == end() ? nullptr : *it; }
  // The object at the iterator, which moves on; null without moving at the end.
  CPlcObject* GetNext(const_iterator& it) const;
  iterator FindIndex(int index) const;
  iterator FindItem(const CPlcObject* obj) const;
  bool FindByObject(const CPlcObject* obj) const { return FindItem(obj) != end(); }
  CPlcObject* FindByName(const CPlcIdent& name) const { return FindKey(name.GetEncoding()); }
  CPlcObject* FindByName(const wchar_t* name) const;
  const std::list<CPlcObject*>& FindByNameMultiple(const CPlcIdent& name) const;
  const std::list<CPlcObject*>& FindByNameMultiple(const wchar_t* name) const;

  bool IsTmpList() const { return m_bReferenceList; }
  bool IsUniqueNameList() const { return m_bUniqueNames; }
  const CString& GetListName() const { return m_strListName.Get(); }
  void SetListName(const wchar_t* name) { m_strListName.Set(name); }
  // The index as a map from key to the objects filed under it. It is made on
  // the first call and kept in step with the list from then on.
  const NameIndex& GetNameIndex() const;

  // While set, look-ups of one list may come from several threads at once
  // (the units of a build compiled on several threads read the module's and
  // each other's declarations, and change no list another thread reads):
  // names appended since the last look-up are filed under a lock, and
  // indexed access walks from the head instead of moving the shared cursor.
  // Set and cleared only while no other thread uses any list.
  static void SetSharedLookups(bool shared) { s_bSharedLookups = shared; }
  static bool GetSharedLookups() { return s_bSharedLookups; }

  // Changes of the sequence.
  bool InsertBefore(const_iterator before, CPlcObject* obj);
  bool InsertBefore(CPlcObject* before, CPlcObject* obj);
  bool InsertAfter(const_iterator after, CPlcObject* obj);
  bool Remove(int index, bool del);
  CPlcObject* ExtractHead();
  bool Replace(CPlcObject* oldObj, CPlcObject* newObj);
  bool Rename(CPlcObject* obj, const wchar_t* newName);
  // Empties the list without deleting; parent lists are cleared.
  void RemoveAllElements();
  bool MoveToTail(CPlcObjList* other);
  bool MoveToHead(CPlcObjList* other);
  // An owning list adds copies (whose owner becomes owner when given); a
  // reference list adds the objects themselves and takes no owner.
  bool CopyIn(const CPlcObjList& src, CPlcObject* owner, bool atHead);
  bool CopyIn(CPlcObject* obj, CPlcObject* owner);

  void SetAllHidden(bool hidden);

  // Appends one item per differing or unmatched pair and returns the number of differences.
  int CompareList(const CPlcObjList& other, enuCompareType type, bool byPosition, DiffItemType itemType,
                  std::list<CCompareDiffItem>& items) const;

 private:
  friend class CPlcObject;

  void InvalidateCursor() const { m_bCursorInvalid = true; }
  // Links obj before pos after the unique-name and ownership checks.
  bool LinkBefore(const_iterator pos, CPlcObject* obj);
  void IndexObject(CPlcObject* obj);
  // Files the objects appended at the tail since the last look-up.
  void SettleIndex() const;
  // SettleIndex under the list's lock, for shared look-ups.
  void SettleIndexShared() const;
  static inline bool s_bSharedLookups = false;
  void UnindexObject(CPlcObject* obj);
  // Unlinks every node of an object that is being destroyed (no virtual calls on it).
  void DetachDestroyed(CPlcObject* obj);
  // Moves an object's index entry from oldKey to its current key.
  void ReKey(CPlcObject* obj, const CString& oldKey);
  // An object's key changed from oldKey outside this list's Rename: its
  // owning list and every reference list that holds it file it anew.
  static void KeyChanged(CPlcObject* obj, const CString& oldKey);
  // The reference lists that hold obj move it from oldKey to its current key;
  // a list that did so already is left as it is.
  static void RekeyReferences(CPlcObject* obj, const CString& oldKey);
  void MoveReferenceKey(CPlcObject* obj, const CString& oldKey);
  // A reference list records each of its nodes in the object, so that the
  // object can reach it when renamed or destroyed.
  void RegisterNode(const_iterator node, CPlcObject* obj);
  void UnregisterNode(const_iterator node, CPlcObject* obj);
  void UnregisterAll(CPlcObject* obj);
  // The node of an object that is being destroyed leaves this reference list.
  void DropReferenceNode(const_iterator node);
  // After a move the objects' node records name this list instead of from.
  void TakeRegistrations(const CPlcObjList* from);
  void EmptyAll(bool deleteOwned, int parentCheckLine);
  // One object of the list being emptied: its parent list is cleared and it
  // is deleted when asked, unless another list owns it.
  void ReleaseOwned(CPlcObject* obj, bool deleteOwned, int parentCheckLine);
  bool MoveFrom(CPlcObjList* other, bool toHead);

  // The name index is a hash table of (key hash, object) slots with linear
  // probing: filing an object costs no allocation of its own, and the key is
  // the object's own (compared through GetName().GetEncoding()). Objects
  // filed under one key follow one another along the probe sequence in the
  // order they were filed, which is the order look-ups report them in.
  struct NameSlot {
    std::size_t hash;
    CPlcObject* obj;  // null: a free slot
  };
  static std::size_t KeyHash(const CString& key);
  // The first object filed under key (whose hash is given), or null.
  CPlcObject* FindFiled(const CString& key, std::size_t hash) const;
  // Most look-ups meet an empty list: that answer costs no call.
  CPlcObject* FindKey(const CString& key) const {
    return m_nFiled == 0 && m_nUnindexed == 0 ? nullptr : FindFilledKey(key);
  }
  CPlcObject* FindFilledKey(const CString& key) const;
  // The first slot that holds obj filed with the given hash; npos when none.
  std::size_t SlotOf(const CPlcObject* obj, std::size_t hash) const;
  // Files obj under its current key, in the table and in the map view when there is one.
  void File(CPlcObject* obj) const;
  void PutSlot(std::size_t hash, CPlcObject* obj) const;
  void EraseSlot(std::size_t slot);
  // Drops obj, filed under key, from the map view when there is one.
  void UnfileFromView(const CString& key, const CPlcObject* obj);
  // Forgets every filed object.
  void ClearNames();
  // The map view anew from the table.
  void RefillNameView() const;
  // The other's table was taken: the map view follows.
  void TakeNameView(CPlcObjList& other);
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  // Capacity - 1 of the table; 0 when there is none.
  std::size_t SlotMask() const { return (std::size_t{1} << m_nSlotShift) - 1; }

  // Flags and counts are packed side by side: every unit holds many lists,
  // most of them empty.
  bool m_bReferenceList;
  bool m_bUniqueNames;
  mutable bool m_bCursorInvalid;
  // The name table's capacity is 1 << m_nSlotShift; 0 when there is no table
  // (SlotMask is then 0).
  mutable std::uint8_t m_nSlotShift = 0;
  mutable unsigned m_nCursorIndex;
  mutable CPlcObjListCount m_nFiled;
  // Lists whose names need not be unique file the objects that AddTail
  // appends only when the index is next read or changed: the last
  // m_nUnindexed objects of the list wait to be filed, in list order, which
  // is the order AddTail gave them.
  mutable CPlcObjListCount m_nUnindexed;
  mutable Base::const_iterator m_cursor;
  // Thousands of lists carry one of a few fixed names: copies share the text.
  CSharedString m_strListName;
  // The name index (see NameSlot).
  mutable std::unique_ptr<NameSlot[]> m_pSlots;
  // The index as a map, for GetNameIndex and FindByNameMultiple only.
  mutable std::unique_ptr<NameIndex> m_pNameView;
};

// The one stored text of a fixed list name, for the lists that every unit
// makes: Text is a character array of static storage. The text is made on
// the first call and never changes; lists hold references of their own.
template <const wchar_t* Text>
const CSharedString& SharedListName() {
  static const CSharedString name(Text);
  return name;
}
