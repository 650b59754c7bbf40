#include "core/PlcIdent.h"

#include "platform/ProgramError.h"

bool CPlcIdent::bCaseSensitivity_ = false;
bool CPlcIdent::bExtendedNames_ = false;
CPlcIdent::TypeCodeFn CPlcIdent::s_pfnTypeCode = &CPlcIdent::DefaultTypeCode;
CPlcIdent::KeywordFn CPlcIdent::s_pfnIsKeyword = &CPlcIdent::DefaultIsKeyword;

namespace {

bool IsAsciiNameLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Bracket states of the access-path automaton.
enum { kBracketNone = 0, kBracketOpen = L'[', kBracketClosed = L']' };

}  // namespace

void CPlcIdent::Set(const wchar_t* text) {
  m_strName = text;
  Encode();
}

void CPlcIdent::Set(const CPlcIdent& other) {
  m_strName = other.m_strName;
  m_strEncoded = other.m_strEncoded;
}

void CPlcIdent::FormatV(const wchar_t* fmt, va_list args) {
  m_strName.FormatV(fmt, args);
  Encode();
}

void CPlcIdent::Encode() {
  m_strEncoded.Empty();
  const std::wstring& name = m_strName.str();
  if (bCaseSensitivity_ || name.empty() || name[0] == L'\'' || name[0] == L'"') {
    // Case-sensitive mode or a quoted name: the key is an exact copy.
    m_strEncoded = m_strName;
    return;
  }
  std::size_t i = 0;
  while (i < name.size() && !(name[i] >= L'a' && name[i] <= L'z')) ++i;
  if (i == name.size()) return;  // nothing to fold: the key is the name itself
  // Folded in the key's own buffer, so that a reused identifier keeps its capacity.
  std::wstring& key = m_strEncoded.str();
  key.assign(name);
  for (; i < key.size(); ++i) {
    if (key[i] >= L'a' && key[i] <= L'z') key[i] = static_cast<wchar_t>(key[i] - 32);
  }
}

bool CPlcIdent::HasUnicodeChars(const CString& text) {
  for (wchar_t c : text.str()) {
    if (IsUnicodeChar(c)) return true;
  }
  return false;
}

bool CPlcIdent::IsValidNameCharacter(wchar_t c) {
  if (IsAsciiNameLetter(c) || IsAsciiDigit(c) || c == L'_') return true;
  return bExtendedNames_ && IsUnicodeChar(c);
}

bool CPlcIdent::IsValidName(const CString& text) {
  for (wchar_t c : text.str()) {
    if (!IsValidNameCharacter(c)) return false;
  }
  return true;
}

bool CPlcIdent::IsSeparatorChar(wchar_t c) {
  switch (c) {
    case L'.':
    case L',':
    case L'[':
    case L']':
    case L'#':
    case L'^':
    case L'@':
      return true;
    default:
      return false;
  }
}

bool CPlcIdent::CheckName(const CString& text) {
  if (text.IsEmpty()) return false;
  if (IsAsciiDigit(text.GetAt(0))) return false;
  if (!IsValidName(text)) return false;
  if (s_pfnTypeCode) {
    int pointed = 0;
    if (s_pfnTypeCode(text, &pointed) != kDerivedTypeCode) return false;
  }
  if (s_pfnIsKeyword && s_pfnIsKeyword(text)) return false;
  return true;
}

bool CPlcIdent::CheckComplexExpressionChar(const CString& text, int i, int& bracket, bool& at, bool& caret) {
  const wchar_t c = text.GetAt(i);
  const int last = text.GetLength() - 1;
  if (i == 0) {
    switch (c) {
      case L'.':
      case L',':
      case L'[':
      case L']':
      case L'#':
      case L'^':
        return false;
      case L'@':
        at = true;
        return true;
      default:
        return true;
    }
  }
  const wchar_t p = text.GetAt(i - 1);
  if (i == last) {
    if (c == L'.' || c == L',' || c == L'[' || c == L'#' || c == L'@') return false;
    if (bracket == kBracketOpen) {
      if (c != L']') return false;
    } else if (c != L']' && c != L'^') {
      return IsValidNameCharacter(c);
    }
  } else if (!IsSeparatorChar(c)) {
    return IsValidNameCharacter(c);
  }

  // Separator rules.
  if (c == p) return false;
  switch (c) {
    case L'#':
      return !IsSeparatorChar(p);
    case L',':
      if (bracket != kBracketOpen) return false;
      return !(p == L'.' || p == L'#' || p == L'@');
    case L'.':
      return !(p == L',' || p == L'#' || p == L'[' || p == L'@');
    case L'@':
      if (at || caret || p == L'^' || p == L'#' || p == L']') return false;
      at = true;
      return true;
    case L'[':
    case L']':
      if (bracket != kBracketNone && bracket == c) return false;
      if (bracket == kBracketNone && c == L']') return false;
      if (IsSeparatorChar(p) && p != L']') return false;
      bracket = c;
      return true;
    case L'^':
      if (caret || at || p == L'@' || p == L'#' || p == L'.' || p == L',' || p == L'[') return false;
      caret = true;
      return true;
    default:
      ProgramError("PlcIdent", 412, L"unexpected character in access path check");
      return false;
  }
}

bool CPlcIdent::CheckComplexExpression(const CString& text) {
  if (text.IsEmpty()) return true;
  if (IsAsciiDigit(text.GetAt(0))) return false;
  int bracket = kBracketNone;
  bool at = false;
  bool caret = false;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (!CheckComplexExpressionChar(text, i, bracket, at, caret)) return false;
  }
  if (s_pfnTypeCode) {
    int pointed = 0;
    int code = s_pfnTypeCode(text, &pointed);
    if (code == kPointerTypeCode || code == kReferenceTypeCode) code = pointed;
    if (code != kDerivedTypeCode) return false;
  }
  if (s_pfnIsKeyword && s_pfnIsKeyword(text)) return false;
  return true;
}

CString CPlcIdent::NormalizeName(const CString& text) {
  CString out;
  for (wchar_t c : text.str()) {
    if (IsValidNameCharacter(c)) {
      out += c;
    } else {
      out.AppendFormat(L"$%02X", static_cast<unsigned>(c));
    }
  }
  return out;
}
