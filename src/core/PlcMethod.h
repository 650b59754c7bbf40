#pragma once
// Methods of function blocks and the method prototypes of interfaces. A
// method is a function that belongs to a function block and carries a
// visibility, its indexes in the block's virtual table and in an interface,
// and its own THIS and SUPER variables. A method prototype belongs to an
// interface and holds only a signature: a result and parameters.

#include "core/PlcFunction.h"
#include "types/PlcVar.h"

class CPlcFunctionBlock;
class CPlcInterface;
class CPlcMethodPrototype;

enum _METHODVISIBILITY : int {
  VISIBILITY_PUBLIC = 0,
  VISIBILITY_PROTECTED = 1,
  VISIBILITY_PRIVATE = 2,
};

class CPlcMethod : public CPlcFunction {
 public:
  // owner is the function block the method belongs to (may be null).
  explicit CPlcMethod(CPlcFunctionBlock* owner);
  // A view as for every unit, with THIS, SUPER, visibility and indexes copied.
  CPlcMethod(const CPlcMethod& other);
  ~CPlcMethod() override;
  // A deep copy of the function part, then THIS, SUPER, visibility and indexes.
  CPlcMethod& operator=(const CPlcMethod& other);

  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;
  // Also true for a method without body (ABSTRACT).
  bool IsUneditableCode() const override;

  _METHODVISIBILITY GetVisibility() const { return m_visibility; }
  // Any value; GetVisibilityString shows values above 1 as "private".
  void SetVisibility(_METHODVISIBILITY visibility) { m_visibility = visibility; }
  // "public", "protected" (exact case), anything else private.
  void SetVisibility(const CString& text);
  CString GetVisibilityString() const;

  int GetVtblIndex() const { return m_vtblIndex; }
  void SetVtblIndex(int index) { m_vtblIndex = index; }
  int GetInterfaceIndex() const { return m_interfaceIndex; }
  void SetInterfaceIndex(int index) { m_interfaceIndex = index; }
  int GetSpareWord() const { return m_spare; }
  void SetSpareWord(int value) { m_spare = value; }

  const CPlcVar& GetThisVar() const { return m_thisVar; }
  CPlcVar& AccessThisVar() { return m_thisVar; }
  const CPlcVar& GetSuperVar() const { return m_superVar; }
  CPlcVar& AccessSuperVar() { return m_superVar; }

  // Takes the prototype's result and appends deep copies of its parameters
  // (the lists are not emptied first); nothing for null.
  void CopyFromPrototype(const CPlcMethodPrototype* prototype);
  // Same name, equal result definitions and pairwise equal in-outs, inputs
  // and outputs. Externals, locals, body and visibility are not compared.
  bool IsEqualPrototype(const CPlcMethod& other) const;

  // Reads a "method" element of the native project XML (PlcMethodXML.cpp);
  // as the program reader for the module and errors.
  bool CreateFromXMLNode(const CXMLElement& element, const CPlcModule* module, CPlcErrors* errors = nullptr);

  // PLCopen XML (TC6), defined in the exchange layer: the vendor "Method"
  // element read into this new method (arguments as for the unit readers;
  // the method is kept whatever it holds) and written (never empty).
  void CreateFromPLCopenXML(const CXMLElement& method, CPlcErrors* errors, CPlcModuleSymbols* symbols,
                            CPlcModule* module, bool foreignProducer, const wchar_t* sourceName);
  CXMLElement SaveToPLCopenXML(CXMLDocument& document) override;

 private:
  CPlcVar m_thisVar;
  CPlcVar m_superVar;
  int m_spare;
  _METHODVISIBILITY m_visibility;
  int m_vtblIndex;
  int m_interfaceIndex;
};

class CPlcMethodPrototype : public CPlcMethod {
 public:
  // owner is the interface the prototype belongs to (may be null).
  explicit CPlcMethodPrototype(CPlcInterface* owner);
  CPlcMethodPrototype(const CPlcMethodPrototype& other);
  ~CPlcMethodPrototype() override;
  CPlcMethodPrototype& operator=(const CPlcMethodPrototype& other);

  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;
  // Parameters only: inputs, outputs and in-outs; any other class is refused.
  bool AddVar(CPlcVar* var) override;

  // Reads a "methodPrototype" element: signature, declaration text and
  // pictures (PlcMethodXML.cpp).
  bool CreateFromXMLNode(const CXMLElement& element, const CPlcModule* module, CPlcErrors* errors = nullptr);

  // PLCopen XML (TC6), defined in the exchange layer: a vendor "Method"
  // element of an interface read into this new prototype (every variable an
  // input) and written (return type and inputs, no body; never empty).
  void CreateFromPLCopenXML(const CXMLElement& method, CPlcErrors* errors, const wchar_t* sourceName);
  CXMLElement SaveToPLCopenXML(CXMLDocument& document) override;
};
