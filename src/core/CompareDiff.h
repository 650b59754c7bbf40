#pragma once
// Records of a model compare: the fields that differ between two items, and a
// tree of item records with the differences found inside them.

#include <cstdint>
#include <list>

#include "platform/CString.h"

class CPlcObject;

// What the two items of a record are. Type 4 items are integers, all others pointers.
enum DiffItemType : int {
  DIFF_OBJECT = 0,          // two CPlcObjects
  DIFF_MODULE = 1,          // two modules
  DIFF_OTHER_2 = 2,         // other pointers
  DIFF_RESOURCE = 3,        // two resources
  DIFF_NETWORK = 4,         // two network numbers of graphical bodies
  DIFF_OTHER_5 = 5,         // other pointers
  DIFF_SFC_STEP = 6,
  DIFF_SFC_TRANSITION = 7,
};

enum enuCompareStatus : int {
  COMPARE_BOTH = 0,         // both items present, they differ
  COMPARE_ONLY_FIRST = 1,   // the second item is missing
  COMPARE_ONLY_SECOND = 2,  // the first item is missing
};

// The mode every Compare passes down unchanged.
enum enuCompareType : int {
  COMPARE_FLAT = 0,         // global variables as one flat list
  COMPARE_GROUPED = 1,      // global variables group by group
};

// The value of a compared field: a text, a flag, an unsigned number (kinds,
// counts), a 16-bit number or an int.
class CCompareValue {
 public:
  enum Kind : std::uint8_t { Empty, Text, Bool, UInt, Int16, Int };

  CCompareValue() = default;
  CCompareValue(const CString& text) : kind_(Text), text_(text) {}
  CCompareValue(const wchar_t* text) : kind_(Text), text_(text) {}
  CCompareValue(bool value) : kind_(Bool), u_(value ? 1u : 0u) {}
  CCompareValue(unsigned int value) : kind_(UInt), u_(value) {}
  CCompareValue(std::int16_t value) : kind_(Int16), i_(value) {}
  CCompareValue(int value) : kind_(Int), i_(value) {}

  static CCompareValue FromText(const CString& text) { return CCompareValue(text); }
  static CCompareValue FromBool(bool value) { return CCompareValue(value); }
  static CCompareValue FromUInt(unsigned int value) { return CCompareValue(value); }
  static CCompareValue FromInt16(std::int16_t value) { return CCompareValue(value); }
  static CCompareValue FromInt(int value) { return CCompareValue(value); }

  Kind GetKind() const { return kind_; }
  bool IsEmpty() const { return kind_ == Empty; }
  // The value in its own kind; another kind gives the neutral value.
  const CString& GetText() const { return kind_ == Text ? text_ : EmptyText(); }
  bool GetBool() const { return kind_ == Bool && u_ != 0; }
  unsigned int GetUInt() const { return kind_ == UInt ? u_ : 0u; }
  int GetInt() const { return (kind_ == Int || kind_ == Int16) ? i_ : 0; }
  // Display text: the text, "true"/"false", or the number in decimal.
  CString ToString() const;

  bool operator==(const CCompareValue& o) const;
  bool operator!=(const CCompareValue& o) const { return !(*this == o); }

 private:
  static const CString& EmptyText();
  Kind kind_ = Empty;
  CString text_;
  unsigned int u_ = 0;
  int i_ = 0;
};

// One differing field: this object's value first, the other's second, and the
// field's key text.
class CCompareDiffField {
 public:
  CCompareDiffField(const CCompareValue& first, const CCompareValue& second, const CString& key)
      : m_first(first), m_second(second), m_key(key) {}

  const CCompareValue& GetFirst() const { return m_first; }
  const CCompareValue& GetSecond() const { return m_second; }
  const CString& GetKey() const { return m_key; }

 private:
  CCompareValue m_first;
  CCompareValue m_second;
  CString m_key;
};

// One compared pair with its differing fields and the differences found inside.
// The record owns its lists; the items are borrowed from the models compared.
class CCompareDiffItem {
 public:
  // Network numbers: the type must be DIFF_NETWORK.
  CCompareDiffItem(int id1, int id2, DiffItemType type);
  CCompareDiffItem(int id1, int id2, DiffItemType type, std::list<CCompareDiffField>& fields,
                   std::list<CCompareDiffItem>& subItems);
  // Other pointers: the type must not be DIFF_NETWORK.
  CCompareDiffItem(const void* item1, const void* item2, DiffItemType type);
  CCompareDiffItem(const void* item1, const void* item2, DiffItemType type, std::list<CCompareDiffField>& fields,
                   std::list<CCompareDiffItem>& subItems);
  // Objects.
  CCompareDiffItem(const CPlcObject* obj1, const CPlcObject* obj2, DiffItemType type);
  CCompareDiffItem(const CPlcObject* obj1, const CPlcObject* obj2, DiffItemType type,
                   std::list<CCompareDiffField>& fields, std::list<CCompareDiffItem>& subItems);

  CCompareDiffItem(const CCompareDiffItem&) = default;
  CCompareDiffItem(CCompareDiffItem&&) noexcept = default;
  CCompareDiffItem& operator=(const CCompareDiffItem&) = default;
  CCompareDiffItem& operator=(CCompareDiffItem&&) noexcept = default;
  ~CCompareDiffItem() = default;

  bool IsValidPtr() const { return m_type != DIFF_NETWORK; }
  enuCompareStatus GetDiffStatus() const;
  DiffItemType GetType() const { return m_type; }

  const void* GetObject1() const;
  const void* GetObject2() const;
  int GetID1() const;
  int GetID2() const;
  const CPlcObject* GetPlcObject1() const;
  const CPlcObject* GetPlcObject2() const;

  const std::list<CCompareDiffField>& GetFields() const { return m_fields; }
  std::list<CCompareDiffField>& AccessFields() { return m_fields; }
  const std::list<CCompareDiffItem>& GetSubItems() const { return m_subItems; }
  std::list<CCompareDiffItem>& AccessSubItems() { return m_subItems; }

 private:
  // Both sides in one pointer-sized slot: a pointer, or an id for network items.
  const void* m_item1 = nullptr;
  const void* m_item2 = nullptr;
  DiffItemType m_type = DIFF_OBJECT;
  std::list<CCompareDiffField> m_fields;
  std::list<CCompareDiffItem> m_subItems;
};
