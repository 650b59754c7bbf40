// Blocks inside PLCopen ladder rungs become LD2 boxes.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcResource.h"
#include "ld2/PLCopenLD2Object.h"
#include "ld2/PlcLD2Objects.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"

namespace {

// Serves twice: as the default namespace of the body, and bound to the prefix plcopen for queries.
// XPath has no default namespace, so unprefixed names would not match these elements.
const wchar_t* const kNs = L"http://www.plcopen.org/xml/tc6_0200";

// An empty list leaves the whole connectionPointIn out, which is how a test writes an unwired pin.
// A reference of 0 is the left rail; several references are branches in parallel.
std::wstring Refs(std::vector<int> refs) {
  if (refs.empty()) return L"";
  std::wstring out = L"<connectionPointIn>";
  for (int ref : refs) out += L"<connection refLocalId=\"" + std::to_wstring(ref) + L"\"/>";
  return out + L"</connectionPointIn>";
}

// The element that opens a network. The empty xmlns takes ElementType out of the PLCopen namespace
// that the surrounding LD declares.
std::wstring Marker(int id) {
  return L"<vendorElement localId=\"" + std::to_wstring(id) +
         L"\"><addData><data name=\"http://vendor.example/plcopenxml/fbdelementtype\"><ElementType "
         L"xmlns=\"\">networktitle</ElementType></data></addData></vendorElement>";
}

std::wstring Contact(int id, const wchar_t* var, std::vector<int> refs) {
  return L"<contact localId=\"" + std::to_wstring(id) + L"\">" + Refs(refs) + L"<variable>" + var + L"</variable></contact>";
}

std::wstring Coil(int id, const wchar_t* var, std::vector<int> refs) {
  return L"<coil localId=\"" + std::to_wstring(id) + L"\">" + Refs(refs) + L"<variable>" + var + L"</variable></coil>";
}

std::wstring InVar(int id, const wchar_t* expression) {
  return L"<inVariable localId=\"" + std::to_wstring(id) + L"\"><expression>" + expression + L"</expression></inVariable>";
}

struct In {
  const wchar_t* name;
  std::vector<int> refs;
  bool negated = false;
};
struct Out {
  const wchar_t* name;
  const wchar_t* expression = nullptr;  // none: the pin carries the rung
  bool negated = false;
};

// Without an instance the attribute is left out, as the tests do for functions, operators and
// programs. In/out parameters are passed among ins, since inOutVariables is written empty.
std::wstring Block(int id, const wchar_t* type, const wchar_t* instance, std::vector<In> ins, std::vector<Out> outs) {
  std::wstring out = L"<block localId=\"" + std::to_wstring(id) + L"\" typeName=\"" + type + L"\"";
  if (instance) out += std::wstring(L" instanceName=\"") + instance + L"\"";
  out += L"><inputVariables>";
  for (const In& in : ins) {
    out += std::wstring(L"<variable formalParameter=\"") + in.name + L"\"" + (in.negated ? L" negated=\"true\"" : L"") +
           L">" + Refs(in.refs) + L"</variable>";
  }
  out += L"</inputVariables><inOutVariables/><outputVariables>";
  for (const Out& o : outs) {
    out += std::wstring(L"<variable formalParameter=\"") + o.name + L"\"" + (o.negated ? L" negated=\"true\"" : L"") +
           L"><connectionPointOut>";
    if (o.expression) out += std::wstring(L"<expression>") + o.expression + L"</expression>";
    out += L"</connectionPointOut></variable>";
  }
  return out + L"</outputVariables></block>";
}

// Declared ahead because the two call each other: a box describes its pins, and a pin describes
// the object connected to it, which can be another box.
std::wstring Describe(const CPlcLD2Object* obj);

// Writes a pin as id:type, then a slash if negated, =line if it carries the rung, and =object if
// something is connected. A negated IN of type 1 fed by contact X reads IN:1/=X; an unwired PT of
// type 8 is just PT:8.
std::wstring DescribePins(const LD2ObjectList& pins) {
  std::wstring out;
  for (const CPlcLD2Object* p : pins) {
    auto* pin = static_cast<const CPlcLD2Pin*>(p);
    if (!out.empty()) out += L",";
    out += pin->id.str() + L":" + std::to_wstring(pin->dataType);
    if (pin->neg) out += L"/";
    if (pin->outputLine) out += L"=line";
    if (pin->connected) out += L"=" + Describe(pin->connected);
  }
  return out;
}

std::wstring Describe(const CPlcLD2Object* obj) {
  if (obj == nullptr) return L"-";
  switch (obj->objType) {
    case FBD_CONTACT: return static_cast<const CPlcLD2Contact*>(obj)->name.str();
    case FBD_COIL: return L"(" + static_cast<const CPlcLD2Coil*>(obj)->name.str() + L")";
    case FBD_VARIABLE: return L"var " + static_cast<const CPlcLD2Variable*>(obj)->name.str();
    case LD2_TMPVAR: return L"t" + obj->id.str();
    case LD2_AND:
    case LD2_OR: {
      const LD2ObjectList& list = obj->objType == LD2_AND ? static_cast<const CPlcLD2And*>(obj)->operands
                                                          : static_cast<const CPlcLD2Or*>(obj)->operands;
      std::wstring out = obj->objType == LD2_AND ? L"AND(" : L"OR(";
      bool first = true;
      for (const CPlcLD2Object* operand : list) {
        if (!first) out += L",";
        first = false;
        out += Describe(operand);
      }
      return out + L")";
    }
    case FBD_BLOCK:
    case FBD_FUNCTION:
    case FBD_OPERATOR: {
      auto* box = static_cast<const CPlcLD2ExeObject*>(obj);
      // Functions and operators get a fixed prefix. For FBD_BLOCK the prefix depends on the
      // object: prg for a program, the instance name and a colon if there is one, so t1 of type
      // Timer starts t1:Timer.
      std::wstring kind = obj->objType == FBD_FUNCTION ? L"fun " : obj->objType == FBD_OPERATOR ? L"op " : L"";
      if (obj->objType == FBD_BLOCK) {
        auto* block = static_cast<const CPlcLD2Block*>(obj);
        if (block->isProgram) kind = L"prg ";
        if (!block->instance.IsEmpty()) kind += block->instance.str() + L":";
      }
      return kind + box->name.str() + L"[" + DescribePins(box->inputs) + L"|" + DescribePins(box->outputs) + L"]";
    }
    default: return L"?";
  }
}

std::wstring Describe(const CPlcLD2Network* network) {
  std::wstring out;
  for (const CPlcLD2Object* a : network->assignments) {
    auto* assignment = static_cast<const CPlcLD2Assignment*>(a);
    if (!out.empty()) out += L"; ";
    if (!assignment->fromTmpVar.IsEmpty()) out += L"[" + assignment->fromTmpVar.str() + L"] ";
    // An assignment with no input has a null head, which Describe turns into a dash. That is what
    // a coil directly on the rail, or directly behind a tmpVar, looks like.
    out += Describe(assignment->input.GetHead()) + L" ->";
    for (const CPlcLD2Object* o : assignment->outputs) out += L" " + Describe(o);
  }
  return out;
}

class PLCopenLD2Block : public ::testing::Test {
 protected:
  // Parses the units that the boxes name into module, so the importer can look up their
  // parameters. The checks are fatal: if the fixture file does not parse, gtest skips the test
  // body instead of reporting misleading pin differences.
  void SetUp() override {
    CPPlcModule parser;
    parser.SetModule(&module);
    parser.SetResource(&resource);
    parser.SetMsgParser(&sink);
    parser.SetErrors(&parseErrors);
    const CString path(std::string(RK_TEST_DATA_DIR) + "/ld2/plcopen/units.st");
    ASSERT_TRUE(parser.PreProcessPlc(path.GetString()));
    ASSERT_EQ(parseErrors.NumErrors(), 0);
  }

  // The text of the imported network, or the failure.
  std::wstring Import(const std::wstring& elements) {
    CXMLDocument doc;
    const std::wstring text = std::wstring(L"<LD xmlns=\"") + kNs + L"\">" + Marker(1000) + elements + L"</LD>";
    EXPECT_TRUE(doc.loadXML(text.c_str()));
    doc.setProperty(L"SelectionNamespaces", (std::wstring(L"xmlns:plcopen='") + kNs + L"'").c_str());
    CPlcModuleSymbols symbols(&module, true, false);
    // Operators such as ADD are not declared in the parsed units, so their list is added to the
    // symbols separately. The cast is needed because the shared operator list is const and the
    // parameter is not.
    symbols.AddPlcObjectList(const_cast<CPlcObjList*>(&CPlcOperator::GetOperators()), PLCOBJ_OPERATOR, true);
    // code lives as long as the fixture, and the random tests call Import 400 times on it. Without
    // emptying it, GetHead below could return the network of an earlier call.
    code.networks.DeleteAll();
    if (!code.PLCopenXMLDeserialize(doc.getDocumentElement(), &symbols, &module, &errors)) {
      // Takes the first record in errors, which Import does not reset. A test that calls it
      // repeatedly has to reset errors itself, or it would get the text of an older message.
      return L"failed: " + errors.begin()->text->str();
    }
    return Describe(static_cast<const CPlcLD2Network*>(code.networks.GetHead()));
  }

  CPlcModule module{L"TEST", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors parseErrors;
  CPlcErrors errors;
  CPlcLD2Code code;
};

// The numbers after the colons come from the declaration of the unit, as the XML carries no types.
// Q has an expression, so it holds a variable, does not carry the rung, and nothing follows the
// arrow.
TEST_F(PLCopenLD2Block, FunctionBlockPinsFollowTheUnit) {
  EXPECT_EQ(Import(Contact(1, L"X", {0}) + InVar(2, L"5") +
                   Block(3, L"Station", L"st1", {{L"A", {1}}, {L"B", {2}}}, {{L"Q", L"OUT1"}})),
            L"st1:Station[A:1=X,B:5=var 5|Q:1=var OUT1] ->");
  EXPECT_EQ(errors.NumErrors(), 0);
}

// R arrives among the input variables of the XML and also stands among the inputs of the LD2 box.
TEST_F(PLCopenLD2Block, InOutBlockTakesThePLCopenNames) {
  EXPECT_EQ(Import(Contact(1, L"X", {0}) + InVar(2, L"n") +
                   Block(3, L"Holder", L"h", {{L"A", {1}}, {L"R", {2}}}, {{L"Q", L"OUT1"}})),
            L"h:Holder[A:1=X,R:19=var n|Q:1=var OUT1] ->");
}

TEST_F(PLCopenLD2Block, ParallelContactsIntoAPin) {
  EXPECT_EQ(Import(Contact(1, L"X", {0}) + Contact(2, L"Y", {0}) +
                   Block(3, L"Station", L"st1", {{L"A", {1, 2}}}, {{L"Q", nullptr}}) + Coil(4, L"C", {3})),
            L"st1:Station[A:1=OR(X,Y)|Q:1=line] -> (C)");
}

// With no unit to ask, the pins are built from the XML, with their names and negations. The type
// is reported as an error, yet the import succeeds: the result is a network and not a failure
// text.
TEST_F(PLCopenLD2Block, UnknownTypeIsReportedAndKeepsItsPins) {
  EXPECT_EQ(Import(Contact(1, L"X", {0}) + Block(3, L"Nowhere", L"n1", {{L"IN", {1}, true}}, {{L"OUT", L"V", true}})),
            L"n1:Nowhere[IN:1/=X|OUT:19/=var V] ->");
  ASSERT_EQ(errors.NumErrors(), 1);
  const PLCERRREC& record = *errors.begin();
  EXPECT_EQ(record.letter, L'X');
  EXPECT_EQ(record.code, 31);
  ASSERT_TRUE(record.param1);
  EXPECT_EQ(*record.param1, L"Nowhere");
  EXPECT_EQ(record.text->Find(L"description not found"), -1);
}

// The output names of the XML are replaced: OUT becomes Scale, the name of the function itself,
// and Q becomes Done. ENO has no expression here and carries the rung on to the coil.
TEST_F(PLCopenLD2Block, FunctionOutputsTakeResultThenOutputs) {
  EXPECT_EQ(Import(Contact(1, L"X", {0}) + InVar(2, L"7") +
                   Block(3, L"Scale", nullptr, {{L"EN", {1}}, {L"X", {2}}},
                         {{L"ENO", nullptr}, {L"OUT", L"r"}, {L"Q", L"d"}}) +
                   Coil(4, L"C", {3})),
            L"fun Scale[EN:1=X,X:5=var 7|ENO:1=line,Scale:5=var r,Done:1=var d] -> (C)");
}

TEST_F(PLCopenLD2Block, ProgramCallIsAProgramBox) {
  EXPECT_EQ(Import(Contact(1, L"X", {0}) + Block(3, L"Cell", nullptr, {{L"Go", {1}}}, {})),
            L"prg Cell[Go:1=X|] ->");
  EXPECT_EQ(errors.NumErrors(), 0);
}

// The coil has two feeders, the contact X and the block output, and they join in an OR in the
// order of its references, 1 then 3.
TEST_F(PLCopenLD2Block, CoilFedByContactAndBlockKeepsBoth) {
  EXPECT_EQ(Import(Contact(1, L"X", {0}) + Contact(2, L"Y", {0}) +
                   Block(3, L"Station", L"st1", {{L"A", {2}}}, {{L"Q", nullptr}}) + Coil(4, L"C", {1, 3})),
            L"OR(X,st1:Station[A:1=Y|Q:1=line]) -> (C)");
}

// Neither Q nor ET has an expression, but only Q becomes the line; ET stays an open pin. PT has no
// connection and is still kept with its type.
TEST_F(PLCopenLD2Block, TimerRungCarriesTheLineOnQOnly) {
  EXPECT_EQ(Import(Contact(1, L"A", {0}) + Block(2, L"Timer", L"t1", {{L"IN", {1}}, {L"PT", {}}},
                                               {{L"Q", nullptr}, {L"ET", nullptr}}) +
                   Coil(3, L"C", {2})),
            L"t1:Timer[IN:1=A,PT:8|Q:1=line,ET:8] -> (C)");
}

// Contact 1 feeds a coil and a block, so its result goes into a tmpVar numbered 5, one above the
// largest id 4. The block's IN then shows no connected object: what feeds it is the tmpVar in
// brackets in front.
TEST_F(PLCopenLD2Block, SharedContactBeforeABlockSplits) {
  EXPECT_EQ(Import(Contact(1, L"A", {0}) + Coil(2, L"C1", {1}) +
                   Block(3, L"Timer", L"t1", {{L"IN", {1}}}, {{L"Q", nullptr}}) + Coil(4, L"C2", {3})),
            L"A -> t5; [5] - -> (C1); [5] t1:Timer[IN:1|Q:1=line] -> (C2)");
}

// The first timer is not given an assignment of its own. It hangs inside the IN pin of the second,
// and both mark their Q as the line.
TEST_F(PLCopenLD2Block, BlockFeedingABlock) {
  EXPECT_EQ(Import(Contact(1, L"A", {0}) + Block(2, L"Timer", L"t1", {{L"IN", {1}}}, {{L"Q", nullptr}}) +
                   Block(3, L"Timer", L"t2", {{L"IN", {2}}}, {{L"Q", nullptr}}) + Coil(4, L"C", {3})),
            L"t2:Timer[IN:1=t1:Timer[IN:1=A|Q:1=line]|Q:1=line] -> (C)");
}

TEST_F(PLCopenLD2Block, OperatorWithThreeInputs) {
  // Has to exist before Import runs, so that internal errors raised during the import end up in
  // the records checked below.
  ProgramErrorCapture capture;
  const std::wstring text = Import(InVar(1, L"a") + InVar(2, L"b") + InVar(3, L"c") + Contact(5, L"X", {0}) +
                                   Block(4, L"ADD", nullptr, {{L"EN", {5}}, {L"IN1", {1}}, {L"IN2", {2}}, {L"IN3", {3}}},
                                         {{L"ENO", nullptr}, {L"OUT", L"sum"}}) +
                                   Coil(6, L"C", {4}));
  // The third input is of the second's type, as every further input of an
  // extensible operator; nothing is an internal error.
  EXPECT_EQ(text, L"op ADD[EN:1=X,:100=var a,:100=var b,:100=var c|ENO:1=line,:100=var sum] -> (C)");
  EXPECT_TRUE(capture.Records().empty());
}

}  // namespace

namespace {

// Small random bodies of contacts, coils, variables and blocks wired at
// random (dangling references and loops included) either import or end with
// one L1173; none crashes or hangs.
TEST_F(PLCopenLD2Block, RandomBodiesImportOrFailCleanly) {
  ProgramErrorCapture capture;
  unsigned seed = 12345;
  // A linear congruential generator with a fixed seed, so a failing round can be run again. The
  // result comes from the upper bits because the low bits of such a generator repeat after short
  // periods; unsigned arithmetic makes the overflow well defined.
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<unsigned>(range));
  };
  int imported = 0;
  for (int round = 0; round < 400; ++round) {
    const int count = 2 + next(16);
    std::wstring elements;
    for (int id = 1; id <= count; ++id) {
      std::vector<int> refs;
      const int fanIn = next(3) + (next(4) == 0 ? 1 : 0);
      // One reference in four is the rail. The others run from 1 to count + 1: the top value names
      // no element and so dangles, while an id equal to or above the current one can close a loop.
      for (int k = 0; k < fanIn; ++k) refs.push_back(next(4) == 0 ? 0 : 1 + next(count + 1));
      switch (next(5)) {
        case 0: elements += Coil(id, L"C", refs); break;
        case 1: elements += InVar(id, L"v"); break;
        case 2:
          elements += Block(id, next(2) ? L"Timer" : L"Unknown", L"i", {{L"IN", refs}, {L"PT", {}}},
                            {{L"Q", nullptr}, {L"ET", next(2) ? L"e" : nullptr}});
          break;
        default: elements += Contact(id, L"K", refs); break;
      }
    }
    // Each round judges its own messages: Import returns the first record, and the count below
    // must not include older ones.
    errors.Reset();
    const std::wstring text = Import(elements);
    if (text.rfind(L"failed: ", 0) == 0) {
      int failures = 0;
      // Filtered by letter and code because other messages may stand beside the failure, such as
      // the one for the type Unknown, which does not stop an import.
      for (const PLCERRREC& record : errors) failures += record.letter == L'L' && record.code == 1173 ? 1 : 0;
      EXPECT_EQ(failures, 1) << text;
      EXPECT_EQ(code.networks.GetCount(), 0);
    } else {
      ++imported;
    }
  }
  // Guards against a test that passes because every body was refused.
  EXPECT_GT(imported, 0);
}

// Random acyclic rungs (every reference to an earlier element) reduce
// without a crash; a failed internal check ends with L1173.
TEST_F(PLCopenLD2Block, RandomAcyclicRungsReduce) {
  ProgramErrorCapture capture;
  unsigned seed = 777;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<unsigned>(range));
  };
  int imported = 0;
  for (int round = 0; round < 400; ++round) {
    const int count = 2 + next(20);
    std::wstring elements;
    // References are drawn from this list, which holds ids already written, so no loop can arise.
    // Coils are never added, so nothing is fed by one.
    std::vector<int> feeders;  // contacts and blocks
    for (int id = 1; id <= count; ++id) {
      std::vector<int> refs;
      const int fanIn = 1 + next(3);
      for (int k = 0; k < fanIn; ++k) {
        // While there is no feeder the rail is the one choice, which also keeps next from dividing
        // by zero. The same feeder may be drawn twice for one element.
        refs.push_back(feeders.empty() || next(4) == 0 ? 0 : feeders[static_cast<std::size_t>(next(static_cast<int>(feeders.size())))]);
      }
      const int kind = next(8);
      if (kind == 0) {
        elements += Coil(id, L"C", refs);
      } else if (kind == 1) {
        elements += Block(id, L"Timer", L"i", {{L"IN", refs}, {L"PT", {}}}, {{L"Q", nullptr}, {L"ET", nullptr}});
        feeders.push_back(id);
      } else {
        elements += Contact(id, L"K", refs);
        feeders.push_back(id);
      }
    }
    errors.Reset();
    const std::wstring text = Import(elements);
    if (text.rfind(L"failed: ", 0) == 0) {
      int failures = 0;
      for (const PLCERRREC& record : errors) failures += record.letter == L'L' && record.code == 1173 ? 1 : 0;
      EXPECT_EQ(failures, 1) << text;
    } else {
      ++imported;
    }
  }
  EXPECT_GT(imported, 0);
}

}  // namespace

namespace {

std::wstring ReadFixture(const std::string& path) {
  // Binary mode keeps the line ends as stored, so the comparison with the serialized text is exact
  // to the character.
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  return std::wstring(bytes.begin(), bytes.end());  // the fixtures are ASCII
}

TEST_F(PLCopenLD2Block, StoredBodyWithBlocksBecomesLD2Xml) {
  const std::string dir = std::string(RK_TEST_DATA_DIR) + "/ld2/plcopen/";
  CXMLDocument doc;
  ASSERT_TRUE(doc.load(CString(dir + "timer_add.xml").GetString()));
  // The prefix has to be bound before selectSingleNode uses it in its query below.
  doc.setProperty(L"SelectionNamespaces", L"xmlns:plcopen='http://www.plcopen.org/xml/tc6_0200'");
  CPlcModuleSymbols symbols(&module, true, false);
  symbols.AddPlcObjectList(const_cast<CPlcObjList*>(&CPlcOperator::GetOperators()), PLCOBJ_OPERATOR, true);
  ASSERT_TRUE(code.PLCopenXMLDeserialize(doc.selectSingleNode(L"//plcopen:LD"), &symbols, &module, &errors));
  EXPECT_EQ(errors.NumErrors(), 0);
  ASSERT_EQ(code.networks.GetCount(), 2);
  EXPECT_EQ(Describe(static_cast<const CPlcLD2Network*>(code.networks.GetAt(0))),
            L"Delay:Timer[IN:1=Start,PT:8=var T#5s|Q:1=line,ET:8=var Elapsed] -> (Done)");
  EXPECT_EQ(Describe(static_cast<const CPlcLD2Network*>(code.networks.GetAt(1))),
            L"op ADD[EN:1=Run,:100=var Count,:100=var 1|ENO:1=line,:100=var Count] -> (Counted)");
  const std::wstring written = code.XMLSerialize().GetString();
  EXPECT_EQ(written, ReadFixture(dir + "timer_add.ld2.xml"));
  // Reading the text back and writing it again must give the same text, which shows that boxes and
  // their pins survive a full round trip and not just the first writing.
  CPlcLD2Code again;
  ASSERT_TRUE(again.XMLDeserialize(written.c_str()));
  EXPECT_EQ(std::wstring(again.XMLSerialize().GetString()), written);
}

}  // namespace
