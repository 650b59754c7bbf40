// The compare of units: the fields a program shares with function blocks,
// functions and methods, and the bodies of every language.

#include "core/PlcBodyCompare.h"
#include "core/PlcProgram.h"
#include "core/RKPlcCmpApp.h"

// Returns the number of differences found. Value differences go to fields and differing objects to
// items, and both lists are appended to, so a caller can gather several compares in the same
// lists.
int CPlcProgram::Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                         std::list<CCompareDiffItem>& items) const {
  int count = CPlcObject::Compare(other, type, fields, items);
  // An object that is not a unit has no variables or body to compare, so the count of the object
  // base is the whole result.
  const CPlcProgram* that = dynamic_cast<const CPlcProgram*>(&other);
  if (that == nullptr) return count;

  count += m_variables.CompareList(that->m_variables, type, false, DIFF_OBJECT, items);
  count += m_constants.CompareList(that->m_constants, type, false, DIFF_OBJECT, items);

  if (IsEncoded() != that->IsEncoded()) {
    fields.emplace_back(CCompareValue(IsEncoded()), CCompareValue(that->IsEncoded()), LoadTranslatedString(1088));
    ++count;
  }

  // Bodies are compared only when both units use the same language. An ST unit against an IL unit
  // therefore gives one field with the two language numbers and no text difference.
  if (m_srcType == that->m_srcType) {
    // Two encoded units are compared by their encoded texts. When only one is encoded, neither
    // branch runs: the flag difference counted above stands for the body too, adding 1.
    if (IsEncoded() && that->IsEncoded()) {
      if (m_strEncodedSourceCode != that->m_strEncodedSourceCode) {
        fields.emplace_back(CCompareValue(m_strEncodedSourceCode), CCompareValue(that->m_strEncodedSourceCode),
                            LoadTranslatedString(1089));
        ++count;
      }
    } else if (!IsEncoded() && !that->IsEncoded()) {
      switch (m_srcType) {
        case TYSOURCE_FBD: count += CompareFBDCode(*that, type, fields, items); break;
        case TYSOURCE_LD2: count += CompareLD2Code(*that, type, fields, items); break;
        case TYSOURCE_SFC: count += CompareSFCCode(*that, type, fields, items); break;
        // Languages without a structural compare are compared as plain text.
        default: count += CompareSourceText(*that, fields); break;
      }
    }
  } else {
    fields.emplace_back(CCompareValue(static_cast<int>(m_srcType)), CCompareValue(static_cast<int>(that->m_srcType)),
                        LoadTranslatedString(1036));
    ++count;
  }

  count += GetIECDeclaration().Compare(that->GetIECDeclaration(), fields);
  return count;
}

int CPlcProgram::CompareSourceText(const CPlcProgram& other, std::list<CCompareDiffField>& fields) const {
  if (GetSourceCode() == other.GetSourceCode()) return 0;
  fields.emplace_back(CCompareValue(GetSourceCode()), CCompareValue(other.GetSourceCode()), plc::SourceCodeKey());
  return 1;
}

// The structural compare counts into a local variable, which is dropped when it returns false. The
// text compare then decides alone and adds 0 or 1.
int CPlcProgram::CompareFBDCode(const CPlcProgram& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                                std::list<CCompareDiffItem>& items) const {
  int count = 0;
  if (plc::CompareFBDCodeTexts(GetSourceCode(), other.GetSourceCode(), type, items, count)) return count;
  return CompareSourceText(other, fields);
}

int CPlcProgram::CompareLD2Code(const CPlcProgram& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                                std::list<CCompareDiffItem>& items) const {
  int count = 0;
  if (plc::CompareLD2CodeTexts(GetSourceCode(), other.GetSourceCode(), type, items, count)) return count;
  return CompareSourceText(other, fields);
}

// Although const, this writes the mutable m_sfcCompareResults, so two SFC compares on the same
// unit must not run at the same time.
int CPlcProgram::CompareSFCCode(const CPlcProgram& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                                std::list<CCompareDiffItem>& items) const {
  int count = 0;
  if (plc::CompareSFCCodeTexts(*this, other, type, fields, items, count, m_sfcCompareResults)) return count;
  return CompareSourceText(other, fields);
}
