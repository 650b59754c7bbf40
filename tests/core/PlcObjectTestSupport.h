#pragma once
// Stand-in objects for the object-model tests: a concrete CPlcObject of any
// kind, with a source language for the unit kinds, and a switch guard.

#include "core/PlcIdent.h"
#include "core/PlcObject.h"

namespace rktest {

class TestObject : public CPlcObject {
 public:
  explicit TestObject(const wchar_t* name = L"", enuPLCObjType type = PLCOBJ_VAR,
                      TYSOURCE source = TYSOURCE_UNSET)
      : source_(source) {
    SetObjectType(type);
    SetName(name);
  }
  TestObject(const TestObject& other) : CPlcObject(other), source_(other.source_) { ++copies_; }
  TestObject& operator=(const TestObject& other) {
    CPlcObject::operator=(other);
    source_ = other.source_;
    return *this;
  }
  CPlcObject* CreateCopy() const override { return new TestObject(*this); }

  TYSOURCE source_;
  static inline int copies_ = 0;
};

// Installs a source-language service that reads the stand-in's language, and
// removes it again.
class TestUnitServices {
 public:
  TestUnitServices() {
    previous_ = CPlcObject::GetUnitServices();
    CPlcUnitServices services;
    services.pfnSourceType = [](const CPlcObject& unit) { return static_cast<const TestObject&>(unit).source_; };
    services.pfnPrototypeString = [](const CPlcObject& unit) {
      return CString(L"(") + unit.GetName().Get() + L")";
    };
    CPlcObject::InstallUnitServices(services);
  }
  ~TestUnitServices() { CPlcObject::InstallUnitServices(previous_); }

 private:
  CPlcUnitServices previous_;
};

// Restores the identifier switches a test changes.
class CaseSensitivityGuard {
 public:
  explicit CaseSensitivityGuard(bool on) : previous_(CPlcIdent::GetCaseSensitivity()) {
    CPlcIdent::SetCaseSensitivity(on);
  }
  ~CaseSensitivityGuard() { CPlcIdent::SetCaseSensitivity(previous_); }

 private:
  bool previous_;
};

}  // namespace rktest
