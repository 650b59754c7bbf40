// The module's global variables in PLCopen XML (TC6): the global variable
// lists of configurations, resources and CODESYS vendor blocks read into
// variable groups, and the groups written back as lists of one resource.

#include <memory>
#include <set>
#include <string>

#include "core/PlcErrors.h"
#include "exchange/PLCopenUnitSupport.h"
#include "exchange/XMLHelpers.h"
#include "parse/PPlcVars.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcGlobalVars.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

namespace {

using plcopenunit::Append;
using plcopenunit::NewElement;
using plcopenunit::SetAttribute;
using plcopenunit::VendorDataName;

constexpr wchar_t kLetterExchange = L'X';
constexpr wchar_t kLetterDeclaration = L'C';
constexpr int kErrNoFreeName = 2;
constexpr int kErrRenamed = 3;
constexpr int kWarnConstantRetain = 22;
constexpr int kErrUnreadable = 40;

// The suffixes of the lists a group of mixed variables is written as.
constexpr const wchar_t* kConstantSuffix = L"_$Constant";
constexpr const wchar_t* kRetainSuffix = L"_$Retain";

// The group a list belongs to: a mixed group is written as G, G_$Constant
// and G_$Retain, and all three come back into G. "$" is no identifier
// character, so no group name of its own ends in these suffixes.
CString GroupNameOfList(const CString& listName) {
  for (const wchar_t* suffix : {kConstantSuffix, kRetainSuffix}) {
    const int length = static_cast<int>(std::char_traits<wchar_t>::length(suffix));
    if (listName.GetLength() >= length && listName.Right(length) == suffix)
      return listName.Left(listName.GetLength() - length);
  }
  return listName;
}

// A message about a variable that is not kept: it names the file, not the
// object, which is gone once the message is read.
CSourceRef DroppedRef(const CPlcVar& var) {
  CSourceRef ref = var.GetSourceRef();
  ref.m_pObject = nullptr;
  return ref;
}

}  // namespace

bool CPlcGlobalVars::CreateFromPLCopenXML(const CXMLElement& root, const wchar_t* sourceName, CPlcErrors* errors) {
  // The four places, in one query so that each list is met in document
  // order; the block names are our own constants, never text of the file.
  CString query;
  query.Format(
      L"//plcopen:addData/plcopen:data[@name='%s']/plcopen:globalVars"
      L" | //plcopen:addData/plcopen:data[@name='%s']/plcopen:resource/plcopen:globalVars"
      L" | plcopen:instances/plcopen:configurations/plcopen:configuration/plcopen:resource/plcopen:globalVars"
      L" | plcopen:instances/plcopen:configurations/plcopen:configuration/plcopen:globalVars",
      VendorDataName(PLCOPEN_DATA_GLOBALVARS).GetString(), VendorDataName(PLCOPEN_DATA_APPLICATION).GetString());
  CString mixedQuery;
  mixedQuery.Format(L"plcopen:addData/plcopen:data[@name='%s']/plcopen:MixedAttrsVarList/plcopen:globalVars",
                    VendorDataName(PLCOPEN_DATA_MIXEDATTRSVARLIST).GetString());
  for (const CXMLElement& list : root.selectNodes(query.GetString())) {
    const CXMLElementList parts = list.selectNodes(mixedQuery.GetString());
    if (parts.empty()) {
      ProcessGlobalVarsGroupFromPLCopenXML(list, sourceName, errors);
      continue;
    }
    // A list of mixed attributes is read through its sub-lists only.
    for (const CXMLElement& part : parts) ProcessGlobalVarsGroupFromPLCopenXML(part, sourceName, errors);
  }
  return true;
}

bool CPlcGlobalVars::ProcessGlobalVarsGroupFromPLCopenXML(const CXMLElement& list, const wchar_t* sourceName,
                                                          CPlcErrors* errors) {
  const bool retain = IsTrueText(list.getAttribute(L"retain").GetString());
  const bool constant = IsTrueText(list.getAttribute(L"constant").GetString());
  const ATTVAR attribute = constant ? ATTVAR_CONSTANT : retain ? ATTVAR_RETAIN : ATTVAR_NONE;
  const CString listName = list.getAttribute(L"name");
  const CString groupName = GroupNameOfList(listName);

  CPlcVarGroup* group = GetGroup(groupName.GetString());
  std::unique_ptr<CPlcVarGroup> fresh;  // a group made for this list, until it is added
  try {
    if (group == nullptr) {
      fresh = std::make_unique<CPlcVarGroup>(groupName.GetString());
      fresh->AccessSourceRef().SetSourceName(sourceName ? sourceName : L"");
      // The direct child of a vendor list, else the block in the list's own
      // "addData" that our export writes where the schema allows no child.
      fresh->ReadExcludeFromBuildPLCOpenXML(list, !list.selectSingleNode(L"./plcopen:excludeFromBuild").empty());
      group = fresh.get();
    }

    std::set<CPlcIdent> seen;  // the names this element has declared
    for (const CXMLElement& element : list.selectNodes(L"plcopen:variable")) {
      auto var = std::make_unique<CPlcVar>();
      var->SetAttr(attribute);
      var->CreateFromPLCopenXML(element, CLASSVAR_LOCAL, errors, sourceName, nullptr);
      if (!seen.insert(var->GetName()).second) {
        // A second declaration of one name in one list.
        if (errors) {
          const CSourceRef ref = DroppedRef(*var);
          errors->AddError(VARS_ERR_DUPLICATE, kLetterDeclaration, &ref, var->GetName().GetString());
        }
        continue;
      }
      const CPlcObject* existing = FindByName(var->GetName());
      if (existing != nullptr) {
        const CPlcVar* other = existing->GetAsVar();
        // The same list met again (a configuration and a vendor block).
        if (other != nullptr && other->GetParentGroup() == group) continue;
        CString renamed;
        renamed.Format(L"%s_%s", groupName.GetString(), var->GetName().GetString());
        const CPlcIdent newName(renamed);
        if (FindByName(newName) != nullptr || group->GetVarList()->FindByName(newName) != nullptr) {
          if (errors) {
            const CSourceRef ref = DroppedRef(*var);
            errors->AddError(kErrNoFreeName, kLetterExchange, &ref, listName.GetString());
          }
          return false;  // a group made for the list goes with its variables
        }
        var->SetName(newName);
        if (errors) errors->AddError(kErrRenamed, kLetterExchange, &var->GetSourceRef(), listName.GetString());
      }
      if (constant && retain && errors)
        errors->AddWarning(kWarnConstantRetain, kLetterExchange, &var->GetSourceRef(), listName.GetString());
      if (group->AddVar(var.get())) var.release();
    }
  } catch (const CXMLException& failure) {
    if (errors) {
      CSourceRef ref;
      ref.SetSourceName(sourceName ? sourceName : L"");
      if (!fresh) ref.m_pObject = group;
      errors->AddError(kErrUnreadable, kLetterExchange, &ref, listName.GetString(), failure.Description().GetString());
    }
    return false;
  }

  if (fresh) {
    CPlcVarGroup* added = fresh.release();
    // Every name was checked against the container, so the join holds; a
    // group refused all the same stays listed with its variables.
    if (AddGroup(added) != GLOBALVARS_OK && !m_groups.FindByObject(added)) KeepUnjoined(added);
  }
  return true;
}

CXMLElement CPlcGlobalVars::SaveToPLCopenXML(CXMLDocument& doc, const CXMLElement& addData) const {
  if (addData.empty()) throw CXMLException(E_POINTER, L"no addData element for the global variable lists");
  CXMLElement configuration = NewElement(doc, L"configuration");
  SetAttribute(configuration, L"name", L"Configuration");
  CXMLElement resource = NewElement(doc, L"resource");
  SetAttribute(resource, L"name", L"Resource");
  const CString vendorName = VendorDataName(PLCOPEN_DATA_GLOBALVARS);

  for (CPlcObject* object : m_groups) {
    CPlcVarGroup* group = CPlcObject::GetAsVarGroup(object);
    if (group == nullptr) {
      ProgramError("PlcGlobalVars", __LINE__, L"a group list entry that is not a group");
      continue;
    }
    CPlcObjList plain(true, false, nullptr);
    CPlcObjList constants(true, false, nullptr);
    CPlcObjList retains(true, false, nullptr);
    group->GenerateGroupVars(plain, constants, retains);
    const int kinds = (plain.IsEmpty() ? 0 : 1) + (constants.IsEmpty() ? 0 : 1) + (retains.IsEmpty() ? 0 : 1);
    for (const CXMLElement& list : group->SaveToPLCopenXML(doc, plain, constants, retains, kinds == 1)) {
      if (list.empty()) {
        ProgramError("PlcGlobalVars", __LINE__, L"a group gave no list element");
        continue;
      }
      // The vendor copy carries the exclude setting as a direct child; the
      // list in the resource carries it in its own "addData", the place the
      // schema gives a list for additional data.
      const CXMLElement copy(list.cloneNode(true));
      group->WriteExcludeFromBuildPLCOpenXML(doc, copy);
      CXMLElement listAddData = NewElement(doc, L"addData");
      Append(listAddData, group->WriteExcludeFromBuildPLCOpenXML(doc, CXMLElement()));
      Append(list, listAddData);
      Append(resource, list);

      CXMLElement data = NewElement(doc, L"data");
      SetAttribute(data, L"name", vendorName.GetString());
      SetAttribute(data, L"handleUnknown", L"implementation");
      Append(data, copy);
      Append(addData, data);
    }
  }
  Append(configuration, resource);
  return configuration;
}
