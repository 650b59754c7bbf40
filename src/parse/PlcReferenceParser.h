#pragma once
// Variable references written as text, for the watch and debug functions of
// the host: a path of elements such as a.b[i,2]^.c, where an element may be
// indexed, dereferenced or a member of the one before it.
//
// CPlcReferenceParser::ResolveReference steps over such a text one element at
// a time and tells what kind of element it met. CPlcVarInstanceParser turns a
// reference written inside a function block, program or method into a
// template in which every variable of that unit is marked with "(%)", so that
// the same reference can be given for any instance of the unit.

#include "platform/CString.h"

class CPlcProgram;

// What ResolveReference found out about one element.
class CReferenceElementAttributes {
 public:
  CReferenceElementAttributes() = default;
  CReferenceElementAttributes(const CReferenceElementAttributes&) = default;
  CReferenceElementAttributes(CReferenceElementAttributes&&) noexcept = default;
  CReferenceElementAttributes& operator=(const CReferenceElementAttributes&) = default;
  CReferenceElementAttributes& operator=(CReferenceElementAttributes&&) noexcept = default;

  // Clears all seven attributes.
  void Initialize() { *this = CReferenceElementAttributes(); }

  // The element lies inside brackets; kept from one element to the next.
  bool IsIndex() const { return m_bIndex; }
  void SetIndexAttribute(bool on) { m_bIndex = on; }
  // The element is preceded by "@".
  bool IsPointer() const { return m_bPointer; }
  void SetPointerAttribute(bool on) { m_bPointer = on; }
  // The element contains "^".
  bool IsReference() const { return m_bReference; }
  void SetReferenceAttribute(bool on) { m_bReference = on; }
  // The element is followed by "[".
  bool IsArray() const { return m_bArray; }
  void SetArrayAttribute(bool on) { m_bArray = on; }
  // Inside brackets, the element contains "." (an index that is a path).
  bool IsComplex() const { return m_bComplex; }
  void SetComplex(bool on) { m_bComplex = on; }
  // The "[" after the element is closed by "]^" later in the text.
  bool IsReferenceToArrayElement() const { return m_bReferenceToArrayElement; }
  void SetReferenceToArrayElementAttribute(bool on) { m_bReferenceToArrayElement = on; }
  // The element follows a ".".
  bool IsSubElement() const { return m_bSubElement; }
  void SetSubElement(bool on) { m_bSubElement = on; }

 private:
  bool m_bIndex = false;
  bool m_bPointer = false;
  bool m_bReference = false;
  bool m_bArray = false;
  bool m_bComplex = false;
  bool m_bReferenceToArrayElement = false;
  bool m_bSubElement = false;
};

class CPlcReferenceParser {
 public:
  CPlcReferenceParser() {}
  CPlcReferenceParser(const CPlcReferenceParser&) {}
  CPlcReferenceParser& operator=(const CPlcReferenceParser&) { return *this; }
  ~CPlcReferenceParser() {}

  // Reads the element that begins at position (blanks before it skipped) and
  // leaves position after it. The index attribute is kept from the previous
  // call, the other six are set anew. True when the element is not empty; a
  // null text or a position outside the text gives false and reads nothing.
  static bool ResolveReference(const wchar_t* text, int& position, CString& element,
                               CReferenceElementAttributes& attributes);
};

class CPlcVarInstanceParser {
 public:
  CPlcVarInstanceParser(const wchar_t* reference, const CPlcProgram* unit);
  CPlcVarInstanceParser(const CPlcVarInstanceParser&) = default;
  CPlcVarInstanceParser(CPlcVarInstanceParser&&) noexcept = default;
  CPlcVarInstanceParser& operator=(const CPlcVarInstanceParser&) = default;
  CPlcVarInstanceParser& operator=(CPlcVarInstanceParser&&) noexcept = default;
  ~CPlcVarInstanceParser() = default;

  // The definition is the reference with "(%)" in front of every element
  // that names a variable of the unit (a function block, a program, or a
  // method, whose owning function block is then used). Members and other
  // units' variables stay unmarked. False, after an internal error, for a
  // method whose owner is no function block; the reference is then kept
  // unmarked.
  bool SetVarDefinition(const wchar_t* reference, const CPlcProgram* unit);

  // The definition with every "(%)" replaced by the instance path, which
  // includes its trailing ".".
  CString GetInstancedVarDef(const wchar_t* instance) const;

  // The definition marks at least one variable.
  bool ContainsInstanceName() const;

  const CString& GetVarDefinition() const { return m_strVarDefinition; }

  // The mark put in front of the unit's variables.
  static constexpr const wchar_t* kInstanceMark = L"(%)";

 private:
  CString m_strVarDefinition;
};
