/*
 * Rewrites enumeration elements in place: each gets its type, then its first initial value is
 * reduced to a 32-bit number and written back as text. Elements whose value is empty, comes from a
 * file or is not numeric get the type alone.
 */
#include "types/PlcEnumBuildForm.h"

#include <cmath>
#include <cstdint>

#include "core/PLCNumericValue.h"
#include "core/PlcModule.h"
#include "types/PlcEnum.h"
#include "types/PlcInit.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"

void GiveEnumerationElementsTheirBuildForm(CPlcModule& module) {
  for (CPlcObject* object : module.AccessEnumsList()) {
    CPlcEnum* enumeration = CPlcObject::GetAsEnum(object);
    if (enumeration == nullptr) continue;
    const TYVAR base = enumeration->GetBaseType();
    for (CPlcObject* entry : enumeration->AccessElementsList()) {
      CPlcVar* element = dynamic_cast<CPlcVar*>(entry);
      if (element == nullptr) continue;
      element->GetType().SetType(base, TYVAR_NONE, 0);
      CPlcInit& init = element->GetInit();
      if (init.HasInitFile() || init.IsEmpty()) continue;
      init.UpdateValues();
      const CPlcInitValue& first = init[0].Get();
      if (first.Type() != INITK_NUM) continue;
      const CPLCNumericValue& value = first.Value();
      std::int32_t number;
      // Reals saturate while integers wrap: the real 3e9 becomes 2147483647, but the integer
      // 3000000000 becomes -1294967296. The range is tested before the cast because converting an
      // out-of-range double is undefined; NaN, which is unequal to itself, gives 0.
      if (value.IsReal()) {
        const double whole = std::trunc(static_cast<double>(value));
        number = !(whole == whole)           ? 0
                 : whole >= 2147483647.0  ? INT32_MAX
                 : whole <= -2147483648.0 ? INT32_MIN
                                          : static_cast<std::int32_t>(whole);
      } else {
        // The low 32 bits, as the build keeps them.
        number = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<__int64>(value)));
      }
      CString text;
      text.Format(L"%d", number);
      init.SetInitString(text.GetString());
    }
  }
}

