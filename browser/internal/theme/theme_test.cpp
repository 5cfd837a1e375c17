// Built-in themes, colours and sizes by name, and the derived colours.
#include <gtest/gtest.h>

#include "internal/config/config.h"
#include "internal/i18n/test_support.h"
#include "internal/theme/defaults.h"
#include "internal/theme/registry.h"
#include "internal/theme/theme.h"

namespace theme {
namespace {

// Checks the themes that ship with the program: their order, variants, display names, colours and
// sizes. Before each fixture test the themes are loaded afresh and user themes are cleared, so the
// tests see the same set in whatever order they run. The tests then build a Theme with New from a
// key and a font size name and ask it for colours and sizes by name. Expected values are either
// written out or taken from DefaultColor and DefaultSize, where a theme has to follow the kit. The
// damage test stands outside the fixture because it hands loadBuiltins files of its own.
class Builtin : public ::testing::Test {
 protected:
  void SetUp() override {
    // The display names expected below are the English ones.
    i18n::test::StartWithLocale("en_US.UTF-8");
    LoadBuiltinThemes();
    LoadUserThemes("");  // no user themes folder: none of an earlier load stays
  }
};

TEST_F(Builtin, TwentyEightThemesInDisplayOrder) {
  // The whole list is compared, so adding, dropping or moving a theme fails here. The user theme
  // tests count on the same 28 entries coming before any custom key.
  EXPECT_EQ(config::AllThemes(),
            (std::vector<std::string>{"dark",    "light",  "graphite", "sepia",      "olive", "desert", "fortress",
                                      "reactor", "amber",  "asphalt",  "inferno",    "neon",  "arctic", "toxic",
                                      "dusk",    "sakura", "lilac",    "mint",       "abyss", "mono",   "starry",
                                      "peach",   "lemon",  "fog",      "watermelon", "beach", "latte",  "sage"}));
}

TEST_F(Builtin, VariantsAndNames) {
  int light = 0;
  // Each bool adds 0 or 1, so the sum is the number of light themes: half of the 28.
  for (const auto& key : config::AllThemes()) light += IsLight(key);
  EXPECT_EQ(light, 14);
  EXPECT_FALSE(IsLight("dark"));
  EXPECT_TRUE(IsLight("light"));
  EXPECT_TRUE(IsLight("sepia"));
  // An unknown key counts as dark, in line with New, which falls back to the dark theme.
  EXPECT_FALSE(IsLight("nothing"));
  EXPECT_EQ(DisplayName("mono"), "Monochrome");
  EXPECT_EQ(DisplayName("starry"), "Starry night");
  // With no theme loaded under the key, the name is the key itself without its "custom:" prefix; a
  // key without the prefix comes back whole.
  EXPECT_EQ(DisplayName("custom:gone"), "gone");
  EXPECT_EQ(DisplayName("plain"), "plain");
}

TEST_F(Builtin, PaletteColoursByName) {
  const Theme t = New("dark", "normal");
  struct Case {
    std::string_view name;
    const char* want;
  };
  // Hex writes the alpha pair even for opaque colours, hence the trailing FF; of these rows just
  // "focus" is translucent, with 2A (42 of 255). Several names share one colour: "button",
  // "disabledButton" and "separator" are all #2A475E. Naming Case in the elements gives the braced
  // list a type to iterate over.
  for (const Case& c : {Case{"background", "#171A21FF"},
                        {"foreground", "#C7D5E0FF"},
                        {"button", "#2A475EFF"},
                        {"disabledButton", "#2A475EFF"},
                        {"disabled", "#BCBEBEFF"},
                        {"placeholder", "#BCBEBEFF"},
                        {"inputBorder", "#BCBEBEFF"},
                        {"inputBackground", "#355F7EFF"},
                        {"primary", "#66C0F4FF"},
                        {"hover", "#4EA8DEFF"},
                        {"focus", "#006CFF2A"},
                        {"separator", "#2A475EFF"},
                        {"scrollBar", "#66C0F4FF"},
                        {"success", "#4A9E6EFF"},
                        {"menuBackground", "#1B2838FF"},
                        {"overlayBackground", "#1B2838FF"},
                        {"foregroundOnPrimary", "#101216FF"},
                        {"vtrHeader", "#1E2C3CFF"},
                        {"vtrRowHover", "#18608DFF"},
                        {"vtrRowSelected", "#365E82FF"}}) {
    EXPECT_EQ(Hex(t.Color(c.name)), c.want) << c.name;
  }
  // Names outside the palette come from the kit's default theme of the variant.
  EXPECT_EQ(t.Color("shadow"), DefaultColor("shadow", Variant::Dark));
  // The same name is asked of a light theme to show that the variant picks the default.
  EXPECT_EQ(New("light", "normal").Color("shadow"), DefaultColor("shadow", Variant::Light));
  // A name that the kit does not know either gives fully transparent black instead of a failure.
  EXPECT_EQ(t.Color("noSuchColour"), (RGBA{0, 0, 0, 0}));
}

TEST_F(Builtin, DerivedColoursOfEveryTheme) {
  struct Case {
    const char* key;
    const char* selection;
    const char* hyperlink;
    const char* onSuccess;
    const char* onError;
  };
  // Worked out separately from the palettes; the "dark", "light" and "lemon"
  // rows are also stated as examples of the rules.
  const Case cases[] = {
      {"dark", "#00000040", "#66C0F4FF", "#101216FF", "#101216FF"},
      {"light", "#1A73B840", "#1A73B8FF", "#FFFFFFFF", "#FFFFFFFF"},
      {"graphite", "#6AA5FF38", "#6AA5FFFF", "#101216FF", "#101216FF"},
      {"sepia", "#9C5B2240", "#9C5B22FF", "#FFFFFFFF", "#FFFFFFFF"},
      {"olive", "#C4B55038", "#C4B550FF", "#101216FF", "#101216FF"},
      {"desert", "#E0A84A38", "#E0A84AFF", "#101216FF", "#101216FF"},
      {"fortress", "#8FB05A38", "#8FB05AFF", "#101216FF", "#101216FF"},
      {"reactor", "#F2C11D30", "#F2C11DFF", "#101216FF", "#101216FF"},
      {"amber", "#FFA00030", "#FFA000FF", "#101216FF", "#101216FF"},
      {"asphalt", "#EA760060", "#FF880FFF", "#101216FF", "#101216FF"},
      {"inferno", "#D3122160", "#EE3443FF", "#101216FF", "#101216FF"},
      {"neon", "#D21EB058", "#E43FC5FF", "#101216FF", "#101216FF"},
      {"arctic", "#00798F40", "#00798FFF", "#FFFFFFFF", "#FFFFFFFF"},
      {"toxic", "#3D8F0A48", "#3F940AFF", "#101216FF", "#101216FF"},
      {"dusk", "#E36E8D68", "#E98CA5FF", "#101216FF", "#101216FF"},
      {"sakura", "#D6336C40", "#D52F69FF", "#FFFFFFFF", "#FFFFFFFF"},
      {"lilac", "#6A3FD038", "#6A3FD0FF", "#FFFFFFFF", "#FFFFFFFF"},
      {"mint", "#0F855740", "#0E8054FF", "#FFFFFFFF", "#FFFFFFFF"},
      {"abyss", "#0B948A48", "#0DACA0FF", "#101216FF", "#101216FF"},
      {"mono", "#11111130", "#111111FF", "#FFFFFFFF", "#FFFFFFFF"},
      {"starry", "#5567DE50", "#6F7EE3FF", "#101216FF", "#101216FF"},
      {"peach", "#E0571F48", "#C14B1BFF", "#FFFFFFFF", "#FFFFFFFF"},
      {"lemon", "#5F8F0048", "#517B00FF", "#FFFFFFFF", "#FFFFFFFF"},
      {"fog", "#26384D38", "#26384DFF", "#FFFFFFFF", "#FFFFFFFF"},
      {"watermelon", "#D9354540", "#D83141FF", "#FFFFFFFF", "#FFFFFFFF"},
      {"beach", "#0E2A5E30", "#0E2A5EFF", "#FFFFFFFF", "#FFFFFFFF"},
      {"latte", "#5A241430", "#5A2414FF", "#FFFFFFFF", "#FFFFFFFF"},
      {"sage", "#5A731740", "#5A7317FF", "#FFFFFFFF", "#FFFFFFFF"},
  };
  // The hyperlink often has the RGB of the selection at full opacity, as in "light" (#1A73B8), but
  // can be shifted: lighter in the dark "asphalt" (EA7600 to FF880F), darker in the light "lemon"
  // (5F8F00 to 517B00). The selection's alpha differs between themes. Text on success and error is
  // #101216 in the dark rows and white in the light ones.
  for (const Case& c : cases) {
    const Theme t = New(c.key, "normal");
    EXPECT_EQ(Hex(t.Color("selection")), c.selection) << c.key;
    EXPECT_EQ(Hex(t.Color("hyperlink")), c.hyperlink) << c.key;
    EXPECT_EQ(Hex(t.Color("foregroundOnSuccess")), c.onSuccess) << c.key;
    EXPECT_EQ(Hex(t.Color("foregroundOnError")), c.onError) << c.key;
    // Light themes have a red of their own, while dark ones keep the kit's. The parentheses around
    // RGBA{...} are needed because braces do not stop the macro from splitting its arguments at
    // the commas.
    EXPECT_EQ(t.Color("error"), t.IsLight() ? (RGBA{0xD3, 0x2F, 0x2F, 0xFF}) : DefaultColor("error", Variant::Dark))
        << c.key;
  }
}

TEST_F(Builtin, SizesFollowTheFontScale) {
  const float text = DefaultSize("text");
  const float helper = DefaultSize("helperText");
  struct Case {
    const char* fontSize;
    float scale;
  };
  // Size names are case-sensitive: "Huge" is not "huge" and falls back to scale 1.
  for (const Case& c : {Case{"tiny", 0.8f}, {"normal", 1.0f}, {"huge", 1.5f}, {"Huge", 1.0f}}) {
    const Theme t = New("dark", c.fontSize);
    // Text and inline icons grow with the scale. They are compared with float tolerance because
    // the product may round differently.
    EXPECT_FLOAT_EQ(t.Size("text"), text * c.scale) << c.fontSize;
    EXPECT_FLOAT_EQ(t.Size("headingText"), DefaultSize("headingText") * c.scale) << c.fontSize;
    EXPECT_FLOAT_EQ(t.Size("subHeadingText"), DefaultSize("subHeadingText") * c.scale) << c.fontSize;
    EXPECT_FLOAT_EQ(t.Size("iconInline"), DefaultSize("iconInline") * c.scale) << c.fontSize;
    // Spacing, scroll bars and borders stay the same at every font size, so exact comparison is
    // right here.
    EXPECT_EQ(t.Size("padding"), 4) << c.fontSize;
    EXPECT_EQ(t.Size("scrollBar"), 10) << c.fontSize;
    EXPECT_EQ(t.Size("scrollBarSmall"), 2) << c.fontSize;
    EXPECT_EQ(t.Size("inputBorder"), 1) << c.fontSize;
    EXPECT_EQ(t.Size("innerPadding"), DefaultSize("innerPadding")) << c.fontSize;
  }
  // The caption shrinks in proportion below scale 1 and keeps its gap above.
  EXPECT_FLOAT_EQ(New("dark", "tiny").Size("helperText"), helper * 0.8f);
  EXPECT_FLOAT_EQ(New("dark", "normal").Size("helperText"), helper);
  // Above scale 1 the caption gains as many units as the text does. With a text of 14 and a
  // caption of 11, scale 1.5 gives 21 and 11 + 7 = 18, so the difference stays 3; plain scaling
  // would give 16.5.
  EXPECT_FLOAT_EQ(New("dark", "huge").Size("helperText"), helper + text * 0.5f);
  // A negative scale handed straight to the constructor is replaced by 1, so sizes cannot turn
  // negative.
  EXPECT_EQ(Theme(palette{}, -2).FontScale(), 1.0f);
}

TEST_F(Builtin, UnknownKeysGiveTheDarkTheme) {
  const Theme t = New("custom:missing", "normal");
  EXPECT_EQ(t.Color("background"), New("dark", "normal").Color("background"));
  EXPECT_FALSE(t.IsLight());
  // A light theme shows that New does not simply report dark for every key.
  EXPECT_TRUE(New("fog", "normal").IsLight());
}

TEST(BuiltinDamage, EndsTheProcess) {
  i18n::test::StartWithLocale("en_US.UTF-8");
  // The dark file is complete with a variant and a name. The light one fails because "#12" has two
  // digits, and the message must name both the file and the colour.
  const EmbeddedFile files[] = {
      {"themes/dark/dark.json", R"({"variant": "dark", "lang": {"en": "Dark"}})"},
      {"themes/light/light.json", R"({"variant": "light", "lang": {"en": "Light"}, "colors": {"hover": "#12"}})"},
  };
  // The statement runs in a child process, so its exit does not end the test run. The text is a
  // pattern searched for in the child's error output.
  EXPECT_EXIT(loadBuiltins(files), ::testing::ExitedWithCode(1),
              "built-in theme themes/light/light.json is damaged: color \"hover\"");
  // Leaving the light theme out altogether is reported as damage too, under the path it should
  // have had.
  const EmbeddedFile missing[] = {{"themes/dark/dark.json", R"({"variant": "dark", "lang": {"en": "D"}})"}};
  EXPECT_EXIT(loadBuiltins(missing), ::testing::ExitedWithCode(1), "themes/light/light.json is damaged");
}

}  // namespace
}  // namespace theme
