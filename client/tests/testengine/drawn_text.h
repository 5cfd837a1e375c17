// What the library drew as text: characters, console strings and digit sprites joined into runs.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/testengine/test_engine.h"

// One piece of text on screen: characters side by side on one line in one colour.
struct DrawnRun {
  int x = 0, y = 0;
  std::string text;
  int r = 0, g = 0, b = 0;
  int endX = 0;  // x after the last character

  bool operator==(const DrawnRun& o) const {
    return std::tie(x, y, text, r, g, b) == std::tie(o.x, o.y, o.text, o.r, o.g, o.b);
  }
};
std::ostream& operator<<(std::ostream& out, const DrawnRun& run);

class CDrawnText {
 public:
  // The digit sprites of the HUD sprite list ("number_0".. at 640) in the engine's game files.
  void LearnDigits(const CTestEngine& engine, const std::string& list = "sprites/hud.txt");
  // Runs from the engine calls logged since `from`, in drawing order.
  std::vector<DrawnRun> Runs(const CTestEngine& engine, size_t from = 0) const;
  // The runs of one line (same y), left to right.
  static std::vector<DrawnRun> Line(const std::vector<DrawnRun>& runs, int y);
  // The texts of all runs, in drawing order.
  static std::vector<std::string> Texts(const std::vector<DrawnRun>& runs);

 private:
  // sprite path and rectangle left, top -> digit
  std::map<std::tuple<std::string, int, int>, char> digits_;
};
