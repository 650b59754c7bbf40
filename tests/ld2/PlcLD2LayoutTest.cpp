// Laying LD2 networks out in the editor's cell grid, with a layout helper of
// fixed metrics.

#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <memory>
#include <string>

#include "LD2TestSupport.h"
#include "ld2/LD2LayoutHelper.h"
#include "ld2/PlcLD2Objects.h"
#include "platform/ProgramError.h"

using namespace ld2test;

namespace {

// Cells of 10 x 20 pixels, text 8 pixels a character and 16 high.
struct FakeLayout : CLD2LayoutHelper {
  // The width depends on the character count alone and the second argument is ignored, so START
  // measures 5 x 8 = 40 pixels wherever it appears.
  LD2Extent GetTextExtent(const wchar_t* text, int) override {
    return LD2Extent{8 * static_cast<int>(std::wcslen(text)), 16};
  }
  LD2Extent GetCellSize() override { return cell; }
  bool IsCommentVisible() override { return commentsVisible; }
  CString GetVarComment(const wchar_t* name) override {
    const auto found = comments.find(name);
    return found == comments.end() ? CString() : CString(found->second.c_str());
  }
  void GetIconDimension(const wchar_t* unitName, int& width, int& height) override {
    width = 0;
    // count() is asked first because operator[] would add an entry to the map for an unknown unit.
    height = icons.count(unitName) != 0 ? icons[unitName] : 0;
  }
  bool IsEmptyPinVisible() override { return false; }
  int GetEmptyPinWidth() override { return 0; }

  // Tests change these members between two CalcPosAndSize calls to see the same objects laid out
  // under other metrics.
  LD2Extent cell{10, 20};
  bool commentsVisible = false;
  std::map<std::wstring, std::wstring> comments;
  std::map<std::wstring, int> icons;
};

struct Geometry {
  int x, y, width, height;
};

void ExpectAt(const CPlcLD2Object& obj, Geometry g) {
  EXPECT_EQ(obj.x, g.x) << obj.id.str().size();
  EXPECT_EQ(obj.y, g.y) << obj.id.str().size();
  EXPECT_EQ(obj.width, g.width) << obj.id.str().size();
  EXPECT_EQ(obj.height, g.height) << obj.id.str().size();
}

TEST(LD2Layout, LeavesTakeTheirTextWidth) {
  FakeLayout layout;
  std::unique_ptr<CPlcLD2Contact> contact(Contact(L"1", L"START"));
  // A contact adds 2 pixels to its text: 40 + 2 = 42 rounds up to 5 cells, and the last column is
  // 2 + 5 - 1 = 6.
  contact->CalcPosAndSize(2, 3, &layout);
  ExpectAt(*contact, {2, 3, 5, 1});
  EXPECT_EQ(contact->right, 6);
  std::unique_ptr<CPlcLD2Coil> coil(Coil(L"2", L"START"));
  coil->CalcPosAndSize(0, 0, &layout);
  // Without the contact's 2 extra pixels, the 40 pixels fit exactly 4 cells.
  EXPECT_EQ(coil->width, 4);
  CPlcLD2Variable var;
  var.name = L"START";
  var.CalcPosAndSize(0, 0, &layout);
  EXPECT_EQ(var.width, 7);
  CPlcLD2Return ret;
  ret.CalcPosAndSize(0, 0, &layout);
  ExpectAt(ret, {0, 0, 1, 1});
}

TEST(LD2Layout, SeriesAndParallel) {
  FakeLayout layout;
  CPlcLD2And andNode;
  CPlcLD2Contact* a = Add(andNode.operands, &andNode, Contact(L"A", L"A"));
  CPlcLD2Contact* b = Add(andNode.operands, &andNode, Contact(L"B", L"BB"));
  // Operands follow each other in list order: A needs 8 + 2 pixels and fills column 0, BB needs 18
  // and fills columns 1 and 2. The widths add up to 3.
  andNode.CalcPosAndSize(0, 0, &layout);
  ExpectAt(*a, {0, 0, 1, 1});
  ExpectAt(*b, {1, 0, 2, 1});
  ExpectAt(andNode, {0, 0, 3, 1});

  CPlcLD2Or orNode;
  CPlcLD2Contact* c = Add(orNode.operands, &orNode, Contact(L"C", L"C"));
  CPlcLD2Contact* d = Add(orNode.operands, &orNode, Contact(L"D", L"DD"));
  // Parallel operands share the start column and stack downwards, so the width is the larger of 1
  // and 2 and the height is the sum of the rows.
  orNode.CalcPosAndSize(0, 0, &layout);
  ExpectAt(*c, {0, 0, 1, 1});
  ExpectAt(*d, {0, 1, 2, 1});
  ExpectAt(orNode, {0, 0, 2, 2});
}

// A network whose main assignment has a 3-column input, a coil and a branch point.
struct NetworkFixture {
  NetworkFixture() {
    main = Add(net.assignments, &net, new CPlcLD2Assignment());
    main->SetInput(Contact(L"1", L"ABC"));  // 26 pixels: 3 columns
    coil = Coil(L"2", L"Q");
    main->AddOutput(coil);
    tmpVar = new CPlcLD2TmpVar();
    tmpVar->id = L"3";
    // Direction 1 marks the branch point as an output; the start of the branch below keeps the
    // constructor's 2.
    tmpVar->direction = 1;
    main->AddOutput(tmpVar);
    branch = Add(net.assignments, &net, new CPlcLD2Assignment());
    // This id ties the branch to the tmpVar among main's outputs; the layout finds the branch
    // through it.
    branch->fromTmpVar = L"3";
    auto* start = new CPlcLD2TmpVar();
    start->id = L"3";
    branch->SetInput(start);
    branch->AddOutput(Coil(L"4", L"R"));
  }
  CPlcLD2Network net;
  // These pointers only refer into net, which owns the objects, so they are valid as long as the
  // fixture lives.
  CPlcLD2Assignment* main;
  CPlcLD2Assignment* branch;
  CPlcLD2Coil* coil;
  CPlcLD2TmpVar* tmpVar;
};

TEST(LD2Layout, AssignmentsAndBranches) {
  FakeLayout layout;
  NetworkFixture f;
  // Only main is asked, yet the branch is placed too, because laying out the tmpVar lays out the
  // assignment that starts from it.
  f.main->CalcPosAndSize(0, 0, &layout);
  ExpectAt(*f.coil, {10, 0, 1, 1});
  // The input fills columns 0 to 2 and column 3 stays free, so the branch point stands in column
  // 4, one row below the coil.
  EXPECT_EQ(f.tmpVar->x, 4);
  EXPECT_EQ(f.tmpVar->y, 1);
  // The branch: its start takes no columns, its coil stands in column 10.
  ExpectAt(*f.branch, {4, 1, 7, 1});
  // The branch point takes its branch's rectangle, columns 4 to 10. Main then covers columns 0 to
  // 10 and both rows, 11 x 2.
  ExpectAt(*f.tmpVar, {4, 1, 7, 1});
  ExpectAt(*f.main, {0, 0, 11, 2});
}

TEST(LD2Layout, NetworkHeader) {
  FakeLayout layout;
  NetworkFixture f;
  // The position passed in is not used: a network starts at 0, 0. Row 0 is the header, so the
  // height is 1 + 2 = 3.
  f.net.CalcPosAndSize(5, 5, &layout);
  EXPECT_EQ(f.main->y, 1);
  ExpectAt(f.net, {0, 0, 11, 3});

  // Each comment line adds a header row: 1 + 2 puts main in row 3, and its two rows make 5.
  f.net.comment = L"first\nsecond";
  f.net.CalcPosAndSize(0, 0, &layout);
  EXPECT_EQ(f.main->y, 3);
  EXPECT_EQ(f.net.height, 5);
}

TEST(LD2Layout, UnusableCellSizeChangesNothing) {
  FakeLayout layout;
  NetworkFixture f;
  f.net.CalcPosAndSize(0, 0, &layout);
  for (const LD2Extent cell : {LD2Extent{0, 20}, LD2Extent{10, 0}}) {
    layout.cell = cell;
    // A marker value that no layout here gives; it would be overwritten if either call below moved
    // the coil.
    f.coil->x = 77;
    ProgramErrorCapture capture;
    f.net.CalcPosAndSize(0, 0, &layout);
    f.coil->CalcPosAndSize(1, 1, &layout);
    EXPECT_EQ(capture.Records().size(), 2u);
    EXPECT_EQ(f.coil->x, 77);
    EXPECT_EQ(f.net.height, 3);
  }
}

TEST(LD2Layout, ATmpVarLoopIsLaidOutOnce) {
  FakeLayout layout;
  NetworkFixture f;
  // The branch names its own branch point again among its outputs.
  auto* again = new CPlcLD2TmpVar();
  again->id = L"3";
  again->direction = 1;
  f.branch->AddOutput(again);
  ProgramErrorCapture capture;
  // Following the id of the added tmpVar leads back to the branch already being laid out. The
  // recursion has to stop there, and it does so without a report.
  f.net.CalcPosAndSize(0, 0, &layout);
  EXPECT_TRUE(capture.Records().empty());
  EXPECT_EQ(f.branch->y, 2);
  // The repeated branch point gets a position, column 4 + 0 + 1 in the row under the coil, but no
  // size, as the branch is not measured again.
  ExpectAt(*again, {5, 3, 0, 0});
}

TEST(LD2Layout, CommentsShown) {
  FakeLayout layout;
  layout.commentsVisible = true;
  layout.comments[L"A"] = L"a long comment on A";
  layout.comments[L"B"] = L"b";
  std::unique_ptr<CPlcLD2Contact> a(Contact(L"1", L"A"));
  a->CalcPosAndSize(0, 0, &layout);
  EXPECT_EQ(a->comment, L"a long comment on A");
  // The text came from the helper by variable name; hasComment stays false because it is not the
  // contact's own comment.
  EXPECT_FALSE(a->hasComment);
  EXPECT_EQ(a->width, 4);  // 172 pixels, at most 4 cells
  std::unique_ptr<CPlcLD2Contact> b(Contact(L"2", L"B"));
  b->CalcPosAndSize(0, 0, &layout);
  EXPECT_EQ(b->width, 3);  // 8 + 20 pixels
  std::unique_ptr<CPlcLD2Contact> own(Contact(L"3", L"A"));
  // A comment of the contact's own is kept over the one the helper has for A.
  own->SetComment(L"x");
  own->CalcPosAndSize(0, 0, &layout);
  EXPECT_EQ(own->comment, L"x");
}

// A box with pins IN and OUT and, when asked, a second input.
std::unique_ptr<CPlcLD2Block> Box(const wchar_t* name, bool twoRows) {
  auto box = std::make_unique<CPlcLD2Block>(false);
  box->id = L"9";
  box->name = name;
  Add(box->inputs, box.get(), NewPin(L"IN", TYVAR_BOOL, 2));
  if (twoRows) Add(box->inputs, box.get(), NewPin(L"PT", TYVAR_TIME, 2));
  Add(box->outputs, box.get(), NewPin(L"Q", TYVAR_BOOL, 1));
  return box;
}

TEST(LD2Layout, Boxes) {
  FakeLayout layout;
  auto box = Box(L"TON", true);
  Pin(box->inputs, 0)->ConnectObj(Contact(L"10", L"A"));
  box->CalcPosAndSize(0, 0, &layout);
  // Title 24, pins 16 + 15 + 8 and a quarter cell twice: 43 pixels.
  EXPECT_EQ(box->boxWidth, 5);
  EXPECT_EQ(box->x, 1);  // after the contact's column
  EXPECT_EQ(box->width, 6);
  // The box spans both pin rows; the extent counts the rows that hold
  // logic, operands or outputs.
  EXPECT_EQ(box->boxHeight, 2);
  EXPECT_EQ(box->height, 1);
  EXPECT_EQ(box->right, 5);
  EXPECT_EQ(box->bottom, 1);

  // An icon 40 pixels high: 48 pixels give 3 rows, plus 1.
  layout.icons[L"TON"] = 40;
  box->CalcPosAndSize(0, 0, &layout);
  EXPECT_EQ(box->boxHeight, 4);
  EXPECT_EQ(box->height, 4);

  // An instance name widens the box.
  box->instance = L"A_LONG_INSTANCE";  // 120 pixels
  box->CalcPosAndSize(0, 0, &layout);
  EXPECT_EQ(box->boxWidth, 12);
}

TEST(LD2Layout, ABoxIsTwoColumnsAtLeast) {
  FakeLayout layout;
  // A quarter of 30 is 7 in integer division, and the pins have no text, so only the gap of 15 and
  // the two margins count.
  layout.cell = LD2Extent{30, 20};
  auto box = std::make_unique<CPlcLD2Block>(false);
  Add(box->inputs, box.get(), NewPin(L"", TYVAR_BOOL, 2));
  Add(box->outputs, box.get(), NewPin(L"", TYVAR_BOOL, 1));
  box->CalcPosAndSize(0, 0, &layout);  // 15 + 2 x 7 = 29 pixels: one cell
  EXPECT_EQ(box->boxWidth, 2);
}

TEST(LD2Layout, BoxFaultsAreReported) {
  FakeLayout layout;
  {
    ProgramErrorCapture capture;
    CPlcLD2Block empty(false);
    empty.CalcPosAndSize(0, 0, &layout);
    EXPECT_EQ(capture.Records().size(), 1u);
  }
  {
    ProgramErrorCapture capture;
    auto box = Box(L"F", false);
    // The only input becomes EN, which leaves the box no other input pin; this is reported once.
    Pin(box->inputs, 0)->id = L"EN";
    box->CalcPosAndSize(0, 0, &layout);
    EXPECT_EQ(capture.Records().size(), 1u);
  }
}

}  // namespace
