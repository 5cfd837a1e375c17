// Fakes of the render, mobile and studio interfaces.
#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>

#include "tests/testengine/test_engine.h"
#include "tests/testengine/traps.h"

namespace {

CTestEngine& E() { return TestEngine(); }

// renderApi
int GetParameter(int parameter, int argument) {
  E().log.Record("renderApi.getParameter", parameter, argument);
  // The argument is only logged: every texture reports the same configured size, and other
  // parameters answer 0.
  return parameter == 1 ? E().textureWidth : parameter == 2 ? E().textureHeight : 0;
}
// Takes an id from the counter shared with CreateTexture, so ids do not collide, but stores no
// entry in the texture map.
int LoadTexture(const char* name, const uint8_t* data, size_t size, int flags) {
  E().log.Record("renderApi.loadTexture", name, static_cast<const void*>(data), static_cast<unsigned long>(size),
                 flags);
  return E().nextTexture++;
}
int CreateTexture(const char* name, int width, int height, const void* rgba, int flags) {
  E().log.Record("renderApi.createTexture", name, width, height, flags);
  // The budget counts successful creations: 2 allows two and refuses the third with 0, and a
  // negative value never refuses. A refused call is logged but uses up no id.
  if (E().refuseTexturesAfter == 0) return 0;
  if (E().refuseTexturesAfter > 0) --E().refuseTexturesAfter;
  const int id = E().nextTexture++;
  CTestEngine::CTexture& t = E().textures[id];
  t.name = name ? name : "";
  t.width = width;
  t.height = height;
  t.flags = flags;
  // Pixels are copied at four bytes each, so 16 by 8 takes 512 bytes. The cast makes the product a
  // size_t before it can overflow an int. With no data or an empty size, the entry exists without
  // pixels.
  if (rgba && width > 0 && height > 0) {
    const auto* bytes = static_cast<const uint8_t*>(rgba);
    t.rgba.assign(bytes, bytes + static_cast<size_t>(width) * height * 4);
  }
  return id;
}
// Erasing an id that has no entry, such as one from LoadTexture, changes nothing but the log.
void FreeTexture(unsigned texture) {
  E().log.Record("renderApi.freeTexture", texture);
  E().textures.erase(static_cast<int>(texture));
}
void BindTexture(int unit, int texture) { E().log.Record("renderApi.bindTexture", unit, texture); }
void SelectTextureUnit(int unit) { E().log.Record("renderApi.selectTextureUnit", unit); }
void ErrorBox(const char* text) { E().log.Record("renderApi.errorBox", text); }
void ClearDecals(void* unused) { E().log.Record("renderApi.clearDecals", unused); }

// mobileApi
void Vibrate(float life, char flags) { E().log.Record("mobileApi.vibrate", life, static_cast<int>(flags)); }
// Renders the arguments once for both kinds of added button, so their log lines share one format.
// Four bytes of the color are logged.
std::string Button(const char* name, const char* texture, const char* command, float x1, float y1, float x2, float y2,
                   const uint8_t* color, int mode, float ratio, int flags) {
  return Fmt(name) + ", " + Fmt(texture) + ", " + Fmt(command) + ", " + Fmt(x1) + ", " + Fmt(y1) + ", " + Fmt(x2) +
         ", " + Fmt(y2) + ", " + Bytes(color, 4) + ", " + Fmt(mode) + ", " + Fmt(ratio) + ", " + Fmt(flags);
}
void AddClientButton(const char* name, const char* texture, const char* command, float x1, float y1, float x2, float y2,
                     const uint8_t* color, int mode, float ratio, int flags) {
  E().log.Add("mobileApi.addClientButton", Button(name, texture, command, x1, y1, x2, y2, color, mode, ratio, flags));
  // A call without a name is logged but adds no row.
  if (!name) return;
  std::vector<std::string>& rows = E().touchButtons;
  // Names stay unique: adding a button again keeps its first position in the list.
  if (std::find(rows.begin(), rows.end(), name) == rows.end()) rows.push_back(name);
}
// Only logs. Default buttons do not enter the touchButtons list, so RemoveButtons finds none of
// them there.
void AddDefaultButton(const char* name, const char* texture, const char* command, float x1, float y1, float x2,
                      float y2, const uint8_t* color, int mode, float ratio, int flags) {
  E().log.Add("mobileApi.addDefaultButton", Button(name, texture, command, x1, y1, x2, y2, color, mode, ratio, flags));
}
void RemoveButtons(const char* pattern) {
  E().log.Record("mobileApi.removeButtons", pattern);
  if (!pattern) return;
  std::vector<std::string>& rows = E().touchButtons;
  // fnmatch answers 0 for a match, so the pattern "hud_*" drops "hud_a" and keeps "menu". The
  // remaining rows keep their order.
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [pattern](const std::string& row) { return fnmatch(pattern, row.c_str(), 0) == 0; }),
             rows.end());
}
void SetClientOnly(uint8_t on) { E().log.Record("mobileApi.setClientOnly", on); }
void ResetDefaultButtons() { E().log.Record("mobileApi.resetDefaultButtons"); }
int DrawScaledCharacter(int x, int y, int character, int r, int g, int b, float scale) {
  E().log.Record("mobileApi.drawScaledCharacter", x, y, character, r, g, b, scale);
  // The mask keeps the index within 0 to 255: 0x141 reads the width of 0x41, and -1 that of 255.
  // The scale is logged but does not change the returned width.
  return E().screen.charWidths[character & 0xFF];
}
void PrintWarning(const char* text) { E().log.Record("mobileApi.printWarning", text); }
void* GetNativeObject(const char* name) {
  E().log.Record("mobileApi.getNativeObject", name);
  // A null name is treated like an unknown one and answers null. The map is read at each call, so
  // objects added or withdrawn later take effect without a new install.
  auto it = name ? E().nativeObjects.find(name) : E().nativeObjects.end();
  return it == E().nativeObjects.end() ? nullptr : it->second;
}

}  // namespace

// Each table is filled with traps before its fakes are assigned; filling afterwards would
// overwrite them. An entry that gets no fake here keeps its trap.
void InstallInterfaceEntries(CTestEngine& e) {
  FillWithTraps<kRenderApiName, 66>(e.render);
  RenderInterface& r = e.render;
  r.getParameter = GetParameter;
  r.loadTexture = LoadTexture;
  r.createTexture = CreateTexture;
  r.freeTexture = FreeTexture;
  r.bindTexture = BindTexture;
  r.selectTextureUnit = SelectTextureUnit;
  r.errorBox = ErrorBox;
  r.clearDecals = ClearDecals;

  FillWithTraps<kMobileApiName, 12>(e.mobile, 1);
  MobileInterface& m = e.mobile;
  // The version and padding are plain data and are set after the fill, so it cannot overwrite
  // them.
  m.version = kMobileInterfaceVersion;
  m.pad = 0;
  m.vibrate = Vibrate;
  m.addClientButton = AddClientButton;
  m.addDefaultButton = AddDefaultButton;
  m.removeButtons = RemoveButtons;
  m.setClientOnly = SetClientOnly;
  m.resetDefaultButtons = ResetDefaultButtons;
  m.drawScaledCharacter = DrawScaledCharacter;
  m.printWarning = PrintWarning;
  m.getNativeObject = GetNativeObject;

  InstallStudioEntries(e);
}
