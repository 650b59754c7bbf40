#pragma once
// An ST source line that control may reach after a statement: one signed
// 32-bit line number, -1 when there is none. The ST translator records them
// for every statement and writes them into the line-and-next pragmas of the
// IL it generates; the IL parser reads them back into source positions.

#include <cstdint>
#include <vector>

namespace plc {

class NextSTLine {
 public:
  static constexpr std::int32_t UNDEFINED_NEXT_LINE = -1;

  NextSTLine() = default;
  NextSTLine(int line) : m_nLine(line) {}  // NOLINT: built from an int by design
  NextSTLine(const NextSTLine&) = default;
  NextSTLine& operator=(const NextSTLine&) = default;

  operator int() const { return m_nLine; }  // NOLINT: converts back to int by design
  bool operator==(const NextSTLine& other) const { return m_nLine == other.m_nLine; }
  bool operator!=(const NextSTLine& other) const { return m_nLine != other.m_nLine; }

 private:
  static constexpr std::int32_t UNDEFINED_VALUE = -1;
  std::int32_t m_nLine = UNDEFINED_VALUE;
};

using NextSTLines = std::vector<NextSTLine>;

// The line after line, wrapped as a signed 32-bit number: the FOR start
// assignment carries the largest line so that its pragmas name the smallest.
inline int LinePlus1(int line) { return static_cast<int>(static_cast<std::uint32_t>(line) + 1u); }

}  // namespace plc
