#pragma once
// Flat views of structured data for code generators that lay out memory and
// write initial values: the elementary members of a structure variable (or of
// an array of structures) with their offsets, the leaf values of a nested
// initial value, and the byte length of one value of a variable's type. They
// read the member addresses the build assigned and the structure sizes the
// host set.

#include <vector>

#include "types/PlcType.h"

class CPlcVar;
class CPlcInit;
class CPlcInitValue;

namespace utils {

class CPlcVarUtils {
 public:
  CPlcVarUtils() = default;
  CPlcVarUtils(const CPlcVarUtils&) = default;
  CPlcVarUtils(CPlcVarUtils&&) = default;
  CPlcVarUtils& operator=(const CPlcVarUtils&) = default;
  CPlcVarUtils& operator=(CPlcVarUtils&&) = default;

  // Appends the elementary leaves of var, depth first, with their offsets:
  // a variable that is not of a derived type (arrays of elementary types
  // included) is one leaf at offset; a structure variable (scalar or
  // one-dimensional array) contributes its members per element, each element
  // starting structure-size x factor after the previous one and each member
  // at its address offset x factor. The same member objects appear once per
  // element. Inconsistencies are internal errors; what was appended before
  // one stays.
  static void FlattenHierarchy(CPlcVar* var, std::vector<CPlcVar*>& leaves, std::vector<int>& offsets, int offset,
                               int factor);
  // Appends the leaf values of init in order, repeat counts expanded and
  // nested values flattened in their place (a value repeated n times appears
  // n times). Values read from an init file are the initial value's own
  // objects, one per element.
  static void FlattenHierarchy(const CPlcInit* init, std::vector<CPlcInitValue*>& values);
  // The size in bytes of one value of var's type, without its array
  // dimensions; 0 (an internal error) for derived and undefined types.
  static int ComputeByteLength(const CPlcVar* var, CPUADDR_SIZE size);
};

}  // namespace utils
