#pragma once
// Handlers of TYPE ... END_TYPE blocks of module text. CPPlcTypedef reads each
// type's name and hands the definition to one of four children, each of which
// builds its object:
//   name : STRUCT [OVERLAP] [pragma] members END_STRUCT [;]   CPPlcStruct -> CPlcStruct
//   name : [base] ( elem [:= value] , ... ) ;                 CPPlcEnum -> CPlcEnum
//   name : base ( low .. high ) ; [pragma]                    CPPlcSubrange -> CPlcSubrange
//   name : type-as-for-a-variable ; [pragma]                  CPPlcDefine -> CPlcTypeDef
// When a declaration is complete CPPlcTypedef names the object and appends it
// to the module's list of that kind. A child owns its object until then; the
// object of a refused attempt is deleted when the child gets a fresh one or
// is destroyed.

#include <memory>

#include "parse/PPlcConst.h"
#include "parse/PPlcPragma.h"
#include "parse/PPlcVars.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/SourceRef.h"

class CPlcModule;
class CPlcStruct;
class CPlcEnum;
class CPlcSubrange;
class CPlcTypeDef;
class CPlcVar;

// Grammar of TYPE blocks (children of the module text grammar).
extern PRS_ELEM typeDec[];
extern PRS_ELEM singlTypeDec[];
extern PRS_ELEM structTypeDec[];
extern PRS_ELEM structOverlap[];
extern PRS_ELEM enumTypeDec[];
extern PRS_ELEM enumWithBaseTypeDec[];
extern PRS_ELEM enumElem[];
extern PRS_ELEM enumElemLast[];
extern PRS_ELEM subrTypeDec[];
extern PRS_ELEM simpleTypeDec[];

// Element ids of the type grammar (the definition rows use those of the
// variable declarations).
enum : int {
  TYPE_ELEM_NAME = 1,
  TYPE_ELEM_ENUM_BASE = 2,
  TYPE_ELEM_ENUM_VALUE = 4,
  TYPE_ELEM_ENUM_NAME = 5,
  TYPE_ELEM_SUBRANGE_BASE = 6,
  TYPE_ELEM_SUBRANGE_LOW = 7,
  TYPE_ELEM_SUBRANGE_HIGH = 8,
};

// Message codes.
enum : int {
  TYPE_ERR_ARRAY_BOUND = 4104,
  TYPE_ERR_STRING_LENGTH = 4106,
  TYPE_ERR_ENUM_VALUE = 4109,
  TYPE_ERR_DUPLICATE = 4112,
};

// Base of the four children: the engine's message sink and position.
class CPPlcTypeChild : public CStateParser {
 protected:
  void SetCode(int code, bool lock) const;
  // A final message that names the given text instead of the current token.
  void SetCodeNaming(int code, const CString& text) const;
  CSourceRef CurrentPosition() const;
};

class CPPlcStruct : public CPPlcTypeChild {
 public:
  CPPlcStruct();
  ~CPPlcStruct() override;

  // A fresh structure (the previous one, when not taken, is deleted).
  void NewObject();
  // Hands the structure over to the caller (null when there is none).
  CPlcStruct* Take();
  const CPlcStruct* GetObject() const { return m_pStruct.get(); }

  CStateParser* GetStateParser(const wchar_t* table) override;
  void TabReturn(const wchar_t* table, bool ok) override;

 private:
  CPPlcPragma m_pragma;
  CPPlcVarDecls m_vars;
  std::unique_ptr<CPlcStruct> m_pStruct;
};

class CPPlcEnum : public CPPlcTypeChild {
 public:
  CPPlcEnum();
  ~CPPlcEnum() override;

  void NewObject();
  CPlcEnum* Take();
  const CPlcEnum* GetObject() const { return m_pEnum.get(); }

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  CPPlcPragma m_pragma;
  std::unique_ptr<CPlcEnum> m_pEnum;
  std::unique_ptr<CPlcVar> m_pElement;
  bool m_bInElement = false;
};

class CPPlcSubrange : public CPPlcTypeChild {
 public:
  CPPlcSubrange();
  ~CPPlcSubrange() override;

  void NewObject();
  CPlcSubrange* Take();
  const CPlcSubrange* GetObject() const { return m_pSubrange.get(); }

  CStateParser* GetStateParser(const wchar_t* table) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  CPPlcPragma m_pragma;
  std::unique_ptr<CPlcSubrange> m_pSubrange;
};

class CPPlcDefine : public CPPlcTypeChild {
 public:
  CPPlcDefine();
  ~CPPlcDefine() override;

  // A fresh definition; dimension count 0.
  void NewObject();
  CPlcTypeDef* Take();
  const CPlcTypeDef* GetObject() const { return m_pTypeDef.get(); }

  CStateParser* GetStateParser(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  bool SetInitValue(const wchar_t* text);

  unsigned int m_nDims = 0;
  CPPlcPragma m_pragma;
  std::unique_ptr<CPlcTypeDef> m_pTypeDef;
  CPPlcConst m_const;
  // A time-of-day or date-and-time value that the tokenizer cut at its
  // colons: -1 none, else the ":" parts taken so far.
  int m_nTimeParts = -1;
  CString m_strValue;
};

class CPPlcTypedef : public CStateParser {
 public:
  CPPlcTypedef();
  CPPlcTypedef(const CPPlcTypedef&) = delete;
  CPPlcTypedef& operator=(const CPPlcTypedef&) = delete;
  ~CPPlcTypedef() override;

  void SetModule(CPlcModule* module) { m_pModule = module; }
  CPlcModule* GetModule() const { return m_pModule; }

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;

  CPPlcStruct& GetStructParser() { return *m_pStruct; }
  CPPlcDefine& GetDefineParser() { return *m_pDefine; }
  CPPlcEnum& GetEnumParser() { return *m_pEnum; }
  CPPlcSubrange& GetSubrangeParser() { return *m_pSubrange; }

 private:
  CPlcModule* m_pModule = nullptr;
  std::unique_ptr<CPPlcStruct> m_pStruct;
  std::unique_ptr<CPPlcDefine> m_pDefine;
  std::unique_ptr<CPPlcEnum> m_pEnum;
  std::unique_ptr<CPPlcSubrange> m_pSubrange;
  CString m_strTypeName;
  CSourceRef m_namePosition;
  // The declaration names a type its kind's list already holds: it fails.
  bool m_bDuplicate = false;
};
