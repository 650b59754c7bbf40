/*
 * Checks how constant expressions, and the initial values that contain them, are turned into
 * numbers. A table of constants stands behind the callbacks that are asked for names, a second
 * table answers for repeat counts, and a dependency map passed by reference collects which
 * definition uses which name. The parser tests look at evaluation, postfix order, number texts and
 * dependencies directly, while the later ones go through ProcessInit on whole initial values. The
 * map carries state from one call to the next, which makes a cycle across several definitions
 * detectable.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "parse/PPlcConst.h"
#include "platform/ProgramError.h"
#include "types/PlcInit.h"
#include "types/PlcInitElement.h"
#include "types/PlcKExprParser.h"
#include "types/PlcVar.h"

// Resolution of constant names, constant expressions and symbolic repeat
// counts of initial values.

namespace {

using Deps = std::map<CString, std::set<CString>>;

// A symbol resolver over a table of constants; literals resolve to their own value.
struct Constants {
  // Keyed by the exact spelling, so a and A are two constants.
  std::map<std::wstring, CPlcInitValue> table;
  std::vector<std::wstring> asked;

  void Set(const wchar_t* name, const CPLCNumericValue& value) { table[name] = CPlcInitValue(value); }

  // The table is asked before the literal parser, so an entry wins over a literal of the same
  // spelling. A text that is neither gives a default value, which the tests see as
  // INIT_UNRESOLVED.
  CPlcInitValue operator()(const wchar_t* text) {
    asked.push_back(text);
    auto it = table.find(text);
    if (it != table.end()) return it->second;
    CPLCNumericValue value;
    if (CPPlcConst::GetNumericConst(text, value) == CPPlcConst::CONST_OK) return CPlcInitValue(value);
    return CPlcInitValue();
  }
};

// The returned function refers to c and does not copy it, so c must outlive it; constants set
// later are still found.
std::function<CPlcInitValue(const wchar_t*)> Resolver(Constants& c) {
  return [&c](const wchar_t* text) { return c(text); };
}

// The table is copied into the returned function, so a temporary such as {{L"N", 3}} may be
// passed. A name without an entry counts as 0, a count that ProcessInit refuses with
// INIT_BAD_MULTIPLICITY.
std::function<int(const wchar_t*)> Counts(std::map<std::wstring, int> table) {
  return [table](const wchar_t* text) {
    auto it = table.find(text);
    return it == table.end() ? 0 : it->second;
  };
}

// Joins the postfix tokens with blanks, so that one string comparison covers both the operands and
// the order of the operators.
std::wstring PostfixText(const wchar_t* text) {
  std::vector<CPlcKExprToken> postfix;
  if (!CPlcKExprParser::BuildPostfix(text, postfix)) return L"<refused>";
  // Indexed directly by t.op, so the order must follow the parser's operator numbering, with + at
  // 1. A ? in the output means that op was 0.
  static const wchar_t* const ops[] = {L"?", L"+", L"-", L"*", L"/"};
  std::wstring out;
  for (const CPlcKExprToken& t : postfix) {
    if (!out.empty()) out += L' ';
    out += t.kind == CPlcKExprToken::KIND_OPERAND ? t.text.Get().str() : std::wstring(ops[t.op]);
  }
  return out;
}

// The name matters as well as the text: when ProcessInit gets a null name, it enters the
// definition under the owner's name.
CPlcVar NamedVar(const wchar_t* name, const wchar_t* init) {
  CPlcVar var;
  var.SetName(name);
  var.GetType().SetBaseType(TYVAR_DINT);
  var.GetInit().SetInitString(init);
  return var;
}

}  // namespace

// With N = -5, 10-N is 10+5 = 15 and 10 - -N is 10-5 = 5, so the sign of a substituted value must
// survive next to an operator. Two integers divide as integers, 7/2 = 3, while one real operand
// makes 7.0/2 = 3.5. An empty or blank text counts as the integer 0.
TEST(PlcKExprParserTest, EvaluatesExpressions) {
  struct Case {
    const wchar_t* text;
    double value;
    bool real;
  } cases[] = {
      {L"2+3*4", 14, false},   {L"(2+3)*4", 20, false},  {L"10-4-3", 3, false},    {L"7/2", 3, false},
      {L"7.0/2", 3.5, true},   {L"-5", -5, false},       {L"2*-3", -6, false},     {L"10-N", 15, false},
      {L"", 0, false},         {L"  \t", 0, false},      {L"-6/3", -2, false},     {L"+4", 4, false},
      {L"2*(3+4)", 14, false}, {L"N*2+1", -9, false},    {L"10 - -N", 5, false},   {L"-5+3", -2, false},
      {L"(-5)*2", -10, false}, {L"3-(-5)", 8, false},    {L"H/2", 1.25, true},     {L"a (* c *) + 1", 8, false},
  };
  Constants c;
  c.Set(L"N", CPLCNumericValue(-5));
  c.Set(L"H", CPLCNumericValue(2.5));
  c.Set(L"a", CPLCNumericValue(7));
  for (const Case& k : cases) {
    Deps deps;
    // No case expects 99, so a result that was left unwritten would be noticed, even where 0 is
    // expected.
    CPLCNumericValue result(99);
    ASSERT_EQ(CPlcKExprParser().EvaluateExpression(k.text, CPlcIdent(L"X"), Resolver(c), deps, result), INIT_OK) << k.text;
    EXPECT_EQ(result.IsReal(), k.real) << k.text;
    EXPECT_EQ(static_cast<double>(result), k.value) << k.text;
  }
}

// 7/(2-2) shows that the divisor is judged by its computed value, not by its text. UNKNOWN and S
// fail differently: the first has no value at all and is unresolved, the second is found but holds
// a string, which cannot be calculated with.
TEST(PlcKExprParserTest, ExpressionErrors) {
  struct Case {
    const wchar_t* text;
    InitResult result;
  } cases[] = {
      {L"(2+3", INIT_EXPR_ERROR},  {L"2+", INIT_EXPR_ERROR},   {L"2 3", INIT_EXPR_ERROR},
      {L"2**3", INIT_EXPR_ERROR},  {L"7/0", INIT_EXPR_ERROR},  {L"7/(2-2)", INIT_EXPR_ERROR},
      {L"1 (* open", INIT_EXPR_ERROR}, {L"UNKNOWN+1", INIT_UNRESOLVED}, {L"S*2", INIT_EXPR_ERROR},
  };
  Constants c;
  c.table[L"S"] = CPlcInitValue(L"text", INITK_STR);
  for (const Case& k : cases) {
    Deps deps;
    CPLCNumericValue result;
    EXPECT_EQ(CPlcKExprParser().EvaluateExpression(k.text, CPlcIdent(L"X"), Resolver(c), deps, result), k.result)
        << k.text;
  }
  // A real division by zero is no integer division.
  Deps deps;
  CPLCNumericValue result;
  EXPECT_EQ(CPlcKExprParser().EvaluateExpression(L"1.0/0", CPlcIdent(L"X"), Resolver(c), deps, result), INIT_OK);
}

// A sign without a left operand is written as an operation on 0, so -5 becomes 0 5 -. In 2*-3 that
// group is finished before the multiplication, giving 2*(0-3) = -6. Equal ranks group from the
// left: 10-4-3 is (10-4)-3 = 3, not 10-(4-3) = 9.
TEST(PlcKExprParserTest, PostfixLists) {
  EXPECT_EQ(PostfixText(L"-5"), L"0 5 -");
  EXPECT_EQ(PostfixText(L"+5"), L"0 5 +");
  EXPECT_EQ(PostfixText(L"2*(3+4)"), L"2 3 4 + *");
  EXPECT_EQ(PostfixText(L"10-4-3"), L"10 4 - 3 -");
  EXPECT_EQ(PostfixText(L"2+3*4"), L"2 3 4 * +");
  EXPECT_EQ(PostfixText(L"2*-3"), L"2 0 3 - *");
  EXPECT_EQ(PostfixText(L"x"), L"x");
  EXPECT_EQ(PostfixText(L"(2"), L"<refused>");
}

// ResolveSymbols writes a constant's value into the expression as text, so the digits must be
// enough to get the same number back. The comparisons are exact: a third that is only nearly equal
// fails.
TEST(PlcKExprParserTest, SubstitutedNumbersKeepTheirValue) {
  Constants c;
  // This value needs more than 32 bits, so a detour through int would change it.
  c.Set(L"BIG", CPLCNumericValue(static_cast<__int64>(5000000000LL)));
  c.Set(L"TINY", CPLCNumericValue(1e-7));
  c.Set(L"HUGE", CPLCNumericValue(1e20));
  c.Set(L"THIRD", CPLCNumericValue(1.0 / 3.0));
  Deps deps;
  CString text;
  ASSERT_EQ(CPlcKExprParser().ResolveSymbols(L"BIG+TINY", CPlcIdent(L"X"), Resolver(c), deps, text), INIT_OK);
  EXPECT_EQ(text, L"5000000000+0.0000001");

  CPLCNumericValue result;
  ASSERT_EQ(CPlcKExprParser().EvaluateExpression(L"BIG*2", CPlcIdent(L"X"), Resolver(c), deps, result), INIT_OK);
  EXPECT_FALSE(result.IsReal());
  EXPECT_EQ(static_cast<__int64>(result), 10000000000LL);
  for (const wchar_t* name : {L"TINY", L"HUGE", L"THIRD"}) {
    ASSERT_EQ(CPlcKExprParser().EvaluateExpression(name, CPlcIdent(L"X"), Resolver(c), deps, result), INIT_OK);
    EXPECT_TRUE(result.IsReal());
    EXPECT_EQ(static_cast<double>(result), static_cast<double>(c.table[name].Value())) << name;
  }

  // Number texts never carry an exponent and always read back exactly.
  for (double d : {1e-7, -2.5e-300, 1.7976931348623157e308, 0.1, 123.456, 4.0}) {
    CString t;
    ASSERT_TRUE(CPlcKExprParser::NumberText(CPLCNumericValue(d), t));
    EXPECT_LT(t.FindOneOf(L"eE"), 0) << t.GetString();
    // The dot marks the number as real. Without it 4.0 would look like the integer 4, and the kind
    // of operand decides whether a division gives 3 or 3.5.
    EXPECT_GE(t.Find(L'.'), 0) << t.GetString();
    EXPECT_EQ(static_cast<double>(CPLCNumericValue(t)), d) << t.GetString();
  }
  CString t;
  // Infinity and NaN cannot be written as digits, so NumberText reports failure for them.
  EXPECT_FALSE(CPlcKExprParser::NumberText(CPLCNumericValue(std::numeric_limits<double>::infinity()), t));
  EXPECT_FALSE(CPlcKExprParser::NumberText(CPLCNumericValue(std::numeric_limits<double>::quiet_NaN()), t));
}

// Putting -5 into 10-M unchanged would give 10--5; the two signs fold into 10+5 instead. In 10 -
// -M three minus signs meet and one remains, 10-5, which is also the correct value.
TEST(PlcKExprParserTest, NegativeSubstitutionsFoldSigns) {
  Constants c;
  c.Set(L"M", CPLCNumericValue(-5));
  Deps deps;
  CString text;
  ASSERT_EQ(CPlcKExprParser().ResolveSymbols(L"10-M", CPlcIdent(L"X"), Resolver(c), deps, text), INIT_OK);
  EXPECT_EQ(text, L"10+5");
  ASSERT_EQ(CPlcKExprParser().ResolveSymbols(L"10 - -M", CPlcIdent(L"X"), Resolver(c), deps, text), INIT_OK);
  EXPECT_EQ(text, L"10-5");
}

TEST(PlcKExprParserTest, DependenciesAreRecordedOnlyForKnownDefinitions) {
  Constants c;
  c.Set(L"A", CPLCNumericValue(1));
  CPLCNumericValue result;
  // Without an entry for B the evaluation still succeeds, but nothing is recorded.
  Deps none;
  ASSERT_EQ(CPlcKExprParser().EvaluateExpression(L"A+1", CPlcIdent(L"B"), Resolver(c), none, result), INIT_OK);
  EXPECT_TRUE(none.empty());

  // An existing entry for B, even an empty one, turns recording on: A goes into B's set and gets a
  // key of its own.
  Deps deps{{L"B", {}}};
  // 16#10 is 16 written in base 16, so the result is 1+2*16 = 33.
  ASSERT_EQ(CPlcKExprParser().EvaluateExpression(L"A+2*16#10", CPlcIdent(L"B"), Resolver(c), deps, result), INIT_OK);
  EXPECT_EQ(static_cast<int>(result), 33);
  EXPECT_EQ(deps[L"B"], (std::set<CString>{L"A"}));  // literals are no dependencies
  EXPECT_TRUE(deps.count(L"A"));

  // Keys are the names as written: "a" is not "A".
  Deps cased{{L"A", {}}};
  c.Set(L"a", CPLCNumericValue(2));
  // A comparison that ignores case would take this for A defined by itself, which is circular.
  EXPECT_EQ(CPlcKExprParser().EvaluateExpression(L"a+1", CPlcIdent(L"A"), Resolver(c), cased, result), INIT_OK);
}

TEST(PlcInitProcessTest, CircularDefinitions) {
  Constants c;
  c.Set(L"A", CPLCNumericValue(1));
  c.Set(L"B", CPLCNumericValue(2));
  Deps deps;
  CPlcVar b = NamedVar(L"B", L"A*2");
  CPlcVar a = NamedVar(L"A", L"B+1");
  // B comes first and records that it uses A, which closes no loop yet. A then records that it
  // uses B, and that call reports the cycle. Both names have values in the table, so the error
  // comes from the map alone, and the order of the calls decides which definition is blamed.
  EXPECT_EQ(b.GetInit().ProcessInit(Resolver(c), Counts({}), deps, L"B"), INIT_OK);
  EXPECT_EQ(a.GetInit().ProcessInit(Resolver(c), Counts({}), deps, L"A"), INIT_CIRCULAR);

  // A definition that uses itself is the shortest cycle and is found in one call, starting from an
  // empty map.
  Deps self;
  CPlcVar s = NamedVar(L"A", L"A+1");
  EXPECT_EQ(s.GetInit().ProcessInit(Resolver(c), Counts({}), self, L"A"), INIT_CIRCULAR);

  // A chain without a cycle resolves.
  Deps chain;
  c.Set(L"C", CPLCNumericValue(3));
  c.Set(L"D", CPLCNumericValue(4));  // what the build's resolver gives once D is resolved
  CPlcVar d = NamedVar(L"D", L"C+1");
  CPlcVar e = NamedVar(L"E", L"D*C");
  EXPECT_EQ(d.GetInit().ProcessInit(Resolver(c), Counts({}), chain, L"D"), INIT_OK);
  EXPECT_EQ(e.GetInit().ProcessInit(Resolver(c), Counts({}), chain, L"E"), INIT_OK);
  EXPECT_EQ(chain[L"E"], (std::set<CString>{L"C", L"D"}));
}

TEST(PlcInitProcessTest, ResolvesValuesInPlace) {
  Constants c;
  c.Set(L"N", CPLCNumericValue(4));
  c.Set(L"MAX_VALUE", CPLCNumericValue(100));
  Deps deps;
  CPlcVar v = NamedVar(L"V", L"N*2+1");
  ASSERT_EQ(v.GetInit().ProcessInit(Resolver(c), Counts({}), deps, nullptr), INIT_OK);
  const CPlcInitValue& value = v.GetInit().GetInitElements().at(0).Get();
  EXPECT_EQ(value.Type(), INITK_NUM);
  EXPECT_EQ(static_cast<int>(value.Value()), 9);
  EXPECT_TRUE(deps.count(L"V"));  // the owner's name is the defined name
  EXPECT_EQ(v.GetInit().GetInitString(), L"N*2+1");  // the text as written stays

  CPlcInit sym;
  sym.SetInitString(L"MAX_VALUE");
  ASSERT_EQ(sym.ProcessInit(Resolver(c), Counts({}), deps, nullptr), INIT_OK);
  EXPECT_EQ(static_cast<int>(sym.GetInitElements().at(0).Get().Value()), 100);
  EXPECT_TRUE(deps.count(L"MAX_VALUE") == 0);  // constant names are not entered

  CPlcInit unknown;
  unknown.SetInitString(L"NOT_KNOWN");
  EXPECT_EQ(unknown.ProcessInit(Resolver(c), Counts({}), deps, nullptr), INIT_UNRESOLVED);

  CPlcInit bad;
  bad.SetInitString(L"(((");
  EXPECT_EQ(bad.ProcessInit(Resolver(c), Counts({}), deps, nullptr), INIT_BAD_STRING);
}

// N(0) means the value 0 repeated N times. The count is looked up through the second callback, so
// the table of constants can stay empty here.
TEST(PlcInitProcessTest, SymbolicRepeatCounts) {
  Constants c;
  Deps deps;
  CPlcInit zero;
  zero.SetInitString(L"[N(0)]");
  EXPECT_EQ(zero.ProcessInit(Resolver(c), Counts({{L"N", 0}}), deps, nullptr), INIT_BAD_MULTIPLICITY);

  CPlcInit three;
  three.SetInitString(L"[N(0)]");
  ASSERT_EQ(three.ProcessInit(Resolver(c), Counts({{L"N", 3}}), deps, nullptr), INIT_OK);
  ASSERT_EQ(three.GetInitElements().size(), 1u);
  const CPlcInitElement& e = three.GetInitElements()[0];
  // The resolved count replaces the name for good: one element remains, and it stands for three
  // single values.
  EXPECT_FALSE(e.GetMultiplicity().IsSymbolic());
  EXPECT_EQ(e.GetMultiplicity().GetNumericValue(), 3u);
  EXPECT_TRUE(e.GetMultiplicity().GetSymbolicValue().IsEmpty());
  EXPECT_EQ(static_cast<int>(e.Get().Value()), 0);
  EXPECT_EQ(three.GetSingleInitElementsNumber(), 3);
}

TEST(PlcInitProcessTest, FailureKeepsEarlierValuesResolved) {
  Constants c;
  c.Set(L"A", CPLCNumericValue(1));
  c.Set(L"C", CPLCNumericValue(3));
  Deps deps;
  CPlcInit init;
  init.SetInitString(L"[A, B, C]");
  EXPECT_EQ(init.ProcessInit(Resolver(c), Counts({}), deps, nullptr), INIT_UNRESOLVED);
  const std::vector<CPlcInitElement>& e = init.GetInitElements();
  // B has no value, so processing stops there. A is already a number, while C stays a symbol
  // although the table knows it. After an error the caller therefore holds a partly resolved
  // value.
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].Get().Type(), INITK_NUM);
  EXPECT_EQ(e[1].Get().Type(), INITK_SYM);
  EXPECT_EQ(e[2].Get().Type(), INITK_SYM);
}

TEST(PlcInitProcessTest, NestedValuesAreQualifiedAndKeepTheirNames) {
  Constants c;
  c.Set(L"N", CPLCNumericValue(5));
  c.Set(L"M", CPLCNumericValue(6));
  Deps deps;
  CPlcInit init;
  init.SetInitString(L"(a := N*2, b := [M, 2], c := (d := N+1))");
  // Members are entered under their dotted path, so d inside c is X.c.d and cannot clash with a d
  // elsewhere. Replacing an expression by its number must leave the member name alone: a becomes
  // 5*2 = 10 and is still found as a.
  ASSERT_EQ(init.ProcessInit(Resolver(c), Counts({}), deps, L"X"), INIT_OK);
  const CPlcInitElement& e = init.GetInitElements().at(0);
  EXPECT_EQ(static_cast<int>(e.GetAt(L"a").Value()), 10);
  EXPECT_EQ(e.GetAt(L"a").Name().Get(), L"a");
  const CPlcInit* b = e.GetAt(L"b").GetSubInit();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetInitElements().at(0).Get().Type(), INITK_NUM);
  EXPECT_EQ(static_cast<int>(b->GetInitElements().at(0).Get().Value()), 6);
  const CPlcInit* sub = e.GetAt(L"c").GetSubInit();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(static_cast<int>(sub->GetInitElements().at(0).GetAt(L"d").Value()), 6);
  // Without an owner the qualified member names are the defined names.
  EXPECT_TRUE(deps.count(L"X.a"));
  EXPECT_TRUE(deps.count(L"X.c.d"));
}

TEST(PlcInitProcessTest, MissingResolversAreReported) {
  ProgramErrorCapture capture;
  Deps deps;
  CPLCNumericValue result;
  // Even 1+1, which contains no name, is refused without a resolver.
  EXPECT_EQ(CPlcKExprParser().EvaluateExpression(L"1+1", CPlcIdent(L"X"), nullptr, deps, result), INIT_EXPR_ERROR);
  EXPECT_EQ(capture.Count(), 1u);

  CPlcInit counted;
  counted.SetInitString(L"[N(0)]");
  EXPECT_EQ(counted.ProcessInit(nullptr, nullptr, deps, nullptr), INIT_EXPR_ERROR);
  // The capture keeps counting across both calls, so 2 means one report from each.
  EXPECT_EQ(capture.Count(), 2u);
}
