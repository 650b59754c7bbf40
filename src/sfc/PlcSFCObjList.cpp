/*
 * Keeps the elements, the ownership flag and the index cursor of a list consistent with one
 * another. Whatever gives up elements goes through DeleteOwned, which deletes them for an owning
 * list, or through RemoveAll, which does not. Changes that shift positions or unlink elements also
 * drop the cursor.
 */
#include "sfc/PlcSFCObjList.h"

#include <iterator>

#include "sfc/PlcSFCObject.h"

CPlcSFCObjList::CPlcSFCObjList(bool referenceList) : m_bReferenceList(referenceList) {}

CPlcSFCObjList::CPlcSFCObjList(const CPlcSFCObjList& other) : Base(other), m_bReferenceList(true) {}

CPlcSFCObjList::CPlcSFCObjList(CPlcSFCObjList&& other) noexcept
    : Base(std::move(static_cast<Base&>(other))), m_bReferenceList(other.m_bReferenceList) {
  other.Base::clear();
  other.m_bReferenceList = true;
  other.InvalidateCursor();
}

CPlcSFCObjList& CPlcSFCObjList::operator=(const CPlcSFCObjList& other) {
  if (this == &other) return *this;
  // A view of this list's own elements changes nothing: releasing them would leave it dangling.
  if (static_cast<const Base&>(*this) == static_cast<const Base&>(other)) return *this;
  // The pointers are copied before the release, because the source list may live inside an element
  // that DeleteOwned destroys.
  Base elements(other);
  DeleteOwned();
  Base::operator=(std::move(elements));
  m_bReferenceList = true;
  InvalidateCursor();
  return *this;
}

CPlcSFCObjList& CPlcSFCObjList::operator=(CPlcSFCObjList&& other) noexcept {
  if (this == &other) return *this;
  DeleteOwned();
  Base::operator=(std::move(static_cast<Base&>(other)));
  m_bReferenceList = other.m_bReferenceList;
  other.Base::clear();
  other.m_bReferenceList = true;
  other.InvalidateCursor();
  InvalidateCursor();
  return *this;
}

CPlcSFCObjList::~CPlcSFCObjList() { DeleteOwned(); }

// The ownership flag stays as it was, so an owning list still owns what is added after a Reset.
void CPlcSFCObjList::DeleteOwned() {
  if (!m_bReferenceList) {
    // Unlink before deleting, so that an element's destructor never sees itself in the list.
    Base elements;
    elements.swap(*this);
    for (CPlcSFCObject* object : elements) delete object;
  }
  Base::clear();
  InvalidateCursor();
}

void CPlcSFCObjList::Reset() { DeleteOwned(); }

void CPlcSFCObjList::RemoveAll() {
  Base::clear();
  InvalidateCursor();
}

CPlcSFCObject* CPlcSFCObjList::operator[](unsigned long index) const {
  if (index >= Base::size()) return nullptr;
  // Restarts from the front when that is the shorter way. With the cursor at 10, index 4 is below
  // 5 and walks 4 steps from the start, while index 7 walks 3 steps back.
  if (!m_bCursorValid || index < m_nCursorIndex / 2) {
    m_cursor = Base::begin();
    m_nCursorIndex = 0;
  }
  if (index >= m_nCursorIndex) {
    std::advance(m_cursor, static_cast<long>(index - m_nCursorIndex));
  } else {
    std::advance(m_cursor, -static_cast<long>(m_nCursorIndex - index));
  }
  m_nCursorIndex = index;
  m_bCursorValid = true;
  return *m_cursor;
}

CPlcSFCObject* CPlcSFCObjList::FindEl(const wchar_t* name) const {
  for (CPlcSFCObject* object : static_cast<const Base&>(*this))
    if (object && object->CompareName(name)) return object;
  return nullptr;
}

void CPlcSFCObjList::Dump(bool deep) const {
  for (CPlcSFCObject* object : static_cast<const Base&>(*this))
    if (object) object->Dump(deep);
}

// Appending shifts no index, so the cursor stays valid.
void CPlcSFCObjList::AddTail(CPlcSFCObject* object) { Base::AddTail(object); }

void CPlcSFCObjList::AddHead(CPlcSFCObject* object) {
  Base::AddHead(object);
  InvalidateCursor();
}

CPlcSFCObject* CPlcSFCObjList::RemoveHead() {
  InvalidateCursor();
  return Base::RemoveHead();
}

CPlcSFCObject* CPlcSFCObjList::RemoveTail() {
  // The cursor may stand on the element about to go.
  InvalidateCursor();
  return Base::RemoveTail();
}
