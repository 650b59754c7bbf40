/*
 * Writes structure and array initialisers back as text by recursing through ToString of the nested
 * components, and checks array entries as they are appended. The array keeps each repeat count as
 * text, so output repeats the spelling it was given. A null component is written as an empty
 * value.
 */
#include "parse/ParserInitArray.h"

#include "parse/ParserDeclException.h"
#include "platform/ProgramError.h"

namespace parser {

std::string CParserInitStruct::ToString() const {
  std::string text = "(";
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (i) text += ", ";
    text += members_[i].first;
    text += " := ";
    if (members_[i].second) text += members_[i].second->ToString();
  }
  text += ')';
  return text;
}

std::string CParserInitArray::ToString() const {
  std::string text = "[";
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    if (i) text += ", ";
    const std::string& count = elements_[i].first;
    const CParserInitComponent* component = elements_[i].second;
    const std::string inner = component ? component->ToString() : std::string();
    if (count == "1") {
      text += inner;
    } else if (component && component->GetKind() == INITKIND_STRUCT) {
      // A structure brings its own parentheses: count 2 and (a := 1) give 2(a := 1), while the
      // branch below would give 2((a := 1)).
      text += count + inner;
    } else {
      text += count + "(" + inner + ")";
    }
  }
  text += ']';
  return text;
}

void CParserInitArray::AddElement(const std::string& multiplicity, CParserInitComponent* component) {
  if (multiplicity.empty() || multiplicity == "0")
    throw CParserException("Invalid multiplicity", 0, 0, 0, 0, DECL_ERR_SYNTAX);
  elements_.emplace_back(multiplicity, component);
}

void CParserInitArray::AddElement(CParserInitComponent* component) {
  if (component && component->GetKind() == INITKIND_ARRAY) {
    // Only an inner array of exactly one element is refused; an empty one or one of two or more is
    // stored with count 1.
    const auto* array = dynamic_cast<const CParserInitArray*>(component);
    if (!array)
      ProgramError("ParserInitArray", __LINE__, L"array initialiser of another class");
    else if (array->Size() == 1)
      throw CParserException("Cannot parse identifier", 0, 0, 0, 0, DECL_ERR_SYNTAX);
  }
  elements_.emplace_back("1", component);
}

}  // namespace parser
