// Resolution of the symbolic parts of an initial value during the build.

#include "platform/ProgramError.h"
#include "types/PlcInit.h"
#include "types/PlcInitElement.h"
#include "types/PlcKExprParser.h"
#include "types/PlcVar.h"

namespace {

// Replaces value k of the element and keeps its member name.
void ReplaceValue(CPlcInitElement& element, int k, CPlcInitValue replacement, const CPlcIdent& memberName) {
  // An unnamed value is stored with Set as the single value of a scalar element, so k matters only
  // for named members.
  if (memberName.IsEmpty()) {
    element.Set(replacement);
    return;
  }
  replacement.SetName(memberName);
  element.SetAt(k, replacement);
}

}  // namespace

// Works in place and recurses into nested values. The first error ends the walk, and replacements
// made before it stay. A non-null name is the path of the enclosing member and is put before the
// names found here: inside a, member b is handled as a.b.
InitResult CPlcInit::ProcessInit(std::function<CPlcInitValue(const wchar_t*)> symbolResolver,
                                 std::function<int(const wchar_t*)> multiplicityResolver,
                                 std::map<CString, std::set<CString>>& dependencies, const wchar_t* name) {
  if (UpdateValues() != 0) return INIT_BAD_STRING;
  std::vector<CPlcInitElement>& elements = GetInitElements();
  for (CPlcInitElement& element : elements) {
    if (element.GetMultiplicity().IsSymbolic()) {
      if (!multiplicityResolver) {
        ProgramError("PlcKExprParser", __LINE__, L"symbolic repeat count without resolver");
        return INIT_EXPR_ERROR;
      }
      const int count = multiplicityResolver(element.GetMultiplicity().GetSymbolicValue().GetString());
      // CPlcInitMultiplicity reads a count of 0 as symbolic, and a negative count would become a
      // huge unsigned number, so both are refused.
      if (count < 1) return INIT_BAD_MULTIPLICITY;
      element.SetMultiplicity(CPlcInitMultiplicity(static_cast<unsigned>(count)));
    }

    for (int k = 0; k < element.GetCount(); ++k) {
      const CPlcInitValue& value = *element.AccessAt(k);
      const CPlcIdent ownName = value.Name();
      CPlcIdent memberName = ownName;
      if (name) {
        CString qualified;
        qualified.Format(L"%s.%s", name, ownName.GetString());
        memberName = CPlcIdent(qualified);
      }

      if (CPlcInit* sub = value.GetSubInit()) {
        const InitResult result =
            sub->ProcessInit(symbolResolver, multiplicityResolver, dependencies, memberName.GetString());
        if (result != INIT_OK) return result;
        continue;
      }

      if (value.Type() == INITK_ARITH) {
        const CPlcIdent definedName = m_owner ? m_owner->GetName() : memberName;
        // RecordDependencies does nothing for a name without an entry, so this empty set switches
        // the check for circular definitions on. An entry that already exists keeps its names.
        dependencies.try_emplace(definedName.Get());
        CPLCNumericValue number;
        const InitResult result =
            CPlcKExprParser().EvaluateExpression(value.String().GetString(), definedName, symbolResolver, dependencies, number);
        if (result != INIT_OK) return result;
        ReplaceValue(element, k, CPlcInitValue(number), ownName);
      } else if (value.Type() == INITK_SYM) {
        if (!symbolResolver) {
          ProgramError("PlcKExprParser", __LINE__, L"constant name without symbol resolver");
          return INIT_EXPR_ERROR;
        }
        const CPlcInitValue resolved = symbolResolver(value.String().GetString());
        // Unlike an operand inside an expression, a lone constant name may also stand for a
        // string, an address or a nested value, so only INITK_UNDEF is refused.
        if (resolved.Type() == INITK_UNDEF) return INIT_UNRESOLVED;
        ReplaceValue(element, k, resolved, ownName);
      }
    }
  }
  return INIT_OK;
}
