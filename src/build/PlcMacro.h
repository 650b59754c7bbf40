#pragma once
// A macro of a module: a named piece of IL or ST text with formal
// parameters and "#defvar" local variables. Wherever a unit of the same
// language calls it, the build puts the body in place of the call. The body
// is pre-parsed once by the macro's own body parser, which collects the local
// variables and records where each parameter and local variable is named, so
// that an expansion only splices texts.

#include <list>
#include <memory>
#include <vector>

#include "core/CompareDiff.h"
#include "core/PlcObjList.h"
#include "core/PlcObject.h"
#include "parse/PPlcMacro.h"
#include "platform/CString.h"
#include "platform/SourceRef.h"

class CXMLElement;
class CPlcModule;

// One reference of a macro body to a parameter or a local variable.
struct MacroRefPosition {
  int index = 0;             // index in the parameter or local-variable list
  int firstOffset = 0;       // first character of the source text to replace
  int lastOffset = 0;        // last character to replace (inclusive)
  bool isParameter = false;  // parameter, else local variable

  bool operator==(const MacroRefPosition&) const = default;
};

class CPlcMacro : public CPlcObject {
  friend class CPPlcMacroCode;
  friend class CPPlcModule;

 public:
  CPlcMacro();
  // A copy bound to its own body parser (operator=).
  CPlcMacro(const CPlcMacro& other);
  CPlcMacro& operator=(const CPlcMacro& other);
  ~CPlcMacro() override;

  // Virtual operations.
  int Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const override;
  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;
  // Also marks the parameters and the local variables.
  void SetReadOnly(bool readOnly) override;

  // Reads the macro from an element of the module XML document. The module
  // (any class with GetName()) gives the source name of the macro's source
  // reference; it is a template only so that the module class need not be
  // complete here.
  template <class M = CPlcModule>
  void CreateFromXMLNode(const CXMLElement& node, const M* module) {
    CreateFromXMLNode(node, module != nullptr ? module->GetName().GetString() : nullptr);
  }
  // The same with the module's name given directly (null: no source name).
  void CreateFromXMLNode(const CXMLElement& node, const wchar_t* moduleName);

  // Deletes the reference positions, then pre-parses the body.
  bool ProcessMacro();

  // "IL", "ST" or "n/a".
  const wchar_t* GetSourceTypeString() const;

  // Fields.
  const CString& GetSourceText() const { return m_strSource; }
  void SetSourceText(const wchar_t* text) { m_strSource = text; }
  void SetSourceText(const CString& text) { m_strSource = text; }
  CPlcObjList& GetParameters() { return m_parameters; }
  const CPlcObjList& GetParameters() const { return m_parameters; }
  CPlcObjList& GetLocalVars() { return m_localVars; }
  const CPlcObjList& GetLocalVars() const { return m_localVars; }
  // Only IL (0) and ST (3) are languages of a macro; other values are unset.
  TYSOURCE GetSourceType() const { return m_srcType; }
  void SetSourceType(TYSOURCE type) { m_srcType = type; }
  const CSourceRef& GetBodyStart() const { return m_bodyStart; }
  void SetBodyStart(const CSourceRef& ref) { m_bodyStart = ref; }
  const CSourceRef& GetBodyEnd() const { return m_bodyEnd; }
  void SetBodyEnd(const CSourceRef& ref) { m_bodyEnd = ref; }
  const std::vector<std::unique_ptr<MacroRefPosition>>& GetRefPositions() const { return m_positions; }
  int GetDeclarationEnd() const { return m_nDeclEnd; }
  CPPlcMacroCode& GetBodyParser() { return m_bodyParser; }

 private:
  // Deletes every reference-position record (the module text reader clears
  // them before it parses the body).
  void PosListReset();

  CString m_strSource;
  CPlcObjList m_parameters;
  CPlcObjList m_localVars;
  TYSOURCE m_srcType = TYSOURCE_UNSET;
  CSourceRef m_bodyStart;
  CSourceRef m_bodyEnd;
  std::vector<std::unique_ptr<MacroRefPosition>> m_positions;  // in text order
  int m_nDeclEnd = -1;
  CPPlcMacroCode m_bodyParser;
};
