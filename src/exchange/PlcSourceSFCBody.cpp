/*
 * Renders one program body as text through a short-lived CPlcSource writer.
 */
#include "exchange/PlcSource.h"
#include "sfc/PlcSFCSourceText.h"

CString SFCBodySourceText(CPlcProgram* body) {
  CPlcSource writer(true);
  writer.WriteCode(body, true);
  return writer.GetSourceText();
}
