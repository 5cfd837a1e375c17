// The colour and size names a Theme answers; the GUI kit asks by these.
#pragma once

#include <string_view>

namespace theme {

// Colours taken from the palette.
inline constexpr std::string_view ColorBackground = "background";
inline constexpr std::string_view ColorForeground = "foreground";
inline constexpr std::string_view ColorButton = "button";
// Theme::Color answers this from the same palette field as "button", so a theme file cannot give
// disabled buttons a fill of their own.
inline constexpr std::string_view ColorDisabledButton = "disabledButton";
inline constexpr std::string_view ColorDisabled = "disabled";
inline constexpr std::string_view ColorPlaceholder = "placeholder";
// Shares the palette's placeholder colour with "disabled" and "placeholder". The same text also
// names a size below; Theme::Color and Theme::Size are separate lookups, so the two do not clash.
inline constexpr std::string_view ColorInputBorder = "inputBorder";
inline constexpr std::string_view ColorInputBackground = "inputBackground";
inline constexpr std::string_view ColorPrimary = "primary";
inline constexpr std::string_view ColorHover = "hover";
inline constexpr std::string_view ColorFocus = "focus";
inline constexpr std::string_view ColorSeparator = "separator";
// Case matters: the kit asks for "scrollBar", while a theme file's "scrollbar" is matched against
// paletteNames. The two sets of names are not interchangeable.
inline constexpr std::string_view ColorScrollBar = "scrollBar";
inline constexpr std::string_view ColorSuccess = "success";
inline constexpr std::string_view ColorMenuBackground = "menuBackground";
// Menus and overlays both read palette.overlay, which is also the background that the hyperlink
// colour is worked out against.
inline constexpr std::string_view ColorOverlayBackground = "overlayBackground";
inline constexpr std::string_view ColorForegroundOnPrimary = "foregroundOnPrimary";
// The browser's own: table header, hovered row, selected row.
inline constexpr std::string_view ColorVtrHeader = "vtrHeader";
inline constexpr std::string_view ColorVtrRowHover = "vtrRowHover";
// Reads palette.selection directly. "selection" below is a different colour, the translucent tint
// computed by textSelection().
inline constexpr std::string_view ColorVtrRowSelected = "vtrRowSelected";
// Derived by contrast arithmetic.
inline constexpr std::string_view ColorSelection = "selection";
inline constexpr std::string_view ColorHyperlink = "hyperlink";
inline constexpr std::string_view ColorForegroundOnSuccess = "foregroundOnSuccess";
// Not settable from a theme file: the light variant has a fixed colour in theme.cpp and the dark
// one takes the kit's default.
inline constexpr std::string_view ColorError = "error";
inline constexpr std::string_view ColorForegroundOnError = "foregroundOnError";
// Only in the kit's default theme.
inline constexpr std::string_view ColorWarning = "warning";
// Unlike its success and error counterparts this is not computed with textOn(); it falls through
// to DefaultColor() for the theme's variant.
inline constexpr std::string_view ColorForegroundOnWarning = "foregroundOnWarning";
inline constexpr std::string_view ColorPressed = "pressed";
inline constexpr std::string_view ColorShadow = "shadow";
inline constexpr std::string_view ColorHeaderBackground = "headerBackground";
inline constexpr std::string_view ColorScrollBarBackground = "scrollBarBackground";

// Sizes, in device-independent units.
inline constexpr std::string_view SizePadding = "padding";
inline constexpr std::string_view SizeInnerPadding = "innerPadding";
inline constexpr std::string_view SizeLineSpacing = "lineSpacing";
// Fixed at 10 by Theme::Size, whatever the font scale.
inline constexpr std::string_view SizeScrollBar = "scrollBar";
inline constexpr std::string_view SizeScrollBarSmall = "scrollBarSmall";
inline constexpr std::string_view SizeScrollBarRadius = "scrollBarRadius";
inline constexpr std::string_view SizeInputBorder = "inputBorder";
inline constexpr std::string_view SizeInputRadius = "inputRadius";
inline constexpr std::string_view SizeSelectionRadius = "selectionRadius";
inline constexpr std::string_view SizeSeparatorThickness = "separatorThickness";
inline constexpr std::string_view SizeText = "text";
inline constexpr std::string_view SizeHeadingText = "headingText";
inline constexpr std::string_view SizeSubHeadingText = "subHeadingText";
// Goes through captionSize(), whereas "captionText" falls through to DefaultSize() and ignores the
// font scale.
inline constexpr std::string_view SizeHelperText = "helperText";
inline constexpr std::string_view SizeCaptionText = "captionText";
inline constexpr std::string_view SizeIconInline = "iconInline";

}  // namespace theme
