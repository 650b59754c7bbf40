#include "types/PlcVarUtils.h"

#include <unordered_set>

#include "platform/ProgramError.h"
#include "types/PlcInit.h"
#include "types/PlcInitElement.h"
#include "types/PlcStruct.h"
#include "types/PlcVar.h"

namespace utils {

namespace {

const char kSource[] = "PlcVarUtils";

// One structure being expanded: its members are walked once per element.
struct StructFrame {
  const CPlcStruct* structure;
  int elements;
  int element;
  CPlcObjList::const_iterator member;
  long long offset;  // where element 0 starts
};

}  // namespace

void CPlcVarUtils::FlattenHierarchy(CPlcVar* var, std::vector<CPlcVar*>& leaves, std::vector<int>& offsets, int offset,
                                    int factor) {
  if (var == nullptr) {
    ProgramError(kSource, __LINE__, L"no variable");
    return;
  }
  // Depth first with an explicit stack, so that deep nesting needs no deep
  // recursion; the structures on the stack are the current path.
  std::vector<StructFrame> stack;
  std::unordered_set<const CPlcStruct*> onPath;

  // Appends a leaf or starts the expansion of a structure variable; false
  // when an inconsistency ends the whole operation.
  auto enter = [&](CPlcVar* v, long long at) -> bool {
    if (v->GetType().GetType() != TYVAR_DERIVED) {
      leaves.push_back(v);
      offsets.push_back(static_cast<int>(at));
      return true;
    }
    if (v->GetArrayDimensions() > 1) {
      // Nothing of this variable is appended; its siblings still are.
      ProgramError(kSource, __LINE__, L"multi-dimensional array of structures");
      return true;
    }
    const int elements = v->GetNumberOfAllocationElements();
    if (elements <= 0) return true;
    const CPlcObject* base = v->GetBaseObject();
    const CPlcStruct* structure = base != nullptr && base->IsStruct() ? dynamic_cast<const CPlcStruct*>(base) : nullptr;
    if (structure == nullptr) {
      ProgramError(kSource, __LINE__, L"structure variable without its structure");
      return false;
    }
    if (!onPath.insert(structure).second) {
      ProgramError(kSource, __LINE__, L"structure contains itself");
      return false;
    }
    stack.push_back({structure, elements, 0, structure->GetElementsList().begin(), at});
    return true;
  };

  if (!enter(var, offset)) return;
  while (!stack.empty()) {
    StructFrame& frame = stack.back();
    const CPlcObjList& members = frame.structure->GetElementsList();
    if (frame.member == members.end()) {
      if (++frame.element < frame.elements) {
        frame.member = members.begin();
      } else {
        onPath.erase(frame.structure);
        stack.pop_back();
      }
      continue;
    }
    CPlcObject* object = *frame.member;
    ++frame.member;
    CPlcVar* member = object != nullptr && object->IsVar() ? dynamic_cast<CPlcVar*>(object) : nullptr;
    if (member == nullptr) {
      ProgramError(kSource, __LINE__, L"structure member that is no variable");
      return;
    }
    const long long size = static_cast<long long>(frame.structure->GetDataSize());
    const long long start = frame.offset + static_cast<long long>(frame.element) * size * factor;
    const long long at = start + static_cast<long long>(member->GetAddr().GetOffset()) * factor;
    // enter may grow the stack: frame is not used after it.
    if (!enter(member, at)) return;
  }
}

void CPlcVarUtils::FlattenHierarchy(const CPlcInit* init, std::vector<CPlcInitValue*>& values) {
  if (init == nullptr) {
    ProgramError(kSource, __LINE__, L"no initial value");
    return;
  }
  // The list hands out the initial value's own objects for the caller to
  // read and fill in, as the element lists do.
  if (init->HasFileData()) {
    for (const CPlcInitValue& value : init->GetFileValues()) values.push_back(const_cast<CPlcInitValue*>(&value));
    return;
  }
  const int count = init->GetCount();
  for (int i = 0; i < count; ++i) {
    const CPlcInitElement& element = (*init)[i];
    // A repeat count beyond the int range counts as negative: nothing.
    const int repeat = static_cast<int>(element.GetMultiplicity().GetNumericValue());
    if (repeat == 0) {
      ProgramError(kSource, __LINE__, L"unresolved repeat count");
      return;
    }
    for (int r = 0; r < repeat; ++r) {
      for (int k = 0; k < element.GetCount(); ++k) {
        const CPlcInitValue& value = element.GetAt(k);
        if (value.Type() == INITK_SUBINIT)
          FlattenHierarchy(value.GetSubInit(), values);
        else
          values.push_back(const_cast<CPlcInitValue*>(&value));
      }
    }
  }
}

int CPlcVarUtils::ComputeByteLength(const CPlcVar* var, CPUADDR_SIZE size) {
  if (var == nullptr) {
    ProgramError(kSource, __LINE__, L"no variable");
    return 0;
  }
  const CPlcType& type = var->GetType();
  switch (type.GetType()) {
    case TYVAR_BOOL: return 1;
    case TYVAR_STRING: return type.GetStrLen() + 1;
    case TYVAR_WSTRING: return 2 * (type.GetStrLen() + 1);
    case TYVAR_DERIVED:
    case TYVAR_UNDEF:
      ProgramError(kSource, __LINE__, L"no byte length of a derived or undefined type");
      return 0;
    default: return CPlcType::NumBits(type.GetType(), size) / 8;
  }
}

}  // namespace utils
