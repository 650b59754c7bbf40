/*
 * Renders declaration nodes as short texts and edits lists of variables. A pointer or reference
 * asks the node it points at for its text and adds its own size in brackets, so nested types are
 * printed by recursion. A null child adds no text.
 */
#include "parse/ParserDeclComponent.h"

#include <algorithm>
#include <utility>

namespace parser {

namespace {
// Indexed by the Type value, so the order must match that enum: ELEM_STRING is 11 and finds
// "STRING".
const char* const kElemTypeTexts[] = {
    "UNDEF", "SINT", "INT", "DINT", "LINT", "USINT", "UINT", "UDINT", "ULINT", "REAL", "LREAL",
    "STRING", "WSTRING", "CHAR", "WCHAR", "TIME", "LTIME", "DATE", "LDATE", "TIME_OF_DAY", "LTIME_OF_DAY",
    "TOD", "LTOD", "DATE_AND_TIME", "DT", "LDATE_AND_TIME", "LDT", "BOOL", "BYTE", "WORD", "DWORD", "LWORD"};

std::string WithSize(std::string text, const std::string& size) {
  if (!size.empty()) {
    text += '[';
    text += size;
    text += ']';
  }
  return text;
}
}  // namespace

CParserDeclElemType::CParserDeclElemType(CParserDeclElemType&& other) noexcept
    : CParserDeclType(other), type_(other.type_), stringSize_(std::move(other.stringSize_)) {
  // A moved-from string has an unspecified value; clearing it makes the size reliably empty.
  other.stringSize_.clear();
}

CParserDeclElemType& CParserDeclElemType::operator=(CParserDeclElemType&& other) noexcept {
  // Without this test a self-move would clear the node's own size.
  if (this != &other) {
    CParserDeclType::operator=(other);
    type_ = other.type_;
    stringSize_ = std::move(other.stringSize_);
    other.stringSize_.clear();
  }
  return *this;
}

const char* CParserDeclElemType::TypeText(int type) {
  if (type < 0 || type >= static_cast<int>(sizeof(kElemTypeTexts) / sizeof(kElemTypeTexts[0]))) return "";
  return kElemTypeTexts[type];
}

// Leaves the string size out, which is why pointers and references append theirs: a pointer to
// STRING with size 20 gives "@STRING[20]".
std::string CParserDeclElemType::ToString() const { return TypeText(type_); }

std::string CParserDeclPointerType::ToString() const {
  std::string text("@");
  if (pointedType_) text += pointedType_->ToString();
  return WithSize(text, stringSize_);
}

std::string CParserDeclReferenceType::ToString() const {
  const std::string inner = referencedType_ ? referencedType_->ToString() : std::string();
  return WithSize(refTo_ ? "REF_TO " + inner : inner + "^", stringSize_);
}

std::string CParserDeclVariableList::ToString() const {
  std::string text = "[";
  for (std::size_t i = 0; i < variables_.size(); ++i) {
    // The separator is written before the null test, so a null between a and b gives "[a, , b]".
    if (i) text += ", ";
    if (variables_[i]) text += variables_[i]->GetName();
  }
  text += ']';
  return text;
}

void CParserDeclVariableList::Append(const CParserDeclVariableList& other) {
  if (&other == this) {
    // Inserting a vector's own range into itself is undefined, hence the copy: [a, b] becomes [a,
    // b, a, b].
    const std::vector<CParserDeclVariable*> copy = variables_;
    variables_.insert(variables_.end(), copy.begin(), copy.end());
    return;
  }
  variables_.insert(variables_.end(), other.variables_.begin(), other.variables_.end());
}

void CParserDeclVariableList::DeleteVariable(const CParserDeclVariable* variable) {
  variables_.erase(std::remove(variables_.begin(), variables_.end(), variable), variables_.end());
}

std::string CParserDeclPou::ToString() const {
  switch (pouType_) {
    case POU_PROGRAM: return "PROGRAM " + name_;
    case POU_FUNCTION: return "FUNCTION " + name_;
    case POU_FUNCTION_BLOCK: return "FUNCTION_BLOCK " + name_;
    default: return " " + name_;
  }
}

}  // namespace parser
