// Position and size of every LD2 object in the cell grid of the host's
// ladder editor. Pixel metrics come from the host's CLD2LayoutHelper.

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ld2/LD2LayoutHelper.h"
#include "ld2/PlcLD2Objects.h"
#include "platform/ProgramError.h"

namespace {

// The same tag as in the object model's own file, so reports from layout and from the model carry
// one source name.
const char* const kErrorSource = "PlcLD2Objects";

// Branches may nest this deep (an assignment continuing from a tmpVar of an
// assignment that continues from ...); deeper chains are refused.
constexpr int kMaxBranchDepth = 1000;

// The cell size, or false (reported) when the helper cannot place anything.
bool CellSize(CLD2LayoutHelper* layout, int& cellW, int& cellH) {
  // Callers return at once on false, which leaves the geometry of an earlier pass in place.
  if (layout == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"LD2 layout without a layout helper");
    return false;
  }
  const LD2Extent cell = layout->GetCellSize();
  // Cells divides by these values, so a zero cell size has to be refused before the first
  // conversion.
  if (cell.cx < 1 || cell.cy < 1) {
    ProgramError(kErrorSource, __LINE__, L"LD2 layout with an empty grid cell");
    return false;
  }
  cellW = cell.cx;
  cellH = cell.cy;
  return true;
}

// Pixels to cells: whole cells, one more for a remainder.
int Cells(int pixels, int cell) { return pixels / cell + (pixels % cell > 0 ? 1 : 0); }

// The result is in pixels; callers turn it into cells with Cells. Font 1 is asked for with the
// title of a box, font 0 with the other texts.
int TextWidth(CLD2LayoutHelper* layout, const CString& text, int font = 0) {
  return layout->GetTextExtent(text.GetString(), font).cx;
}

// Objects of these kinds on an input pin are placed at the edge of the box, while contacts and
// their combinations are laid out as a tree to its left.
bool IsOperand(const CPlcLD2Object* obj) {
  return obj != nullptr && (obj->objType == FBD_CONST || obj->objType == FBD_VARIABLE || obj->objType == FBD_EXPRESSION);
}

// Takes grid cells, not pixels. SetPos derives right and bottom from them as well.
void SetGeometry(CPlcLD2Object& obj, int x, int y, int width, int height) { obj.SetPos(x, y, width, height); }

// The comment a contact, coil, variable or block shows: its own, or the one
// the host keeps for the name (display only: hasComment stays as it is).
// Returns the pixel width it needs, 0 without a comment shown.
int CommentWidth(CLD2LayoutHelper* layout, int cellW, const CString& name, CString& comment, bool hasComment) {
  if (!layout->IsCommentVisible()) return 0;
  // Writes into the object's comment through the reference, even when the host's text is empty.
  // Because hasComment stays false, the next layout asks the host again and the text is not saved
  // to XML.
  if (!hasComment) comment = layout->GetVarComment(name.GetString());
  if (comment.IsEmpty()) return 0;
  // At most four cells: with 20 pixel cells a text of 100 pixels asks for 120 and gets 80.
  return std::min(TextWidth(layout, comment) + 20, 4 * cellW);
}

// The assignments of one layout pass that have been laid out: a tmpVar id
// leading back to one of them lays nothing out again.
struct BranchPass {
  std::unordered_set<const CPlcLD2Assignment*> laidOut;
};
// Points into the outermost BranchPassScope on the stack and is null while no layout pass runs.
BranchPass* g_branchPass = nullptr;

// The outermost scope provides the set for the whole pass; scopes opened further down find the
// pointer set and share it. Only the owner resets the pointer, so an inner scope that ends cannot
// cut off the pass around it.
class BranchPassScope {
 public:
  BranchPassScope() : owner_(g_branchPass == nullptr) {
    if (owner_) g_branchPass = &pass_;
  }
  ~BranchPassScope() {
    if (owner_) g_branchPass = nullptr;
  }
  // A copy would hold a second set while the global pointer still led to the first one, and both
  // would reset it.
  BranchPassScope(const BranchPassScope&) = delete;
  BranchPassScope& operator=(const BranchPassScope&) = delete;
  bool Owner() const { return owner_; }

 private:
  BranchPass pass_;
  bool owner_;
};

// Whether the branches below start nest deeper than the layout goes; walks
// without recursion and stops on loops.
bool BranchesTooDeep(const CPlcLD2Assignment* start) {
  std::unordered_set<const CPlcLD2Assignment*> seen;
  // The start counts as depth 1, so a chain of 1000 assignments is still accepted and the 1001st
  // makes the answer true.
  std::vector<std::pair<const CPlcLD2Assignment*, int>> stack{{start, 1}};
  seen.insert(start);
  std::vector<CPlcLD2Assignment*> branches;
  while (!stack.empty()) {
    // Copied out of the stack by value, because pop_back destroys the entry.
    const auto [assignment, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxBranchDepth) return true;
    for (const CPlcLD2Object* output : assignment->outputs) {
      if (output == nullptr || output->objType != LD2_TMPVAR) continue;
      // GetConnectedAssignments appends to the vector, so the branches of the previous tmpVar must
      // go first.
      branches.clear();
      static_cast<const CPlcLD2TmpVar*>(output)->GetConnectedAssignments(&branches);
      for (const CPlcLD2Assignment* branch : branches)
        if (seen.insert(branch).second) stack.emplace_back(branch, depth + 1);
    }
  }
  return false;
}

}  // namespace

// Lays out only the first assignment directly; branches are reached from there through its tmpVar
// outputs. The network sits at 0,0 whatever position the caller passes, and its height includes
// the header rows.
void CPlcLD2Network::CalcPosAndSize(int, int, CLD2LayoutHelper* layout) {
  int cellW = 0;
  int cellH = 0;
  if (!CellSize(layout, cellW, cellH)) return;
  auto* first = static_cast<CPlcLD2Assignment*>(assignments.GetHead());
  if (first == nullptr) return;
  // Has to come before the layout itself, which recurses through assignment and tmpVar for each
  // level of branching.
  if (BranchesTooDeep(first)) {
    ProgramError(kErrorSource, __LINE__, L"LD2 branches nested too deep to lay out");
    return;
  }
  int headerRows = 1;
  if (!comment.IsEmpty()) {
    const int lines = 1 + static_cast<int>(std::count(comment.str().begin(), comment.str().end(), L'\n'));
    const int lineHeight = layout->GetTextExtent(L"A", 0).cy;
    // With a line height of 16 and cells of 20, a comment of two lines needs 37 pixels, hence 2
    // cells, plus one row: the first assignment starts in row 3.
    headerRows = Cells(lineHeight * lines + 5, cellH) + 1;
  }
  BranchPassScope pass;
  // Entered beforehand so that a tmpVar leading back to the main assignment does not start it
  // again.
  g_branchPass->laidOut.insert(first);
  first->CalcPosAndSize(0, headerRows, layout);
  SetGeometry(*this, 0, 0, first->width, first->height + headerRows);
}

// Places the input at the left, leaves one column and stacks the outputs downwards from the same
// top row. A child must be laid out before its size is read, since the next position depends on
// it.
void CPlcLD2Assignment::CalcPosAndSize(int newX, int newY, CLD2LayoutHelper* layout) {
  int cellW = 0;
  int cellH = 0;
  if (!CellSize(layout, cellW, cellH)) return;
  int inW = 0;
  int inH = 0;
  for (CPlcLD2Object* root : input) {
    if (root == nullptr) continue;
    root->CalcPosAndSize(newX, newY, layout);
    inW = root->width;
    inH = root->height;
  }
  const int in = inW + 1;
  // Outputs other than branch points start in column 10 at the least.
  const int pad = newX + in < 10 ? 10 - in - newX : 0;
  int row = 0;
  int maxW = 0;
  for (CPlcLD2Object* output : outputs) {
    if (output == nullptr) continue;
    // No padding here: the assignments behind the branch point apply the column rule to their own
    // outputs, and padding twice would shift them.
    if (output->objType == LD2_TMPVAR) {
      output->CalcPosAndSize(newX + in, newY + row, layout);
      maxW = std::max(maxW, output->width);
    } else {
      output->CalcPosAndSize(newX + in + pad, newY + row, layout);
      maxW = std::max(maxW, output->width + pad);
    }
    // A branch point that laid out no branch has height 0 and takes up no row.
    row += output->height;
  }
  // Without outputs one column is kept for the missing one: an input 3 wide at newX 0 gives a
  // width of 4 + 6 + 1 = 11.
  SetGeometry(*this, newX, newY, outputs.IsEmpty() ? in + pad + 1 : in + maxW, std::max(row, inH));
}

// A series connection: operands stand side by side on the same top row, so widths add up and the
// tallest gives the height.
void CPlcLD2And::CalcPosAndSize(int newX, int newY, CLD2LayoutHelper* layout) {
  int cellW = 0;
  int cellH = 0;
  if (!CellSize(layout, cellW, cellH)) return;
  int sumW = 0;
  int maxH = 0;
  for (CPlcLD2Object* operand : operands) {
    if (operand == nullptr) continue;
    operand->CalcPosAndSize(newX + sumW, newY, layout);
    sumW += operand->width;
    maxH = std::max(maxH, operand->height);
  }
  SetGeometry(*this, newX, newY, sumW, maxH);
}

// A parallel connection: operands share the left column and are stacked, so heights add up and the
// widest gives the width.
void CPlcLD2Or::CalcPosAndSize(int newX, int newY, CLD2LayoutHelper* layout) {
  int cellW = 0;
  int cellH = 0;
  if (!CellSize(layout, cellW, cellH)) return;
  int maxW = 0;
  int sumH = 0;
  for (CPlcLD2Object* operand : operands) {
    if (operand == nullptr) continue;
    operand->CalcPosAndSize(newX, newY + sumH, layout);
    maxW = std::max(maxW, operand->width);
    sumH += operand->height;
  }
  SetGeometry(*this, newX, newY, maxW, sumH);
}

// As an output (direction 1) a tmpVar stands for the assignments continuing from it, stacked below
// one another. As an input (direction 2) it is a mere starting point without width, one row high.
void CPlcLD2TmpVar::CalcPosAndSize(int newX, int newY, CLD2LayoutHelper* layout) {
  int cellW = 0;
  int cellH = 0;
  if (!CellSize(layout, cellW, cellH)) return;
  if (direction == 2) {
    SetGeometry(*this, newX, newY, 0, 1);
    return;
  }
  if (direction != 1) return;
  // Joins the pass of the network, or opens its own when a tmpVar is laid out directly. In the
  // second case no depth check has run yet, so it is made here.
  BranchPassScope pass;
  if (pass.Owner() && parent != nullptr && parent->objType == LD2_ASSIGNMENT &&
      BranchesTooDeep(static_cast<const CPlcLD2Assignment*>(parent))) {
    ProgramError(kErrorSource, __LINE__, L"LD2 branches nested too deep to lay out");
    return;
  }
  // The assignment holding this tmpVar counts as laid out, or a loop of branches could come back
  // to it.
  if (pass.Owner() && parent != nullptr && parent->objType == LD2_ASSIGNMENT)
    g_branchPass->laidOut.insert(static_cast<const CPlcLD2Assignment*>(parent));
  std::vector<CPlcLD2Assignment*> branches;
  GetConnectedAssignments(&branches);
  int maxW = 0;
  int sumH = 0;
  for (CPlcLD2Assignment* branch : branches) {
    // An assignment already met in this pass is skipped and adds nothing to the size, which ends
    // loops.
    if (!g_branchPass->laidOut.insert(branch).second) continue;
    branch->CalcPosAndSize(newX, newY + sumH, layout);
    maxW = std::max(maxW, branch->width);
    sumH += branch->height;
  }
  SetGeometry(*this, newX, newY, maxW, sumH);
}

namespace {

// Sizes an object with a name and possibly a comment; extra is a pixel margin added to the name
// alone. The wider of the two texts counts: a name of 50 pixels with 25 extra needs 4 cells of 20.
// The height stays one row even when a comment is shown.
template <typename T>
void LayOutNamed(T& obj, int x, int y, CLD2LayoutHelper* layout, int extra) {
  int cellW = 0;
  int cellH = 0;
  if (!CellSize(layout, cellW, cellH)) return;
  int w = TextWidth(layout, obj.name) + extra;
  w = std::max(w, CommentWidth(layout, cellW, obj.name, obj.comment, obj.hasComment));
  SetGeometry(obj, x, y, Cells(w, cellW), 1);
}

// The variant for objects that show no comment, with a fixed margin of 25 pixels.
template <typename T>
void LayOutText(T& obj, int x, int y, CLD2LayoutHelper* layout) {
  int cellW = 0;
  int cellH = 0;
  if (!CellSize(layout, cellW, cellH)) return;
  SetGeometry(obj, x, y, Cells(TextWidth(layout, obj.name) + 25, cellW), 1);
}

}  // namespace

void CPlcLD2Contact::CalcPosAndSize(int newX, int newY, CLD2LayoutHelper* layout) {
  LayOutNamed(*this, newX, newY, layout, 2);
}

void CPlcLD2Coil::CalcPosAndSize(int newX, int newY, CLD2LayoutHelper* layout) {
  LayOutNamed(*this, newX, newY, layout, 0);
}

void CPlcLD2Variable::CalcPosAndSize(int newX, int newY, CLD2LayoutHelper* layout) {
  LayOutNamed(*this, newX, newY, layout, 25);
}

void CPlcLD2Const::CalcPosAndSize(int newX, int newY, CLD2LayoutHelper* layout) {
  LayOutText(*this, newX, newY, layout);
}

void CPlcLD2Jump::CalcPosAndSize(int newX, int newY, CLD2LayoutHelper* layout) {
  LayOutText(*this, newX, newY, layout);
}

void CPlcLD2Expression::CalcPosAndSize(int newX, int newY, CLD2LayoutHelper* layout) {
  LayOutText(*this, newX, newY, layout);
}

void CPlcLD2Return::CalcPosAndSize(int newX, int newY, CLD2LayoutHelper* layout) {
  int cellW = 0;
  int cellH = 0;
  // The size is fixed; the check is there so that an unusable helper leaves this object untouched
  // like the others.
  if (!CellSize(layout, cellW, cellH)) return;
  SetGeometry(*this, newX, newY, 1, 1);
}

// A connected pin takes over the size of what hangs on it, so a box can read the extent of a whole
// tree from the pin.
void CPlcLD2Pin::CalcPosAndSize(int newX, int newY, CLD2LayoutHelper* layout) {
  int cellW = 0;
  int cellH = 0;
  if (!CellSize(layout, cellW, cellH)) return;
  if (connected != nullptr) {
    connected->CalcPosAndSize(newX, newY, layout);
    SetGeometry(*this, newX, newY, connected->width, connected->height);
    return;
  }
  // A hidden empty pin has no width but still occupies its row.
  const int w = layout->IsEmptyPinVisible() ? Cells(layout->GetEmptyPinWidth() + 25, cellW) : 0;
  SetGeometry(*this, newX, newY, w, 1);
}

void CPlcLD2ExeObject::GetBlockIconDimension(CLD2LayoutHelper*, int& iconWidth, int& iconHeight) {
  iconWidth = 0;
  iconHeight = 0;
}

void CPlcLD2Block::GetBlockIconDimension(CLD2LayoutHelper* layout, int& iconWidth, int& iconHeight) {
  // Zeroed first, so that a missing helper means no icon.
  iconWidth = 0;
  iconHeight = 0;
  if (layout != nullptr) layout->GetIconDimension(name.GetString(), iconWidth, iconHeight);
}

void CPlcLD2Function::GetBlockIconDimension(CLD2LayoutHelper* layout, int& iconWidth, int& iconHeight) {
  iconWidth = 0;
  iconHeight = 0;
  if (layout != nullptr) layout->GetIconDimension(name.GetString(), iconWidth, iconHeight);
}

void CPlcLD2Operator::GetBlockIconDimension(CLD2LayoutHelper*, int& iconWidth, int& iconHeight) {
  iconWidth = 0;
  iconHeight = 0;
}

// Widens a box to fit the instance name and comment above it. It never narrows, so boxWidth must
// already hold the width needed by the title and pins.
void CPlcLD2Block::AdjustBlockWidth(CLD2LayoutHelper* layout) {
  int cellW = 0;
  int cellH = 0;
  if (!CellSize(layout, cellW, cellH)) return;
  int w = TextWidth(layout, instance);
  w = std::max(w, CommentWidth(layout, cellW, instance, comment, hasComment));
  boxWidth = std::max(boxWidth, Cells(w, cellW));
}

// Works in two rounds. The first gives every placed pin its row and gathers the widest logic tree,
// operand, output and pin name; from these follow the box's column and width. The second moves
// operands and output variables to the box edges, which are unknown until then.
void CPlcLD2ExeObject::CalcPosAndSize(int newX, int newY, CLD2LayoutHelper* layout) {
  int cellW = 0;
  int cellH = 0;
  if (!CellSize(layout, cellW, cellH)) return;

  auto pinAt = [](const LD2ObjectList& list, int index) { return static_cast<CPlcLD2Pin*>(list.GetAt(index)); };
  auto nameWidth = [&](const CPlcLD2Pin* pin) { return pin == nullptr ? 0 : TextWidth(layout, pin->GetName()); };
  auto isLogicInput = [](const CPlcLD2Pin* pin) {
    return pin->connected != nullptr && pin->dataType == TYVAR_BOOL && !IsOperand(pin->connected);
  };

  const bool mixed = GetInOutPinsPos() == INOUTPINS_MIXED;
  // inRow and outRow are the next free rows of the two pin columns, relative to newY. logicEnd is
  // the first row below the logic trees and operands placed so far.
  int inRow = 0;
  int logicEnd = 0;
  int outRow = 0;
  int inNameW = 0;
  int outNameW = 0;
  int maxLogicW = 0;
  int maxOperandW = 0;
  int maxOutW = 0;
  std::vector<std::pair<CPlcLD2Pin*, CPlcLD2Pin*>> pairs;
  // Counts the pairs whose output side is settled, so the next in-out output knows which pair it
  // completes.
  std::size_t pairsFilled = 0;

  auto placeInput = [&](CPlcLD2Pin* pin) {
    const bool logic = isLogicInput(pin);
    // Two logic trees may not overlap: after a tree 3 rows high in row 0, the next one moves from
    // row 1 to row 3. An operand pin may stay in row 1, since operands have their own columns
    // beside the box.
    if (logic) inRow = std::max(inRow, logicEnd);
    pin->CalcPosAndSize(newX, newY + inRow, layout);
    if (logic) {
      maxLogicW = std::max(maxLogicW, pin->width);
      logicEnd = inRow + pin->height;
    } else if (IsOperand(pin->connected)) {
      maxOperandW = std::max(maxOperandW, pin->width);
      logicEnd = std::max(logicEnd, inRow + 1);
    }
  };
  auto inputStep = [&](CPlcLD2Pin* pin) {
    inNameW = std::max(inNameW, nameWidth(pin));
    if (pin->inOut) {
      // In the other arrangements in-out pins were already placed as pairs before the ordinary
      // pins.
      if (mixed) pairs.emplace_back(pin, nullptr);
      return;
    }
    placeInput(pin);
    inRow += 1;
  };
  auto outputStep = [&](CPlcLD2Pin* pin) {
    outNameW = std::max(outNameW, nameWidth(pin));
    if (!pin->inOut) {
      pin->CalcPosAndSize(newX, newY + outRow, layout);
      maxOutW = std::max(maxOutW, pin->width);
      outRow += pin->height;
    } else if (mixed) {
      // The inputs have been walked by now, so in-out outputs fill the waiting pairs in order;
      // surplus ones get a pair without an input.
      if (pairsFilled < pairs.size())
        pairs[pairsFilled++].second = pin;
      else
        pairs.emplace_back(nullptr, pin), pairsFilled = pairs.size();
    }
  };
  auto pairStep = [&]() {
    for (auto& [in, out] : pairs) {
      // Both name columns must have room for either name of the pair.
      inNameW = std::max({inNameW, nameWidth(in), nameWidth(out)});
      outNameW = std::max({outNameW, nameWidth(in), nameWidth(out)});
      // The input goes first, because it can push inRow down past a logic tree and the output has
      // to share its row.
      if (in != nullptr) placeInput(in);
      if (out != nullptr) {
        out->CalcPosAndSize(newX, newY + inRow, layout);
        maxOutW = std::max(maxOutW, out->width);
      }
      inRow += 1;
    }
  };

  CPlcLD2Pin* firstIn = pinAt(inputs, 0);
  CPlcLD2Pin* firstOut = pinAt(outputs, 0);
  const bool hasEN = firstIn != nullptr && firstIn->GetName() == L"EN";
  const bool hasENO = firstOut != nullptr && firstOut->GetName() == L"ENO";
  // Only reported; from here on hasEN decides for both sides.
  if (hasEN != hasENO) ProgramError(kErrorSource, __LINE__, L"LD2 box with only one of EN and ENO");

  // EN and the first output take the top row ahead of in-out pins, whichever arrangement follows.
  if (hasEN) {
    inputStep(firstIn);
    if (firstOut != nullptr) outputStep(firstOut);
  }
  if (!mixed) {
    // In-out outputs directly follow ENO in this arrangement, so counting up from there finds the
    // partner of each in-out input.
    int k = hasEN ? 1 : 0;
    for (CPlcLD2Object* obj : inputs) {
      auto* pin = static_cast<CPlcLD2Pin*>(obj);
      if (pin == nullptr || !pin->inOut) continue;
      pairs.emplace_back(pin, pinAt(outputs, k++));
    }
    pairStep();
    // Ordinary outputs start below the pairs, level with the ordinary inputs.
    outRow = inRow;
  }
  int index = 0;
  for (CPlcLD2Object* obj : inputs) {
    if (obj != nullptr && !(hasEN && index == 0)) inputStep(static_cast<CPlcLD2Pin*>(obj));
    ++index;
  }
  index = 0;
  for (CPlcLD2Object* obj : outputs) {
    if (obj != nullptr && !(hasEN && index == 0)) outputStep(static_cast<CPlcLD2Pin*>(obj));
    ++index;
  }
  if (mixed) {
    // Mixed pairs go below the longer of the two columns, so that both sides of a pair can share a
    // row.
    inRow = std::max(inRow, outRow);
    pairStep();
  }

  int iconW = 0;
  int iconH = 0;
  GetBlockIconDimension(layout, iconW, iconH);
  int totalHeight = std::max(logicEnd, outRow);
  // Logic trees stand left of the operand columns, hence the sum; a box without either keeps one
  // column for its lines.
  int leftW = maxLogicW + maxOperandW;
  if (leftW == 0) leftW = 1;
  const int boxX = newX + leftW;
  // With 20 pixel cells, a title of 40, pin names of 30 and 20 and no icon, this is max(40, 65) +
  // 10 = 75 pixels, or 4 cells.
  const int w = std::max(TextWidth(layout, name, 1), inNameW + 15 + outNameW + iconW) + 2 * (cellW / 4);
  boxWidth = std::max(2, Cells(w, cellW));
  // Must run after boxWidth is set and before totalWidth uses it.
  AdjustBlockWidth(layout);
  int totalWidth = leftW + boxWidth;
  if (outputs.GetCount() > 1) {
    maxOutW = std::max(maxOutW, 1);
    totalWidth += maxOutW;
  }
  if (inputs.IsEmpty() || outputs.IsEmpty()) ProgramError(kErrorSource, __LINE__, L"LD2 box without input or output pins");

  boxHeight = 0;
  // Relies on the rows given to the pins above: the box reaches down to its lowest pin.
  for (const LD2ObjectList* list : {&inputs, &outputs})
    for (const CPlcLD2Object* pin : *list)
      if (pin != nullptr) boxHeight = std::max(boxHeight, pin->y - newY + 1);
  if (iconH != 0) {
    // An icon 40 high with cells of 20 needs 48 pixels, so 3 cells and one more: 4 rows.
    const int iconRows = Cells(iconH + 18 - cellH / 2, cellH) + 1;
    if (iconRows > boxHeight) {
      boxHeight = iconRows;
      totalHeight = std::max(totalHeight, iconRows);
    }
  }
  // Set by hand instead of through SetPos: x and right describe the box, while width also covers
  // what stands left of it. With newX 0, leftW 3 and boxWidth 4, x is 3, right is 6 and width at
  // least 7.
  x = boxX;
  y = newY;
  width = totalWidth;
  height = totalHeight;
  right = boxX + boxWidth - 1;
  bottom = newY + boxHeight - 1;

  for (CPlcLD2Object* obj : inputs) {
    auto* pin = static_cast<CPlcLD2Pin*>(obj);
    // Keeps the row and changes the column only, so the heights worked out above still hold.
    if (pin != nullptr && IsOperand(pin->connected)) pin->CalcPosAndSize(boxX, pin->y, layout);
  }
  for (CPlcLD2Object* obj : outputs) {
    auto* pin = static_cast<CPlcLD2Pin*>(obj);
    if (pin != nullptr && pin->connected != nullptr && pin->connected->objType == FBD_VARIABLE)
      pin->CalcPosAndSize(right + 1, pin->y, layout);
  }
  // Has to follow the loop above, which needs right to be the edge of the box itself. Afterwards
  // right includes the output columns.
  if (outputs.GetCount() > 1) right += maxOutW;
}
