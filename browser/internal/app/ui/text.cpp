// Text measuring and drawing helpers of the kit.
#include "internal/app/ui/text.h"

#include <imgui_internal.h>

namespace ui {

// Measures text and draws it inside a rectangle, falling back to ImGui's current font when none is
// given. Both drawing functions ask for the glyphs, measure, work out the start from the alignment
// and then draw under a clip, so they need a current ImGui context.
ImVec2 MeasureText(std::string_view s, ImFont* font) {
  if (!font) font = ImGui::GetFont();
  return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, s.data(), s.data() + s.size());
}

ImVec2 MeasureTextPx(std::string_view s, ImFont* font, float px) {
  if (!font) font = ImGui::GetFont();
  return font->CalcTextSizeA(px, FLT_MAX, 0.0f, s.data(), s.data() + s.size());
}

void DrawTextPx(ImDrawList* dl, ImVec2 pos, ImVec2 size, std::string_view s, ImFont* font, float px, ImU32 color,
                Align align) {
  if (s.empty() || size.x <= 0) return;
  EnsureGlyphs(s);
  if (!font) font = ImGui::GetFont();
  ImVec2 ts = MeasureTextPx(s, font, px);
  float x = pos.x;
  // Text wider than the rectangle keeps the left edge whatever its alignment, so its beginning
  // stays visible. Text 40 wide in 100 starts 30 in when centred and 60 in when trailing.
  if (ts.x < size.x) {
    if (align == Align::Center) x += (size.x - ts.x) / 2;
    else if (align == Align::Trailing) x += size.x - ts.x;
  }
  ImVec4 clip(pos.x, pos.y, pos.x + size.x, pos.y + size.y);
  dl->AddText(font, px, ImVec2(x, pos.y + (size.y - ts.y) / 2), color, s.data(), s.data() + s.size(), 0, &clip);
}

void DrawTextIn(ImDrawList* dl, ImVec2 pos, ImVec2 size, std::string_view s, ImFont* font, ImU32 color, Align align) {
  if (s.empty() || size.x <= 0) return;
  EnsureGlyphs(s);
  if (!font) font = ImGui::GetFont();
  ImVec2 ts = MeasureText(s, font);
  float x = pos.x;
  if (ts.x < size.x) {
    if (align == Align::Center) x += (size.x - ts.x) / 2;
    else if (align == Align::Trailing) x += size.x - ts.x;
  }
  float y = pos.y + (size.y - ts.y) / 2;
  ImVec2 end(pos.x + size.x, pos.y + size.y);
  // RenderTextEllipsis takes neither font nor colour and uses the current ones, so both are pushed
  // here and popped in reverse order below.
  ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  dl->PushClipRect(pos, end, true);
  // The glyphs reach below the line height (descenders, underscores): only
  // the rectangle clips them.
  ImGui::RenderTextEllipsis(dl, ImVec2(x, y), end, end.x, end.x, s.data(), s.data() + s.size(), &ts);
  dl->PopClipRect();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

}  // namespace ui
