/*
 * Works out the main window's geometry in plain integers, without touching a window.
 * minimumClientSize adds up what the two rows need; layOutMainWindow starts from that minimum and
 * gives extra width to the path box and extra height to both rows. Both use the same row helpers,
 * so the minimum and the layout agree.
 */
#include "main/window_layout.h"

#include <algorithm>

namespace access2csv {
namespace {

int rowHeight(std::initializer_list<Size> controls) {
  int tallest = 0;
  for (const Size& control : controls) tallest = std::max(tallest, control.height);
  return 2 * rowMargin + tallest;
}

int pathRowWidth(const ControlSizes& s) {
  return 2 * rowMargin + s.pathBox.width + pathRowSpacing + s.browse.width;
}

int buttonRowWidth(const ControlSizes& s) {
  // The stretch has no size of its own and, being empty, no spacing beside it.
  return 2 * rowMargin + s.convert.width + buttonRowSpacing + s.quit.width;
}

// An odd remainder goes below: a 20-high control in a 31-high row at 10 starts at 15, leaving 6
// under it.
int centredTop(int rowTop, int rowHeight, int controlHeight) {
  return rowTop + (rowHeight - controlHeight) / 2;
}

}  // namespace

Size buttonSize(Size minimum, Size textNeeds) {
  return {std::max(minimum.width, textNeeds.width), std::max(minimum.height, textNeeds.height)};
}

Size minimumClientSize(const ControlSizes& s) {
  const int width = std::max(pathRowWidth(s), buttonRowWidth(s)) + 2 * windowMargin;
  const int height = rowHeight({s.pathBox, s.browse}) + rowSpacing +
                     rowHeight({s.convert, s.quit}) + 2 * windowMargin;
  return {width, height};
}

MainLayout layOutMainWindow(Size client, const ControlSizes& s) {
  const Size least = minimumClientSize(s);
  // A smaller client is laid out at the minimum, which keeps the spare height and the path box's
  // width from going negative.
  client = {std::max(client.width, least.width), std::max(client.height, least.height)};

  const int firstHeight = rowHeight({s.pathBox, s.browse});
  const int secondHeight = rowHeight({s.convert, s.quit});
  const int spareHeight = client.height - least.height;
  // The halves add up to the whole: a spare 7 gives 3 here and 4 to the second row.
  const int firstRow = firstHeight + spareHeight / 2;
  const int secondRow = secondHeight + (spareHeight - spareHeight / 2);
  const int firstTop = windowMargin;
  const int secondTop = firstTop + firstRow + rowSpacing;

  const int inner = client.width - 2 * windowMargin - 2 * rowMargin;  // both rows' content width
  const int left = windowMargin + rowMargin;
  const int right = left + inner;

  MainLayout layout;
  layout.browse = {right - s.browse.width, centredTop(firstTop, firstRow, s.browse.height),
                   s.browse.width, s.browse.height};
  const int pathWidth = inner - pathRowSpacing - s.browse.width;
  layout.pathBox = {left, centredTop(firstTop, firstRow, s.pathBox.height), pathWidth,
                    s.pathBox.height};
  layout.quit = {right - s.quit.width, centredTop(secondTop, secondRow, s.quit.height),
                 s.quit.width, s.quit.height};
  // Measured from the quit button, which must therefore be placed first.
  layout.convert = {layout.quit.left - buttonRowSpacing - s.convert.width,
                    centredTop(secondTop, secondRow, s.convert.height), s.convert.width,
                    s.convert.height};
  return layout;
}

// Negative when the window is larger than the screen: a difference of -5 gives -2.
Point centredOrigin(Size screen) {
  // C++ division truncates toward zero, as the placement rule asks.
  return {(screen.width - windowSize.width) / 2, (screen.height - windowSize.height) / 2};
}

}  // namespace access2csv
