/*
 * Checks the main window's geometry as plain arithmetic: sizes go into layOutMainWindow and
 * minimumClientSize, rectangles come out, and the tests create no window. The expected values are
 * written as sums so that a term can be traced to a margin (20 round the window and between the
 * rows, 9 inside a row), a gap or a control's size. The layout tests share one set of control
 * sizes. The rest covers button sizes, the centred origin and the two spellings of the file
 * filter.
 */
#include "main/window_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "main/file_filter.h"

namespace access2csv {
namespace {

using namespace std::string_literals;

// The path box is lower than the buttons, as with an 11-point font.
const ControlSizes usual{{80, 24}, browseMinimum, convertMinimum, quitMinimum};

TEST(WindowLayout, RowsSit29InsideTheEdges53HighAnd38Apart) {
  const Size client{684, 166};
  const MainLayout layout = layOutMainWindow(client, usual);

  EXPECT_EQ(layout.browse, (Rect{684 - 29 - 120, 29, 120, 35}));
  // The box is centred against the 35-high button: 11 spare pixels halve to 5, so its top is 34.
  // Its width is what the margins, the gap of 10 and the button leave, here 496.
  EXPECT_EQ(layout.pathBox, (Rect{29, 29 + (35 - 24) / 2, 684 - 58 - 10 - 120, 24}));
  EXPECT_EQ(layout.quit, (Rect{684 - 29 - 120, 29 + 35 + 38, 120, 35}));
  EXPECT_EQ(layout.convert, (Rect{684 - 29 - 120 - 15 - 150, 29 + 35 + 38, 150, 35}));
  // The second row ends at its bottom margin plus the window's.
  EXPECT_EQ(layout.quit.top + layout.quit.height + 9 + 20, client.height);
}

TEST(WindowLayout, MinimumClientHeightIs166AndWidthFitsTheWiderRow) {
  const Size least = minimumClientSize(usual);
  EXPECT_EQ(least.height, 20 + 53 + 20 + 53 + 20);
  // The literal total pins the sum above it, so a changed margin has to be changed here knowingly.
  EXPECT_EQ(least.height, 166);
  // Second row: margins and the two buttons; the stretch adds nothing.
  EXPECT_EQ(least.width, 40 + 18 + 150 + 15 + 120);
}

TEST(WindowLayout, SpareWidthGoesToThePathBoxAndTheStretch) {
  const MainLayout narrow = layOutMainWindow({500, 166}, usual);
  const MainLayout wide = layOutMainWindow({900, 166}, usual);
  EXPECT_EQ(wide.pathBox.width - narrow.pathBox.width, 400);
  EXPECT_EQ(wide.pathBox.left, narrow.pathBox.left);
  // Both widths exceed the minimum of 343, so neither is clamped and the buttons move by the full
  // 900 - 500.
  for (const auto& [n, w] : {std::pair{narrow.browse, wide.browse},
                             {narrow.convert, wide.convert},
                             {narrow.quit, wide.quit}}) {
    EXPECT_EQ(w.width, n.width);
    EXPECT_EQ(w.left - n.left, 400);
  }
}

TEST(WindowLayout, SpareHeightIsSharedByTheRowsAndControlsStayCentred) {
  // 100 pixels above the minimum give each row 50 more, 103 instead of 53.
  const MainLayout layout = layOutMainWindow({684, 266}, usual);
  EXPECT_EQ(layout.browse.top, 20 + (103 - 35) / 2);
  EXPECT_EQ(layout.pathBox.top, 20 + (103 - 24) / 2);
  EXPECT_EQ(layout.quit.top, 20 + 103 + 20 + (103 - 35) / 2);
  EXPECT_EQ(layout.convert.top, layout.quit.top);
}

TEST(WindowLayout, NeverLaidOutBelowTheMinimum) {
  EXPECT_EQ(layOutMainWindow({10, 10}, usual), layOutMainWindow(minimumClientSize(usual), usual));
}

TEST(WindowLayout, ATallerControlMakesItsRowTaller) {
  ControlSizes big = usual;
  // Only the height outgrows the minimum, so the width stays 150 and the row grows from 53 to 59.
  big.convert = buttonSize(convertMinimum, {90, 41});
  EXPECT_EQ(big.convert, (Size{150, 41}));
  EXPECT_EQ(minimumClientSize(big).height, 166 + 6);
  const MainLayout layout = layOutMainWindow(minimumClientSize(big), big);
  EXPECT_EQ(layout.convert.top, 20 + 53 + 20 + 9);
  EXPECT_EQ(layout.quit.top, 20 + 53 + 20 + 9 + 3);  // centred beside the taller button
}

TEST(ButtonSize, MinimumUnlessTheTextNeedsMore) {
  EXPECT_EQ(buttonSize({120, 35}, {60, 20}), (Size{120, 35}));
  EXPECT_EQ(buttonSize({120, 35}, {130, 20}), (Size{130, 35}));
  EXPECT_EQ(buttonSize({120, 35}, {100, 38}), (Size{120, 38}));
}

struct CentringCase {
  Size screen;
  Point origin;
};

TEST(Centring, TruncatesTowardZero) {
  // The expected origins are half of the screen less 700 by 200. A width of 639 gives -61 / 2 =
  // -30, where rounding down would give -31.
  const CentringCase cases[] = {
      {{1920, 1080}, {610, 440}}, {{1366, 768}, {333, 284}}, {{639, 480}, {-30, 140}},
      {{700, 199}, {0, 0}},       {{601, 101}, {-49, -49}},  {{800, 600}, {50, 200}},
  };
  for (const CentringCase& c : cases) {
    EXPECT_EQ(centredOrigin(c.screen), c.origin) << c.screen.width << "x" << c.screen.height;
  }
}

TEST(FileFilter, Win32ListIsNulSeparatedAndClosedByAnExtraNul) {
  // The s suffix keeps the embedded NULs; a string built from the bare pointer would end at the
  // first one.
  const std::u16string expected = u"Access Database (*.mdb;*.accdb)\0*.mdb;*.accdb\0\0"s;
  EXPECT_EQ(win32FileFilter(), expected);
}

TEST(FileFilter, QtFormSeparatesPatternsWithBlanks) {
  EXPECT_EQ(qtFileFilter(), "Access Database (*.mdb *.accdb)");
}

}  // namespace
}  // namespace access2csv
