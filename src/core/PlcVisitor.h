#pragma once
// Double dispatch over the concrete classes of the object model: an object's
// Accept(visitor) calls the visitor's Visit overload for its own class.

#include "platform/CString.h"

class CPlcVarGroup;
class CPlcVar;
class CPlcTypeDef;
class CPlcType;
class CPlcTask;
class CPlcSubrange;
class CPlcStruct;
class CPlcFunctionBlock;
class CPlcMethodPrototype;
class CPlcMethod;
class CPlcFunction;
class CPlcProgram;
class CPlcOprRef;
class CPlcOperator;
class CPlcMacro;
class CPlcLabel;
class CPlcInterface;
class CPlcInstr;
class CPlcIndexRef;
class CPlcEnum;

namespace plc {

class CPlcObjectVisitor {
 public:
  virtual ~CPlcObjectVisitor() = default;
  virtual void Visit(CPlcVarGroup& obj) = 0;
  virtual void Visit(CPlcVar& obj) = 0;
  virtual void Visit(CPlcTypeDef& obj) = 0;
  virtual void Visit(CPlcType& obj) = 0;
  virtual void Visit(CPlcTask& obj) = 0;
  virtual void Visit(CPlcSubrange& obj) = 0;
  virtual void Visit(CPlcStruct& obj) = 0;
  virtual void Visit(CPlcFunctionBlock& obj) = 0;
  virtual void Visit(CPlcMethodPrototype& obj) = 0;
  virtual void Visit(CPlcMethod& obj) = 0;
  virtual void Visit(CPlcFunction& obj) = 0;
  virtual void Visit(CPlcProgram& obj) = 0;
  virtual void Visit(CPlcOprRef& obj) = 0;
  virtual void Visit(CPlcOperator& obj) = 0;
  virtual void Visit(CPlcMacro& obj) = 0;
  virtual void Visit(CPlcLabel& obj) = 0;
  virtual void Visit(CPlcInterface& obj) = 0;
  virtual void Visit(CPlcInstr& obj) = 0;
  virtual void Visit(CPlcIndexRef& obj) = 0;
  virtual void Visit(CPlcEnum& obj) = 0;
};

// What the type visitor reads of the unit classes: each unit's source-language
// keyword (GetSourceTypeString(false)), from the unit classes.
struct CPlcUnitKeywordServices {
  const wchar_t* (*pfnProgram)(CPlcProgram& unit) = nullptr;
  const wchar_t* (*pfnFunctionBlock)(CPlcFunctionBlock& unit) = nullptr;
  const wchar_t* (*pfnFunction)(CPlcFunction& unit) = nullptr;
  const wchar_t* (*pfnMethod)(CPlcMethod& unit) = nullptr;
};

// A short readable name of the kind of object visited, for the host's displays.
class CPlcTypeVisitor : public CPlcObjectVisitor {
 public:
  CPlcTypeVisitor();
  ~CPlcTypeVisitor() override;

  const CString& GetTypeAsCString() const { return m_strType; }

  void Visit(CPlcVarGroup& obj) override;
  void Visit(CPlcVar& obj) override;
  void Visit(CPlcTypeDef& obj) override;
  void Visit(CPlcType& obj) override;
  void Visit(CPlcTask& obj) override;
  void Visit(CPlcSubrange& obj) override;
  void Visit(CPlcStruct& obj) override;
  void Visit(CPlcFunctionBlock& obj) override;
  void Visit(CPlcMethodPrototype& obj) override;
  void Visit(CPlcMethod& obj) override;
  void Visit(CPlcFunction& obj) override;
  void Visit(CPlcProgram& obj) override;
  void Visit(CPlcOprRef& obj) override;
  void Visit(CPlcOperator& obj) override;
  void Visit(CPlcMacro& obj) override;
  void Visit(CPlcLabel& obj) override;
  void Visit(CPlcInterface& obj) override;
  void Visit(CPlcInstr& obj) override;
  void Visit(CPlcIndexRef& obj) override;
  void Visit(CPlcEnum& obj) override;

  static void InstallUnitKeywordServices(const CPlcUnitKeywordServices& services);
  static const CPlcUnitKeywordServices& GetUnitKeywordServices();
  // The unit classes' keywords, defined with them (core/PlcProgram.cpp).
  static CPlcUnitKeywordServices DefaultUnitKeywordServices();

 private:
  void SetUnitText(const wchar_t* keyword, const wchar_t* suffix);

  CString m_strType;
};

}  // namespace plc
