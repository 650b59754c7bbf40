#pragma once
// Building blocks of an initial value: one value (a number, a string, a
// constant name or expression still to be resolved, the address of a
// variable, or a nested initial value), the repeat count of an element, and
// the element itself (one unnamed value or the named member values of one
// structure).

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/PLCNumericValue.h"
#include "core/PlcIdent.h"
#include "platform/CString.h"
#include "platform/SharedString.h"

class CPlcVar;
class CPlcInit;

enum InitKType {
  INITK_UNDEF = 0,
  INITK_NUM = 1,
  INITK_STR = 2,
  INITK_SYM = 3,
  INITK_ADR = 4,
  INITK_SUBINIT = 5,
  INITK_ARITH = 6,
};

class CPlcInitValue {
 public:
  CPlcInitValue();
  CPlcInitValue(const CPLCNumericValue& value);
  CPlcInitValue(CPlcVar* var);
  CPlcInitValue(const wchar_t* text, InitKType kind);
  CPlcInitValue(const CPlcInitValue& other);
  // Takes over the other's texts and nested value; the source keeps no nested value.
  CPlcInitValue(CPlcInitValue&& other) noexcept;
  CPlcInitValue& operator=(const CPlcInitValue& other);
  CPlcInitValue& operator=(CPlcInitValue&& other) noexcept;
  virtual ~CPlcInitValue();

  // Setting a value keeps its member name.
  void SetValue(const CPLCNumericValue& value);
  void SetValue(CPlcVar* var);
  // Only for INITK_STR, INITK_SYM and INITK_ARITH.
  void SetValue(const wchar_t* text, InitKType kind);

  void SetSubInit(const CPlcInit& init);
  CPlcInit* GetSubInit() const { return m_subInit; }
  void ResetSubInit();

  void SetName(const CPlcIdent& name) { m_name = name; }
  void ClearName() { m_name.Empty(); }
  const CPlcIdent& Name() const { return m_name; }
  InitKType Type() const { return m_type; }
  void SetType(InitKType kind) { m_type = kind; }
  const CPLCNumericValue& Value() const { return m_value; }
  // The type of the literal a number was read from (a TYVAR code: TIME for
  // T#1s, BOOL for TRUE), 0 when not known; a writer that does not know the
  // variable's elementary type (a derived type, a structure member) writes
  // the number in that literal's form.
  int LiteralType() const { return m_literalType; }
  void SetLiteralType(int type) { m_literalType = type; }
  const CString& String() const { return m_text.Get(); }
  CPlcVar* VarAddr() const { return m_var; }
  bool IsVarAddr() const { return m_var != nullptr; }
  bool IsArithmeticExpression() const { return m_type == INITK_ARITH; }

  void Clean();
  bool IsZero() const;
  bool operator==(const CPlcInitValue& other) const;
  bool operator!=(const CPlcInitValue& other) const { return !(*this == other); }
  void Dump(CString& out, int indent) const;

  // The read-only "nothing here" value.
  static const CPlcInitValue& EmptyValue();

 private:
  CPlcIdent m_name;
  InitKType m_type = INITK_UNDEF;
  CPLCNumericValue m_value;
  int m_literalType = 0;
  // Shared by copies: most values (numbers, addresses) have none.
  CSharedString m_text;
  CPlcVar* m_var = nullptr;
  CPlcInit* m_subInit = nullptr;
};

// Repeat count of an element: a number, or a constant name (count 0).
class CPlcInitMultiplicity {
 public:
  CPlcInitMultiplicity() = default;
  CPlcInitMultiplicity(unsigned count) : m_count(count) {}
  CPlcInitMultiplicity(const wchar_t* name) : m_symbolic(name), m_count(0) {}

  void SetValue(unsigned count) {
    m_count = count;
    m_symbolic.Empty();
  }
  void SetValue(const wchar_t* name) {
    m_symbolic.Set(name);
    m_count = 0;
  }
  bool IsSymbolic() const { return m_count == 0; }
  unsigned GetNumericValue() const { return m_count; }
  const CString& GetSymbolicValue() const { return m_symbolic.Get(); }

 private:
  // Shared by copies: most counts are numbers.
  CSharedString m_symbolic;
  unsigned m_count = 1;
};

class CPlcInitElement {
 public:
  CPlcInitElement() = default;
  // A scalar element of one value (without its member name), as Set makes it.
  explicit CPlcInitElement(const CPlcInitValue& value);
  CPlcInitElement(const CPlcInitElement&) = default;
  CPlcInitElement& operator=(const CPlcInitElement&) = default;
  // The source is left without values (lists of elements move them when they grow).
  CPlcInitElement(CPlcInitElement&&) noexcept = default;
  CPlcInitElement& operator=(CPlcInitElement&&) noexcept = default;

  // First value of a scalar element.
  const CPlcInitValue& Get() const;
  void Set(CPlcInitValue value);
  void SetAt(const CPlcIdent& name, const CPlcInitValue& value);
  void SetAt(int index, const CPlcInitValue& value);
  void Add(const CPlcInitValue& value);

  const CPlcInitValue& GetAt(const wchar_t* name) const;
  const CPlcInitValue& operator[](const wchar_t* name) const { return GetAt(name); }
  const CPlcInitValue& GetAt(int index) const;
  const CPlcInitValue& operator[](int index) const { return GetAt(index); }
  // Mutable access for the resolution of symbolic values; null outside the list.
  CPlcInitValue* AccessAt(int index);

  int GetCount() const { return static_cast<int>(m_values.size()); }
  bool IsScalar() const { return m_scalar; }
  const CPlcInitMultiplicity& GetMultiplicity() const { return m_multiplicity; }
  void SetMultiplicity(const CPlcInitMultiplicity& multiplicity) { m_multiplicity = multiplicity; }
  void SetUnitaryMultiplicity() { m_multiplicity.SetValue(1u); }

  bool IsZero() const;
  void Clean();
  bool CompareValues(const CPlcInitElement& other) const;
  void Merge(const CPlcInitElement& other);
  void Dump(CString& out, int indent) const;

  // The read-only "nothing here" element (count 1, no values).
  static const CPlcInitElement& EmptyElement();

 private:
  int FindByName(const CPlcIdent& name) const;

  // The values in order: the first in place (a scalar element has only it,
  // and most elements are scalars), the others in a heap list made with the
  // second one.
  class ValueList {
   public:
    ValueList() = default;
    explicit ValueList(const CPlcInitValue& first) : m_first(first), m_count(1) {}
    ValueList(const ValueList& other)
        : m_first(other.m_first), m_rest(CopyRest(other)), m_count(other.m_count) {}
    ValueList& operator=(const ValueList& other) {
      if (this == &other) return *this;
      // Everything of other is read before anything here goes: other may
      // live inside one of these values.
      std::unique_ptr<std::vector<CPlcInitValue>> rest = CopyRest(other);
      const std::uint32_t count = other.m_count;
      m_first = other.m_first;
      m_rest = std::move(rest);
      m_count = count;
      return *this;
    }
    ValueList(ValueList&& other) noexcept
        : m_first(std::move(other.m_first)), m_rest(std::move(other.m_rest)), m_count(other.m_count) {
      other.m_count = 0;
    }
    ValueList& operator=(ValueList&& other) noexcept {
      if (this == &other) return *this;
      std::unique_ptr<std::vector<CPlcInitValue>> rest = std::move(other.m_rest);
      const std::uint32_t count = other.m_count;
      other.m_count = 0;
      m_first = std::move(other.m_first);
      m_rest = std::move(rest);
      m_count = count;
      return *this;
    }

    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }
    CPlcInitValue& operator[](std::size_t i) { return i == 0 ? m_first : (*m_rest)[i - 1]; }
    const CPlcInitValue& operator[](std::size_t i) const { return i == 0 ? m_first : (*m_rest)[i - 1]; }
    CPlcInitValue& front() { return m_first; }
    const CPlcInitValue& front() const { return m_first; }
    void push_back(const CPlcInitValue& value) {
      if (m_count == 0) {
        m_first = value;
      } else {
        if (!m_rest) m_rest = std::make_unique<std::vector<CPlcInitValue>>();
        m_rest->push_back(value);
      }
      ++m_count;
    }
    void push_back(CPlcInitValue&& value) {
      if (m_count == 0) {
        m_first = std::move(value);
      } else {
        if (!m_rest) m_rest = std::make_unique<std::vector<CPlcInitValue>>();
        m_rest->push_back(std::move(value));
      }
      ++m_count;
    }
    void emplace_back() { push_back(CPlcInitValue()); }
    void clear() {
      m_first = CPlcInitValue();
      m_rest.reset();
      m_count = 0;
    }
    // Read-only walk by position (the list may grow during a walk of another list).
    class const_iterator {
     public:
      const_iterator(const ValueList* list, std::size_t at) : m_list(list), m_at(at) {}
      const CPlcInitValue& operator*() const { return (*m_list)[m_at]; }
      const_iterator& operator++() {
        ++m_at;
        return *this;
      }
      bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

     private:
      const ValueList* m_list;
      std::size_t m_at;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_count); }

   private:
    static std::unique_ptr<std::vector<CPlcInitValue>> CopyRest(const ValueList& other) {
      return other.m_rest && !other.m_rest->empty() ? std::make_unique<std::vector<CPlcInitValue>>(*other.m_rest)
                                                    : nullptr;
    }

    CPlcInitValue m_first;
    std::unique_ptr<std::vector<CPlcInitValue>> m_rest;
    std::uint32_t m_count = 0;
  };

  CPlcInitMultiplicity m_multiplicity;
  ValueList m_values;
  bool m_scalar = true;
};
