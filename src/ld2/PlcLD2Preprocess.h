#pragma once
// The LD2 translator: turns the LD2 body of one unit into IL text, network
// by network, with a "{R:network$object}" pragma on every line that belongs
// to an object. The build parses the text like any IL body. One translator
// serves one body: construct it, set `errors`, call Process once.
//
// Generated names all begin with "$": "$$VAR$%d" temporaries (numbered from
// 0 in every network, declared once), "$$LAB$%d" labels, the edge values
// and memories "$$PC$", "$$NC$", "$$MEMPC$", "$$MEMNC$", "$$Q$", "$$MEMQ$",
// and the "$EXPR" results of expression boxes.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ld2/PlcLD2Objects.h"
#include "platform/CString.h"

class CPlcErrors;
class CPlcModuleSymbols;
class CPlcObject;
class CPlcProgram;

// Message codes of the translator (module letter 'L').
enum LD2ErrorCode : int {
  LD2_ERR_NO_DEFAULT_OPERATOR = 1153,  // an unconnected input of an operator box
  LD2_ERR_JUMP_TARGET = 1154,          // no enabled network carries the jump's label
  LD2_ERR_RESULT_TARGET = 1155,        // a function's result feeds no plain operand
  LD2_ERR_CONTACT_NAME = 1156,
  LD2_ERR_VARIABLE_NAME = 1157,
  LD2_ERR_CONST_TEXT = 1158,
  LD2_ERR_COIL_NAME = 1159,
  LD2_ERR_JUMP_NAME = 1160,
  LD2_ERR_EXPRESSION_NAME = 1161,
  LD2_ERR_EXPRESSION_ASSIGN = 1162,   // ":=" in an expression
  LD2_ERR_EXPRESSION_COMMENT = 1163,  // a comment in an expression
  LD2_ERR_INOUT_BY_REF = 1165,        // an in-out passed by reference is no operand
  LD2_ERR_CALLED_UNIT = 1166,         // function, method or program not resolvable
  LD2_ERR_NO_DEFAULT = 1167,          // an unconnected parameter without default
  LD2_ERR_INOUT_INPUT = 1168,         // the input side of an in-out is unconnected
  LD2_ERR_INOUT_VARIABLE = 1169,      // a side of an in-out is no variable
  LD2_ERR_BLOCK_UNIT = 1170,          // function block or program not found
  LD2_ERR_BODY = 1171,                // the body cannot be read
  LD2_ERR_BOX_POSITION = 1172,        // a box after the first operand of AND or OR
};

class CPlcLD2Preprocess {
 public:
  CPlcLD2Preprocess(bool varInOutByRef, bool edgeContactsPerNetwork);
  CPlcLD2Preprocess(const CPlcLD2Preprocess&) = delete;
  CPlcLD2Preprocess& operator=(const CPlcLD2Preprocess&) = delete;
  ~CPlcLD2Preprocess();

  // Translates the unit's LD2 body into il. True when every enabled network
  // was translated; every enabled network reports its own messages.
  bool Process(CPlcProgram* unit, CPlcModuleSymbols* symbols, CString& il);
  // Copies the generated variables of source into target; a "$$VAR$"
  // temporary that target has already is not copied again.
  static void DeclareTmpVars(CPlcProgram* target, CPlcProgram* source);
  // The descriptions of the translator's own codes (L1171, L1172), added to
  // a message collection that lacks them.
  static void InstallMessages(CPlcErrors& errors);
  // L1171 on the unit, with the reason as second text.
  static void ReportUnreadableBody(CPlcErrors& errors, const CPlcProgram& unit, const CString& reason);

  bool IsNetworkEnabled(const CPlcLD2Network* network);
  bool GenerateNetwork(CPlcLD2Network* network);
  CString NewTmpVar();
  CString NewLabel();
  // The IL operand of a leaf object; false (reported) for an empty or "?" name.
  bool GetOperandName(const CPlcLD2Object* obj, CString& text);
  bool ReportError(const CPlcLD2Object* obj, int code);
  void RemoveRedundantLoads();

  bool GenerateInput(CPlcLD2Object* obj, bool first);
  bool GenerateAndOr(CPlcLD2Object* node, bool first);
  bool GenerateContact(CPlcLD2Object* contact, bool firstInParenthesis);
  bool GenerateOutputs(const LD2ObjectList& outputs, const CString& networkId, const CString& fromTmpVar);
  void GeneratePNContacts(CString& text, const CPlcLD2Network* network);
  void GeneratePNCoils(CString& text);

  // Boxes: function-block and program calls, functions, methods, operators.
  bool GenerateBlockCall(CPlcLD2Object* block);
  // The code of an expression wired to the pin, in front of its box.
  bool GenerateExpression(CPlcLD2Pin* pin);
  bool GenerateFunctionCall(CPlcLD2Object* box);
  // The operand of one pin. mode 1 loads it with LD, 2 with LDP0, 30 does
  // not load it, 0 records the pin as the source of a MOVE.
  bool GenerateCallInputs(CPlcLD2Pin* pin, CString& operand, bool store, int mode, CPlcObject* calledUnit);
  // Copies each in-out parameter from its input-side to its output-side variable.
  bool GenerateMove(const LD2ObjectList& inputs, const LD2ObjectList& outputs);
  static CPlcLD2Pin* FindOutPin(const CPlcLD2Pin* pin, const LD2ObjectList& outputs);
  static bool IsENPin(const CPlcLD2Pin* pin);
  static CPlcLD2Pin* FindFirstOutputParamPin(const LD2ObjectList& outputs, const CPlcLD2ExeObject* box);

  CPlcErrors* errors = nullptr;

 private:
  // "{R:network$object}" of an object of the current network.
  CString Ref(const CPlcLD2Object* obj) const;
  CString Ref(const CString& objectId) const;
  // Declares a generated BOOL variable of the unit; the new variable, or
  // null when the list refused the name.
  CPlcVar* DeclareBool(const CString& name);
  bool Fail(int line, const wchar_t* text);
  // L1171 on the unit, with the reason as second text.
  void ReportBody(const CString& reason);

  CPlcProgram* unit = nullptr;
  CPlcModuleSymbols* symbols = nullptr;
  CString* output = nullptr;
  CString networkText;
  CString branchValue;
  CPlcLD2Pin* moveSource = nullptr;
  CPlcLD2Code* code = nullptr;
  CPlcLD2Network* currentNetwork = nullptr;
  int tmpVarCount = 0;
  int labelCount = 0;
  std::unordered_map<const CPlcLD2Network*, int> tmpVarIndex;
  std::unordered_map<std::wstring, CString> branchPoints;
  std::vector<CString> edgeContacts;
  std::unordered_set<std::wstring> edgeContactSet;
  std::vector<CString> edgeCoils;
  bool varInOutByRef;
  bool edgeContactsPerNetwork;

  // Whether each network of the body is enabled, and the label keys of the
  // enabled ones (jump targets), worked out once per body.
  std::unordered_map<const CPlcLD2Network*, bool> enabledNetworks;
  std::unordered_set<std::wstring> enabledLabels;
  // Number of the current assignment among the network's main assignments.
  int mainAssignmentNumber = 0;
};
