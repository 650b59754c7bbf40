#pragma once
// The FUNCTION unit: a program organisation unit with a result variable and
// parameter lists. It answers what the build and the environment ask of a
// function: its prototype text, the signature of its pins, its parameter
// count, whether it is void or takes a variable number of inputs, and which
// of its variables have their address taken. Methods derive from it.

#include <vector>

#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "types/PlcVar.h"

class CXMLDocument;
class CXMLElement;

class CPlcFunction : public CPlcProgram {
 public:
  CPlcFunction();
  // A view as for every unit; the result variable is copied.
  CPlcFunction(const CPlcFunction& other);
  ~CPlcFunction() override;
  // A deep copy; the init variables are not assigned.
  CPlcFunction& operator=(const CPlcFunction& other);

  // Virtual operations.
  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;
  using CPlcProgram::SetName;
  // The result variable always bears the function's name.
  void SetName(const CPlcIdent& name) override;
  void SetReadOnly(bool readOnly) override;
  bool IsUneditableCode() const override;
  unsigned long GetGraphicalSignature() const override;
  CPlcObject* FindInVariableLists(const CPlcIdent& name) const override;
  int GetVariableList(CPlcObjList& target, bool withConstants, bool withExternals, bool thisOnly,
                      bool withGenerated) const override;
  bool DeleteVar(CPlcVar* var) override;
  void ResetVariables() override;
  bool AddVar(CPlcVar* var) override;
  // The unit's compare, then in-outs and inputs by position, externals and
  // init variables by name, outputs by position and the result variable.
  int Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const override;

  // Result and parameters.
  const CPlcVar& GetResultVar() const { return m_result; }
  CPlcVar& AccessResultVar() { return m_result; }
  const CPlcObjList& GetInputVars() const { return m_inputs; }
  CPlcObjList& AccessInputVars() { return m_inputs; }
  const CPlcObjList& GetOutputVars() const { return m_outputs; }
  CPlcObjList& AccessOutputVars() { return m_outputs; }
  const CPlcObjList& GetInOutVars() const { return m_inOuts; }
  CPlcObjList& AccessInOutVars() { return m_inOuts; }
  const CPlcObjList& GetExternalVars() const { return m_externals; }
  CPlcObjList& AccessExternalVars() { return m_externals; }

  // Variables owned elsewhere that the environment registers (no ownership).
  const CPlcObjList& GetInitVars() const { return m_initVars; }
  CPlcObjList& AccessInitVars() { return m_initVars; }
  bool AddToInitVars(CPlcVar* var);

  // A void function has a result of class VAR_RESULT without a type.
  bool IsVoid() const;
  void SetVoid();
  // Outputs, inputs and in-outs (externals do not count).
  int GetParamsCount() const;
  unsigned int GetFrameCallerSize() const { return GetFrameCallerSizeField(); }
  unsigned int GetFrameLocalSize() const { return GetFrameLocalSizeField(); }
  void SetLeaf(bool leaf) { m_bLeaf = leaf; }
  bool IsLeaf() const { return m_bLeaf; }
  void SetCodeGenInternal(bool on) { m_bCodeGenInternal = on; }
  bool GetCodeGenInternal() const { return m_bCodeGenInternal; }
  // MIN, MAX, MUX and CONCAT, compared as written.
  bool HasVariableNumberOfInputs() const;

  // The parameter text of a call: "( B:=INT, A:=BOOL, Q=>REAL) ", "( ) ".
  CString GetPrototypeString() const;

  // The variables of list whose address the function takes: an ADR or REF
  // instruction of the code on one of them (once per instruction), or a
  // symbolic initial value of a local variable that names one in an ADR or
  // REF call (once).
  std::vector<const CPlcVar*> CollectPointedVars(const CPlcObjList& list) const;
  std::vector<const CPlcVar*> CollectPointedLocalVars() const { return CollectPointedVars(GetVarList()); }
  std::vector<const CPlcVar*> CollectPointedInputVars() const { return CollectPointedVars(m_inputs); }

  // Reads the function element of the native project XML (PlcFunctionXML.cpp);
  // as the program reader for the module and errors.
  bool CreateFromXMLNode(const CXMLElement& element, const CPlcModule* module, CPlcErrors* errors = nullptr);
  // The result's array bounds from "idxMin0".."idxMin2" and "idx0".."idx2"
  // of the "returnValue" element; the dimensions are packed afterwards.
  void ReadResultDimensions(const CXMLElement& returnValue);
  // Writes dimension index of the result (when in use) as the attributes
  // minName and maxName.
  void WriteResultDimensions(CXMLElement& element, int index, const wchar_t* minName, const wchar_t* maxName) const;

  // PLCopen XML (TC6), defined in the exchange layer: the "pou" element of a
  // function with its return type, read into this new function (as the
  // program reader) and written.
  bool CreateFromPLCopenXML(const CXMLElement& pou, CPlcErrors* errors, CPlcModuleSymbols* symbols,
                            CPlcModule* module, bool foreignProducer, const wchar_t* sourceName);
  CXMLElement SaveToPLCopenXML(CXMLDocument& document) override;

 protected:
  // The result variable from the first child of "interface/returnType" of a
  // "pou" or "Method" element (BOOL stays without one), named like the unit.
  void ReadReturnTypePLCopenXML(const CXMLElement& element, CPlcErrors* errors);
  // The type element of "returnType" for the result variable: "array" around
  // the element type when the result has dimensions.
  CXMLElement SaveReturnTypePLCopenXML(CXMLDocument& document) const;

  // The result variable of a function, method or prototype element: class
  // VAR_RESULT, the unit's name, and the type of "returnValue" (void when
  // missing or empty) with its string length and array bounds.
  void ReadResultFromXML(const CXMLElement& element);

 private:
  void SetUpResultVar();

  CPlcVar m_result;
  CPlcObjList m_inOuts;
  CPlcObjList m_inputs;
  CPlcObjList m_outputs;
  CPlcObjList m_externals;
  CPlcObjList m_initVars;
  bool m_bLeaf;
  bool m_bCodeGenInternal;
};
