/*
 * Parses, prints and compares dotted version numbers, with an empty parts_ standing for 1.0.0:
 * reads go through GetPart, which supplies those values, and writers call Materialize first.
 */
#include "platform/NumericVersion.h"

#include <algorithm>

// parts_ stays empty for the default version until a part is set.
CNumericVersion::CNumericVersion() = default;

void CNumericVersion::Materialize() {
  if (parts_.empty()) parts_ = {1, 0, 0};
}

CNumericVersion::CNumericVersion(int partCount, const wchar_t* text)
    : parts_(static_cast<std::size_t>(partCount < 1 ? 1 : partCount), 0) {
  // The result is dropped, so unreadable text leaves all parts 0.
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
    // Each part must start with a digit, so "1..2" and "1." fail here.
    if (!IsAsciiDigit(*p)) return false;
    std::uint64_t v = 0;
    while (IsAsciiDigit(*p)) {
      v = v * 10 + static_cast<std::uint64_t>(*p - L'0');
      // Checked after every digit, so v fits 32 bits before the next multiplication and the 64-bit
      // sum cannot wrap.
      if (v > 0xFFFFFFFFu) return false;
      ++p;
    }
    parts.push_back(static_cast<std::uint32_t>(v));
    if (parts.size() > static_cast<std::size_t>(GetPartCount())) return false;
    if (*p == 0) break;
    if (*p != L'.') return false;
    ++p;
  }
  // Reached only once the whole text has parsed; an empty parts_ needs its three slots before the
  // copy.
  Materialize();
  std::fill(parts_.begin(), parts_.end(), 0u);
  std::copy(parts.begin(), parts.end(), parts_.begin());
  return true;
}

CString CNumericVersion::ToString() const {
  CString out;
  for (int i = 0; i < GetPartCount(); ++i) {
    if (i) out += L'.';
    out.AppendFormat(L"%u", GetPart(i));
  }
  return out;
}

std::uint32_t CNumericVersion::GetPart(int index) const {
  if (index < 0 || index >= GetPartCount()) return 0;
  if (parts_.empty()) return index == 0 ? 1u : 0u;
  return parts_[static_cast<std::size_t>(index)];
}

void CNumericVersion::SetPart(int index, std::uint32_t value) {
  if (index < 0 || index >= GetPartCount()) return;
  Materialize();
  parts_[static_cast<std::size_t>(index)] = value;
}

int CNumericVersion::Compare(const CNumericVersion& other) const {
  const int n = std::max(GetPartCount(), other.GetPartCount());
  // Parts beyond the shorter version read as 0, so 1.2 equals 1.2.0.
  for (int i = 0; i < n; ++i) {
    const std::uint32_t a = GetPart(i);
    const std::uint32_t b = other.GetPart(i);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}
