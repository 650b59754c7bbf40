#pragma once
// Root of one project or library held in memory: it owns every object of the
// project through one owning list per kind.

#include "core/PlcObjList.h"
#include "platform/CString.h"

enum PlcModuleType : int {
  PLCMODULE_STANDARD = 0,  // an ordinary project or library module
  PLCMODULE_IMPORTED = 1,  // built by importing a text export of another environment
  PLCMODULE_TARGET = 2,    // a target module
};

class CPlcModule {
 public:
  CPlcModule(const wchar_t* name, PlcModuleType type);
  CPlcModule(const CPlcModule&) = delete;
  CPlcModule& operator=(const CPlcModule&) = delete;
  // The owning lists destroy their objects.
  virtual ~CPlcModule();

  const CString& GetName() const { return m_strName; }
  void SetName(const wchar_t* name) { m_strName = name; }
  PlcModuleType GetModuleType() const { return m_moduleType; }

  // The object lists, one per kind.
  const CPlcObjList& GetTasksList() const { return m_tasks; }
  CPlcObjList& AccessTasksList() { return m_tasks; }
  const CPlcObjList& GetFunctionsList() const { return m_functions; }
  CPlcObjList& AccessFunctionsList() { return m_functions; }
  const CPlcObjList& GetFunctionBlocksList() const { return m_functionBlocks; }
  CPlcObjList& AccessFunctionBlocksList() { return m_functionBlocks; }
  const CPlcObjList& GetProgramsList() const { return m_programs; }
  CPlcObjList& AccessProgramsList() { return m_programs; }
  // The flat list of all global variables.
  const CPlcObjList& GetGlobalVarsList() const { return m_globalVars; }
  CPlcObjList& AccessGlobalVarsList() { return m_globalVars; }
  const CPlcObjList& GetMacrosList() const { return m_macros; }
  CPlcObjList& AccessMacrosList() { return m_macros; }
  const CPlcObjList& GetStructsList() const { return m_structs; }
  CPlcObjList& AccessStructsList() { return m_structs; }
  const CPlcObjList& GetEnumsList() const { return m_enums; }
  CPlcObjList& AccessEnumsList() { return m_enums; }
  const CPlcObjList& GetSubrangesList() const { return m_subranges; }
  CPlcObjList& AccessSubrangesList() { return m_subranges; }
  const CPlcObjList& GetTypeDefsList() const { return m_typedefs; }
  CPlcObjList& AccessTypeDefsList() { return m_typedefs; }
  const CPlcObjList& GetInterfacesList() const { return m_interfaces; }
  CPlcObjList& AccessInterfacesList() { return m_interfaces; }
  const CPlcObjList& GetOperatorsList() const { return m_operators; }
  CPlcObjList& AccessOperatorsList() { return m_operators; }

 private:
  // Owning lists without unique names and without a list name.
  CPlcObjList m_tasks;
  CPlcObjList m_functions;
  CPlcObjList m_functionBlocks;
  CPlcObjList m_programs;
  CPlcObjList m_globalVars;
  CPlcObjList m_macros;
  CPlcObjList m_structs;
  CPlcObjList m_enums;
  CPlcObjList m_subranges;
  CPlcObjList m_typedefs;
  CPlcObjList m_interfaces;
  CPlcObjList m_operators;
  PlcModuleType m_moduleType;
  CString m_strName;
};
