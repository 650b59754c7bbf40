#pragma once
// A range of characters given by two signed 32-bit offsets. The ST translator
// uses it for offsets into the ST source text (the bounds of an expression);
// the ST source map for offsets within one source line, end exclusive.

#include <cstdint>

struct CharRange {
  std::int32_t begin = 0;
  std::int32_t end = 0;
};
