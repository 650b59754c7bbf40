#include "platform/NumericVersion.h"

#include <algorithm>

CNumericVersion::CNumericVersion() : parts_{1, 0, 0} {}

CNumericVersion::CNumericVersion(int partCount, const wchar_t* text)
    : parts_(static_cast<std::size_t>(partCount < 1 ? 1 : partCount), 0) {
  if (text) SetVersion(text);
}

bool CNumericVersion::SetVersion(const wchar_t* text) {
  if (!text) return false;
  CString t(text);
  t.Trim();
  if (t.IsEmpty()) return false;
  std::vector<std::uint32_t> parts;
  const wchar_t* p = t.GetString();
  for (;;) {
    if (!IsAsciiDigit(*p)) return false;
    std::uint64_t v = 0;
    while (IsAsciiDigit(*p)) {
      v = v * 10 + static_cast<std::uint64_t>(*p - L'0');
      if (v > 0xFFFFFFFFu) return false;
      ++p;
    }
    parts.push_back(static_cast<std::uint32_t>(v));
    if (parts.size() > parts_.size()) return false;
    if (*p == 0) break;
    if (*p != L'.') return false;
    ++p;
  }
  std::fill(parts_.begin(), parts_.end(), 0u);
  std::copy(parts.begin(), parts.end(), parts_.begin());
  return true;
}

CString CNumericVersion::ToString() const {
  CString out;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    if (i) out += L'.';
    out.AppendFormat(L"%u", parts_[i]);
  }
  return out;
}

std::uint32_t CNumericVersion::GetPart(int index) const {
  if (index < 0 || index >= GetPartCount()) return 0;
  return parts_[static_cast<std::size_t>(index)];
}

void CNumericVersion::SetPart(int index, std::uint32_t value) {
  if (index >= 0 && index < GetPartCount()) parts_[static_cast<std::size_t>(index)] = value;
}

int CNumericVersion::Compare(const CNumericVersion& other) const {
  std::size_t n = std::max(parts_.size(), other.parts_.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t a = i < parts_.size() ? parts_[i] : 0;
    std::uint32_t b = i < other.parts_.size() ? other.parts_[i] : 0;
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}
