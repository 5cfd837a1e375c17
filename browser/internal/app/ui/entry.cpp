// A text entry that gives up the focus on Escape and on a Return it does
// not use, and keeps its text on Escape.
#include "internal/app/ui/entry.h"

#include <GLFW/glfw3.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "internal/app/ui/canvas.h"
#include "internal/app/ui/deps.h"
#include "internal/app/ui/fonts.h"

namespace ui {

ImVec2 Entry::MinSize() {
  float h = ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2;
  if (multiLine) h = ImGui::GetFontSize() * 3 + ImGui::GetStyle().FramePadding.y * 2;
  return ImVec2(80, h);
}

void Entry::FocusGained() { activate_ = true; }

void Entry::FocusLost() {
  activate_ = false;
  // Only the context the input lives in may be touched.
  if (ctx_ == ImGui::GetCurrentContext() && id_ != 0 && ImGui::GetActiveID() == id_) ImGui::ClearActiveID();
}

void Entry::Draw(ImVec2 pos, ImVec2 size) {
  Canvas* c = Canvas::Current();
  if (!c) return;
  ImGui::SetCursorScreenPos(pos);
  ImGui::PushID(this);
  id_ = ImGui::GetID("##entry");
  ctx_ = ImGui::GetCurrentContext();
  if (wantFocus_ && !disabled_) {
    wantFocus_ = false;
    if (c->InTopLayer()) c->Focus(this);
  }
  bool active = ImGui::GetActiveID() == id_;
  bool submit = false;
  if (active && Focused()) {
    // ImGui reverts the text on Escape: take the key before it sees it.
    if (c->TakeKey(GLFW_KEY_ESCAPE)) {
      ImGui::ClearActiveID();
      active = false;
      if (OnEscape) {
        Guarded(OnEscape);
        if (Focused()) activate_ = true;
      } else {
        c->Unfocus();
      }
    } else if (!multiLine) {
      bool ret = c->TakeKey(GLFW_KEY_ENTER) || c->TakeKey(GLFW_KEY_KP_ENTER);
      if (ret && OnSubmitted) {
        submit = true;
      } else if (ret) {
        // Unused: let the window see the next Return.
        ImGui::ClearActiveID();
        active = false;
        c->Unfocus();
      }
    }
  }
  if (activate_ && !disabled_ && Focused()) {
    activate_ = false;
    ImGui::SetKeyboardFocusHere();
    // ImGui takes the request at the next frame.
    awaiting_ = 2;
  }
  ImGuiInputTextFlags flags = 0;
  if (password) flags |= ImGuiInputTextFlags_Password;
  if (OnSubmitted && !multiLine) flags |= ImGuiInputTextFlags_EnterReturnsTrue;
  ImGui::BeginDisabled(disabled_);
  bool changed;
  if (multiLine) {
    changed = ImGui::InputTextMultiline("##entry", &text_, size, flags);
  } else {
    ImGui::SetNextItemWidth(size.x);
    changed = ImGui::InputTextWithHint("##entry", placeHolder.c_str(), &text_, flags);
  }
  bool nowActive = ImGui::IsItemActive();
  bool edited = ImGui::IsItemEdited();
  if (!disabled_ && ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
  ImGui::EndDisabled();
  ImGui::PopID();
  Drawn(pos, size);
  if (nowActive) awaiting_ = 0;
  else if (awaiting_ > 0) --awaiting_;
  if (nowActive && !Focused()) {
    c->Focus(this);
    activate_ = false;
  } else if (!nowActive && Focused() && !activate_ && !submit && awaiting_ == 0) {
    // ImGui let go of it (a click elsewhere, a single-line Return).
    c->Unfocus();
  }
  if (edited && OnChanged) {
    std::string t = text_;
    Guarded([&] { OnChanged(t); });
  }
  if (submit && changed) {
    std::string t = text_;
    Guarded([&] { OnSubmitted(t); });
    if (Focused()) activate_ = true;
  }
}

}  // namespace ui
