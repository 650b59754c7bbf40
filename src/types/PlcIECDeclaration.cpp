/*
 * Maintains the declaration text an object keeps beside its model, together with its valid and
 * active flags. The record is read from project XML, compared between two objects, replaced when a
 * user commits a text, or patched when a name changes. A commit runs the caller's parsing and
 * model rebuild first and records the text afterwards, with the valid flag telling how the parser
 * judged it. Both rename paths pass the stored text through CIECTextVarManager and replace it only
 * when that call returns normally.
 */
#include "types/PlcIECDeclaration.h"

#include <string>

#include "core/RKPlcCmpApp.h"
#include "parse/ParserDeclException.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/IECTextVarManager.h"
#include "types/PlcVar.h"

bool ReadXMLFlag(const CString& text) {
  return text.CompareNoCase(L"true") == 0 || text.CompareNoCase(L"yes") == 0 || text.CompareNoCase(L"1") == 0;
}

// ---------------------------------------------------------------------------
// CPlcIECDeclaration

void CPlcIECDeclaration::CreateFromXMLNode(const CXMLElement& objectElement) {
  const CXMLElement element = objectElement.selectSingleNode(L"iecDeclaration");
  if (element.empty()) {
    m_strDeclaration.Empty();
    m_bValid = true;
    m_bActive = false;
    return;
  }
  m_strDeclaration = element.GetCDATAText();
  m_bValid = ReadXMLFlag(element.getAttribute(L"valid"));
  m_bActive = ReadXMLFlag(element.getAttribute(L"active"));
}

int CPlcIECDeclaration::Compare(const CPlcIECDeclaration& other, std::list<CCompareDiffField>& fields) const {
  if (!m_bActive && !other.m_bActive) return 0;
  const CString key = LoadTranslatedString(1038);
  if (m_bActive && other.m_bActive) {
    // Validity is compared before the text, so two active texts that differ in both give one
    // difference, the validity one.
    if (m_bValid != other.m_bValid) {
      fields.emplace_back(CCompareValue(m_bValid), CCompareValue(other.m_bValid), key);
      return 1;
    }
  } else {
    const CPlcIECDeclaration& active = m_bActive ? *this : other;
    if (!active.m_bValid) {
      fields.emplace_back(CCompareValue(true), CCompareValue(false), key);
      return 1;
    }
  }
  if (m_strDeclaration != other.m_strDeclaration) {
    fields.emplace_back(CCompareValue(m_strDeclaration), CCompareValue(other.m_strDeclaration), key);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// CPlcObjectWithIECDeclaration

CString CPlcObjectWithIECDeclaration::FormatCommitError(const parser::CParserException& error) {
  // The parser's message is UTF-8 and has to be widened before it goes into the wide format
  // string.
  const std::string& message = error.GetErrorMessage();
  const CString text = Utf8ToWide(message.c_str(), message.size()).c_str();
  CString result;
  result.Format(LoadTranslatedString(1086), text, static_cast<int>(error.GetLineStart()),
                static_cast<int>(error.GetColStart()));
  return result;
}

bool CPlcObjectWithIECDeclaration::CommitIECDeclaration(const CString& text, CString* error,
                                                        const std::function<void()>& commit,
                                                        const std::function<void()>& resetModel) {
  try {
    if (commit) commit();
  } catch (const parser::CParserException& e) {
    // The rebuild may have got part of the way before the parser threw, so the model is reset. The
    // refused text is still stored, which keeps the user's input and makes
    // GetIECDeclarationHasErrors() true.
    if (resetModel) resetModel();
    if (error != nullptr) *error = FormatCommitError(e);
    m_IECDeclaration.SetIECDeclarationString(text);
    m_IECDeclaration.SetIECDeclarationValid(false);
    m_IECDeclaration.SetIECDeclarationActive(true);
    return false;
  }
  m_IECDeclaration.SetIECDeclarationString(text);
  m_IECDeclaration.SetIECDeclarationValid(true);
  m_IECDeclaration.SetIECDeclarationActive(true);
  return true;
}

bool CPlcObjectWithIECDeclaration::RenameObjectInIECDeclaration(CPlcObject* object, const CString& newName,
                                                                const char* source, int line) {
  // True here means that nothing had to be changed, not that a name was replaced.
  if (!m_IECDeclaration.GetIECDeclarationValid() || !m_IECDeclaration.GetIECDeclarationActive()) return true;
  try {
    // The setter runs after RenameObject has returned, so an exception leaves the old text in
    // place.
    m_IECDeclaration.SetIECDeclarationString(
        plc::CIECTextVarManager().RenameObject(m_IECDeclaration.GetIECDeclarationString(), newName, object));
  } catch (...) {
    ProgramError(source, line, L"the name could not be changed in the declaration text");
    return false;
  }
  return true;
}

void CPlcObjectWithIECDeclaration::RenameVarInIECDeclaration(const CPlcVar& var, const CString& oldName,
                                                             const CPlcObject* owner) {
  // An inactive text is regenerated on demand.
  if (!m_IECDeclaration.GetIECDeclarationActive() || var.GetName() == CPlcIdent(oldName)) return;
  // var already carries its new name, which is why the old one comes in as a parameter. An invalid
  // text is tried too, unlike in RenameObjectInIECDeclaration.
  try {
    m_IECDeclaration.SetIECDeclarationString(plc::CIECTextVarManager().RenameVar(
        m_IECDeclaration.GetIECDeclarationString(), oldName, var.GetName().Get(), owner));
  } catch (...) {
    // A text that does not declare the old name stays as it was.
  }
}
