#pragma once
// The FUNCTION_BLOCK unit: a program organisation unit with parameter lists
// (inputs, outputs, in-outs, externals) and the object-oriented extensions:
// EXTENDS, implemented interfaces, methods, THIS and SUPER, a virtual-table
// index and abstract methods, plus the frame figures the environment keeps
// on it.

#include <vector>

#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "types/PlcVar.h"

class CPlcMethod;

class CPlcFunctionBlock : public CPlcProgram {
 public:
  CPlcFunctionBlock();
  // A view as for every unit: every list refers to the other's objects.
  CPlcFunctionBlock(const CPlcFunctionBlock& other);
  ~CPlcFunctionBlock() override;
  // A deep copy; THIS, SUPER, the virtual-table index, the THIS variables and
  // the derived-block lookup list are not assigned. The base pointer is.
  CPlcFunctionBlock& operator=(const CPlcFunctionBlock& other);

  // Virtual operations.
  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;
  void SetReadOnly(bool readOnly) override;
  void GetAllChildrenObjects(CPlcObjList& target, bool recursive) override;
  CPlcVar* AccessTaskDiagVar() override;
  const CPlcVar* GetTaskDiagVar() const override;
  bool IsUneditableCode() const override;
  unsigned long GetGraphicalSignature() const override;
  CPlcObject* FindInVariableLists(const CPlcIdent& name) const override;
  int GetVariableList(CPlcObjList& target, bool withConstants, bool withExternals, bool thisOnly,
                      bool withGenerated) const override;
  bool DeleteVar(CPlcVar* var) override;
  void ResetVariables() override;
  bool AddVar(CPlcVar* var) override;
  // The unit's compare, then EXTENDS, in-outs and inputs by position,
  // externals and methods by name, outputs by position and the implemented
  // interfaces present on one side only.
  int Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const override;

  // Parameter lists.
  const CPlcObjList& GetInputVars() const { return m_inputs; }
  CPlcObjList& AccessInputVars() { return m_inputs; }
  const CPlcObjList& GetOutputVars() const { return m_outputs; }
  CPlcObjList& AccessOutputVars() { return m_outputs; }
  const CPlcObjList& GetInOutVars() const { return m_inOuts; }
  CPlcObjList& AccessInOutVars() { return m_inOuts; }
  const CPlcObjList& GetExternalVars() const { return m_externals; }
  CPlcObjList& AccessExternalVars() { return m_externals; }

  // Methods.
  bool AddMethod(CPlcMethod* method);
  const CPlcObjList& GetMethods() const { return m_methods; }
  CPlcObjList& AccessMethods() { return m_methods; }

  // Inheritance.
  const CPlcIdent& GetExtends() const { return m_extends; }
  void SetExtends(const CPlcIdent& name) { m_extends.Set(name); }
  const std::vector<CPlcIdent>& GetImplementedInterfaces() const { return m_interfaces; }
  std::vector<CPlcIdent>& AccessImplementedInterfaces() { return m_interfaces; }
  // The resolved EXTENDS target; set by the environment.
  CPlcFunctionBlock* GetBase() const { return m_pBase; }
  void SetBase(CPlcFunctionBlock* base) { m_pBase = base; }
  // Searched for the task diagnostic variable once the block has a base.
  const CPlcObjList& GetDerivedLookupList() const { return m_derivedLookup; }
  CPlcObjList& AccessDerivedLookupList() { return m_derivedLookup; }

  // THIS and SUPER, the variables listed in object-oriented mode, the
  // virtual-table index.
  const CPlcVar& GetThisVar() const { return m_thisVar; }
  const CPlcVar& GetSuperVar() const { return m_superVar; }
  const CPlcObjList& GetThisVars() const { return m_thisVars; }
  CPlcObjList& AccessThisVars() { return m_thisVars; }
  const CPlcVar& GetVtblIndexVar() const { return m_vtblIndexVar; }
  CPlcVar& AccessVtblIndexVar() { return m_vtblIndexVar; }
  int GetVirtualTableIndex() const;
  void SetVirtualTableIndex(int index);
  bool HasDefaultVirtualTableIndex() const;

  // Abstract blocks and methods.
  bool IsAbstract() const { return GetSrcType() == TYSOURCE_ABSTRACT; }
  bool HasAbstractMethods() const;
  void GetAbstractMethods(CPlcObjList& out) const;
  // The ABSTRACT methods of the ancestors, deepest ancestor first, each name
  // once. A cycle of base pointers ends the walk.
  void CollectInheritedAbstractMethods(CPlcObjList& out) const;
  // Whether this block is the variable's function block type or one of that
  // type's ancestors. A cycle of base pointers ends the walk (false).
  bool IsAncestor(const CPlcVar* var) const;

  // Frame figures and options kept for the environment.
  unsigned long GetFrameSize() const { return m_frameSize; }
  void SetFrameSize(unsigned long size) { m_frameSize = size; }
  unsigned long GetBitFrameSize() const { return m_bitFrameSize; }
  void SetBitFrameSize(unsigned long size) { m_bitFrameSize = size; }
  unsigned int GetStackFrameSize() const { return m_stackFrameSize; }
  void SetStackFrameSize(unsigned int size) { m_stackFrameSize = size; }
  unsigned int GetAlignment() const { return m_alignment; }
  void SetAlignment(unsigned int alignment) { m_alignment = alignment; }
  bool GetOOFeatures() const { return m_bOOFeatures; }
  void SetOOFeatures(bool on) { m_bOOFeatures = on; }
  CString GetInstanceEditFunc() const { return m_strInstanceEditFunc; }
  void SetInstanceEditFunc(const CString& name) { m_strInstanceEditFunc = name; }

  // Reads the function block element of the native project XML with its
  // methods (PlcFunctionBlockXML.cpp); as the program reader for the module
  // and errors.
  bool CreateFromXMLNode(const CXMLElement& element, const CPlcModule* module, CPlcErrors* errors = nullptr);

  // PLCopen XML (TC6), defined in the exchange layer: the "pou" element of a
  // function block with its inheritance and methods, read into this new
  // block (as the program reader) and written.
  bool CreateFromPLCopenXML(const CXMLElement& pou, CPlcErrors* errors, CPlcModuleSymbols* symbols,
                            CPlcModule* module, bool foreignProducer, const wchar_t* sourceName);
  CXMLElement SaveToPLCopenXML(CXMLDocument& document) override;

 private:
  void SetUpImplicitVars();
  // Appends the base's ABSTRACT methods (after its ancestors'); visited holds
  // the blocks already walked.
  void CollectInherited(CPlcObjList& out, std::vector<const CPlcFunctionBlock*>& visited) const;

  CPlcIdent m_extends;
  std::vector<CPlcIdent> m_interfaces;
  CPlcObjList m_inOuts;
  CPlcObjList m_inputs;
  CPlcObjList m_outputs;
  CPlcObjList m_externals;
  CPlcObjList m_methods;
  CPlcVar m_thisVar;
  CPlcVar m_superVar;
  CPlcObjList m_derivedLookup;
  CPlcFunctionBlock* m_pBase;
  CPlcObjList m_thisVars;
  CPlcVar m_vtblIndexVar;
  unsigned int m_stackFrameSize;
  unsigned long m_frameSize;
  unsigned long m_bitFrameSize;
  unsigned int m_alignment;
  CString m_strInstanceEditFunc;
  bool m_bOOFeatures;
};
