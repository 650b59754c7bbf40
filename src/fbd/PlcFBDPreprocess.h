#pragma once
// The translator of FBD and classic LD bodies into IL text. One translator
// serves one body: constructed, given its message collection, one entry
// called, destroyed.
//
// The body is read into a transient model; ladder networks are converted
// into FBD first. Every enabled network is ordered and then written box by
// box in execution order with its EN/ENO chains; every line that belongs to
// a graphic object ends with a "{R:" pragma naming it. Connection networks
// whose value has no name of its own get a "$$TMP%d" temporary; a store into
// a temporary read only by the next box is held back, so that box takes the
// value straight from the accumulator. Messages have the module letter F.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fbd/PlcFBDCode.h"
#include "platform/CString.h"
#include "platform/SourceRef.h"

class CPlcErrors;
class CPlcModuleSymbols;
class CPlcProgram;
class CPlcVar;
class CPlcObject;

class CPlcFBDPreprocess {
 public:
  explicit CPlcFBDPreprocess(bool varInOutByRef);
  CPlcFBDPreprocess(const CPlcFBDPreprocess&) = delete;
  CPlcFBDPreprocess& operator=(const CPlcFBDPreprocess&) = delete;
  ~CPlcFBDPreprocess();

  // Translate the unit's FBD (or LD) body into text; true when every enabled
  // network was translated. The unit need not sit in any module list.
  bool PreProcess(CPlcProgram* unit, CPlcModuleSymbols* symbols, CString& text);
  bool PreProcessLD(CPlcProgram* unit, CPlcModuleSymbols* symbols, CString& text);

  // A pin named EN or ENO, or one linked to such a pin.
  static bool IsEnEnoPin(const CPlcFBDPin* pin);
  // F1041 on the unit: its body does not read (message: the reader's text).
  static void ReportUnreadableBody(CPlcErrors& errors, const CPlcProgram& unit, const CString& message);

  // Receives the translator's messages; set by the caller after construction.
  CPlcErrors* errors = nullptr;

 protected:
  bool ProcessCode(CPlcProgram* unit);
  bool IsNetworkEnabled(const CPlcFBDNetwork* network);
  bool GenerateNetworks(CPlcProgram* unit);
  bool GenerateChainEnd(CPlcFBDExeObject* box);
  void AddError(CPlcFBDObject* object, int code);

  bool GenerateBlockCall(CPlcFBDBlock* block, CPlcProgram* unit);
  bool GenerateFunctionCall(CPlcFBDExeObject* box, CPlcProgram* unit);
  bool GenerateOperator(CPlcFBDOperator* op, CPlcProgram* unit);
  bool GenerateJumpReturn(CPlcFBDOperator* box, CPlcProgram* unit);

  bool GenerateEdges(CPlcProgram* unit);
  bool GenerateCoilEdges(CPlcProgram* unit, CPlcFBDNetwork* network);
  bool DeclareTemporaries(CPlcProgram* unit);

  bool AssignNetVariables(CPlcFBDNetwork* network);
  CPlcFBDPin* FindInOutSource(CPlcFBDConnectionNetwork* net, CPlcFBDNetwork* network);
  bool GetInputOperand(CPlcFBDPin* pin, CString& text, bool* negated, bool keepState);
  bool StoreOutput(CPlcFBDPin* pin, const wchar_t* instruction);
  bool MoveOutput(CPlcFBDPin* pin, const CString& source, const wchar_t* moveInstruction = L"MOVE");
  void GenerateExpressions(const CPlcFBDPinList& pins, CPlcProgram* unit);
  bool CompileExpression(CPlcProgram* unit, const CString& text, const CString& name);

 private:
  // The text "\t{R:"r"}" of the current reference.
  CString Pragma() const;
  // Appends a line: the text, the pragma and a line feed.
  void Line(const CString& text);
  // Appends the held-back store (and marks its temporary as written).
  void FlushPendingStore();
  void ClearPending();
  bool ReadOperand(CPlcFBDPin* pin, CString& text, bool* negated, bool keepState);
  // The data inputs: input pins that are no enable pins.
  static std::vector<CPlcFBDPin*> DataInputs(const CPlcFBDExeObject* box);
  // Declares a BOOL generated variable (an edge value or memory).
  CPlcVar* DeclareBool(CPlcProgram* unit, const CString& name, bool startsTrue, bool generatedList);
  // The negated further operands of a call or operator into "$$NEG%d"
  // temporaries, computed before the box (names by pin).
  bool ComputeNegatedOperands(const std::vector<CPlcFBDPin*>& further,
                              std::unordered_map<const CPlcFBDPin*, CString>& names);
  // Reports that the body cannot be read.
  void ReportUnreadableBody(CPlcProgram* unit, const CString& message);
  bool ReadBody(CPlcProgram* unit, NetType type);

  int tmpCount = 0;
  CString* output = nullptr;
  CSourceRef sourceRef;
  CPlcProgram* unit = nullptr;
  CPlcFBDCode* code = nullptr;
  CString accuValue;
  CString pendingStore;
  CString currentRef;
  bool varInOutByRef = false;
  CPlcFBDConnectionNetwork* pendingNet = nullptr;
  int negTempCount = 0;
  CPlcModuleSymbols* symbols = nullptr;
  std::unordered_map<const CPlcFBDExpression*, CString> exprResults;

  // The network being generated (for references and messages).
  CPlcFBDNetwork* network = nullptr;
  // "S" or "R" was written and waits for the operand of its first store.
  bool instructionOpen = false;
  // The blocks whose ENO is being followed back to their EN (loop guard).
  std::unordered_set<const CPlcFBDObject*> enoVisits;
};
