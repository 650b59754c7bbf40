// Import of PLCopen ladder bodies into LD2 networks.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/PlcErrors.h"
#include "ld2/PLCopenLD2Object.h"
#include "ld2/PlcLD2Objects.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"

namespace {

// The default namespace of the test bodies, and the one the prefix plcopen is bound to for
// queries.
const wchar_t* const kNs = L"http://www.plcopen.org/xml/tc6_0200";

// No references means no connectionPointIn element at all, which differs from {0}, a connection to
// the left rail. The order given is the order of the connections in the XML.
std::wstring Refs(std::initializer_list<int> refs) {
  if (refs.size() == 0) return L"";
  std::wstring out = L"<connectionPointIn>";
  for (int ref : refs) out += L"<connection refLocalId=\"" + std::to_wstring(ref) + L"\"/>";
  return out + L"</connectionPointIn>";
}

// host varies the start of the data name, so that tests can show that markers with different hosts
// both cut the body.
std::wstring Marker(int id, const wchar_t* host = L"http://vendor.example") {
  return L"<vendorElement localId=\"" + std::to_wstring(id) + L"\"><position x=\"0\" y=\"0\"/><addData><data name=\"" +
         host + L"/plcopenxml/fbdelementtype\" handleUnknown=\"implementation\"><ElementType "
                L"xmlns=\"\">networktitle</ElementType></data></addData></vendorElement>";
}

// attrs goes into the tag unchanged and carries modifiers such as negated, edge and storage. Coil
// takes them the same way.
std::wstring Contact(int id, const wchar_t* var, std::initializer_list<int> refs, const wchar_t* attrs = L"") {
  return L"<contact localId=\"" + std::to_wstring(id) + L"\" " + attrs + L">" + Refs(refs) + L"<variable>" + var +
         L"</variable></contact>";
}

std::wstring Coil(int id, const wchar_t* var, std::initializer_list<int> refs, const wchar_t* attrs = L"") {
  return L"<coil localId=\"" + std::to_wstring(id) + L"\" " + attrs + L">" + Refs(refs) + L"<variable>" + var +
         L"</variable></coil>";
}

// Keeps the document together with its root element, which is what the importer is given. The
// prefix is bound here, before any query on root can use it.
struct Body {
  CXMLDocument doc;
  CXMLElement root;
  explicit Body(const std::wstring& elements) {
    const std::wstring text = std::wstring(L"<LD xmlns=\"") + kNs + L"\">" + elements + L"</LD>";
    EXPECT_TRUE(doc.loadXML(text.c_str()));
    doc.setProperty(L"SelectionNamespaces", (std::wstring(L"xmlns:plcopen='") + kNs + L"'").c_str());
    root = doc.getDocumentElement();
  }
};

// Maps the type of a contact or coil to the letter put before its name: type 2 on a contact B
// gives PB. Type 0 gives nothing, and a value outside 0 to 5 gives a question mark instead of
// reading past the table.
const wchar_t* TypeName(int type) {
  static const wchar_t* const names[] = {L"", L"/", L"P", L"N", L"R", L"S"};
  return type >= 0 && type <= 5 ? names[type] : L"?";
}

// A compact text of an LD2 object tree.
std::wstring Describe(const CPlcLD2Object* obj) {
  if (obj == nullptr) return L"-";
  switch (obj->objType) {
    case FBD_CONTACT: {
      auto* c = static_cast<const CPlcLD2Contact*>(obj);
      return std::wstring(TypeName(c->type)) + c->name.GetString();
    }
    case FBD_COIL: {
      auto* c = static_cast<const CPlcLD2Coil*>(obj);
      return std::wstring(L"(") + TypeName(c->type) + c->name.GetString() + L")";
    }
    case FBD_VARIABLE:
      return std::wstring(L"var ") + static_cast<const CPlcLD2Variable*>(obj)->name.GetString();
    case FBD_RETURN:
      return static_cast<const CPlcLD2Return*>(obj)->neg ? L"RET/" : L"RET";
    case FBD_JUMP:
      return std::wstring(L"JMP ") + static_cast<const CPlcLD2Jump*>(obj)->name.GetString();
    case LD2_TMPVAR:
      return std::wstring(L"t") + obj->id.GetString();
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
    default:
      return L"?";
  }
}

// One line per assignment: "[from] input -> outputs".
std::wstring Describe(const CPlcLD2Network* network) {
  std::wstring out;
  for (const CPlcLD2Object* a : network->assignments) {
    auto* assignment = static_cast<const CPlcLD2Assignment*>(a);
    if (!out.empty()) out += L"; ";
    if (!assignment->fromTmpVar.IsEmpty()) out += std::wstring(L"[") + assignment->fromTmpVar.GetString() + L"] ";
    // A null head, for an assignment without logic of its own, comes out as a dash.
    out += Describe(assignment->input.GetHead());
    out += L" ->";
    for (const CPlcLD2Object* o : assignment->outputs) out += L" " + Describe(o);
  }
  return out;
}

// Runs the import in the constructor and keeps code and errors for the checks. The Body is a local
// there, so the tests read the networks after the XML document is gone.
struct Import {
  CPlcLD2Code code;
  CPlcErrors errors;
  bool ok = false;
  explicit Import(const std::wstring& elements) {
    Body body(elements);
    // Symbols and module are null: contacts, coils, jumps and returns are imported here without
    // looking up any unit.
    ok = code.PLCopenXMLDeserialize(body.root, nullptr, nullptr, &errors);
  }
  const CPlcLD2Network* Net(int i = 0) const { return static_cast<const CPlcLD2Network*>(code.networks.GetAt(i)); }
  // A null network becomes a fixed text, so a missing network shows up as a failed comparison
  // instead of a crash in Describe.
  std::wstring Text(int i = 0) const { return Net(i) ? Describe(Net(i)) : L"<no network>"; }
};

// ---- cutting the body ------------------------------------------------------

TEST(PLCopenLD2Import, BodyWithoutMarkerGivesNoNetwork) {
  Import imp(Contact(1, L"A", {0}) + Coil(2, L"C", {1}));
  EXPECT_TRUE(imp.ok);
  EXPECT_EQ(imp.code.networks.GetCount(), 0);
  EXPECT_EQ(imp.errors.size(), 0);
}

// Three markers give three networks, the first and last of them empty because nothing but the next
// marker or the end follows. The label stands before the first marker and still lands on network
// 1, unlike the rung before it. Ids count from 1 and do not come from the localIds 10, 20 and 30.
TEST(PLCopenLD2Import, NetworksAreCutAtMarkersAndNumbered) {
  Import imp(Contact(90, L"Z", {0}) + Coil(91, L"Y", {90}) + L"<label localId=\"9\" label=\"Start\"/>" + Marker(10) +
             Marker(20, L"http://other.example") + Contact(21, L"A", {0}) + Coil(22, L"C", {21}) + Marker(30, L"http://vendor.example"));
  ASSERT_TRUE(imp.ok);
  ASSERT_EQ(imp.code.networks.GetCount(), 3);
  EXPECT_EQ(imp.Net(0)->label, L"Start");
  EXPECT_EQ(imp.Net(0)->assignments.GetCount(), 0);  // elements before the first marker are not read
  EXPECT_EQ(imp.Text(1), L"A -> (C)");
  EXPECT_EQ(imp.Text(2), L"");
  EXPECT_EQ(imp.Net(0)->id, L"1");
  EXPECT_EQ(imp.Net(1)->id, L"2");
  EXPECT_EQ(imp.Net(2)->id, L"3");
  // Network 1 holds ids 21 and 22. New objects are numbered from nextID, so it has to lie above
  // both to avoid giving an id twice.
  EXPECT_GT(imp.Net(1)->nextID, 22u);  // above every id of the network
}

// Both markers have localId 5, so the cut has to go by position in the body; a lookup by id would
// mix up the two rungs.
TEST(PLCopenLD2Import, RepeatedMarkerIdsStillCutInOrder) {
  Import imp(Marker(5) + Contact(1, L"A", {0}) + Coil(2, L"C", {1}) + Marker(5) + Contact(3, L"B", {0}) +
             Coil(4, L"D", {3}));
  ASSERT_TRUE(imp.ok);
  ASSERT_EQ(imp.code.networks.GetCount(), 2);
  EXPECT_EQ(imp.Text(0), L"A -> (C)");
  EXPECT_EQ(imp.Text(1), L"B -> (D)");
}

// ---- rungs -----------------------------------------------------------------

struct RungCase {
  const char* name;
  std::wstring elements;
  std::wstring expected;
};

TEST(PLCopenLD2Import, RungsReduceToTrees) {
  // Operands of an OR follow the order of the connections: {2, 1} gives OR(B,A). Outputs follow
  // their ids: coil 3 is written before coil 2, and still C comes before D. Among the modifiers,
  // negated accepts TRUE but not on, edge does not accept Rising, storage does nothing to a
  // contact, and on a coil edge wins over storage, hence (NF). In the split case ids end at 7, and
  // the inner split at B takes 8 before the outer one at A takes 9.
  const RungCase cases[] = {
      {"single contact", Contact(1, L"A", {0}) + Coil(2, L"C", {1}), L"A -> (C)"},
      {"series", Contact(1, L"A", {0}) + Contact(2, L"B", {1}) + Coil(3, L"C", {2}), L"AND(A,B) -> (C)"},
      {"series of three", Contact(1, L"A", {0}) + Contact(2, L"B", {1}) + Contact(3, L"D", {2}) + Coil(4, L"C", {3}),
       L"AND(A,B,D) -> (C)"},
      {"parallel", Contact(1, L"A", {0}) + Contact(2, L"B", {0}) + Coil(3, L"C", {2, 1}), L"OR(B,A) -> (C)"},
      {"three branches", Contact(1, L"A", {0}) + Contact(2, L"B", {0}) + Contact(3, L"D", {0}) + Coil(4, L"C", {1, 2, 3}),
       L"OR(A,B,D) -> (C)"},
      {"no coil", Contact(1, L"A", {0}) + Contact(2, L"B", {1}), L"AND(A,B) ->"},
      {"two coils", Contact(1, L"A", {0}) + Coil(3, L"D", {1}) + Coil(2, L"C", {1}), L"A -> (C) (D)"},
      {"coil on the rail", Coil(1, L"C", {0}), L"- -> (C)"},
      {"series then parallel", Contact(1, L"A", {0}) + Contact(2, L"B", {0}) + Contact(3, L"D", {2, 1}) +
                                   Coil(4, L"C", {3}),
       L"AND(OR(B,A),D) -> (C)"},
      {"parallel of series", Contact(1, L"A", {0}) + Contact(2, L"B", {1}) + Contact(3, L"D", {0}) + Coil(4, L"C", {2, 3}),
       L"OR(AND(A,B),D) -> (C)"},
      {"modifiers", Contact(1, L"A", {0}, L"negated=\"TRUE\"") + Contact(2, L"B", {1}, L"edge=\"rising\"") +
                        Contact(3, L"E", {2}, L"storage=\"set\" edge=\"Rising\"") + Coil(4, L"C", {3}, L"storage=\"set\"") +
                        Coil(5, L"R", {3}, L"storage=\"reset\"") + Coil(6, L"F", {3}, L"edge=\"falling\" storage=\"set\"") +
                        Coil(7, L"G", {3}, L"negated=\"on\""),
       L"AND(/A,PB,E) -> (SC) (RR) (NF) (G)"},
      {"jump and return", Contact(1, L"A", {0}) + L"<jump localId=\"2\" label=\"L1\">" + Refs({1}) + L"</jump>" +
                              L"<return localId=\"3\" negated=\"true\">" + Refs({1}) + L"</return>",
       L"A -> JMP L1 RET/"},
      {"dangling variable", Contact(1, L"A", {0}) + Coil(2, L"C", {1}) +
                                L"<inVariable localId=\"3\"><expression>X</expression></inVariable>",
       L"A -> (C)"},
      {"three branches into a contact", Contact(1, L"A", {0}) + Contact(2, L"B", {0}) + Contact(3, L"D", {0}) +
                                            Contact(4, L"E", {1, 2, 3}) + Coil(5, L"C", {4}),
       L"AND(OR(A,B,D),E) -> (C)"},
      {"branches sharing a contact", Contact(1, L"A", {0}) + Contact(2, L"B", {1}) + Contact(3, L"D", {1}) +
                                         Contact(6, L"F", {0}) + Contact(4, L"E", {2, 3, 6}) + Coil(5, L"C", {4}),
       L"AND(OR(AND(A,OR(B,D)),F),E) -> (C)"},
      {"split then series", Contact(1, L"A", {0}) + Contact(2, L"B", {1}) + Coil(3, L"C1", {2}) + Contact(4, L"D", {2}) +
                                Contact(5, L"E", {4}) + Coil(6, L"C2", {5}) + Coil(7, L"C3", {1}),
       L"A -> t9; [9] B -> t8; [8] - -> (C1); [8] AND(D,E) -> (C2); [9] - -> (C3)"},
      {"two independent rungs", Contact(1, L"A", {0}) + Coil(2, L"C", {1}) + Contact(3, L"B", {0}) + Coil(4, L"D", {3}),
       L"A -> (C); B -> (D)"},
  };
  for (const RungCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The marker's 100 does not count towards the largest id of the network; otherwise the tmpVars
    // in the split case would not be 8 and 9.
    Import imp(Marker(100) + c.elements);
    ASSERT_TRUE(imp.ok) << imp.errors.size();
    EXPECT_EQ(imp.Text(), c.expected);
  }
}

TEST(PLCopenLD2Import, SharedContactSplitsIntoTmpVar) {
  Import imp(Marker(100) + Contact(1, L"A", {0}) + Coil(2, L"C1", {1}) + Contact(3, L"B", {1}) + Coil(4, L"C2", {3}));
  ASSERT_TRUE(imp.ok);
  // The tmpVar takes the first id above the largest localId.
  EXPECT_EQ(imp.Text(), L"A -> t5; [5] - -> (C1); [5] B -> (C2)");
  // The third assignment holds contact B. It keeps its localId 3, while 5 went to the tmpVar, so
  // nextID has to be past 5.
  auto* split = static_cast<const CPlcLD2Assignment*>(imp.Net()->assignments.GetAt(2));
  EXPECT_EQ(split->input.GetHead()->id, L"3");
  EXPECT_GT(imp.Net()->nextID, 5u);
}

// Of two elements with the same id the later one wins: the reference to 5 reaches A, and OLD
// appears nowhere. The localIds 5 and 17 are carried over to the LD2 objects.
TEST(PLCopenLD2Import, ElementIdsAndLaterDuplicates) {
  Import imp(Marker(100) + Contact(5, L"OLD", {0}) + Contact(5, L"A", {0}) + Coil(17, L"C", {5}));
  ASSERT_TRUE(imp.ok);
  EXPECT_EQ(imp.Text(), L"A -> (C)");
  auto* assignment = static_cast<const CPlcLD2Assignment*>(imp.Net()->assignments.GetHead());
  EXPECT_EQ(assignment->outputs.GetHead()->id, L"17");
  EXPECT_EQ(assignment->input.GetHead()->id, L"5");
}

// A thousand parallel contacts have to become one flat OR with its operands in order, not a nest
// of two-way ORs. The last operand, at index 999, is C1000.
TEST(PLCopenLD2Import, WideFanInIsOneOr) {
  std::wstring elements = Marker(5000);
  std::wstring coil = L"<coil localId=\"2000\"><connectionPointIn>";
  for (int i = 1; i <= 1000; ++i) {
    elements += Contact(i, (L"C" + std::to_wstring(i)).c_str(), {0});
    coil += L"<connection refLocalId=\"" + std::to_wstring(i) + L"\"/>";
  }
  elements += coil + L"</connectionPointIn><variable>Q</variable></coil>";
  Import imp(elements);
  ASSERT_TRUE(imp.ok);
  auto* assignment = static_cast<const CPlcLD2Assignment*>(imp.Net()->assignments.GetHead());
  const CPlcLD2Object* root = assignment->input.GetHead();
  ASSERT_EQ(root->objType, LD2_OR);
  const auto& operands = static_cast<const CPlcLD2Or*>(root)->operands;
  ASSERT_EQ(operands.GetCount(), 1000);
  EXPECT_EQ(static_cast<const CPlcLD2Contact*>(operands.GetAt(999))->name, L"C1000");
}

// Thirty layers of three contacts, each contact fed by the whole layer before it. There are 3 to
// the power of 30 paths from rail to coil, so writing them out one by one would not end in
// reasonable time. Reducing the rung and refusing it are both accepted; the point is that the
// import returns.
TEST(PLCopenLD2Import, LatticeEndsWithoutHanging) {
  std::wstring elements = Marker(9000);
  for (int layer = 0; layer < 30; ++layer) {
    for (int k = 0; k < 3; ++k) {
      const int id = layer * 3 + k + 1;
      std::wstring refs = L"<connectionPointIn>";
      for (int j = 0; j < 3; ++j) {
        const int ref = layer == 0 ? 0 : (layer - 1) * 3 + j + 1;
        refs += L"<connection refLocalId=\"" + std::to_wstring(ref) + L"\"/>";
        // The first layer hangs on the rail, and one connection to it is enough.
        if (layer == 0) break;
      }
      elements += L"<contact localId=\"" + std::to_wstring(id) + L"\">" + refs + L"</connectionPointIn><variable>V" +
                  std::to_wstring(id) + L"</variable></contact>";
    }
  }
  // Layer 29 holds ids 29 * 3 + 1 to 29 * 3 + 3, that is 88 to 90, the last layer of the lattice.
  elements += Coil(500, L"Q", {88, 89, 90});
  ProgramErrorCapture capture;
  Import imp(elements);
  if (!imp.ok) EXPECT_EQ(imp.errors.NumErrors(), 1);
  else EXPECT_EQ(imp.code.networks.GetCount(), 1);
}

// ---- malformed bodies --------------------------------------------------------

TEST(PLCopenLD2Import, MalformedBodiesEndWithL1173) {
  // Ten thousand connections to one and the same contact: the width of a single fan-in is refused,
  // not the number of elements. The thousand branches of WideFanInIsOneOr still pass.
  std::wstring wide = L"<coil localId=\"20000\"><connectionPointIn>";
  for (int i = 0; i < 10000; ++i) wide += L"<connection refLocalId=\"1\"/>";
  wide += L"</connectionPointIn><variable>Q</variable></coil>";
  // A chain of 1100 contacts in series, each fed by the one before, refused for its depth.
  std::wstring deep = Contact(1, L"A", {0});
  for (int i = 2; i <= 1100; ++i) deep += Contact(i, L"A", {i - 1});
  deep += Coil(5000, L"Q", {1100});

  // A label has a localId but feeds nothing, so a reference to it counts as dangling. A variable
  // without expression is refused even though no element refers to it. An element numbered 0 could
  // not be told from the left rail. 2147483647 is the largest 32-bit signed value, so no id above
  // it is left for a tmpVar.
  const RungCase cases[] = {
      {"dangling reference", Contact(1, L"A", {0}) + Coil(2, L"C", {7}), L"refLocalId 7"},
      {"reference to a label", L"<label localId=\"7\" label=\"L\"/>" + Contact(1, L"A", {7}) + Coil(2, L"C", {1}),
       L"refLocalId 7"},
      {"contacts feeding each other", Contact(1, L"A", {2}) + Contact(2, L"B", {1}) + Coil(3, L"C", {2}), L"loop"},
      {"coil feeding itself", Coil(1, L"C", {1}), L"loop"},
      {"contact without variable", L"<contact localId=\"4\">" + Refs({0}) + L"</contact>" + Coil(2, L"C", {4}),
       L"element 4"},
      {"variable without expression", L"<inVariable localId=\"6\"/>" + Coil(2, L"C", {0}), L"element 6"},
      {"block reading its own output", L"<block localId=\"8\" typeName=\"Timer\"><inputVariables><variable "
                                       L"formalParameter=\"IN\">" + Refs({8}) + L"</variable></inputVariables></block>" +
                                       Coil(2, L"C", {8}),
       L"loop"},
      {"blocks feeding each other", L"<block localId=\"8\" typeName=\"Timer\"><inputVariables><variable "
                                    L"formalParameter=\"IN\">" + Refs({9}) + L"</variable></inputVariables></block>"
                                    L"<block localId=\"9\" typeName=\"Timer\"><inputVariables><variable "
                                    L"formalParameter=\"IN\">" + Refs({8}) + L"</variable></inputVariables></block>",
       L"loop"},
      {"pin naming nothing", L"<block localId=\"8\" typeName=\"Timer\"><inputVariables><variable "
                             L"formalParameter=\"IN\">" + Refs({77}) + L"</variable></inputVariables></block>",
       L"refLocalId 77"},
      {"wide fan-in", Contact(1, L"A", {0}) + wide, L"connections"},
      {"too deep", deep, L"series"},
      {"element numbered like the left rail", Coil(0, L"C", {5}) + Contact(9, L"A", {0}) + Coil(5, L"D", {9, 0}),
       L"left rail"},
      {"element numbered at the top of the range", Contact(2147483647, L"A", {0}) + Coil(5, L"D", {2147483647}),
       L"localId above"},
  };
  for (const RungCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPlcLD2Code code;
    code.networks.AddTail(new CPlcLD2Network());  // a network read before stays
    CPlcErrors errors;
    // The network at marker 30000 is well formed and comes first. That the count stays at 1 shows
    // it is not kept either: a failed import adds no network at all.
    Body body(Marker(30000) + Contact(40000, L"X", {0}) + Marker(30001) + c.elements);
    EXPECT_FALSE(code.PLCopenXMLDeserialize(body.root, nullptr, nullptr, &errors));
    EXPECT_EQ(code.networks.GetCount(), 1);
    ASSERT_EQ(errors.NumErrors(), 1);
    const PLCERRREC& record = *errors.begin();
    EXPECT_EQ(record.code, 1173);
    EXPECT_EQ(record.letter, L'L');
    // Fatal, because the parameters are dereferenced right after.
    ASSERT_TRUE(record.param1 && record.param2);
    EXPECT_EQ(*record.param1, L"30001");
    EXPECT_NE(record.param2->Find(c.expected.c_str()), -1) << record.param2->str().size();
    EXPECT_NE(record.text->Find(L"cannot be converted"), -1);
  }
}

// ---- a stored body ---------------------------------------------------------

std::wstring ReadText(const std::string& path) {
  // Opened as binary so that line ends reach the comparison unchanged.
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  return std::wstring(bytes.begin(), bytes.end());  // the fixtures are ASCII
}

// Covers the way from a PLCopen file to stored LD2 XML. Start feeds two branches and so splits
// into t8; in the second network a coil and a jump share one OR, which needs no tmpVar because the
// outputs hang on the same point.
TEST(PLCopenLD2Import, StoredBodyBecomesLD2Xml) {
  const std::string dir = std::string(RK_TEST_DATA_DIR) + "/ld2/plcopen/";
  CXMLDocument doc;
  ASSERT_TRUE(doc.load(CString(dir + "two_networks.xml").GetString()));
  doc.setProperty(L"SelectionNamespaces", L"xmlns:plcopen='http://www.plcopen.org/xml/tc6_0200'");
  const CXMLElement body = doc.selectSingleNode(L"//plcopen:body/plcopen:LD");
  ASSERT_FALSE(body.empty());
  CPlcLD2Code code;
  CPlcErrors errors;
  ASSERT_TRUE(code.PLCopenXMLDeserialize(body, nullptr, nullptr, &errors));
  ASSERT_EQ(code.networks.GetCount(), 2);
  EXPECT_EQ(Describe(static_cast<CPlcLD2Network*>(code.networks.GetAt(0))),
            L"Start -> t8; [8] - -> (Lamp); [8] /Stop -> (SMotor)");
  EXPECT_EQ(Describe(static_cast<CPlcLD2Network*>(code.networks.GetAt(1))), L"OR(Motor,Manual) -> (PStarted) JMP Motor");
  const std::wstring written = code.XMLSerialize().GetString();
  EXPECT_EQ(written, ReadText(dir + "two_networks.ld2.xml"));

  // The text reads back as the same body.
  CPlcLD2Code again;
  ASSERT_TRUE(again.XMLDeserialize(written.c_str()));
  EXPECT_EQ(std::wstring(again.XMLSerialize().GetString()), written);
}

TEST(PLCopenLD2Import, StoredBodyWithAnElementNumberedZeroIsRefused) {
  // Connections name the left rail 0: a coil numbered 0 made the rung's
  // reduction run to its work limit, minutes and gigabytes long.
  CXMLDocument doc;
  ASSERT_TRUE(doc.load(CString(std::string(RK_TEST_DATA_DIR) + "/ld2/plcopen/element_zero.xml").GetString()));
  doc.setProperty(L"SelectionNamespaces", L"xmlns:plcopen='http://www.plcopen.org/xml/tc6_0200'");
  const CXMLElement body = doc.selectSingleNode(L"//plcopen:body/plcopen:LD");
  ASSERT_FALSE(body.empty());
  CPlcLD2Code code;
  CPlcErrors errors;
  // The refusal has to come before the reduction starts, so this test also fails by running very
  // long if the check on the id 0 is lost.
  EXPECT_FALSE(code.PLCopenXMLDeserialize(body, nullptr, nullptr, &errors));
  EXPECT_EQ(code.networks.GetCount(), 0);
  ASSERT_EQ(errors.NumErrors(), 1);
  const PLCERRREC& record = *errors.begin();
  EXPECT_EQ(record.code, 1173);
  ASSERT_TRUE(record.param1 && record.param2);
  EXPECT_EQ(*record.param1, L"3");
  EXPECT_NE(record.param2->Find(L"left rail"), -1);
}

// ---- nodes -------------------------------------------------------------------

TEST(PLCopenLD2Nodes, NormalizeAndMergeOperands) {
  Body body(Contact(1, L"C1", {0}) + Contact(2, L"C2", {0}) + Contact(3, L"C3", {0}) + Contact(4, L"A", {0}) +
            Contact(5, L"B", {0}));
  // The nodes below are built from this list by position, so the order of the contacts in body
  // decides which name each one gets.
  auto list = body.root.selectNodes(L"plcopen:contact");
  CPLCopen_Contact c1(list[0]), c2(list[1]), c3(list[2]), a(list[3]), b(list[4]);

  // The operands are locals passed by address: the nodes refer to them and must not delete them.
  CPLCopen_AND collected(10);
  collected.AddOperand(&c3);
  collected.AddOperand(&c2);
  collected.AddOperand(&c1);
  CPLCopen_OR holder(11);
  holder.AddOperand(&collected);
  holder.AddOperand(&a);
  // Called on the OR, but it reaches down into the nested AND, whose operands were added as C3,
  // C2, C1 and come out as C1, C2, C3.
  holder.NormalizeOperands();
  ASSERT_EQ(collected.operands.size(), 3u);
  EXPECT_EQ(collected.operands[0], &c1);
  EXPECT_EQ(collected.operands[2], &c3);
  EXPECT_EQ(holder.operands[0], &collected);  // an OR keeps its order

  // An AND directly inside an AND is dissolved when the LD2 object is made: A and B move up beside
  // C3, and the result takes the id 13 of the outer node, so 12 is gone.
  CPLCopen_AND inner(12);
  inner.AddOperand(&a);
  inner.AddOperand(&b);
  CPLCopen_AND outer(13);
  outer.AddOperand(&inner);
  outer.AddOperand(&c3);
  // The caller owns the object it gets back. The four null arguments are enough here because plain
  // contacts are converted.
  std::unique_ptr<CPlcLD2Object> made(outer.CreateLD2Input(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(Describe(made.get()), L"AND(A,B,C3)");
  EXPECT_EQ(made->id, L"13");
  // Operands that came from the inner AND have to name the merged object as parent as well, since
  // no object was made for the inner one.
  for (const CPlcLD2Object* operand : static_cast<CPlcLD2And*>(made.get())->operands) EXPECT_EQ(operand->parent, made.get());
}

// The references are kept as written, without sorting and with the 0 of the rail among them.
// IsFedByLeftRail is true although the 0 is not the first entry.
TEST(PLCopenLD2Nodes, ReadsConnectionsInOrder) {
  Body body(Contact(4, L"A", {7, 0, 3}));
  CPLCopen_Contact contact(body.root.selectSingleNode(L"plcopen:contact"));
  EXPECT_EQ(contact.inputs, (std::vector<int>{7, 0, 3}));
  EXPECT_TRUE(contact.IsFedByLeftRail());
  EXPECT_FALSE(contact.isOutput);
}

}  // namespace
