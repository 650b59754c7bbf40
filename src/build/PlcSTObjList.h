#pragma once
// An ordered list of node pointers with a cached cursor, shared by the ST
// statement tree and the network models. An owning list deletes its
// elements (through their virtual destructors) when they are removed and
// when it is destroyed; a reference list (keep elements) only points at them.
//
// Indexed access walks from a cursor that stays on the element after the
// last one returned, so a loop over ascending indexes after MoveFirst costs
// one step per element; a smaller index restarts at the first element.
//
// Copying a list yields a reference list over the same elements with its
// cursor not placed: each element is deleted once, by its original list.
// Moving a list hands its elements over together with its ownership flag:
// the target owns exactly what the source owned, and the source is left
// empty with its own flag. Assigning into a list first empties it (an owning
// list deletes its elements).
//
// T must offer GetObjectID() (unsigned) and a virtual
// Dump(CTraceContext*, bool) const.
//
// The nodes come from a pool of blocks of their size: a build makes one for
// every expression element and statement it parses.

#include <cstdint>
#include <iterator>
#include <list>
#include <utility>

#include "core/TraceContext.h"
#include "platform/FixedPool.h"

template <typename T>
class CPlcSTObjListT {
 public:
  using Elements = std::list<T*, CFixedPoolAllocator<T*>>;
  using const_iterator = typename Elements::const_iterator;

  explicit CPlcSTObjListT(bool bKeepElements = false) : m_bKeepElements(bKeepElements) {}
  CPlcSTObjListT(const CPlcSTObjListT& other)
      : m_elements(other.m_elements), m_nCount(other.m_nCount), m_bKeepElements(true) {}
  CPlcSTObjListT& operator=(const CPlcSTObjListT& other) {
    if (this == &other) return *this;
    RemoveAll();
    m_elements = other.m_elements;
    m_nCount = other.m_nCount;
    m_bKeepElements = true;
    return *this;
  }
  CPlcSTObjListT(CPlcSTObjListT&& other) noexcept
      : m_elements(std::move(other.m_elements)), m_nCount(other.m_nCount), m_bKeepElements(other.m_bKeepElements) {
    other.m_elements.clear();
    other.m_nCount = 0;
    other.ResetCursor();
  }
  CPlcSTObjListT& operator=(CPlcSTObjListT&& other) noexcept {
    if (this == &other) return *this;
    RemoveAll();
    m_elements.swap(other.m_elements);
    m_nCount = other.m_nCount;
    m_bKeepElements = other.m_bKeepElements;
    other.m_nCount = 0;
    other.ResetCursor();
    ResetCursor();
    return *this;
  }
  ~CPlcSTObjListT() { RemoveAll(); }

  // False for an owning list, true for a reference list.
  bool GetKeepElements() const { return m_bKeepElements; }
  int GetCount() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }

  // Appends at the end (a null element is ignored).
  void AddTail(T* element) {
    if (!element) return;
    m_elements.push_back(element);
    ++m_nCount;
    // A cursor at the list end would no longer be at the end.
    if (m_nCursorIndex >= 0 && m_cursorNode == m_elements.end()) ResetCursor();
  }

  T* GetHead() const { return m_nCount ? m_elements.front() : nullptr; }
  T* GetTail() const { return m_nCount ? m_elements.back() : nullptr; }

  // The element at index, or null at or past the end.
  T* GetAt(unsigned long index) const {
    if (index >= static_cast<unsigned long>(m_nCount)) return nullptr;
    const long i = static_cast<long>(index);
    if (m_nCursorIndex >= 0 && i == m_nCursorIndex) return *m_cursorNode;
    if (m_nCursorIndex < 0 || i < m_nCursorIndex) {
      m_nCursorIndex = 0;
      m_cursorNode = m_elements.begin();
    }
    while (m_nCursorIndex < i) {
      ++m_cursorNode;
      ++m_nCursorIndex;
    }
    T* element = *m_cursorNode;
    ++m_cursorNode;
    ++m_nCursorIndex;
    return element;
  }

  // Places the cursor on the first element (the index stays when the list is empty).
  void MoveFirst() const {
    if (m_nCount == 0) return;
    m_nCursorIndex = 0;
    m_cursorNode = m_elements.begin();
  }

  // Empties the list; an owning list deletes its elements.
  void RemoveAll() {
    Elements elements;
    elements.swap(m_elements);
    m_nCount = 0;
    ResetCursor();
    if (!m_bKeepElements)
      for (T* element : elements) delete element;
  }

  // Unlinks the first occurrence of element (an owning list deletes it).
  // False when the list does not hold it.
  bool Remove(T* element) {
    T* unlinked = Detach(element);
    if (!unlinked) return false;
    if (!m_bKeepElements) delete unlinked;
    return true;
  }

  // Unlinks the last element (an owning list deletes it).
  void RemoveTail() {
    if (m_nCount == 0) return;
    T* element = m_elements.back();
    m_elements.pop_back();
    --m_nCount;
    ResetCursor();
    if (!m_bKeepElements) delete element;
  }

  // Unlinks the first occurrence of element without deleting it; the caller
  // takes it over. Null when the list does not hold it. Either way the
  // cursor is no longer placed.
  T* Detach(T* element) {
    ResetCursor();
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
      if (*it != element) continue;
      m_elements.erase(it);
      --m_nCount;
      return element;
    }
    return nullptr;
  }

  // Moves every element, in order, to the end of target; nothing is
  // deleted and this list is left empty.
  void TransferTo(CPlcSTObjListT& target) {
    if (&target == this || m_nCount == 0) return;
    target.m_elements.splice(target.m_elements.end(), m_elements);
    target.m_nCount += m_nCount;
    target.ResetCursor();
    m_nCount = 0;
    ResetCursor();
  }

  // The first element with the id, or null.
  T* FindById(std::uint32_t id) const {
    for (T* element : m_elements)
      if (element && element->GetObjectID() == id) return element;
    return nullptr;
  }

  const_iterator begin() const { return m_elements.begin(); }
  const_iterator end() const { return m_elements.end(); }

  // One line head per element ("% 6d % 4d:" with its id and index), then
  // the element's own dump.
  void Dump(CTraceContext* context, bool flag) const {
    if (!context) return;
    int index = 0;
    for (T* element : m_elements) {
      context->Print(0, L"% 6d % 4d:", static_cast<int>(element->GetObjectID()), index++);
      element->Dump(context, flag);
    }
  }

 private:
  void ResetCursor() const {
    m_nCursorIndex = -1;
    m_cursorNode = m_elements.end();
  }

  Elements m_elements;
  int m_nCount = 0;
  bool m_bKeepElements;
  mutable long m_nCursorIndex = -1;
  mutable typename Elements::const_iterator m_cursorNode = m_elements.end();
};
