/*
 * Builds the text form of data definitions and hands out the descriptions of typedefs and
 * subranges, reporting an internal error when one is missing.
 */
#include "parse/ParserDeclTypeDefinition.h"

#include "platform/ProgramError.h"

namespace parser {

std::string CParserDeclUserDataDefinition::ToString() const {
  switch (type_) {
    case UDT_STRUCT: return "STRUCT " + name_;
    case UDT_ENUM: return "ENUM " + name_;
  }
  // Reached only when type_ holds neither enumerator; the bare name then serves as the text.
  ProgramError("ParserDeclTypeDefinition", __LINE__, L"unknown user data definition type");
  return name_;
}

CParserDeclDescription* CParserDeclUserTypeDef::GetDescription() const {
  if (!description_) ProgramError("ParserDeclTypeDefinition", __LINE__, L"typedef without description");
  return description_;
}

CParserDeclDescription* CParserDeclUserSubrange::GetDescription() const {
  if (!description_) ProgramError("ParserDeclTypeDefinition", __LINE__, L"subrange without description");
  return description_;
}

}  // namespace parser
