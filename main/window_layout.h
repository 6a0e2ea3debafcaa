// The window's fixed sizes and the box layout that places its four controls, in logical units
// (1/96 inch).
#pragma once

namespace access2csv {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr Size windowSize{700, 200};  // outer size, frame and title bar included
inline constexpr int windowMargin = 20;      // on all four sides of the vertical box
inline constexpr int rowSpacing = 20;        // between the two rows
inline constexpr int rowMargin = 9;          // a box layout's default when its margins are zero
inline constexpr int pathRowSpacing = 10;
inline constexpr int buttonRowSpacing = 15;
inline constexpr Size browseMinimum{120, 35};
inline constexpr Size convertMinimum{150, 35};
inline constexpr Size quitMinimum{120, 35};
inline constexpr int fontPoints = 11;

// What each control needs: a button's minimum grown to fit its text, the path box's least width
// and its height.
struct ControlSizes {
  Size pathBox;
  Size browse;
  Size convert;
  Size quit;
};

struct MainLayout {
  Rect pathBox;
  Rect browse;
  Rect convert;
  Rect quit;
  friend bool operator==(const MainLayout&, const MainLayout&) = default;
};

// A button is never below its minimum and grows only where its text needs more.
Size buttonSize(Size minimum, Size textNeeds);

// The least client area in which the layout fits.
Size minimumClientSize(const ControlSizes& sizes);

// Places the controls in a client area of the given size (never below the minimum): spare width
// goes to the path box and the stretch, spare height is shared by the two rows, and a control
// lower than its row is centred in it.
MainLayout layOutMainWindow(Size client, const ControlSizes& sizes);

// The top-left corner that centres the outer size on a screen, truncated toward zero.
struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
Point centredOrigin(Size screen);

}  // namespace access2csv
