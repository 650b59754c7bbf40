// Filling a variable from one variable of a parsed declaration text: name,
// type with string length and array bounds, attribute and class from the VAR
// block that holds it, group, initial value, description, direct address and
// source position. The parsed tree is only read; all its texts are UTF-8.

#include <algorithm>
#include <string>

#include "parse/ParserDeclComponent.h"
#include "parse/ParserDeclException.h"
#include "parse/ParserInitArray.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/IECDeclarationUtils.h"
#include "types/PlcVar.h"

namespace {

const char kSource[] = "PlcVar";

// STRING or WSTRING in the parser's own numbering.
bool IsParsedStringType(const parser::CParserDeclType* type) {
  // A null type counts as no string, so an array element type can be passed in without a check of
  // its own. The category is tested before the cast, and a node whose class does not match its
  // category also gives false.
  if (type == nullptr || type->GetCategory() != parser::CParserDeclType::CAT_ELEMENTARY) return false;
  const auto* elem = dynamic_cast<const parser::CParserDeclElemType*>(type);
  return elem != nullptr && (elem->GetType() == parser::CParserDeclElemType::ELEM_STRING ||
                             elem->GetType() == parser::CParserDeclElemType::ELEM_WSTRING);
}

}  // namespace

// The text is converted to UTF-8 only when the typed initial value is wanted, because nothing else
// is read from it. A caller with many variables from one text can convert once and use the other
// overload.
void CPlcVar::UpdateUsingIECDeclaration(const CString& text, const parser::CParserDeclVariable* decl,
                                        bool userInitText) {
  UpdateUsingIECDeclaration(userInitText ? TStringToUtf8(text) : std::string(), decl, userInitText);
}

// The type must be filled before the attribute: for a function without a result type, the
// attribute step replaces the type just set. A step that finds its node missing reports it and
// returns, and the later steps still run. Invalid array bounds throw instead, and by then the name
// and type have already changed.
void CPlcVar::UpdateUsingIECDeclaration(const std::string& utf8Text, const parser::CParserDeclVariable* decl,
                                        bool userInitText) {
  if (decl == nullptr) {
    ProgramError(kSource, __LINE__, L"no parsed declaration");
    return;
  }
  SetName(CPlcIdent(Utf8ToCString(decl->GetName())));
  UpdateTypeUsingIECDeclaration(decl->GetType());
  UpdateAttributeUsingIECDeclaration(decl);
  UpdateInitUsingIECDeclaration(utf8Text, decl, userInitText);
  UpdateDescriptionUsingIECDeclaration(decl);
  UpdateMappingUsingIECDeclaration(decl);

  m_sourceRef.m_nSrcLine = static_cast<int32_t>(decl->GetLine());
  m_sourceRef.m_nCol = static_cast<int32_t>(decl->GetColumn());
  // The end column is the start column plus the distance between the first and last positions:
  // column 5 with positions 100 and 112 gives 17. A line break inside the declaration counts
  // towards that distance too.
  m_sourceRef.m_nEndCol =
      m_sourceRef.m_nCol + static_cast<int32_t>(decl->GetLastAbsolutePosition() - decl->GetAbsolutePosition());
  m_sourceRef.SetHeader(true);
}

// Each category sets the type name from the parser's printed form. After a null type, a mismatched
// node or an unknown category, the previous type stays in place.
void CPlcVar::UpdateTypeUsingIECDeclaration(const parser::CParserDeclType* type) {
  if (type == nullptr) {
    ProgramError(kSource, __LINE__, L"no parsed type");
    return;
  }
  switch (type->GetCategory()) {
    case parser::CParserDeclType::CAT_ELEMENTARY: {
      const auto* elem = dynamic_cast<const parser::CParserDeclElemType*>(type);
      if (elem == nullptr) {
        ProgramError(kSource, __LINE__, L"elementary category on another node");
        return;
      }
      m_varType.SetType(Utf8ToCString(elem->ToString()));
      // The length is handed over as text, just as the parser holds it; no number is made of it
      // here.
      if (IsParsedStringType(elem)) m_varType.SetStrLen(Utf8ToCString(elem->GetStringSize()));
      break;
    }
    case parser::CParserDeclType::CAT_ARRAY: {
      const auto* array = dynamic_cast<const parser::CParserDeclArrayType<3>*>(type);
      if (array == nullptr) {
        ProgramError(kSource, __LINE__, L"array category on another node");
        return;
      }
      const parser::CParserDeclType* element = array->GetElementType();
      // For an array, the variable's type is that of its elements, and the bounds go to the
      // dimensions separately. A missing element type gives an empty name.
      m_varType.SetType(Utf8ToCString(element != nullptr ? element->ToString() : std::string()));
      if (IsParsedStringType(element))
        m_varType.SetStrLen(
            Utf8ToCString(static_cast<const parser::CParserDeclElemType*>(element)->GetStringSize()));
      // Upper bounds first, unvalidated, so that each lower bound can be
      // checked against the upper bound already in place.
      bool valid = true;
      // The setter stands left of && so that it runs even after an earlier bound has failed; with
      // the operands swapped, the first failure would skip all remaining bounds.
      for (unsigned i = 0; i < 3; ++i)
        valid = AccessDims()[static_cast<int>(i)].SetMaxIndexString(Utf8ToCString(array->GetUpperBound(i)), false) && valid;
      for (unsigned i = 0; i < 3; ++i)
        valid = AccessDims()[static_cast<int>(i)].SetMinIndexString(Utf8ToCString(array->GetLowerBound(i)), true) && valid;
      // Thrown only after all three dimensions have been processed. The zeros mean that the
      // exception carries no source position.
      if (!valid) throw parser::CParserException("Invalid array size", 0, 0, 0, 0, 0);
      break;
    }
    case parser::CParserDeclType::CAT_USER:
    case parser::CParserDeclType::CAT_POINTER:
    case parser::CParserDeclType::CAT_REFERENCE:
      m_varType.SetType(Utf8ToCString(type->ToString()));
      break;
    default:
      ProgramError(kSource, __LINE__, L"unknown type category");
      break;
  }
}

void CPlcVar::UpdateAttributeUsingIECDeclaration(const parser::CParserDeclVariable* decl) {
  const parser::CParserDeclVarBlock* block = decl->GetVarBlock();
  if (block == nullptr) {
    ProgramError(kSource, __LINE__, L"parsed variable without block");
    return;
  }
  // The variable holds one attribute, so CONSTANT wins over RETAIN when a block has both. A block
  // with neither resets an earlier value.
  if (block->HasAttribute(parser::ATTR_CONSTANT))
    m_attr = ATTVAR_CONSTANT;
  else if (block->HasAttribute(parser::ATTR_RETAIN))
    m_attr = ATTVAR_RETAIN;
  else
    m_attr = ATTVAR_NONE;

  // The first match decides the class, and a block with none of the tested attributes gives a
  // local variable.
  if (block->HasAttribute(parser::ATTR_VAR_INPUT)) {
    m_class = CLASSVAR_INPUT;
  } else if (block->HasAttribute(parser::ATTR_VAR_OUTPUT)) {
    m_class = CLASSVAR_OUTPUT;
  } else if (block->HasAttribute(parser::ATTR_VAR_IN_OUT)) {
    m_class = CLASSVAR_INOUT;
  } else if (block->HasAttribute(parser::ATTR_VAR_EXTERNAL)) {
    m_class = CLASSVAR_EXTERNAL;
  } else if (block->HasAttribute(parser::ATTR_RESULT)) {
    m_class = CLASSVAR_RESULT;
  } else if (block->HasAttribute(parser::ATTR_RESULT_DEFAULT)) {
    // A function declared without a result type.
    m_class = CLASSVAR_RESULT;
    m_varType.SetType(TYVAR_NONE, TYVAR_NONE, 0);
    m_varType.SetName(L"");
  } else {
    m_class = CLASSVAR_LOCAL;
  }
  SetGroup(Utf8ToCString(block->GetGroupName()));
}

void CPlcVar::UpdateInitUsingIECDeclaration(const std::string& utf8, const parser::CParserDeclVariable* decl,
                                            bool userInitText) {
  const parser::CParserInitComponent* init = decl->GetInit();
  if (init == nullptr) {
    ProgramError(kSource, __LINE__, L"parsed variable without initial value");
    return;
  }
  const std::string printed = init->ToString();
  // An empty printed value means that the declaration gives none, so a value from an earlier fill
  // is cleared.
  if (printed.empty()) {
    m_init.Empty();
    return;
  }
  if (!userInitText) {
    m_init.SetInitString(Utf8ToCString(printed));
    return;
  }
  // The value as the user typed it: from the first non-blank after ":=" up to
  // and including its last byte, comments and line breaks inside kept.
  const std::size_t position = init->GetAbsolutePosition();
  const std::size_t last = init->GetLastAbsolutePosition();
  // The last position is inclusive: in a text of 20 bytes, 19 is accepted and 20 falls back to the
  // printed value. Testing the order first also keeps the unsigned length below from wrapping.
  if (position > last || last >= utf8.size()) {
    ProgramError(kSource, __LINE__, L"initial value outside the text");
    m_init.SetInitString(Utf8ToCString(printed));
    return;
  }
  // Only the value's own bytes are scanned, so that filling every variable
  // of a long text stays linear.
  const std::string value = utf8.substr(position, last - position + 1);
  // The result counts from the start of the cut-out value, not of the whole text. If bytes 8 to 11
  // hold ":= 5", the length is 11 - 8 + 1 = 4, and a start of 3 leaves "5".
  const std::size_t first = plc::CIECDeclarationUtils::FindInitStart(value.c_str(), 0);
  // Limiting the start to the size gives an empty value when nothing follows, where substr would
  // throw for a start past the end.
  m_init.SetInitString(Utf8ToCString(value.substr(std::min(first, value.size()))));
}

void CPlcVar::UpdateDescriptionUsingIECDeclaration(const parser::CParserDeclVariable* decl) {
  const parser::CParserDeclDescription* description = decl->GetDescription();
  if (description == nullptr) {
    ProgramError(kSource, __LINE__, L"parsed variable without description");
    return;
  }
  // Blanks around the text are dropped, and an empty description still replaces the earlier one.
  CString trimmed = Utf8ToCString(description->GetText());
  trimmed.Trim();
  SetDescription(trimmed);
}

void CPlcVar::UpdateMappingUsingIECDeclaration(const parser::CParserDeclVariable* decl) {
  const parser::CParserDeclMapping* mapping = decl->GetMapping();
  if (mapping == nullptr) {
    ProgramError(kSource, __LINE__, L"parsed variable without mapping");
    return;
  }
  const CString location = Utf8ToCString(mapping->GetMappingString());
  // The same address text goes to just one of the two setters, chosen by the parser's alias flag.
  if (mapping->IsAlias())
    SetLocationAlias(location);
  else
    SetLocation(location);
}
