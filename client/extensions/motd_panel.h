// The message-of-the-day page: classification, downloads, history, layout into textures, drawing and input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "extensions/motd_canvas.h"
#include "extensions/motd_document.h"

struct CvarRecord;

struct MotdColor {
  int r;
  int g;
  int b;
};

struct MotdTextureStrip {
  int32_t texture;
  int32_t firstRow;
  int32_t rows;
  int32_t width;
  int32_t height;
};

struct MotdHistoryEntry {
  int32_t kind = 0;
  std::string html;
  std::string text;
  std::string link;
  std::string base;
  float scroll = 0.0f;
};

class MotdPanel {
 public:
  static constexpr size_t kMaxText = 65536;
  static constexpr size_t kMaxHistory = 16;
  static constexpr int kStripRows = 512;
  static constexpr int kMaxPageHeight = 8192;
  static constexpr int kTextureFlags = 71680;

  MotdPanel();
  ~MotdPanel();
  void RegisterCvars();
  void Open(const std::string& text);
  void Reset();
  int Draw();
  void UpdateCursor(int show);
  void Shutdown();

  bool LayoutHtml(int width);
  void UploadTextures();
  void FreeTextures();
  void DrawPage(int x, int y, int width, int height);
  void WrapText(int width);
  void DrawTextLines(int x, int y, int width, int height, int lineHeight);

  float m_scroll = 0.0f;
  bool m_open = false;
  std::string m_html;
  std::string m_text;
  std::string m_link;
  int32_t m_kind = 0;  // 0 text, 1 HTML, 2 address being loaded
  std::vector<std::string> m_lines;
  int32_t m_wrappedWidth = 0;
  std::vector<MotdTextBox> m_textBoxes;
  std::unique_ptr<MotdDocument> m_document;
  std::vector<MotdTextureStrip> m_strips;
  int32_t m_laidOutWidth = 0;
  int32_t m_textureGeneration = 0;
  bool m_layoutFailed = false;
  CvarRecord* m_fontSize = nullptr;
  int32_t m_viewportHeight = 1;
  size_t m_receivedBytes = 0;  // size of the last text handed to Open, before the cut

 private:
  void JudgeDownload(const std::string& address, const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> m_download;  // reused between frames
};

// Process-wide navigation, geometry and input state beside the panel; tests read it.
struct MotdSelPoint {
  int32_t line = -1;
  int32_t character = 0;
};
struct MotdNavState {
  std::string fetch;
  bool userNavigation = false;
  int32_t redirects = 0;
  std::string pendingLink;
  bool backRequest = false;
  std::string base;
  std::vector<MotdHistoryEntry> history;
  std::string lastText;
  std::string status;
  float statusTime = 0.0f;
  uint32_t layoutCompletions = 0;
  float layoutTime = 0.0f;
  uint32_t layoutGeneration = 0;
  uint32_t layoutCount = 0;  // layouts made, for tests and benchmarks
  // Geometry of the last draw.
  MotdRect panel, content, ok, back;
  int contentKind = 0;  // 1 HTML document, 2 address page, 0 text
  const std::vector<MotdTextBox>* boxes = nullptr;
  float scroll = 0.0f;
  int lineHeight = 13;
};
struct MotdInputState {
  bool cursorMode = false;
  float mouseX = 0.0f, mouseY = 0.0f;
  bool ctrl = false;
  bool press = false;
  bool dragging = false;
  bool active = false;
  MotdSelPoint start, end;
  float pressX = 0.0f, pressY = 0.0f;
  uint32_t generation = 0;
  bool menuOpen = false;
  int menuX = 0, menuY = 0, menuItemHeight = 0, menuWidth = 0;
};
MotdNavState& MotdNav();
MotdInputState& MotdInput();
// Back to a freshly loaded library's state; for tests.
void MotdPanel_ResetProcessState();

// The console's colour from con_color, (255, 180, 0) until it parses.
MotdColor MotdPanel_ConsoleColor();
int MotdPanel_DebugLevel();
void MotdPanel_SetStatus(const std::string& text);
bool MotdPanel_LoadGameFile(const std::string& path, std::vector<uint8_t>& bytes);
void MotdPanel_PrintFontMessage(const std::string& text);
void MotdPanel_DrawBackButton(int x, int y, int size, MotdColor color, bool hovered);
void MotdPanel_DumpCommand();
// The picture page written for a downloaded picture, its address escaped for an attribute.
std::string MotdPanel_PicturePage(const std::string& address);

MotdSelPoint MotdSelection_HitTest(const std::vector<MotdTextBox>& boxes, int x, int y);
void MotdSelection_Draw(const std::vector<MotdTextBox>& boxes, int x, int y, int width, int height, float scroll);
std::string MotdSelection_Text(const std::vector<MotdTextBox>& boxes);
void MotdSelection_SelectAll(const std::vector<MotdTextBox>& boxes);
void MotdPanel_CopySelection();
void MotdPanel_DrawContextMenu(int lineHeight);
int MotdPanel_ContextMenuItemAt();
bool MotdPanel_ContextMenuItemEnabled(int item);
bool MotdPanel_PointInRect(int x, int y, int width, int height);
MotdRgba MotdPanel_UiColor(const char* name);
bool MotdInput_CtrlHeld(bool remembered);
// 1 held, 0 not held, -1 when the name has no key number or the engine lacks the key functions.
int MotdInput_KeyHeldByName(const char* name);
bool MotdClipboard_Set(const std::string& text);
// The plain-text boxes of wrapped lines: a boundary before every character and at the end.
std::vector<MotdTextBox> MotdPanel_LineBoxes(const std::vector<std::string>& lines, int lineHeight);
// Bytes the panel has handed to the HUD's text measuring since the library loaded.
uint64_t MotdPanel_MeasuredBytes();
