#pragma once
// Helpers shared by the SFC tests: text printing, files, a DOM comparison and
// small chart builders.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/PlcIdent.h"
#include "platform/CString.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"
#include "sfc/PlcSFCObject.h"
#include "types/PlcVar.h"

inline void PrintTo(const CString& text, std::ostream* os) { *os << WideToUtf8(text.GetString(), text.GetLength()); }

namespace sfctest {

inline std::string Narrow(const CString& text) { return WideToUtf8(text.GetString(), text.GetLength()); }

inline std::string TempPath(const char* name) {
  return std::string(::testing::TempDir()) + "rk_sfc_" + std::to_string(::getpid()) + "_" + name;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline CString ReadData(const char* name) {
  std::string text = ReadAll(std::string(RK_TEST_DATA_DIR) + "/sfc/" + name);
  return CString(text);
}

// Restores the case sensitivity switch at the end of a test.
class CaseSensitivityScope {
 public:
  explicit CaseSensitivityScope(bool on) : saved_(CPlcIdent::GetCaseSensitivity()) {
    CPlcIdent::SetCaseSensitivity(on);
  }
  ~CaseSensitivityScope() { CPlcIdent::SetCaseSensitivity(saved_); }

 private:
  bool saved_;
};

// The text and CDATA children of an element joined (split CDATA sections compare whole).
inline CString DirectText(const CXMLNode& node) {
  CString text;
  for (const CXMLNode& child : node.GetChildNodes())
    if (child.nodeType() == XMLNODE_TEXT || child.nodeType() == XMLNODE_CDATA_SECTION) text += child.GetNodeValue();
  return text;
}

// Empty when both elements are equal (name, attributes in any order, texts,
// child elements in order); else where they first differ.
inline std::string DomDifference(const CXMLElement& a, const CXMLElement& b, const std::string& path = "") {
  std::string here = path + "/" + Narrow(a.GetNodeName());
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? "" : here + ": one element missing";
  if (a.GetNodeName() != b.GetNodeName()) return here + ": name " + Narrow(b.GetNodeName());
  std::map<CString, CString> aa, ba;
  for (const auto& [name, value] : a.GetAllAttributes()) aa[name] = value;
  for (const auto& [name, value] : b.GetAllAttributes()) ba[name] = value;
  if (aa != ba) {
    std::string text = here + ": attributes differ:";
    for (const auto& [name, value] : aa) text += " " + Narrow(name) + "=" + Narrow(value);
    text += " /";
    for (const auto& [name, value] : ba) text += " " + Narrow(name) + "=" + Narrow(value);
    return text;
  }
  if (DirectText(a) != DirectText(b)) return here + ": text '" + Narrow(DirectText(a)) + "' / '" + Narrow(DirectText(b)) + "'";
  CXMLElementList ac, bc;
  for (const CXMLNode& child : a.GetChildNodes())
    if (child.nodeType() == XMLNODE_ELEMENT) ac.emplace_back(child);
  for (const CXMLNode& child : b.GetChildNodes())
    if (child.nodeType() == XMLNODE_ELEMENT) bc.emplace_back(child);
  if (ac.size() != bc.size()) return here + ": child count " + std::to_string(ac.size()) + " / " + std::to_string(bc.size());
  for (std::size_t i = 0; i < ac.size(); ++i) {
    std::string difference = DomDifference(ac[i], bc[i], here);
    if (!difference.empty()) return difference;
  }
  return "";
}

inline std::string XmlDifference(const CString& a, const CString& b) {
  CXMLDocument da, db;
  if (!da.loadXML(a.GetString())) return "first text is not XML";
  if (!db.loadXML(b.GetString())) return "second text is not XML";
  return DomDifference(da.getDocumentElement(), db.getDocumentElement());
}

inline CPlcSFCPin* MakePin(const wchar_t* name, const wchar_t* reference = L"", SFCObjType kind = SFC_NONE) {
  auto* pin = new CPlcSFCPin();
  pin->SetObjectName(name);
  pin->SetConnection(reference, kind);
  return pin;
}

inline CPlcSFCAction* MakeStep(const wchar_t* name, SFCActionType type = SFC_ACT_NORMAL,
                               const wchar_t* nAction = L"") {
  auto* step = new CPlcSFCAction();
  step->SetObjectName(name);
  step->SetActionType(type);
  step->SetNAction(nAction);
  return step;
}

// A new variable of the type named, for the caller's list to own.
inline CPlcVar* NewVar(const wchar_t* name, const wchar_t* type) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  return var;
}

// The worked example: S0 -> T1 (START) -> S1 -> T2 (STOP) -> J1 to S0; S0's
// action is A0.
inline constexpr const wchar_t* kExample =
    L"$N:N1^ 0,0\n"
    L"$ACT:S0^ 0,0,1 @P IN1 * OUT1 C:C1 @CD A0 $E\n"
    L"$ACT:S1^ 0,0,0 @P IN1 C:C2 OUT1 C:C3 $E\n"
    L"$TR:T1^ 0,0,0 @PCD IN1 START C:C1 0 @P OUT1 C:C2 0 $E\n"
    L"$TR:T2^ 0,0,0 @PCD IN1 STOP C:C3 0 @P OUT1 C:C4 0 $E\n"
    L"$J:J1^ 0,0 @N S0 @P C:C4 $E\n"
    L"$E\n";

}  // namespace sfctest
