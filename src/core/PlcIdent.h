#pragma once
// Identifier of the object model: the text as written plus a normalised key
// against which every comparison runs. Two process-wide switches decide how
// keys are made (case folding) and which characters names may contain.

#include <cstdarg>
#include <cstddef>
#include <functional>

#include "platform/CString.h"

class CPlcIdent {
 public:
  CPlcIdent() = default;
  CPlcIdent(const wchar_t* text) { Set(text); }
  CPlcIdent(const CString& text) { Set(text.GetString()); }
  CPlcIdent(const CPlcIdent&) = default;
  CPlcIdent(CPlcIdent&&) noexcept = default;
  ~CPlcIdent() = default;

  // Setting from text stores the text and makes its key under the switches in force.
  void Set(const wchar_t* text);
  // Copying from another identifier copies both strings unchanged.
  void Set(const CPlcIdent& other);
  CPlcIdent& operator=(const wchar_t* text) {
    Set(text);
    return *this;
  }
  CPlcIdent& operator=(const CString& text) {
    Set(text.GetString());
    return *this;
  }
  CPlcIdent& operator=(const CPlcIdent&) = default;
  CPlcIdent& operator=(CPlcIdent&&) noexcept = default;

  template <typename... A>
  void Format(const wchar_t* fmt, const A&... args) {
    m_strName.Format(fmt, args...);
    Encode();
  }
  void FormatV(const wchar_t* fmt, va_list args);

  void Empty() {
    m_strName.Empty();
    m_strEncoded.Empty();
  }
  bool IsEmpty() const { return m_strName.IsEmpty(); }
  int GetLength() const { return m_strName.GetLength(); }

  CString Get() const { return m_strName; }
  const wchar_t* GetString() const { return m_strName.GetString(); }
  // The key: the encoded form when it is not empty, else the name.
  const CString& GetEncoding() const { return m_strEncoded.IsEmpty() ? m_strName : m_strEncoded; }
  // The stored encoded form (empty when it would equal the name).
  const CString& GetEncodedForm() const { return m_strEncoded; }

  bool operator==(const CPlcIdent& o) const { return GetEncoding().str() == o.GetEncoding().str(); }
  bool operator!=(const CPlcIdent& o) const { return !(*this == o); }
  bool operator<(const CPlcIdent& o) const { return GetEncoding().str() < o.GetEncoding().str(); }
  bool operator>(const CPlcIdent& o) const { return o < *this; }
  bool operator==(const wchar_t* text) const { return *this == CPlcIdent(text); }
  bool operator!=(const wchar_t* text) const { return *this != CPlcIdent(text); }
  bool operator<(const wchar_t* text) const { return *this < CPlcIdent(text); }
  bool operator>(const wchar_t* text) const { return *this > CPlcIdent(text); }
  bool operator==(const CString& text) const { return *this == CPlcIdent(text); }
  bool operator!=(const CString& text) const { return *this != CPlcIdent(text); }
  bool operator<(const CString& text) const { return *this < CPlcIdent(text); }
  bool operator>(const CString& text) const { return *this > CPlcIdent(text); }

  // Process-wide switches (false when the library is loaded; set by the host).
  static bool GetCaseSensitivity() { return bCaseSensitivity_; }
  static void SetCaseSensitivity(bool on) { bCaseSensitivity_ = on; }
  static bool GetExtendedIdNames() { return bExtendedNames_; }
  static void SetExtendedIdNames(bool on) { bExtendedNames_ = on; }

  // Static name checks.
  static bool IsUnicodeChar(wchar_t c) { return static_cast<unsigned long>(c) >= 0x80; }
  static bool HasUnicodeChars(const CString& text);
  static bool IsValidNameCharacter(wchar_t c);
  static bool IsValidName(const CString& text);
  static bool IsSeparatorChar(wchar_t c);
  static bool CheckName(const CString& text);
  static bool CheckComplexExpression(const CString& text);
  static CString NormalizeName(const CString& text);

  // Seams to the type table and the keyword tables, which live in higher
  // layers. They start out as DefaultTypeCode and DefaultIsKeyword, which are
  // defined there, so the checks link them in with CPlcIdent however the
  // library is linked; tests may install others:
  // - TypeCodeFn: the type code (TYVAR) a scratch type descriptor gets for the
  //   text; for a pointer (20) or reference (21) the pointed type's code is
  //   stored into *pointedCode (else *pointedCode is set to the code itself).
  // - KeywordFn: whether the text is a reserved word.
  // With a null function the step is left out (no type known, no keyword).
  using TypeCodeFn = int (*)(const CString& text, int* pointedCode);
  using KeywordFn = bool (*)(const CString& text);
  static TypeCodeFn s_pfnTypeCode;
  static KeywordFn s_pfnIsKeyword;
  static void InstallTypeCodeHook(TypeCodeFn fn) { s_pfnTypeCode = fn; }
  static void InstallKeywordHook(KeywordFn fn) { s_pfnIsKeyword = fn; }
  // Defined with the type table (types/PlcType.cpp) and the keyword tables
  // (core/PlcObject.cpp).
  static int DefaultTypeCode(const CString& text, int* pointedCode);
  static bool DefaultIsKeyword(const CString& text);

  static constexpr int kDerivedTypeCode = 18;
  static constexpr int kPointerTypeCode = 20;
  static constexpr int kReferenceTypeCode = 21;

 private:
  void Encode();
  static bool CheckComplexExpressionChar(const CString& text, int index, int& bracket, bool& at, bool& caret);

  CString m_strName;
  CString m_strEncoded;

  static bool bCaseSensitivity_;
  static bool bExtendedNames_;
};

template <>
struct std::hash<CPlcIdent> {
  std::size_t operator()(const CPlcIdent& id) const noexcept { return std::hash<std::wstring>()(id.GetEncoding().str()); }
};
