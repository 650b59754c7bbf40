#pragma once
// A dotted version number with a fixed count of parts ("1.0.0").

#include <cstdint>
#include <vector>

#include "platform/CString.h"

class CNumericVersion {
 public:
  // Three parts, "1.0.0": the version of every new object.
  CNumericVersion();
  // partCount parts (at least 1), all 0, then SetVersion(text) when text is given.
  explicit CNumericVersion(int partCount, const wchar_t* text = nullptr);

  // Reads a dotted text of decimal numbers ("2.1.7"). Missing trailing parts
  // become 0. Text that is not such a number list, or has more parts than
  // this version holds, leaves the version unchanged and gives false.
  bool SetVersion(const wchar_t* text);
  // The parts joined by ".".
  CString ToString() const;

  int GetPartCount() const { return parts_.empty() ? 3 : static_cast<int>(parts_.size()); }
  // Part i (0 when out of range).
  std::uint32_t GetPart(int index) const;
  void SetPart(int index, std::uint32_t value);

  // Part-wise comparison: <0, 0, >0.
  int Compare(const CNumericVersion& other) const;
  bool operator==(const CNumericVersion& other) const { return Compare(other) == 0; }
  bool operator!=(const CNumericVersion& other) const { return Compare(other) != 0; }
  bool operator<(const CNumericVersion& other) const { return Compare(other) < 0; }
  bool operator>(const CNumericVersion& other) const { return Compare(other) > 0; }

 private:
  // Gives the default version its parts before one is changed.
  void Materialize();

  // Empty: the default "1.0.0" (no allocation for the version of every object).
  std::vector<std::uint32_t> parts_;
};
