#pragma once
// What the declaration texts of units, types and variable groups
// (IECDeclarationUtils) need of the IEC text writer. The writer (CPlcSource)
// lives in a higher layer (exchange/) and defines these functions there; the
// calls are plain link-time references, so they work however the library is
// linked. Each returns the writer's raw text, pragmas not yet adjusted.

#include "platform/CString.h"
#include "types/PlcSourceVarType.h"
#include "types/PlcVar.h"

class CPlcObject;
class CPlcObjList;

// The variables as one block of the given section, with the set-up of the
// declaration texts: blocks without indentation, variables one tab in, IO
// descriptions as plain descriptions.
CString WriteIECVarBlockText(const CPlcObjList& vars, PlcSourceVarType block, ATTVAR attr, bool withTypes);

// One variable's declaration line, with the same set-up.
CString WriteIECVarLineText(CPlcVar* var);

// The definition of a typedef, structure, enumeration or subrange (the
// caller has checked the kind), without head, comment or empty-type skip.
CString WriteIECTypeDefinitionText(CPlcObject* type);
