#pragma once
// The list of SFC chart objects: a CStdList of object pointers with a flag
// that says whether the list owns its elements, and a cached cursor that makes
// ascending walks by index cost one step each.
//
// Copying a list (alone or inside a block, network or chart) gives a
// reference list over the same elements: only the list that was copied
// deletes them. Assigning into a list first releases what it owned. Moving
// hands the elements and the ownership over.

#include "core/StdList.h"

class CPlcSFCObject;

class CPlcSFCObjList : private CStdList<CPlcSFCObject*> {
  using Base = CStdList<CPlcSFCObject*>;

 public:
  using iterator = Base::iterator;
  using const_iterator = Base::const_iterator;

  explicit CPlcSFCObjList(bool referenceList);
  CPlcSFCObjList(const CPlcSFCObjList& other);
  CPlcSFCObjList(CPlcSFCObjList&& other) noexcept;
  CPlcSFCObjList& operator=(const CPlcSFCObjList& other);
  CPlcSFCObjList& operator=(CPlcSFCObjList&& other) noexcept;
  virtual ~CPlcSFCObjList();

  bool IsReferenceList() const { return m_bReferenceList; }

  // Empties the list; an owning list deletes its elements.
  void Reset();
  // Empties the list without deleting anything.
  void RemoveAll();

  // The element at the index, or null when the index is not below the count.
  CPlcSFCObject* operator[](unsigned long index) const;
  // The first element whose name equals the text (CPlcSFCObject::CompareName), or null.
  CPlcSFCObject* FindEl(const wchar_t* name) const;
  // Dump(deep) of every element in order.
  void Dump(bool deep) const;

  // Adding, counting and walking as CStdList.
  void AddTail(CPlcSFCObject* object);
  void AddHead(CPlcSFCObject* object);
  // Removes and returns the first or last element without deleting it; an empty list throws.
  CPlcSFCObject* RemoveHead();
  CPlcSFCObject* RemoveTail();
  using Base::GetCount;
  using Base::GetHead;
  using Base::GetHeadPosition;
  using Base::GetNext;
  using Base::GetSize;
  using Base::GetTail;
  using Base::IsEmpty;
  using Base::empty;
  using Base::size;
  iterator begin() { return Base::begin(); }
  iterator end() { return Base::end(); }
  const_iterator begin() const { return Base::begin(); }
  const_iterator end() const { return Base::end(); }

 private:
  void InvalidateCursor() const { m_bCursorValid = false; }
  void DeleteOwned();

  bool m_bReferenceList;
  mutable bool m_bCursorValid = false;
  mutable unsigned long m_nCursorIndex = 0;
  mutable const_iterator m_cursor;
};
