#pragma once
// Utilities of the translators: the temporary and generated variables of a
// unit, and tests of texts and graphical bodies for expressions.

#include "platform/CString.h"
#include "types/PlcType.h"

class CPlcProgram;
class CPlcVar;

namespace utils {

// The body kinds ContainsExpressions tells apart.
enum ProgramType : int {
  PROGRAMTYPE_SFC = 0,
  PROGRAMTYPE_FBD = 1,
  PROGRAMTYPE_IL = 3,
};

// Reads a graphical body and tells whether it holds expressions; installed
// by the reader of that body kind.
using BodyExpressionProbe = bool (*)(const CPlcProgram* unit);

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

  // Whether an SFC or FBD body holds expression pins or boxes; false for any
  // other body kind, and for a kind whose reader is not installed.
  static bool ContainsExpressions(const CPlcProgram* unit, ProgramType type);

  // Installs the probe of SFC or FBD bodies (null removes it) and returns the
  // previous one; other kinds are ignored (null returned).
  static BodyExpressionProbe SetBodyExpressionProbe(ProgramType type, BodyExpressionProbe probe);
};

}  // namespace utils
