/*
 * Implements the tagged value of a compared field and the tree record of a compared pair. A value
 * is interpreted through its kind, which both the display text and the equality test switch on. A
 * record keeps its two items in pointer-sized slots, and its type decides whether a slot holds a
 * pointer or an integer id; constructors and getters report a mismatch through ProgramError. The
 * constructors that take lists move the caller's fields and sub-items into the record, so a tree
 * is built from the inside out.
 */
#include "core/CompareDiff.h"

#include <cstdint>

#include "platform/ProgramError.h"

// ---- CCompareValue ---------------------------------------------------------

const CString& CCompareValue::EmptyText() {
  // A static object lets GetText return a reference that stays valid after the call even when the
  // value is not a text.
  static const CString empty;
  return empty;
}

CString CCompareValue::ToString() const {
  CString text;
  switch (kind_) {
    case Text: return text_;
    case Bool: return CString(u_ ? L"true" : L"false");
    case UInt: text.Format(L"%u", u_); return text;
    case Int16:
    case Int: text.Format(L"%d", i_); return text;
    case Empty: break;
  }
  return text;
}

bool CCompareValue::operator==(const CCompareValue& o) const {
  // Kinds have to match before values do: Int16 5 and Int 5 both display as "5" yet are unequal.
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Text: return text_ == o.text_;
    case Bool:
    case UInt: return u_ == o.u_;
    case Int16:
    case Int: return i_ == o.i_;
    case Empty: return true;
  }
  return false;
}

// ---- CCompareDiffItem ------------------------------------------------------

namespace {
// Widening through intptr_t keeps the sign, so id -1 survives the round trip through SlotId.
const void* IdSlot(int id) { return reinterpret_cast<const void*>(static_cast<std::intptr_t>(id)); }
int SlotId(const void* p) { return static_cast<int>(reinterpret_cast<std::intptr_t>(p)); }
}  // namespace

CCompareDiffItem::CCompareDiffItem(int id1, int id2, DiffItemType type)
    : m_item1(IdSlot(id1)), m_item2(IdSlot(id2)), m_type(type) {
  if (type != DIFF_NETWORK) ProgramError("CompareDiffItem", 18);
}

CCompareDiffItem::CCompareDiffItem(int id1, int id2, DiffItemType type, std::list<CCompareDiffField>& fields,
                                   std::list<CCompareDiffItem>& subItems)
    : m_item1(IdSlot(id1)), m_item2(IdSlot(id2)), m_type(type) {
  if (type != DIFF_NETWORK) ProgramError("CompareDiffItem", 24);
  // Splicing relinks the nodes without copying them and leaves the caller's list empty, ready for
  // the next record.
  m_fields.splice(m_fields.end(), fields);
  m_subItems.splice(m_subItems.end(), subItems);
}

CCompareDiffItem::CCompareDiffItem(const void* item1, const void* item2, DiffItemType type)
    : m_item1(item1), m_item2(item2), m_type(type) {
  if (type == DIFF_NETWORK) ProgramError("CompareDiffItem", 30);
}

CCompareDiffItem::CCompareDiffItem(const void* item1, const void* item2, DiffItemType type,
                                   std::list<CCompareDiffField>& fields, std::list<CCompareDiffItem>& subItems)
    : m_item1(item1), m_item2(item2), m_type(type) {
  if (type == DIFF_NETWORK) ProgramError("CompareDiffItem", 42);
  m_fields.splice(m_fields.end(), fields);
  m_subItems.splice(m_subItems.end(), subItems);
}

CCompareDiffItem::CCompareDiffItem(const CPlcObject* obj1, const CPlcObject* obj2, DiffItemType type)
    : m_item1(obj1), m_item2(obj2), m_type(type) {}

CCompareDiffItem::CCompareDiffItem(const CPlcObject* obj1, const CPlcObject* obj2, DiffItemType type,
                                   std::list<CCompareDiffField>& fields, std::list<CCompareDiffItem>& subItems)
    : m_item1(obj1), m_item2(obj2), m_type(type) {
  m_fields.splice(m_fields.end(), fields);
  m_subItems.splice(m_subItems.end(), subItems);
}

enuCompareStatus CCompareDiffItem::GetDiffStatus() const {
  // The first side is tested first, so a record with both slots null reports COMPARE_ONLY_SECOND.
  if (m_item1 == nullptr) return COMPARE_ONLY_SECOND;
  if (m_item2 == nullptr) return COMPARE_ONLY_FIRST;
  return COMPARE_BOTH;
}

const void* CCompareDiffItem::GetObject1() const {
  if (m_type == DIFF_NETWORK) ProgramError("CompareDiffItem", 91);
  return m_item1;
}

const void* CCompareDiffItem::GetObject2() const {
  if (m_type == DIFF_NETWORK) ProgramError("CompareDiffItem", 97);
  return m_item2;
}

int CCompareDiffItem::GetID1() const {
  if (m_type != DIFF_NETWORK) ProgramError("CompareDiffItem", 103);
  return SlotId(m_item1);
}

int CCompareDiffItem::GetID2() const {
  if (m_type != DIFF_NETWORK) ProgramError("CompareDiffItem", 109);
  return SlotId(m_item2);
}

const CPlcObject* CCompareDiffItem::GetPlcObject1() const {
  if (m_type != DIFF_OBJECT) ProgramError("CompareDiffItem", 115);
  // A void pointer may only be cast back to the type it was made from, so DIFF_OBJECT records must
  // be built from CPlcObject pointers.
  return static_cast<const CPlcObject*>(m_item1);
}

const CPlcObject* CCompareDiffItem::GetPlcObject2() const {
  if (m_type != DIFF_OBJECT) ProgramError("CompareDiffItem", 121);
  return static_cast<const CPlcObject*>(m_item2);
}
