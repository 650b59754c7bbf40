#pragma once
// Wide text with the interface the object model was written against.
// All positions and lengths count wchar_t units. Case operations fold the
// ASCII letters only, so results never depend on the process locale.

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Types.h"

class CString;

namespace rkfmt {

// One typed argument of a formatted text. Format reads only the arguments it
// was given, so a placeholder beyond them or of another kind stays harmless.
struct Arg {
  enum Kind { Signed, Unsigned, Real, WideText, NarrowText, WideChar, NarrowChar, Pointer };
  Kind kind = Signed;
  int bits = 32;  // width of an integer argument in its own C++ type
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0.0;
  const wchar_t* ws = nullptr;
  const char* ns = nullptr;
  const void* p = nullptr;
};

template <typename T>
Arg MakeArg(const T& v);

// The formatting engine: typed arguments (count given) or a va_list.
std::wstring FormatTyped(const wchar_t* fmt, const Arg* args, std::size_t count);
std::wstring FormatVaList(const wchar_t* fmt, va_list args);
// Appends the decimal digits of value (a minus sign first when negative).
void AppendDecimal(std::wstring& out, long long value);

}  // namespace rkfmt

using StringTableLookup = const wchar_t* (*)(unsigned id);
// The library's string resource: set when the library starts, read by LoadString.
void SetResourceHandle(StringTableLookup lookup);
StringTableLookup GetResourceHandle();

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(const wchar_t* text) : s_(text ? text : L"") {}
  CString(const wchar_t* text, int length) : s_(text ? std::wstring(text, length > 0 ? length : 0) : std::wstring()) {}
  CString(wchar_t ch, int repeat = 1) : s_(repeat > 0 ? repeat : 0, ch) {}
  // Narrow text is UTF-8 throughout the library.
  CString(const char* text);
  CString(const char* text, int length);
  CString(const std::wstring& text) : s_(text) {}
  CString(std::wstring&& text) : s_(std::move(text)) {}
  CString(std::wstring_view text) : s_(text) {}
  explicit CString(const std::string& utf8);

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const wchar_t* text) { s_ = text ? text : L""; return *this; }
  CString& operator=(wchar_t ch) { s_.assign(1, ch); return *this; }
  CString& operator=(const char* text) { *this = CString(text); return *this; }

  // Access
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  wchar_t GetAt(int index) const;
  void SetAt(int index, wchar_t ch);
  wchar_t operator[](int index) const { return GetAt(index); }
  operator const wchar_t*() const { return s_.c_str(); }
  const wchar_t* GetString() const { return s_.c_str(); }
  const std::wstring& str() const { return s_; }
  std::wstring& str() { return s_; }

  // Extraction (arguments are clamped as MFC does)
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(const wchar_t* chars) const;
  CString SpanExcluding(const wchar_t* chars) const;
  CString Tokenize(const wchar_t* tokens, int& start) const;

  // Search: -1 when not found
  int Find(wchar_t ch, int start = 0) const;
  int Find(const wchar_t* sub, int start = 0) const;
  int ReverseFind(wchar_t ch) const;
  int FindOneOf(const wchar_t* chars) const;

  // Modification
  int Replace(wchar_t oldCh, wchar_t newCh);
  int Replace(const wchar_t* oldText, const wchar_t* newText);
  int Remove(wchar_t ch);
  int Insert(int index, wchar_t ch);
  int Insert(int index, const wchar_t* text);
  int Delete(int index, int count = 1);
  CString& Trim();
  CString& Trim(wchar_t ch);
  CString& Trim(const wchar_t* chars);
  CString& TrimLeft();
  CString& TrimLeft(wchar_t ch);
  CString& TrimLeft(const wchar_t* chars);
  CString& TrimRight();
  CString& TrimRight(wchar_t ch);
  CString& TrimRight(const wchar_t* chars);
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  void Truncate(int length);
  void Append(const wchar_t* text) { if (text) s_ += text; }
  void Append(const wchar_t* text, int length) { if (text && length > 0) s_.append(text, length); }
  void AppendChar(wchar_t ch) { s_ += ch; }
  // The decimal digits of value, with a minus sign when negative: what
  // AppendFormat(L"%d", value) writes, without the formatting engine.
  void AppendDecimal(long long value);
  void SetString(const wchar_t* text) { s_ = text ? text : L""; }
  void SetString(const wchar_t* text, int length) { s_ = text && length > 0 ? std::wstring(text, length) : std::wstring(); }

  // Comparison: <0, 0, >0
  int Compare(const wchar_t* other) const;
  int CompareNoCase(const wchar_t* other) const;
  int Collate(const wchar_t* other) const { return Compare(other); }
  int CollateNoCase(const wchar_t* other) const { return CompareNoCase(other); }

  // Formatting with the Windows wide rules: %s wide, %S narrow, %c wide,
  // l/ll/I64 accepted, the argument's own width decides.
  template <typename... A>
  void Format(const wchar_t* fmt, const A&... args) {
    const rkfmt::Arg list[] = {rkfmt::Arg(), rkfmt::MakeArg(args)...};
    s_ = rkfmt::FormatTyped(fmt, list + 1, sizeof...(A));
  }
  template <typename... A>
  void AppendFormat(const wchar_t* fmt, const A&... args) {
    const rkfmt::Arg list[] = {rkfmt::Arg(), rkfmt::MakeArg(args)...};
    s_ += rkfmt::FormatTyped(fmt, list + 1, sizeof...(A));
  }
  void FormatV(const wchar_t* fmt, va_list args);
  void AppendFormatV(const wchar_t* fmt, va_list args);

  // String-table access through the library's resource handle.
  BOOL LoadString(UINT id);
  BOOL LoadString(StringTableLookup resource, UINT id);

  // Raw buffer access
  wchar_t* GetBuffer();
  wchar_t* GetBuffer(int minLength);
  wchar_t* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }

  CString& operator+=(const CString& other) { s_ += other.s_; return *this; }
  CString& operator+=(const wchar_t* text) { if (text) s_ += text; return *this; }
  CString& operator+=(wchar_t ch) { s_ += ch; return *this; }
  CString& operator+=(const char* text) { s_ += CString(text).s_; return *this; }

  friend CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
  friend CString operator+(const CString& a, const wchar_t* b) { CString r(a); r += b; return r; }
  friend CString operator+(const wchar_t* a, const CString& b) { CString r(a); r += b; return r; }
  friend CString operator+(const CString& a, wchar_t b) { CString r(a); r += b; return r; }
  friend CString operator+(wchar_t a, const CString& b) { CString r(a); r += b; return r; }

  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const wchar_t* b) { return a.Compare(b) == 0; }
  friend bool operator==(const wchar_t* a, const CString& b) { return b.Compare(a) == 0; }
  friend bool operator==(const CString& a, wchar_t b) { return a.s_.size() == 1 && a.s_[0] == b; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
  friend bool operator!=(const wchar_t* a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, wchar_t b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }
  friend bool operator<(const CString& a, const wchar_t* b) { return a.Compare(b) < 0; }
  friend bool operator<(const wchar_t* a, const CString& b) { return b.Compare(a) > 0; }
  friend bool operator>(const CString& a, const CString& b) { return b < a; }
  friend bool operator<=(const CString& a, const CString& b) { return !(b < a); }
  friend bool operator>=(const CString& a, const CString& b) { return !(a < b); }

 private:
  std::wstring s_;
};

template <>
struct std::hash<CString> {
  std::size_t operator()(const CString& s) const noexcept { return std::hash<std::wstring>()(s.str()); }
};

// UTF-8 / UTF-16 conversion (the library's narrow code page is UTF-8).
std::string WideToUtf8(const wchar_t* text, std::size_t length);
// The same into out (emptied first), whose room is reused.
void WideToUtf8(const wchar_t* text, std::size_t length, std::string& out);
std::wstring Utf8ToWide(const char* text, std::size_t length);

// Case folding of the ASCII letters only.
inline wchar_t AsciiToUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }
inline wchar_t AsciiToLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }
inline bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
inline bool IsAsciiAlpha(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
inline bool IsAsciiSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

namespace rkfmt {

template <typename T>
Arg MakeArg(const T& v) {
  using U = std::decay_t<T>;
  Arg a;
  if constexpr (std::is_same_v<U, CString>) {
    a.kind = Arg::WideText; a.ws = v.GetString();
  } else if constexpr (std::is_same_v<U, std::wstring>) {
    a.kind = Arg::WideText; a.ws = v.c_str();
  } else if constexpr (std::is_same_v<U, std::string>) {
    a.kind = Arg::NarrowText; a.ns = v.c_str();
  } else if constexpr (std::is_same_v<U, const wchar_t*> || std::is_same_v<U, wchar_t*>) {
    a.kind = Arg::WideText; a.ws = v;
  } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    a.kind = Arg::NarrowText; a.ns = v;
  } else if constexpr (std::is_same_v<U, wchar_t>) {
    a.kind = Arg::WideChar; a.i = static_cast<std::int64_t>(v); a.u = static_cast<std::uint64_t>(v); a.bits = 16;
  } else if constexpr (std::is_same_v<U, char>) {
    a.kind = Arg::NarrowChar; a.i = static_cast<unsigned char>(v); a.u = static_cast<unsigned char>(v); a.bits = 8;
  } else if constexpr (std::is_same_v<U, bool>) {
    a.kind = Arg::Signed; a.i = v ? 1 : 0; a.u = a.i; a.bits = 32;
  } else if constexpr (std::is_enum_v<U>) {
    using E = std::underlying_type_t<U>;
    return MakeArg(static_cast<E>(v));
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    a.kind = Arg::Signed; a.i = static_cast<std::int64_t>(v); a.u = static_cast<std::uint64_t>(a.i);
    a.bits = static_cast<int>(sizeof(U) * 8);
  } else if constexpr (std::is_integral_v<U>) {
    a.kind = Arg::Unsigned; a.u = static_cast<std::uint64_t>(v); a.i = static_cast<std::int64_t>(a.u);
    a.bits = static_cast<int>(sizeof(U) * 8);
  } else if constexpr (std::is_floating_point_v<U>) {
    a.kind = Arg::Real; a.d = static_cast<double>(v);
  } else if constexpr (std::is_pointer_v<U> || std::is_null_pointer_v<U>) {
    a.kind = Arg::Pointer; a.p = static_cast<const void*>(v);
  } else {
    static_assert(sizeof(U) == 0, "type cannot be formatted");
  }
  return a;
}

}  // namespace rkfmt
