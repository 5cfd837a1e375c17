// The layout library's host for the message-of-the-day page: fonts, pixels, pictures, style sheets and links.
#pragma once

#include <litehtml.h>

#include <memory>
#include <string>
#include <vector>

#include "extensions/motd_canvas.h"
#include "extensions/motd_document.h"
#include "extensions/motd_fonts.h"
#include "extensions/motd_images.h"

// Serves as litehtml's callbacks for one page and keeps the state that page needs afterwards.
// MotdDocument::Build makes one, creates the document on it, renders, and then draws once between
// BeginPaint and EndPaint, which lend it the caller's pixels and box list. LinkAt later replays
// mouse events into the same document and picks up what the callbacks left in the public fields,
// so the container has to live as long as the page answers links.
class Container final : public litehtml::document_container, public MotdImageHost {
 public:
  // Build has already refused a width or maxHeight of 0 or less.
  Container(const MotdPageSettings& settings, int width, int maxHeight);
  ~Container();

  // litehtml's operations, in its slot order.
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr font) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override;
  int get_default_font_size() const override;
  const litehtml::tchar_t* get_default_font_name() const override;
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redrawOnReady) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& drawPos,
                    bool root) override;
  void set_caption(const litehtml::tchar_t* caption) override;
  void set_base_url(const litehtml::tchar_t* baseUrl) override;
  void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
  void set_cursor(const litehtml::tchar_t* cursor) override;
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radii, bool validX,
                bool validY) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tagName,
                                                    const litehtml::string_map& attributes,
                                                    const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

  // MotdImageHost.
  const MotdPageSettings& Settings() const override { return settings_; }
  // While this is empty, LinkAt resolves links against the pageAddress of the settings instead.
  const std::string& BaseAddress() const override { return baseAddress_; }

  // Painting: the canvas and the box list are bound only while the document is drawn; it blends at most
  // `pixelBudget` pixels.
  void BeginPaint(uint8_t* pixels, int width, int height, std::vector<MotdTextBox>* boxes,
                  uint64_t pixelBudget = UINT64_MAX);
  void EndPaint();
  uint64_t BlendedPixels() const { return canvas_.Blended(); }
  // True when the budget ran out. Build allows four page areas, so an 800 x 600 page may blend
  // 1,920,000 pixels; a stopped page still counts as built and keeps what was painted.
  bool PaintStopped() const { return canvas_.Stopped(); }

  // Created with a raw pointer to this container, so no copy of it may outlive the container.
  std::shared_ptr<litehtml::document> document;
  // LinkAt clears this before the press and release and reads it after them; empty means no link
  // was hit.
  std::string clickedAnchor;
  std::string cursor;
  // LinkAt clamps coordinates to 0 or more, so -1 matches none and the first query always sends a
  // mouse move.
  int lastX = -1;
  int lastY = -1;
  int width;
  int maxHeight;
  MotdGlyphBudget glyphBudget;
  uint64_t elementsAsked = 0;  // elements the layout made from the page

 private:
  // A copy, because LinkAt still reads it after Build's argument may be gone.
  MotdPageSettings settings_;
  std::string baseAddress_;
  MotdCanvas canvas_;
  std::vector<MotdTextBox>* boxes_ = nullptr;
};

// Text transforms per code point, written back as UTF-8.
void MotdText_Transform(std::string& text, int transform);
