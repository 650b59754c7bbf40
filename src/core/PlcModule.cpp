#include "core/PlcModule.h"

CPlcModule::CPlcModule(const wchar_t* name, PlcModuleType type)
    : m_tasks(false, false, nullptr),
      m_functions(false, false, nullptr),
      m_functionBlocks(false, false, nullptr),
      m_programs(false, false, nullptr),
      m_globalVars(false, false, nullptr),
      m_macros(false, false, nullptr),
      m_structs(false, false, nullptr),
      m_enums(false, false, nullptr),
      m_subranges(false, false, nullptr),
      m_typedefs(false, false, nullptr),
      m_interfaces(false, false, nullptr),
      m_operators(false, false, nullptr),
      m_moduleType(type),
      m_strName(name) {}

CPlcModule::~CPlcModule() = default;
