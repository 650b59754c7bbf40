#pragma once
// The standard functions that the target's code generator implements and no
// project declares: arithmetic, bit shifts, selection, strings, conversions,
// dates and times. Each has a signature built once from a constant row; the
// translators ask for it by name to type a call's result, or to learn which
// arguments decide that type.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "platform/CString.h"
#include "types/PlcType.h"

// One row of the constant table.
struct PLCOP_FUNTYPESDEF_INT_ {
  const wchar_t* name;             // upper case
  std::int32_t objType;            // object kind: 128 (function)
  std::int32_t retType;            // TYVAR; a generic code means the parameters decide it
  std::int32_t numPars;
  std::int32_t retTypeFirstPar;    // first deciding parameter (0-based), -1: fixed result type
  std::int32_t retTypeLastPar;     // last deciding parameter, -1: fixed result type
  std::int32_t retSizeSumOfPars;   // the result's size is the sum of the deciding parameters' sizes
  const wchar_t* const* parNames;  // null: "#0", "#1" ...
  const std::int32_t* parTypes;    // TYVAR per parameter; null: type 0 for every parameter
  const std::int32_t* parDescIds;  // string-table ids; null: empty descriptions
  std::int32_t descriptionId;
  std::int32_t categoryId;
  const std::int32_t* parPointedTypes;  // pointed TYVAR of POINTER and REFERENCE parameters, or null
};

// The signature of a native function.
class CPlcFunTypeDef {
 public:
  CPlcFunTypeDef();
  CPlcFunTypeDef(const CPlcFunTypeDef& other) = default;
  // The signature of the row, its texts translated when a translator is registered.
  explicit CPlcFunTypeDef(const PLCOP_FUNTYPESDEF_INT_& row);
  CPlcFunTypeDef& operator=(const CPlcFunTypeDef& other) = default;
  CPlcFunTypeDef& operator=(const PLCOP_FUNTYPESDEF_INT_& row);

  // The result type is fixed: no parameter decides it.
  bool HasDeterminedReturnType() const { return retTypeFirstPar == -1 && retTypeLastPar == -1; }
  // The parameter lies in the deciding range.
  bool IsRelevantParForReturnTypeDetermination(int index) const {
    return retTypeFirstPar <= index && index <= retTypeLastPar;
  }
  bool IsReturnTypeSizeSumOfPars() const { return retSizeSumOfPars; }

  CString name;
  int objType = 0;
  CPlcType retType;
  int numPars = 0;
  std::vector<CPlcType> parTypes;
  std::vector<CString> parNames;
  std::vector<CString> parDescriptions;
  CString description;
  CString category;
  int retTypeFirstPar = -1;
  int retTypeLastPar = -1;
  bool retSizeSumOfPars = false;
};

// The catalogue by upper-case name.
using CPlcNativeFunctionMap = std::map<CString, CPlcFunTypeDef>;

// The signature of the function of that name (any case). found (may be null)
// tells whether it is a native function; an unknown name gives an empty
// signature (no name, result UNDEF, no parameters, both deciding indices -1).
// The reference stays valid until the library is unloaded.
const CPlcFunTypeDef& GetNativeFunctionInfo(const wchar_t* name, bool* found);

// The constant rows, in table order.
std::span<const PLCOP_FUNTYPESDEF_INT_> GetNativeFunctionRows();

// Converts the rows in order into the map. A row with a generic result type
// and no deciding range is an internal error that stops the filling: the rows
// before it stay. False in that case.
bool FillNativeFunctionMap(std::span<const PLCOP_FUNTYPESDEF_INT_> rows, CPlcNativeFunctionMap& map);
