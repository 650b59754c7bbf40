// Node classes of the declaration and initial-value trees and their factory.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "parse/ParserDeclFactory.h"
#include "parse/ParserDeclException.h"
#include "platform/ProgramError.h"

using namespace parser;

TEST(ParserDeclTreeTest, TypeTexts) {
  CParserDeclFactory f;
  CParserDeclElemType* str = f.MkParserElemType(CParserDeclElemType::ELEM_STRING);
  // A string type made without a size gets 32 as its default. The size is kept apart from the type
  // text, so STRING and STRING of 80 read alike, and a type that is no string has an empty size.
  EXPECT_EQ(str->GetStringSize(), "32");
  EXPECT_EQ(str->ToString(), "STRING");
  EXPECT_TRUE(str->IsStringType());
  EXPECT_EQ(f.MkParserElemType(CParserDeclElemType::ELEM_STRING, "80")->ToString(), "STRING");
  EXPECT_EQ(f.MkParserElemType(CParserDeclElemType::ELEM_INT)->GetStringSize(), "");
  // The flag picks the notation: true puts REF_TO in front, false appends the caret. A size given
  // to the reference follows in brackets after the caret.
  EXPECT_EQ(f.MkParserReferenceType(f.MkParserElemType(CParserDeclElemType::ELEM_INT), true, "")->ToString(),
            "REF_TO INT");
  EXPECT_EQ(f.MkParserReferenceType(f.MkParserElemType(CParserDeclElemType::ELEM_INT), false, "")->ToString(), "INT^");
  EXPECT_EQ(f.MkParserReferenceType(str, false, "10")->ToString(), "STRING^[10]");
  EXPECT_EQ(f.MkParserPointerType(f.MkParserElemType(CParserDeclElemType::ELEM_WSTRING), "5")->ToString(),
            "@WSTRING[5]");
  // An array gives the text of its element type; the bounds 0 and 9 do not appear in it.
  EXPECT_EQ(f.MkParserArrayType(f.MkParserUserType("Point"), "0", "9")->ToString(), "Point");

  CParserDeclElemType other(CParserDeclElemType::ELEM_LDT, "");
  EXPECT_EQ(other.ToString(), "LDT");
  // The cast forces in a value that has no type text. ToString must answer with an empty string
  // and not read past its names.
  other.SetType(static_cast<CParserDeclElemType::Type>(32));
  EXPECT_EQ(other.ToString(), "");
}

// Moving takes the size string out of the source but merely copies the plain fields. The source
// therefore keeps its type and position, while its size reads as empty afterwards.
TEST(ParserDeclTreeTest, ElemTypeMoveKeepsTypeAndPositions) {
  CParserDeclElemType source(CParserDeclElemType::ELEM_WSTRING, "12");
  source.SetLine(3);
  source.SetAbsolutePosition(40);
  CParserDeclElemType moved(std::move(source));
  EXPECT_EQ(moved.GetStringSize(), "12");
  EXPECT_EQ(moved.GetLine(), 3u);
  EXPECT_EQ(source.GetType(), CParserDeclElemType::ELEM_WSTRING);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(source.GetAbsolutePosition(), 40u);
  EXPECT_EQ(source.GetStringSize(), "");
}

TEST(ParserDeclTreeTest, NodeTexts) {
  CParserDeclFactory f;
  EXPECT_EQ(f.MkParserDescription("\"word\" a\"b", CParserDeclFactory::DESC_PRAGMA)->GetText(), "word ab");
  EXPECT_EQ(f.MkParserDescription("\"kept\"", CParserDeclFactory::DESC_PLAIN)->GetText(), "\"kept\"");
  EXPECT_EQ(f.MkParserDeclPou("P", CParserDeclPou::POU_PROGRAM, nullptr)->ToString(), "PROGRAM P");
  // A method has no keyword in front of its name, yet the separating blank remains.
  EXPECT_EQ(f.MkParserDeclPou("M", CParserDeclPou::POU_METHOD, nullptr)->ToString(), " M");
  EXPECT_EQ(f.MkParserDeclUserTypeDef("T", nullptr, nullptr, nullptr)->ToString(), "TYPEDEF T");
  EXPECT_EQ(f.MkParserDeclSubrange("S", nullptr, "0", "9", nullptr)->ToString(), "SUBRANGE S");
  EXPECT_EQ(f.MkParserDeclUserDataDefinition("E", CParserDeclUserDataDefinition::UDT_ENUM, false, nullptr)->ToString(),
            "ENUM E");
  EXPECT_EQ(f.MkParserDeclVarGroup(f.MkParserVariableList(), ATTR_VAR)->ToString(), "");

  // Captures the program errors raised from here on, which is why it is declared after the checks
  // above. The unknown type number and the two absent descriptions must add up to exactly three,
  // and each call still returns normally: the bare name in the first case, a null pointer in the
  // others.
  ProgramErrorCapture capture;
  auto* bad = f.MkParserDeclUserDataDefinition("X", static_cast<CParserDeclUserDataDefinition::Type>(7), false, nullptr);
  EXPECT_EQ(bad->ToString(), "X");
  EXPECT_EQ(f.MkParserDeclUserTypeDef("T", nullptr, nullptr, nullptr)->GetDescription(), nullptr);
  EXPECT_EQ(f.MkParserDeclSubrange("S", nullptr, "0", "9", nullptr)->GetDescription(), nullptr);
  EXPECT_EQ(capture.Count(), 3u);
}

// The list stores node pointers and may hold the same one more than once. Removing an entry leaves
// the node itself alone, so a can still be queried at the end of the test.
TEST(ParserDeclTreeTest, VariableListOperations) {
  CParserDeclFactory f;
  CParserDeclVariableList* list = f.MkParserVariableList();
  EXPECT_EQ(list->ToString(), "[]");
  CParserDeclVariable* a = f.MkParserVariable("a", nullptr, nullptr, nullptr, nullptr);
  CParserDeclVariable* b = f.MkParserVariable("b", nullptr, nullptr, nullptr, nullptr);
  list->Append(a);
  list->Append(b);
  list->Append(a);
  EXPECT_EQ(list->ToString(), "[a, b, a]");
  CParserDeclVariableList* other = f.MkParserVariableList();
  other->Append(b);
  // Copies the entries of the other list to the end, giving [a, b, a, b].
  list->Append(*other);
  EXPECT_EQ(list->Back(), b);
  // Removes each occurrence of the pointer, not just the first: [a, b, a, b] shrinks to [b, b].
  // Deleting it once more finds nothing and changes nothing.
  list->DeleteVariable(a);
  EXPECT_EQ(list->ToString(), "[b, b]");
  list->DeleteVariable(a);
  EXPECT_EQ(list->Size(), 2u);
  list->Pop();
  EXPECT_EQ(list->ToString(), "[b]");
  EXPECT_FALSE(a->HasDescription());
  EXPECT_FALSE(a->HasMapping());
}

TEST(ParserDeclTreeTest, InitTreeTexts) {
  CParserDeclFactory f;
  CParserInitArray* array = f.MkParserInitArray();
  array->AddElement(f.MkParserInitVariable("1", CParserInitVariable::INITVAR_INT));
  // The repeat count comes first and the value second, so this prints as 2(5). Elements added
  // without a count print bare.
  array->AddElement("2", f.MkParserInitVariable("5", CParserInitVariable::INITVAR_INT));
  array->AddElement(f.MkParserInitVariable("3", CParserInitVariable::INITVAR_INT));
  EXPECT_EQ(array->ToString(), "[1, 2(5), 3]");

  CParserInitStruct* s = f.MkParserInitStruct();
  EXPECT_EQ(s->ToString(), "()");
  s->AddMember("a", f.MkParserInitVariable("1", CParserInitVariable::INITVAR_INT));
  s->AddMember("b", f.MkParserInitVariable("2", CParserInitVariable::INITVAR_INT));
  CParserInitArray* repeated = f.MkParserInitArray();
  // The parentheses of the structure double as those of the repeat count, so the text is 4(a := 1,
  // b := 2) with a single pair.
  repeated->AddElement("4", s);
  EXPECT_EQ(repeated->ToString(), "[4(a := 1, b := 2)]");

  EXPECT_EQ(f.MkParserInitVariable("", CParserInitVariable::INITVAR_IDENT)->ToString(), "");
  EXPECT_EQ(f.MkParserInitVariable("x", CParserInitVariable::INITVAR_IDENT)->GetKind(),
            CParserInitComponent::INITKIND_VARIABLE);
}

TEST(ParserDeclTreeTest, AddElementErrors) {
  CParserDeclFactory f;
  CParserInitArray* array = f.MkParserInitArray();
  CParserInitVariable* five = f.MkParserInitVariable("5", CParserInitVariable::INITVAR_INT);
  // An empty count and a plain zero are refused at once, when the tree is built. The expected
  // message, code and position are the same for both.
  for (const char* count : {"", "0"}) {
    try {
      array->AddElement(count, five);
      // Records the failure without leaving the test, so the second count is still tried.
      ADD_FAILURE() << "count '" << count << "' accepted";
    } catch (const CParserException& e) {
      EXPECT_EQ(e.GetErrorMessage(), "Invalid multiplicity");
      EXPECT_EQ(e.GetErrorCode(), 16389);
      // The exception is raised without a source position, so the four fields add up to 0.
      EXPECT_EQ(e.GetLineStart() + e.GetLineEnd() + e.GetColStart() + e.GetColEnd(), 0);
    }
  }
  // These counts pass while the tree is built. A name such as N cannot be judged without its
  // value, and the filler checks numeric counts again later.
  array->AddElement("00", five);
  array->AddElement("N", five);
  EXPECT_EQ(array->Size(), 2u);

  CParserInitArray* single = f.MkParserInitArray();
  single->AddElement(five);
  try {
    // The size of the inner array is examined at the moment it is added. With one element it is
    // refused, and the outer array keeps its two entries; once a second element is there, the same
    // node is accepted as the third.
    array->AddElement(single);
    ADD_FAILURE() << "one-element array accepted as element";
  } catch (const CParserException& e) {
    EXPECT_EQ(e.GetErrorMessage(), "Cannot parse identifier");
    EXPECT_EQ(e.GetErrorCode(), 16389);
  }
  single->AddElement(five);
  array->AddElement(single);  // two elements are fine
  EXPECT_EQ(array->Size(), 3u);
}

namespace {
// Counts the nodes by kind. Accept does no descending of its own, so VisitArray has to pass the
// visitor on to the elements, or the nodes inside an array would never be reached.
struct CountingVisitor : CParserInitVisitor {
  int variables = 0, structs = 0, arrays = 0;
  void VisitVariable(const CParserInitVariable&) override { ++variables; }
  void VisitStruct(const CParserInitStruct&) override { ++structs; }
  void VisitArray(const CParserInitArray& node) override {
    ++arrays;
    // Each element is a pair of repeat count and node. The count is ignored here, so the structure
    // with count 2 is visited once.
    for (const auto& element : node.GetElements()) element.second->Accept(*this);
  }
};
}  // namespace

TEST(ParserDeclTreeTest, VisitorDispatch) {
  CParserDeclFactory f;
  CParserInitArray* array = f.MkParserInitArray();
  array->AddElement(f.MkParserInitVariable("1", CParserInitVariable::INITVAR_INT));
  array->AddElement("2", f.MkParserInitStruct());
  CountingVisitor visitor;
  array->Accept(visitor);
  EXPECT_EQ(visitor.arrays, 1);
  EXPECT_EQ(visitor.variables, 1);
  EXPECT_EQ(visitor.structs, 1);
}

// After Reset the node count starts again at zero, and the same factory can go on making nodes.
TEST(ParserDeclTreeTest, ResetEmptiesTheFactory) {
  CParserDeclFactory f;
  f.MkParserInitArray();
  f.MkParserElemType(CParserDeclElemType::ELEM_BOOL);
  EXPECT_EQ(f.GetNodeCount(), 2u);
  f.Reset();
  EXPECT_EQ(f.GetNodeCount(), 0u);
  EXPECT_NE(f.MkParserUserType("again"), nullptr);
  EXPECT_EQ(f.GetNodeCount(), 1u);
}
