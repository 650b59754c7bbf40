// The IEC text writer's services for the declaration texts of types/
// (IECDeclarationUtils): declared in types/IECTextWriting.h, defined here
// beside the writer, reached by plain linking.

#include "core/PlcObjList.h"
#include "exchange/PlcSource.h"
#include "types/IECTextWriting.h"
#include "types/PlcEnum.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"

namespace {

// The writer set-up of the declaration texts: blocks without indentation,
// variables one tab in, IO descriptions as plain descriptions.
void SetUpVarWriter(CPlcSource& writer) {
  writer.SetTabVarBlock(0);
  writer.SetSingleTabVar(true);
  writer.SetIsTextualIECDeclaration(true);
}

}  // namespace

CString WriteIECVarBlockText(const CPlcObjList& vars, PlcSourceVarType block, ATTVAR attr, bool withTypes) {
  CPlcSource writer(true);
  SetUpVarWriter(writer);
  writer.SaveVars(block, const_cast<CPlcObjList*>(&vars), attr, false, false, withTypes, false);
  return writer.GetSourceText();
}

CString WriteIECVarLineText(CPlcVar* var) {
  CPlcSource writer(true);
  SetUpVarWriter(writer);
  writer.WriteVar(var, false, false, true, false);
  return writer.GetSourceText();
}

CString WriteIECTypeDefinitionText(CPlcObject* type) {
  const enuPLCObjType kind = type->GetObjectType();
  CPlcSource writer(true);
  writer.SetWriteHeadOnDef(false);
  writer.SetSaveEmptyUserDataType(true);
  writer.SetWriteComment(false);
  writer.SetSaveEnumBaseType(true);
  CPlcObjList list(true, L"");
  list.AddTail(type);
  switch (kind) {
    case PLCOBJ_TYPEDEF:
      writer.SaveTypedefs(&list, false);
      break;
    case PLCOBJ_STRUCT:
      writer.SaveStructs(&list, false);
      break;
    case PLCOBJ_ENUM:
      writer.SaveEnums(&list);
      break;
    default:
      writer.SaveSubranges(&list);
      break;
  }
  return writer.GetSourceText();
}
