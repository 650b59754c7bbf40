#pragma once
// Utilities of the translators: the temporary and generated variables of a
// unit, and tests of texts and graphical bodies for expressions.

#include "platform/CString.h"
#include "types/PlcType.h"

class CPlcFBDNetwork;
class CPlcProgram;
class CPlcSFCNetwork;
class CPlcSFCObjList;
class CPlcVar;

namespace utils {

// The body kinds ContainsExpressions tells apart.
enum ProgramType : int {
  PROGRAMTYPE_SFC = 0,
  PROGRAMTYPE_FBD = 1,
  PROGRAMTYPE_IL = 3,
};

class CPlcUtils {
 public:
  CPlcUtils() = delete;

  // The temporary variable of that name of the unit; a new one (temporary
  // mark, owner unit, the type) appended to the unit's temporaries when there
  // is none. Null without a unit.
  static CPlcVar* MakeCPlcVarTemp(const CString& name, CPlcType type, CPlcProgram* unit);
  // The same over the unit's generated variables.
  static CPlcVar* MakeCPlcVarGenerated(const CString& name, CPlcType type, CPlcProgram* unit);

  // True when the text holds none of ":=", "(*" and "*)".
  static bool CheckExpression(const CString& text);

  // Whether the unit's SFC or FBD body holds expression pins or boxes: the
  // body is read and its networks are tested in order. False for a body that
  // does not read and for any other body kind (which is not read).
  static bool ContainsExpressions(const CPlcProgram* unit, ProgramType type);

 private:
  // The readers of the bodies and the network tests are defined with the
  // graphical languages (fbd/PlcFBDExpressions.cpp, sfc/PlcSFCExpressions.cpp):
  // this layer includes none of their headers, and the calls are link-time
  // references, so they hold however a host links the library.
  static bool FBDBodyContainsExpressions(const CPlcProgram* unit);
  static bool SFCBodyContainsExpressions(const CPlcProgram* unit);
  // A network with at least one expression box.
  static bool NetworkContainsFBDexpressions(const CPlcFBDNetwork* network);
  // A network with a step, transition or jump that has an expression pin.
  static bool NetworkContainsSFCexpressions(const CPlcSFCNetwork* network);
  // A list of pins with at least one expression pin.
  static bool PinsContainSFCexpressions(const CPlcSFCObjList& pins);
};

}  // namespace utils
