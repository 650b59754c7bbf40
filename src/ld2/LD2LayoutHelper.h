#pragma once
// What the host's ladder editor tells the LD2 layout: pixel metrics of texts,
// cells and icons, variable comments and two display options. The host
// implements it; the library only calls it while it lays out a network.

#include "platform/CString.h"

// A pixel size: width and height.
struct LD2Extent {
  int cx = 0;
  int cy = 0;
};

class CLD2LayoutHelper {
 public:
  CLD2LayoutHelper() = default;
  CLD2LayoutHelper(const CLD2LayoutHelper&) = default;
  CLD2LayoutHelper& operator=(const CLD2LayoutHelper&) = default;
  virtual ~CLD2LayoutHelper() = default;

  // The pixel size of text in a font: 0 for names, comments and pin names,
  // 1 for the title of a box.
  virtual LD2Extent GetTextExtent(const wchar_t* text, int font) = 0;
  // The pixel size of one grid cell.
  virtual LD2Extent GetCellSize() = 0;
  // Whether variable comments are shown in the diagram.
  virtual bool IsCommentVisible() = 0;
  // The comment to show for a variable or instance (may be empty).
  virtual CString GetVarComment(const wchar_t* name) = 0;
  // The pixel size of a called unit's icon; 0 and 0 for none.
  virtual void GetIconDimension(const wchar_t* unitName, int& width, int& height) = 0;
  // Whether an unconnected pin reserves room for a placeholder.
  virtual bool IsEmptyPinVisible() = 0;
  // The placeholder's pixel width.
  virtual int GetEmptyPinWidth() = 0;
};
