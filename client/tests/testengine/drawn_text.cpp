// What the library drew as text: characters, console strings and digit sprites joined into runs.
#include "tests/testengine/drawn_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/testengine/tokens.h"

// Rebuilds the text on screen from the engine's call log. LearnDigits first maps digit sprite
// rectangles to characters; Runs then replays the log in order, tracks the current sprite and
// colours, and hands drawn pieces to Put, which joins touching ones. Line and Texts pick from the
// finished runs. Without LearnDigits, digit sprites are left out.
std::ostream& operator<<(std::ostream& out, const DrawnRun& run) {
  return out << "{" << run.x << ", " << run.y << ", \"" << run.text << "\", " << run.r << " " << run.g << " " << run.b
             << "}";
}

namespace {

// Comma-separated fields of a logged call; a quoted text is the last field and keeps its commas.
std::vector<std::string> Fields(const std::string& args, size_t numbers) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= args.size()) {
    // After `numbers` fields the remainder is taken whole: 10, 20, "a, b" with numbers 2 gives 10,
    // then 20, then the quoted text with its comma.
    if (out.size() == numbers) {
      out.push_back(args.substr(pos));
      break;
    }
    size_t comma = args.find(", ", pos);
    if (comma == std::string::npos) {
      out.push_back(args.substr(pos));
      break;
    }
    out.push_back(args.substr(pos, comma - pos));
    pos = comma + 2;
  }
  return out;
}

int Int(const std::string& s) { return static_cast<int>(std::strtol(s.c_str(), nullptr, 10)); }
float Float(const std::string& s) { return std::strtof(s.c_str(), nullptr); }

std::string Unquote(const std::string& s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// Only the last run is tried, so a piece touching an older one starts a new run. A "1" at x 10
// with width 8 ends at 18; a "2" drawn at 18 turns it into "12" ending at 26.
void Put(std::vector<DrawnRun>& runs, int x, int y, const std::string& text, int width, int r, int g, int b) {
  if (!runs.empty()) {
    DrawnRun& last = runs.back();
    bool same = last.y == y && last.r == r && last.g == g && last.b == b;
    if (same && last.endX == x) {
      last.text += text;
      last.endX += width;
      return;
    }
    // Right-aligned text is drawn from its last character back.
    if (same && x + width == last.x) {
      last.text = text + last.text;
      // endX stays, because the run has grown only to the left.
      last.x = x;
      return;
    }
  }
  DrawnRun run;
  run.x = x;
  run.y = y;
  run.text = text;
  run.r = r;
  run.g = g;
  run.b = b;
  run.endX = x + width;
  runs.push_back(run);
}

}  // namespace

void CDrawnText::LearnDigits(const CTestEngine& engine, const std::string& list) {
  digits_.clear();
  const std::string* content = engine.files.Find(list);
  if (!content) return;
  char token[kTokenSize];
  const char* p = EngineParseToken(content->c_str(), token);
  // The list opens with its entry count; each entry is seven tokens, of which the name,
  // resolution, sprite, left and top are used.
  int count = std::atoi(token);
  for (int i = 0; i < count && p; ++i) {
    std::string f[7];
    for (std::string& field : f) {
      p = EngineParseToken(p, token);
      field = token;
    }
    // The length check admits one character after the prefix: "number_7" passes and yields '7',
    // "number_10" does not.
    if (f[1] != "640" || f[0].rfind("number_", 0) != 0 || f[0].size() != 8) continue;
    digits_[{"sprites/" + f[2] + ".spr", Int(f[3]), Int(f[4])}] = f[0][7];
  }
}

std::vector<DrawnRun> CDrawnText::Runs(const CTestEngine& engine, size_t from) const {
  std::vector<DrawnRun> runs;
  // White holds until a setTextColor within the replayed range; colours set before `from` are not
  // seen.
  int textR = 255, textG = 255, textB = 255;
  std::string sprite;
  int spriteR = 0, spriteG = 0, spriteB = 0;
  const std::vector<CCall>& calls = engine.log.All();
  for (size_t i = from; i < calls.size(); ++i) {
    const CCall& call = calls[i];
    if (call.entry == "drawCharacter" || call.entry == "mobileApi.drawScaledCharacter") {
      std::vector<std::string> f = Fields(call.args, 7);
      // The mask brings a character logged as negative into the width table: -61 becomes 195.
      int ch = Int(f[2]) & 0xFF;
      Put(runs, Int(f[0]), Int(f[1]), std::string(1, static_cast<char>(ch)), engine.screen.charWidths[ch], Int(f[3]),
          Int(f[4]), Int(f[5]));
    } else if (call.entry == "setTextColor") {
      std::vector<std::string> f = Fields(call.args, 3);
      // The cast cuts the fraction off: 0.5 gives 127.
      textR = static_cast<int>(Float(f[0]) * 255.0f);
      textG = static_cast<int>(Float(f[1]) * 255.0f);
      textB = static_cast<int>(Float(f[2]) * 255.0f);
    } else if (call.entry == "drawConsoleString") {
      std::vector<std::string> f = Fields(call.args, 2);
      std::string text = Unquote(f[2]);
      int width = 0;
      for (unsigned char c : text) width += engine.screen.charWidths[c];
      Put(runs, Int(f[0]), Int(f[1]), text, width, textR, textG, textB);
    } else if (call.entry == "setSprite") {
      std::vector<std::string> f = Fields(call.args, 4);
      // Remembered here because the draw call logs a frame and a rectangle but no sprite.
      sprite = engine.sprites.Path(Int(f[0]));
      spriteR = Int(f[1]);
      spriteG = Int(f[2]);
      spriteB = Int(f[3]);
    } else if (call.entry == "drawSpriteAdditive") {
      std::vector<std::string> f = Fields(call.args, 4);
      // The rectangle is logged as "left right top bottom".
      int left = 0, right = 0, top = 0, bottom = 0;
      // A missing rectangle is logged as "null", which fails the scan and is skipped.
      if (std::sscanf(f[3].c_str(), "%d %d %d %d", &left, &right, &top, &bottom) != 4) continue;
      auto it = digits_.find({sprite, left, top});
      if (it == digits_.end()) continue;
      // The rectangle's width is the advance, so neighbouring digits join into one number.
      Put(runs, Int(f[1]), Int(f[2]), std::string(1, it->second), right - left, spriteR, spriteG, spriteB);
    }
  }
  return runs;
}

std::vector<DrawnRun> CDrawnText::Line(const std::vector<DrawnRun>& runs, int y) {
  std::vector<DrawnRun> line;
  for (const DrawnRun& run : runs) {
    if (run.y == y) line.push_back(run);
  }
  // Stable, so runs with equal x stay in drawing order.
  std::stable_sort(line.begin(), line.end(), [](const DrawnRun& a, const DrawnRun& b) { return a.x < b.x; });
  return line;
}

std::vector<std::string> CDrawnText::Texts(const std::vector<DrawnRun>& runs) {
  std::vector<std::string> texts;
  for (const DrawnRun& run : runs) texts.push_back(run.text);
  return texts;
}
