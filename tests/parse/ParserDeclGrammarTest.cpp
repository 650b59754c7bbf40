// Declaration grammar: POU headers, VAR blocks, declaration lines, types,
// STRUCT, enumerations, typedefs, subranges and initial values, with the
// errors the grammar raises.

#include <gtest/gtest.h>

#include <string>

#include "TestCaseName.h"
#include "parse/ParserDeclaration.h"
#include "platform/Support.h"

using namespace parser;

namespace {

std::string Message(const CString& text) { return TStringToUtf8(text); }

// gtest builds a new fixture for each test, so error state and nodes do not pass from one test to
// another. The factory must stay declared before the front, since members are initialised in that
// order and the front takes a reference to it.
struct DeclFixture : ::testing::Test {
  CParserDeclFactory factory;
  CParserDeclaration declaration{factory};

  DeclarationResult Parse(const char* text) { return declaration.ParseString(text); }
  // Returns null when the parse failed, because no blocks come back then, or when the first block
  // is empty. Callers check the pointer and print ErrorText. With a FUNCTION or METHOD header the
  // first block holds the result, so this helper suits texts that start with a VAR block.
  CParserDeclVariable* FirstVar(const char* text) {
    DeclarationResult r = Parse(text);
    if (r.second.empty() || r.second.front()->GetDeclVariableList()->Size() == 0) return nullptr;
    return (*r.second.front()->GetDeclVariableList())[0];
  }
  std::string ErrorText() const { return Message(declaration.GetErrorMessage()); }
};

using ParserDeclGrammarTest = DeclFixture;

}  // namespace

// Parts left out of the line still have nodes: the mapping reads Auto and the initial value prints
// as an empty string. Callers can therefore use these pointers without a null check. The comment
// text keeps its inner blanks.
TEST_F(ParserDeclGrammarTest, VarBlockWithCommentedLine) {
  DeclarationResult r = Parse("VAR\n  x : INT; (* counter *)\nEND_VAR\n");
  ASSERT_FALSE(declaration.GetError()) << ErrorText();
  ASSERT_NE(r.first, nullptr);
  EXPECT_EQ(r.first->GetPouType(), CParserDeclPou::POU_NONE);
  EXPECT_EQ(r.first->GetName(), "");
  ASSERT_EQ(r.second.size(), 1u);
  CParserDeclVarBlock* block = r.second[0];
  EXPECT_TRUE(block->HasAttribute(ATTR_VAR));
  ASSERT_EQ(block->GetDeclVariableList()->Size(), 1u);
  CParserDeclVariable* x = (*block->GetDeclVariableList())[0];
  EXPECT_EQ(x->GetName(), "x");
  EXPECT_EQ(x->GetType()->ToString(), "INT");
  EXPECT_EQ(x->GetDescription()->GetText(), " counter ");
  EXPECT_EQ(x->GetDescription()->GetCommentStyle(), CParserDeclDescription::COMMENT_IEC);
  EXPECT_EQ(x->GetMapping()->GetMappingString(), "Auto");
  EXPECT_EQ(x->GetInit()->ToString(), "");
  EXPECT_EQ(x->GetVarBlock(), block);
}

TEST_F(ParserDeclGrammarTest, DeclarationLineMustEndAtALineEnd) {
  Parse("VAR\n  x : INT; END_VAR\n");
  ASSERT_TRUE(declaration.GetError());
  EXPECT_EQ(ErrorText(), "syntax error, unexpected \"END_VAR\", expecting \"End-Of-Line\"");
  EXPECT_EQ(declaration.GetErrorCode(), 16389);
  EXPECT_EQ(declaration.GetLineStart(), 2);
  EXPECT_EQ(declaration.GetColStart(), 12);
  EXPECT_EQ(declaration.GetColEnd(), 18);
}

// The names in one list get separate variable nodes but share the type and initial value nodes, so
// a change made through one variable shows in the others. GetIdentifierPosition tells them apart.
TEST_F(ParserDeclGrammarTest, SeveralNamesShareOneTypeNode) {
  DeclarationResult r = Parse("VAR\n  a, b : INT;\nEND_VAR\n");
  ASSERT_FALSE(declaration.GetError()) << ErrorText();
  const CParserDeclVariableList& list = *r.second.at(0)->GetDeclVariableList();
  ASSERT_EQ(list.Size(), 2u);
  EXPECT_EQ(list.ToString(), "[a, b]");
  EXPECT_TRUE(list[0]->GetManyIdentifiers());
  EXPECT_TRUE(list[1]->GetManyIdentifiers());
  EXPECT_EQ(list[0]->GetIdentifierPosition(), 0u);
  EXPECT_EQ(list[1]->GetIdentifierPosition(), 1u);
  // This compares pointers, not contents: both variables must refer to the same node.
  EXPECT_EQ(list[0]->GetType(), list[1]->GetType());
  EXPECT_EQ(list[0]->GetInit(), list[1]->GetInit());
  // The first line takes 4 bytes and the indent 2, so a stands at 6. The comma and blank put b at
  // 9.
  EXPECT_EQ(list[0]->GetAbsolutePosition(), 6u);
  EXPECT_EQ(list[1]->GetAbsolutePosition(), 9u);
}

// The parser builds an extra block from the return type and puts it before the written ones. It
// holds one variable named like the function, so the written blocks start at index 1.
TEST_F(ParserDeclGrammarTest, FunctionHeaderGivesResultBlockFirst) {
  DeclarationResult r = Parse("FUNCTION F : INT\nVAR_INPUT\n  a : BOOL;\n  b : BOOL;\nEND_VAR\n");
  ASSERT_FALSE(declaration.GetError()) << ErrorText();
  ASSERT_NE(r.first, nullptr);
  EXPECT_EQ(r.first->GetName(), "F");
  EXPECT_EQ(r.first->GetPouType(), CParserDeclPou::POU_FUNCTION);
  EXPECT_EQ(r.first->ToString(), "FUNCTION F");
  ASSERT_EQ(r.second.size(), 2u);
  EXPECT_TRUE(r.second[0]->HasAttribute(ATTR_RESULT));
  CParserDeclVariable* result = (*r.second[0]->GetDeclVariableList())[0];
  EXPECT_EQ(result->GetName(), "F");
  EXPECT_EQ(result->GetType()->ToString(), "INT");
  EXPECT_EQ(result->GetVarBlock(), r.second[0]);
  EXPECT_TRUE(r.second[1]->HasAttribute(ATTR_VAR_INPUT));
  // Rows start again in each block: b is the second variable here and has row 1, whatever the
  // result block holds.
  EXPECT_EQ((*r.second[1]->GetDeclVariableList())[1]->GetRow(), 1u);
}

// The result block exists even when no type is written. It then has type BOOL and is marked
// ATTR_RESULT_DEFAULT, which lets a reader tell the assumed type from a written one.
TEST_F(ParserDeclGrammarTest, MethodWithoutResultTypeIsBool) {
  DeclarationResult r = Parse("METHOD M\nVAR\n  a : BOOL;\nEND_VAR\n");
  ASSERT_FALSE(declaration.GetError()) << ErrorText();
  EXPECT_EQ(r.first->GetPouType(), CParserDeclPou::POU_METHOD);
  // The keyword is not printed for a method, but the separating blank is, hence the leading space.
  EXPECT_EQ(r.first->ToString(), " M");
  ASSERT_EQ(r.second.size(), 2u);
  EXPECT_TRUE(r.second[0]->HasAttribute(ATTR_RESULT_DEFAULT));
  EXPECT_EQ((*r.second[0]->GetDeclVariableList())[0]->GetType()->ToString(), "BOOL");
}

TEST_F(ParserDeclGrammarTest, FunctionHeaderMustStartAtLineOne) {
  Parse("\nFUNCTION F : INT\nVAR\n  a : BOOL;\nEND_VAR\n");
  ASSERT_TRUE(declaration.GetError());
  EXPECT_EQ(ErrorText(), "FUNCTION declaration must start at line 1");
  EXPECT_EQ(declaration.GetErrorCode(), 16390);
  Parse("\nMETHOD M\n");
  EXPECT_EQ(ErrorText(), "METHOD declaration must start at line 1");
  EXPECT_EQ(declaration.GetErrorCode(), 16390);
}

// A PROGRAM or FUNCTION_BLOCK header adds no result block, so the first written block has index 0.
TEST_F(ParserDeclGrammarTest, ProgramAndFunctionBlockHeaders) {
  DeclarationResult r = Parse("PROGRAM Main\nVAR_OUTPUT RETAIN\n  q : BOOL;\nEND_VAR\n");
  ASSERT_FALSE(declaration.GetError()) << ErrorText();
  EXPECT_EQ(r.first->ToString(), "PROGRAM Main");
  EXPECT_EQ(r.first->GetAbsolutePosition(), 8u);
  ASSERT_EQ(r.second.size(), 1u);
  EXPECT_TRUE(r.second[0]->HasAttribute(ATTR_VAR_OUTPUT));
  EXPECT_TRUE(r.second[0]->HasAttribute(ATTR_RETAIN));

  r = Parse("FUNCTION_BLOCK FB\nVAR_GLOBAL CONSTANT RETAIN\n  g : INT := 3;\nEND_VAR\n");
  ASSERT_FALSE(declaration.GetError()) << ErrorText();
  EXPECT_EQ(r.first->ToString(), "FUNCTION_BLOCK FB");
  // Comparing the whole mask also proves that no other bit is set, which HasAttribute would not
  // show. The cast avoids comparing signed with unsigned values.
  EXPECT_EQ(r.second[0]->GetAttributes(), static_cast<uint32_t>(ATTR_VAR_GLOBAL | ATTR_CONSTANT | ATTR_RETAIN));
}

// NON_RETAIN is accepted but leaves no trace in the mask: the first block equals plain
// ATTR_VAR_INPUT. CONSTANT is added to the bit of the block kind.
TEST_F(ParserDeclGrammarTest, BlockKindsAndAttributes) {
  DeclarationResult r = Parse(
      "VAR_INPUT NON_RETAIN\n a : INT;\nEND_VAR\nVAR_IN_OUT\n b : INT;\nEND_VAR\nVAR_TEMP\n c : INT;\nEND_VAR\n"
      "VAR_EXTERNAL\n d : INT;\nEND_VAR\nVAR CONSTANT\n e : INT;\nEND_VAR\n");
  ASSERT_FALSE(declaration.GetError()) << ErrorText();
  ASSERT_EQ(r.second.size(), 5u);
  EXPECT_EQ(r.second[0]->GetAttributes(), static_cast<uint32_t>(ATTR_VAR_INPUT));
  EXPECT_EQ(r.second[1]->GetAttributes(), static_cast<uint32_t>(ATTR_VAR_IN_OUT));
  EXPECT_EQ(r.second[2]->GetAttributes(), static_cast<uint32_t>(ATTR_VAR_TEMP));
  EXPECT_EQ(r.second[3]->GetAttributes(), static_cast<uint32_t>(ATTR_VAR_EXTERNAL));
  EXPECT_EQ(r.second[4]->GetAttributes(), static_cast<uint32_t>(ATTR_VAR | ATTR_CONSTANT));
}

// The line break itself is allowed before the semicolon here, so the grammar gets as far as the :=
// and raises its own message and code 16391, not a general syntax error.
TEST_F(ParserDeclGrammarTest, InitialValueMustStartOnTheNameLine) {
  Parse("VAR\n  x : INT\n  := 5;\nEND_VAR\n");
  ASSERT_TRUE(declaration.GetError());
  EXPECT_EQ(ErrorText(), "Initialization must begin on the same line as the identifier");
  EXPECT_EQ(declaration.GetErrorCode(), 16391);
}

// One row of the type test: the type as written, the text its node prints, and its category. The
// two texts differ where the node prints less or in another form.
struct TypeCase {
  const char* type;
  const char* text;
  CParserDeclType::Category category;
};

// gtest finds this function through the namespace of TypeCase, so the two must stay together.
// Otherwise a failing case would be shown as raw bytes.
void PrintTo(const TypeCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.type) << " -> " << ::testing::PrintToString(c.text) << ", category " << c.category;
}

// DeclFixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ParserDeclTypeCases : public DeclFixture, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ParserDeclTypeCases, TypeTexts) {
  const std::string text = std::string("VAR\n  v : ") + GetParam().type + ";\nEND_VAR\n";
  CParserDeclVariable* v = FirstVar(text.c_str());
  // Fatal, because the checks below use the pointer. The message shows the type and the parser's
  // own error.
  ASSERT_NE(v, nullptr) << GetParam().type << ": " << ErrorText();
  EXPECT_EQ(v->GetType()->ToString(), GetParam().text);
  EXPECT_EQ(v->GetType()->GetCategory(), GetParam().category);
}

// An array prints just its element type, and a plain string drops its size, so ToString is not
// enough to rebuild a declaration. References and pointers to strings do keep the size. Keywords
// are printed in upper case, while user type names stay as written.
INSTANTIATE_TEST_SUITE_P(
    Types, ParserDeclTypeCases,
    ::testing::Values(TypeCase{"REF_TO INT", "REF_TO INT", CParserDeclType::CAT_REFERENCE},
                      TypeCase{"INT^", "INT^", CParserDeclType::CAT_REFERENCE},
                      TypeCase{"STRING^[10]", "STRING^[10]", CParserDeclType::CAT_REFERENCE},
                      TypeCase{"REF_TO WSTRING[7]", "REF_TO WSTRING[7]", CParserDeclType::CAT_REFERENCE},
                      TypeCase{"@WSTRING[5]", "@WSTRING[5]", CParserDeclType::CAT_POINTER},
                      TypeCase{"@MyStruct", "@MyStruct", CParserDeclType::CAT_POINTER},
                      TypeCase{"ARRAY[0..9, 1..N] OF REAL", "REAL", CParserDeclType::CAT_ARRAY},
                      TypeCase{"MyType", "MyType", CParserDeclType::CAT_USER},
                      TypeCase{"ltime_of_day", "LTIME_OF_DAY", CParserDeclType::CAT_ELEMENTARY},
                      TypeCase{"STRING[N]", "STRING", CParserDeclType::CAT_ELEMENTARY}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return testcase::Name(info.param.type); });

// Sizes are kept as text, which leaves room for a constant name such as N. Without a written size
// the text is 32.
TEST_F(ParserDeclGrammarTest, StringSizesAndPointerToString) {
  CParserDeclVariable* v = FirstVar("VAR\n  s : STRING;\nEND_VAR\n");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(static_cast<CParserDeclElemType*>(v->GetType())->GetStringSize(), "32");
  v = FirstVar("VAR\n  s : STRING[80];\nEND_VAR\n");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(static_cast<CParserDeclElemType*>(v->GetType())->GetStringSize(), "80");
  v = FirstVar("VAR\n  p : @STRING[8];\nEND_VAR\n");
  ASSERT_NE(v, nullptr);
  auto* pointer = static_cast<CParserDeclPointerType*>(v->GetType());
  EXPECT_EQ(pointer->GetStringSize(), "8");
  // For @STRING[8] the size belongs to the pointer node. The string node behind it still reports
  // the default 32, so code that needs the real size must ask the pointer.
  EXPECT_EQ(static_cast<CParserDeclElemType*>(pointer->GetPointedType())->GetStringSize(), "32");
  v = FirstVar("VAR\n  r : INT^;\nEND_VAR\n");
  ASSERT_NE(v, nullptr);
  // INT^ and REF_TO INT share the reference category; IsRefTo tells which form was written.
  EXPECT_FALSE(static_cast<CParserDeclReferenceType*>(v->GetType())->IsRefTo());
}

TEST_F(ParserDeclGrammarTest, ArrayBounds) {
  CParserDeclVariable* v = FirstVar("VAR\n  a : ARRAY[-1..N, 0..2*M+1, lo..hi] OF INT;\nEND_VAR\n");
  ASSERT_NE(v, nullptr) << ErrorText();
  // The template argument must equal the number of dimensions in the text, here 3, since
  // static_cast does not check it. Test the category before making such a cast elsewhere.
  auto* array = static_cast<CParserDeclArrayType<3>*>(v->GetType());
  EXPECT_EQ(array->GetDimensionCount(), 3u);
  EXPECT_EQ(array->GetLowerBound(0), "-1");
  EXPECT_EQ(array->GetUpperBound(0), "N");
  EXPECT_EQ(array->GetLowerBound(1), "0");
  // Bounds are stored as text and not evaluated, so signs, names and whole expressions come back
  // as written. Index 0 is the leftmost dimension.
  EXPECT_EQ(array->GetUpperBound(1), "2*M+1");
  EXPECT_EQ(array->GetLowerBound(2), "lo");
  EXPECT_EQ(array->GetElementType()->ToString(), "INT");
}

TEST_F(ParserDeclGrammarTest, InvalidStringSizes) {
  // Zero, a minus sign and a leading zero are all refused, also behind @ and REF_TO. A minus
  // before a name fails too, although the name alone is a valid size.
  for (const char* type : {"STRING[0]", "STRING[-1]", "STRING[05]", "WSTRING[-N]", "@STRING[0]", "REF_TO STRING[0]"}) {
    const std::string text = std::string("VAR\n  s : ") + type + ";\nEND_VAR\n";
    Parse(text.c_str());
    EXPECT_TRUE(declaration.GetError()) << type;
    EXPECT_EQ(ErrorText(), "Invalid string size") << type;
    EXPECT_EQ(declaration.GetErrorCode(), 16389) << type;
  }
}

// Where the message is long, rfind with position 0 tests for a prefix, so the list of expected
// tokens may change without breaking the test.
TEST_F(ParserDeclGrammarTest, SyntaxErrors) {
  // INT^ is complete by itself, but a string before ^ needs its size in brackets.
  Parse("VAR\n  s : STRING^;\nEND_VAR\n");
  EXPECT_TRUE(declaration.GetError());
  EXPECT_EQ(ErrorText(), "syntax error, unexpected \";\", expecting \"[\"");
  Parse("VAR\n  e : R_EDGE;\nEND_VAR\n");
  EXPECT_TRUE(declaration.GetError());
  EXPECT_EQ(ErrorText().rfind("syntax error, unexpected REDGE", 0), 0u) << ErrorText();
  // A list without brackets is refused inside a declaration, while the initial value front accepts
  // the same text and reads it as an array.
  Parse("VAR\n  x : INT := 1, 2;\nEND_VAR\n");
  EXPECT_TRUE(declaration.GetError());
  EXPECT_EQ(ErrorText(), "syntax error, unexpected \",\", expecting \";\"");
  // The text ends before END_VAR, so the end of input is the unexpected token.
  Parse("VAR\n  x : INT;\n");
  EXPECT_EQ(ErrorText().rfind("syntax error, unexpected \"End of declaration\"", 0), 0u) << ErrorText();
}

// This address form is not recognised, so the scanner stops at the percent sign and reports that
// single character: start and end are both column 8. Code 16388 marks such a scanner error.
TEST_F(ParserDeclGrammarTest, UnexpectedCharacter) {
  Parse("VAR\n  x AT %MW100 : INT;\nEND_VAR\n");
  ASSERT_TRUE(declaration.GetError());
  EXPECT_EQ(ErrorText(), "Unexpected token '%'");
  EXPECT_EQ(declaration.GetErrorCode(), 16388);
  EXPECT_EQ(declaration.GetLineStart(), 2);
  EXPECT_EQ(declaration.GetLineEnd(), 2);
  EXPECT_EQ(declaration.GetColStart(), 8);
  EXPECT_EQ(declaration.GetColEnd(), 8);
}

// Addresses with a percent sign are kept as written, and a name after AT counts as an alias. The
// first mapping is at byte 11: 4 for the VAR line, then 7 up to the percent sign.
TEST_F(ParserDeclGrammarTest, Mappings) {
  DeclarationResult r = Parse("VAR\n  a AT %IX0.1 : BOOL;\n  b AT %X2 : BOOL;\n  c AT db.3 : INT;\nEND_VAR\n");
  ASSERT_FALSE(declaration.GetError()) << ErrorText();
  const CParserDeclVariableList& list = *r.second.at(0)->GetDeclVariableList();
  EXPECT_EQ(list[0]->GetMapping()->GetMappingString(), "%IX0.1");
  EXPECT_FALSE(list[0]->GetMapping()->IsAlias());
  EXPECT_EQ(list[0]->GetMapping()->GetAbsolutePosition(), 11u);
  EXPECT_EQ(list[1]->GetMapping()->GetMappingString(), "%X2");
  EXPECT_EQ(list[2]->GetMapping()->GetMappingString(), "db.3");
  EXPECT_TRUE(list[2]->GetMapping()->IsAlias());
}

TEST_F(ParserDeclGrammarTest, PragmaDescriptions) {
  CParserDeclVariable* v = FirstVar("VAR\n  x : INT; { DE:\"two words\" }\nEND_VAR\n");
  ASSERT_NE(v, nullptr) << ErrorText();
  EXPECT_EQ(v->GetDescription()->GetText(), "two");
  EXPECT_EQ(v->GetDescription()->GetCommentStyle(), CParserDeclDescription::COMMENT_IEC);
  v = FirstVar("VAR\n  x : INT; { HIDDEN:ON }\nEND_VAR\n");
  ASSERT_NE(v, nullptr) << ErrorText();
  EXPECT_EQ(v->GetDescription()->GetText(), "");

  // The limit applies to the characters between the braces: 1024 fails and 1023 still passes.
  const std::string longPragma = "VAR\n  x : INT; {" + std::string(1024, 'p') + "}\nEND_VAR\n";
  Parse(longPragma.c_str());
  EXPECT_TRUE(declaration.GetError());
  EXPECT_EQ(ErrorText(), "Pragma string too large (>= 1024)");
  EXPECT_EQ(declaration.GetErrorCode(), 16392);
  const std::string shortPragma = "VAR\n  x : INT; {" + std::string(1023, 'p') + "}\nEND_VAR\n";
  Parse(shortPragma.c_str());
  EXPECT_FALSE(declaration.GetError()) << ErrorText();
}

TEST_F(ParserDeclGrammarTest, CppCommentDescription) {
  CParserDeclVariable* v = FirstVar("VAR\n  x : INT; // note\nEND_VAR\n");
  ASSERT_NE(v, nullptr) << ErrorText();
  EXPECT_EQ(v->GetDescription()->GetText(), " note");
  EXPECT_EQ(v->GetDescription()->GetCommentStyle(), CParserDeclDescription::COMMENT_CPP);
  // The line starts at byte 4 and the slashes take bytes 15 and 16, so the text begins at 17. It
  // keeps its leading blank and stops before the line break.
  EXPECT_EQ(v->GetDescription()->GetAbsolutePosition(), 17u);  // first byte after //
}

// Without a written base type an enumeration uses DINT. INT and REAL are accepted as well, but
// BYTE is refused.
TEST(ParserDeclDataDefinitionTest, EnumerationBaseTypes) {
  CParserDeclFactory factory;
  CParserUserDataDefinition front(factory);
  CParserDeclUserDataDefinition* e = front.ParseString("Colour : (red, green := 5, blue);");
  ASSERT_NE(e, nullptr) << TStringToUtf8(front.GetErrorMessage());
  EXPECT_EQ(e->GetType(), CParserDeclUserDataDefinition::UDT_ENUM);
  EXPECT_EQ(e->ToString(), "ENUM Colour");
  EXPECT_EQ(e->GetBaseType()->GetType(), CParserDeclElemType::ELEM_DINT);
  ASSERT_NE(e->GetElements(), nullptr);
  // The elements are ordinary variable nodes in a VAR block. Each one has the base type as its
  // type and its written value, if there is one, as its initial value.
  const CParserDeclVariableList& list = *e->GetElements()->GetDeclVariableList();
  EXPECT_EQ(list.ToString(), "[red, green, blue]");
  EXPECT_EQ(list[1]->GetInit()->ToString(), "5");
  EXPECT_EQ(list[0]->GetType()->ToString(), "DINT");
  EXPECT_TRUE(e->GetElements()->HasAttribute(ATTR_VAR));

  e = front.ParseString("R : REAL (a, b);");
  ASSERT_NE(e, nullptr) << TStringToUtf8(front.GetErrorMessage());
  EXPECT_EQ(e->GetBaseType()->GetType(), CParserDeclElemType::ELEM_REAL);

  EXPECT_EQ(front.ParseString("B : BYTE (a, b);"), nullptr);
  EXPECT_TRUE(front.GetError());
  EXPECT_EQ(TStringToUtf8(front.GetErrorMessage()), "Invalid base type for enum");
  EXPECT_EQ(front.GetErrorCode(), 16389);
}

// A comment after the opening parenthesis describes the enumeration itself. A comment after an
// element, behind its comma if it has one, describes that element; the last one here has no comma.
TEST(ParserDeclDataDefinitionTest, EnumerationElementsOnLinesWithComments) {
  CParserDeclFactory factory;
  CParserUserDataDefinition front(factory);
  CParserDeclUserDataDefinition* e =
      front.ParseString("Mode : INT ( (* modes *)\n  off := 0, (* stopped *)\n  on // running\n);");
  ASSERT_NE(e, nullptr) << TStringToUtf8(front.GetErrorMessage());
  EXPECT_EQ(e->GetDescription()->GetText(), " modes ");
  const CParserDeclVariableList& list = *e->GetElements()->GetDeclVariableList();
  ASSERT_EQ(list.Size(), 2u);
  EXPECT_EQ(list[0]->GetDescription()->GetText(), " stopped ");
  EXPECT_EQ(list[1]->GetDescription()->GetText(), " running");
}

TEST(ParserDeclDataDefinitionTest, Structures) {
  CParserDeclFactory factory;
  CParserUserDataDefinition front(factory);
  CParserDeclUserDataDefinition* s =
      front.ParseString("Point : STRUCT (* a point *)\n  x, y : REAL := 1.5;\n  tag : STRING[4];\nEND_STRUCT;");
  ASSERT_NE(s, nullptr) << TStringToUtf8(front.GetErrorMessage());
  EXPECT_EQ(s->ToString(), "STRUCT Point");
  EXPECT_FALSE(s->IsOverlapped());
  // Only enumerations of the two kinds shown have a base type, so code that handles both must
  // expect null here.
  EXPECT_EQ(s->GetBaseType(), nullptr);
  // The parser looks for OVERLAP after STRUCT before it switches to
  // End-Of-Line mode, so a comment on the STRUCT line is skipped.
  EXPECT_EQ(s->GetDescription()->GetText(), "");
  // The list is flat: names that share a line are separate entries, in the order written.
  EXPECT_EQ(s->GetElements()->GetDeclVariableList()->ToString(), "[x, y, tag]");

  s = front.ParseString("U : STRUCT OVERLAP (* shared *)\n  w : WORD;\n  b : BYTE;\nEND_STRUCT;");
  ASSERT_NE(s, nullptr) << TStringToUtf8(front.GetErrorMessage());
  EXPECT_TRUE(s->IsOverlapped());
  EXPECT_EQ(s->GetDescription()->GetText(), " shared ");

  s = front.ParseString("E : STRUCT\nEND_STRUCT;");
  ASSERT_NE(s, nullptr) << TStringToUtf8(front.GetErrorMessage());
  // A structure without members has no element block at all, so test this pointer before asking
  // for the variable list.
  EXPECT_EQ(s->GetElements(), nullptr);
}

TEST(ParserDeclTypedefTest, TypedefLines) {
  CParserDeclFactory factory;
  CParserTypeDefinition front(factory);
  CParserDeclUserTypeDef* t = front.ParseString("Speed : REAL := 1.5; (* m/s *)");
  ASSERT_NE(t, nullptr) << TStringToUtf8(front.GetErrorMessage());
  EXPECT_EQ(t->ToString(), "TYPEDEF Speed");
  EXPECT_EQ(t->GetType()->ToString(), "REAL");
  EXPECT_EQ(t->GetInit()->ToString(), "1.5");
  EXPECT_EQ(t->GetDescription()->GetText(), " m/s ");
  EXPECT_EQ(t->GetLine(), 1u);
  // The position of a typedef is that of its colon, not of its name: Speed fills columns 1 to 5
  // and the colon stands in column 7.
  EXPECT_EQ(t->GetColumn(), 7u);

  // A comment after a blank line no longer belongs to the typedef. It is skipped without an error
  // and the description stays empty.
  t = front.ParseString("T : INT;\n\n(* later *)\n");
  ASSERT_NE(t, nullptr) << TStringToUtf8(front.GetErrorMessage());
  EXPECT_EQ(t->GetDescription()->GetText(), "");

  // One description per line is allowed, so the second comment is a syntax error and not appended
  // to the first.
  EXPECT_EQ(front.ParseString("T : INT; (* a *) (* b *)"), nullptr);
  EXPECT_EQ(TStringToUtf8(front.GetErrorMessage()).rfind("syntax error, unexpected \"IEC style comment\"", 0), 0u)
      << TStringToUtf8(front.GetErrorMessage());
  // A typedef has to stay on one line up to its semicolon. Here the line break itself is the
  // unexpected token, unlike in a VAR block, where a later := gets a message of its own.
  EXPECT_EQ(front.ParseString("T : INT\n := 5;"), nullptr);
  EXPECT_EQ(TStringToUtf8(front.GetErrorMessage()).rfind("syntax error, unexpected \"End-Of-Line\"", 0), 0u)
      << TStringToUtf8(front.GetErrorMessage());
}

// Bounds are kept as text with their sign, so +5 does not become 5. A // comment works as the
// description here too.
TEST(ParserDeclSubrangeTest, Subrange) {
  CParserDeclFactory factory;
  CParserSubrange front(factory);
  CParserDeclUserSubrange* s = front.ParseString("Percent : INT (0..100); // share\n");
  ASSERT_NE(s, nullptr) << TStringToUtf8(front.GetErrorMessage());
  EXPECT_EQ(s->ToString(), "SUBRANGE Percent");
  EXPECT_EQ(s->GetLowerBound(), "0");
  EXPECT_EQ(s->GetUpperBound(), "100");
  EXPECT_EQ(s->GetType()->ToString(), "INT");
  EXPECT_EQ(s->GetDescription()->GetText(), " share");
  s = front.ParseString("Signed : DINT (-5..+5);");
  ASSERT_NE(s, nullptr) << TStringToUtf8(front.GetErrorMessage());
  EXPECT_EQ(s->GetLowerBound(), "-5");
  EXPECT_EQ(s->GetUpperBound(), "+5");
}

// One row of the initial value test: the source text, the text printed from the tree, and the
// expected node kind and value type.
struct InitCase {
  const char* text;
  const char* printed;
  int kind;  // CParserInitComponent::Kind
  int type;  // CParserInitVariable::Type for single values, -1 otherwise
};

void PrintTo(const InitCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << " -> " << ::testing::PrintToString(c.printed) << ", kind " << c.kind
      << ", type " << c.type;
}

class ParserDeclInitCases : public ::testing::TestWithParam<InitCase> {};

// A nonnegative type means a single value. Its kind is checked first, fatally, because the
// static_cast below is valid for that kind alone.
TEST_P(ParserDeclInitCases, InitialValues) {
  CParserDeclFactory factory;
  CParserInitialization front(factory);
  CParserInitComponent* init = front.ParseString(GetParam().text);
  ASSERT_NE(init, nullptr) << GetParam().text << ": " << TStringToUtf8(front.GetErrorMessage());
  EXPECT_EQ(init->ToString(), GetParam().printed);
  EXPECT_EQ(init->GetKind(), GetParam().kind) << GetParam().text;
  if (GetParam().type >= 0) {
    ASSERT_EQ(init->GetKind(), CParserInitComponent::INITKIND_VARIABLE);
    EXPECT_EQ(static_cast<CParserInitVariable*>(init)->GetType(), GetParam().type) << GetParam().text;
  }
}

// Printing normalises the text. Blanks in expressions go, ADR(x) becomes ?x, true becomes TRUE,
// and a bare list gains brackets. The type prefix of BOOL#true comes out in lower case. A sign
// before a number belongs to the number, so -5 is INITVAR_INT, while a -1 is an expression.
INSTANTIATE_TEST_SUITE_P(
    Values, ParserDeclInitCases,
    ::testing::Values(InitCase{"5", "5", 2, CParserInitVariable::INITVAR_INT},
                      InitCase{"-5", "-5", 2, CParserInitVariable::INITVAR_INT},
                      InitCase{"1.5", "1.5", 2, CParserInitVariable::INITVAR_REAL},
                      InitCase{"16#FF", "16#FF", 2, CParserInitVariable::INITVAR_HEX},
                      InitCase{"2#101", "2#101", 2, CParserInitVariable::INITVAR_BIN},
                      InitCase{"8#17", "8#17", 2, CParserInitVariable::INITVAR_OCT},
                      InitCase{"a", "a", 2, CParserInitVariable::INITVAR_IDENT},
                      InitCase{"a.b", "a.b", 2, CParserInitVariable::INITVAR_EXPR},
                      InitCase{"a -1", "a-1", 2, CParserInitVariable::INITVAR_EXPR},
                      InitCase{"(a + 2) * 3", "(a+2)*3", 2, CParserInitVariable::INITVAR_EXPR},
                      InitCase{"ADR(x)", "?x", 2, CParserInitVariable::INITVAR_ADDRESS},
                      InitCase{"?x", "?x", 2, CParserInitVariable::INITVAR_ADDRESS},
                      InitCase{"true", "TRUE", 2, CParserInitVariable::INITVAR_BOOL},
                      InitCase{"BOOL#true", "bool#TRUE", 2, CParserInitVariable::INITVAR_BOOL},
                      InitCase{"Colour#red", "Colour#red", 2, CParserInitVariable::INITVAR_TYPED},
                      InitCase{"'text'", "'text'", 2, CParserInitVariable::INITVAR_STRING},
                      InitCase{"\"wide\"", "\"wide\"", 2, CParserInitVariable::INITVAR_WSTRING},
                      InitCase{"T#1h30m", "T#1h30m", 2, CParserInitVariable::INITVAR_TIME},
                      InitCase{"LT#5us", "LT#5us", 2, CParserInitVariable::INITVAR_LTIME},
                      InitCase{"D#2020-01-01", "D#2020-01-01", 2, CParserInitVariable::INITVAR_DATE},
                      InitCase{"DT#2020-01-01-12:00:00", "DT#2020-01-01-12:00:00", 2, CParserInitVariable::INITVAR_DT},
                      InitCase{"TOD#10:00:00.123", "TOD#10:00:00.123", 2, CParserInitVariable::INITVAR_TOD},
                      InitCase{"1, 2", "[1, 2]", 1, -1}, InitCase{"[1, 2(5), 3]", "[1, 2(5), 3]", 1, -1},
                      InitCase{"[4(a := 1, b := 2)]", "[4(a := 1, b := 2)]", 1, -1},
                      InitCase{"(a := 1, b := [1, 2])", "(a := 1, b := [1, 2])", 0, -1},
                      InitCase{"[[1, 2], [3, 4]]", "[[1, 2], [3, 4]]", 1, -1}),
    [](const ::testing::TestParamInfo<InitCase>& info) { return testcase::Name(info.param.text); });

// A repeat count of zero is refused. So are inner arrays with a single number, although [[1, 2],
// [3, 4]] parses.
TEST(ParserDeclInitErrorTest, MultiplicityAndNestedSingleArrays) {
  CParserDeclFactory factory;
  CParserInitialization front(factory);
  EXPECT_EQ(front.ParseString("[1, 0(5)]"), nullptr);
  EXPECT_TRUE(front.GetError());
  EXPECT_EQ(TStringToUtf8(front.GetErrorMessage()), "Invalid multiplicity");
  for (const char* text : {"[[1]]", "[[1], [3]]"}) {
    EXPECT_EQ(front.ParseString(text), nullptr) << text;
    EXPECT_EQ(TStringToUtf8(front.GetErrorMessage()), "Cannot parse identifier") << text;
  }

  // The same rule holds inside a VAR block. The message of the initial value parser reaches the
  // declaration front unchanged, together with the general code 16389.
  CParserDeclaration declaration(factory);
  declaration.ParseString("VAR\n  x : ARRAY[0..1] OF INT := [0(1), 2];\nEND_VAR\n");
  EXPECT_TRUE(declaration.GetError());
  EXPECT_EQ(TStringToUtf8(declaration.GetErrorMessage()), "Invalid multiplicity");
  EXPECT_EQ(declaration.GetErrorCode(), 16389);
  EXPECT_EQ(declaration.GetLineStart(), 0);  // the initialiser's error carries no position
}

// The parentheses are balanced, so depth is the sole reason for the failure. With 12000 levels the
// parser's stack reaches its limit, and this comes back as a normal error with a null result.
TEST(ParserDeclInitErrorTest, DeepNestingExhaustsTheStack) {
  CParserDeclFactory factory;
  CParserInitialization front(factory);
  const std::string deep = std::string(12000, '(') + "1" + std::string(12000, ')');
  EXPECT_EQ(front.ParseString(deep.c_str()), nullptr);
  EXPECT_TRUE(front.GetError());
  EXPECT_EQ(TStringToUtf8(front.GetErrorMessage()), "memory exhausted");
  // The next parse starts afresh.
  EXPECT_NE(front.ParseString("((1))"), nullptr);
}
