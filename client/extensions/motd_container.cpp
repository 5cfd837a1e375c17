// The message-of-the-day page's document container: what litehtml asks of its host, painted into the canvas.
#include "extensions/motd_container.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "extensions/motd_fetcher.h"
#include "extensions/motd_html.h"

namespace {

// Answers litehtml's callbacks for a page: fonts, text widths, pictures, style sheets and screen
// measures while it lays out, and text, backgrounds, borders and markers while it paints. Drawing
// works only between BeginPaint and EndPaint, when the canvas points at the caller's pixels; at
// other times the drawing callbacks return at once. Fonts pass through the library as integer
// handles that are really MotdFont pointers, made in create_font and freed in delete_font.
// Pictures and remote style sheets are asked for by address, and the page goes on without those
// that are not available. While painting, draw_text can also record where each piece of text
// landed.
MotdRect ToRect(const litehtml::position& p) { return {p.x, p.y, p.width, p.height}; }
MotdRgba ToRgba(const litehtml::web_color& c) { return {c.red, c.green, c.blue, c.alpha}; }
MotdRadii ToRadii(const litehtml::border_radiuses& r) {
  return {r.top_left_x,     r.top_left_y,     r.top_right_x,   r.top_right_y,
          r.bottom_right_x, r.bottom_right_y, r.bottom_left_x, r.bottom_left_y};
}
// Undoes the cast at the end of create_font. Handle 0 becomes a null pointer, which text_width and
// draw_text test for.
MotdFont* FontOf(litehtml::uint_ptr handle) { return reinterpret_cast<MotdFont*>(handle); }
// Values beyond the int range stop at its ends, because converting them directly is undefined in
// C++.
int FloorToInt(double v) {
  v = std::floor(v);
  return v < -2147483648.0 ? INT32_MIN : v > 2147483647.0 ? INT32_MAX : static_cast<int>(v);
}
int CeilToInt(double v) { return FloorToInt(std::ceil(v)); }
// Each style other than none and hidden passes, and draw_borders paints them all alike as a solid
// bar.
bool Drawn(const litehtml::border& b) {
  return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden;
}

}  // namespace

// Changes case for basic Latin and for Cyrillic from U+0400 to U+045F; other letters pass through
// unchanged. Any transform other than the three named leaves the text as it is.
void MotdText_Transform(std::string& text, int transform) {
  if (transform != litehtml::text_transform_uppercase && transform != litehtml::text_transform_lowercase &&
      transform != litehtml::text_transform_capitalize)
    return;
  std::string out;
  out.reserve(text.size());
  const char* c = text.data();
  const char* end = c + text.size();
  // The start of the text counts as the start of a word, and so does whatever follows a tab,
  // newline, space or hyphen: capitalizing "a-b c" gives "A-B C".
  bool wordStart = true;
  while (c < end) {
    const char* from = c;
    // Decoding moves c past the code point, so the bytes from `from` to c are exactly the ones it
    // came from.
    uint32_t cp = MotdText_DecodeUtf8(c, end);
    const bool upper = transform == litehtml::text_transform_uppercase ||
                       (transform == litehtml::text_transform_capitalize && wordStart);
    uint32_t mapped = cp;
    if (upper) {
      // The two Cyrillic ranges lie at different distances from their capitals: U+0439 goes down
      // 32 to U+0419, but U+0451 goes down 80 to U+0401.
      if (cp >= 'a' && cp <= 'z') mapped = cp - 32;
      else if (cp >= 0x430 && cp <= 0x44F) mapped = cp - 32;
      else if (cp >= 0x450 && cp <= 0x45F) mapped = cp - 80;
    } else if (transform == litehtml::text_transform_lowercase) {
      if (cp >= 'A' && cp <= 'Z') mapped = cp + 32;
      else if (cp >= 0x410 && cp <= 0x42F) mapped = cp + 32;
      else if (cp >= 0x400 && cp <= 0x40F) mapped = cp + 80;
    }
    wordStart = cp == '\t' || cp == '\n' || cp == ' ' || cp == '-';
    // Untouched code points keep their bytes, broken ones included.
    if (mapped == cp) out.append(from, static_cast<size_t>(c - from));
    else MotdText_AppendUtf8(out, mapped);
  }
  text = std::move(out);
}

Container::Container(const MotdPageSettings& settings, int width, int maxHeight)
    : width(width), maxHeight(maxHeight), settings_(settings) {}

// The document deletes its fonts through this container, so it goes first.
Container::~Container() { document.reset(); }

// Picks one of three loaded faces by name and weight. Monospace is tried first and has no bold
// face of its own, so "Courier New" at 700 is thickened artificially. Another name at 700 gets the
// real bold face, or the thickened regular one when bold is not loaded.
litehtml::uint_ptr Container::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                          litehtml::font_style italic, unsigned int decoration,
                                          litehtml::font_metrics* fm) {
  const MotdFontSet& set = MotdFontSet::Get();
  const std::string lower = MotdText_Lower(faceName ? faceName : "");
  const bool mono = lower.find("mono") != std::string::npos || lower.find("courier") != std::string::npos ||
                    lower.find("consol") != std::string::npos;
  const bool heavy = weight >= 600;
  const MotdFontFace* face = &set.regular;
  bool synthetic = heavy;
  if (mono && set.monospace.loaded) {
    face = &set.monospace;
  } else if (heavy && set.bold.loaded) {
    face = &set.bold;
    synthetic = false;
  }
  // Handle 0 stands for no font: its text measures 0 wide and is not drawn.
  if (!face->loaded) return 0;
  auto* font = new MotdFont(face, size, synthetic, italic == litehtml::fontStyleItalic, decoration, &glyphBudget);
  if (fm) {
    fm->height = font->lineHeight;
    fm->ascent = font->ascent;
    fm->descent = font->descent;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box is in font units, so its top is scaled to pixels. A face without an "x" falls back
    // to half the ascent.
    if (stbtt_GetCodepointBox(&face->info, 'x', &x0, &y0, &x1, &y1))
      fm->x_height = static_cast<int>(static_cast<float>(y1) * font->scale);
    else fm->x_height = font->ascent / 2;
    // Spaces need drawing only in decorated text, where an underline has to run on through the
    // gaps between words.
    fm->draw_spaces = decoration != 0;
  }
  return reinterpret_cast<litehtml::uint_ptr>(font);
}

// A font lives until this call; handle 0 does no harm, since deleting a null pointer does nothing.
void Container::delete_font(litehtml::uint_ptr font) { delete FontOf(font); }

// Advances are summed as fractions and rounded up once at the end: three of 5.4 make 16.2, so 17,
// where rounding each would make 18. draw_text moves its pen by the same advances, so measured and
// painted text agree.
int Container::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr handle) {
  MotdFont* font = FontOf(handle);
  if (!font || !text) return 0;
  double pen = 0.0;
  const char* c = text;
  const char* end = c + std::strlen(text);
  while (c < end) pen += font->Glyph(MotdText_DecodeUtf8(c, end)).advance;
  return CeilToInt(pen);
}

void Container::draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr handle,
                          litehtml::web_color color, const litehtml::position& pos) {
  MotdFont* font = FontOf(handle);
  if (!font || !canvas_.Bound() || !text) return;
  const MotdRect clip = canvas_.CurrentClip();
  // The baseline is measured from the bottom of the box: y 100, height 20 and descent 5 put it at
  // 115.
  const int baseline = pos.y + pos.height - font->descent;
  const int alpha = color.alpha;
  // Text that starts below the canvas is not recorded. The clip plays no part here, so text it
  // hides still gets a box.
  const bool record = boxes_ && pos.y < canvas_.Height();
  MotdTextBox box;
  if (record) {
    // boundaryX and boundaryAt grow in step: an x position and the byte offset in the text that
    // belongs to it. The first pair is the left edge, and each code point adds the pair for its
    // right edge.
    box.boundaryX.push_back(pos.x);
    box.boundaryAt.push_back(0);
  }
  double pen = pos.x;
  const char* c = text;
  const char* end = c + std::strlen(text);
  while (c < end) {
    const MotdGlyph& g = font->Glyph(MotdText_DecodeUtf8(c, end));
    if (g.width > 0) {
      const int64_t top = int64_t{baseline} + g.top;
      // Only the glyph's rows inside the clip are visited.
      const int64_t firstRow = std::max<int64_t>(0, int64_t{clip.y} - top);
      const int64_t endRow = std::min<int64_t>(g.height, int64_t{clip.y} + clip.height - top);
      if (firstRow < endRow) {
        const uint8_t* bitmap = font->Bitmap(g).data();
        const int gx = FloorToInt(pen + 0.5);
        for (int64_t i = firstRow; i < endRow; ++i) {
          // Italics are made by shifting rows around the baseline, one pixel for every four rows:
          // 8 rows above moves 2 to the right, 4 rows below moves 1 to the left.
          const int shift = font->italic ? static_cast<int>((i + g.top) / -4) : 0;
          const int y = static_cast<int>(top + i);
          const uint8_t* row = bitmap + static_cast<size_t>(i) * static_cast<size_t>(g.width);
          for (int j = 0; j < g.width; ++j) {
            const int v = row[j];
            if (v == 0) continue;
            const int x = gx + g.left + j + shift;
            // The glyph's coverage scales the text's alpha: 128 of 255 in colour alpha 128 gives
            // 64.
            canvas_.BlendPixelIn(clip, x, y, color.red, color.green, color.blue, alpha * v / 255);
            // Artificial bold paints the same coverage again one pixel to the right. The advance
            // stays the same, so the text measures no wider.
            if (font->syntheticBold)
              canvas_.BlendPixelIn(clip, x + 1, y, color.red, color.green, color.blue, alpha * v / 255);
          }
        }
      }
    }
    // The pen moves for glyphs without a bitmap too, such as a space.
    pen += g.advance;
    if (record) {
      // This is the same rounding as gx above, so a boundary falls exactly where the next glyph's
      // origin is placed.
      box.boundaryX.push_back(FloorToInt(pen + 0.5));
      // c is already past the code point, so the offset is in bytes and points just after it: a
      // two-byte letter at the start gives 2.
      box.boundaryAt.push_back(static_cast<int32_t>(c - text));
    }
  }
  const int textWidth = CeilToInt(pen) - pos.x;
  // Empty text has only its left edge and leaves no box.
  if (record && box.boundaryX.size() > 1) {
    box.x = pos.x;
    box.y = pos.y;
    box.width = box.boundaryX.back() - box.boundaryX.front();
    box.height = pos.height < 2 ? 1 : pos.height;
    box.text = text;
    boxes_->push_back(std::move(box));
  }
  // One pixel of thickness for every 14 of font size, and never less than one: size 28 gives 2,
  // size 12 gives 1.
  const int thickness = std::max(1, font->pixelSize / 14);
  const MotdRgba rgba = ToRgba(color);
  // The decorations are separate bits, so one run can carry several. They are painted after the
  // glyphs and so lie on top of them.
  if (font->decoration & litehtml::font_decoration_underline)
    canvas_.FillRect({pos.x, baseline + std::max(1, font->descent / 3), textWidth, thickness}, rgba);
  if (font->decoration & litehtml::font_decoration_linethrough)
    canvas_.FillRect({pos.x, baseline - font->ascent / 3, textWidth, thickness}, rgba);
  if (font->decoration & litehtml::font_decoration_overline)
    canvas_.FillRect({pos.x, baseline - font->ascent, textWidth, thickness}, rgba);
}

// 12 points give 16 pixels; fractions are dropped, so 10 points give 13. The product is taken in
// 64 bits so that a large size cannot overflow it.
int Container::pt_to_px(int pt) const { return static_cast<int>(static_cast<int64_t>(pt) * 96 / 72); }
int Container::get_default_font_size() const { return settings_.fontSize; }
const litehtml::tchar_t* Container::get_default_font_name() const { return "sans-serif"; }

// A marker picture comes first, and if the loader has none to give, the shape is drawn instead.
// Types other than circle and square end as a filled disc.
void Container::draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) {
  if (!canvas_.Bound()) return;
  const MotdRect rect = ToRect(marker.pos);
  if (!marker.image.empty()) {
    if (const MotdImage* image = MotdImageLoader::Get(*this, marker.image, marker.baseurl ? marker.baseurl : "")) {
      canvas_.DrawImage(*image, rect, canvas_.CurrentClip());
      return;
    }
  }
  const MotdRgba color = ToRgba(marker.color);
  if (marker.marker_type == litehtml::list_style_type_circle) canvas_.FillDisc(rect, color, true);
  else if (marker.marker_type == litehtml::list_style_type_square) canvas_.FillRect(rect, color);
  else canvas_.FillDisc(rect, color, false);
}

void Container::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
  // The result is dropped on purpose: the size and drawing callbacks ask the loader again with the
  // same address.
  MotdImageLoader::Get(*this, src ? src : "", baseurl ? baseurl : "");
}

// A picture the loader cannot give is reported as 0 by 0.
void Container::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) {
  const MotdImage* image = MotdImageLoader::Get(*this, src ? src : "", baseurl ? baseurl : "");
  sz.width = image ? image->width : 0;
  sz.height = image ? image->height : 0;
}

void Container::draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) {
  if (!canvas_.Bound()) return;
  const MotdRect clip = MotdRect_Intersect(ToRect(bg.clip_box), canvas_.CurrentClip());
  // litehtml 0.6 hands one layer per call, which is always the bottom one: its colour is painted.
  if (bg.color.alpha != 0)
    canvas_.FillRoundedRect(ToRect(bg.border_box), ToRadii(bg.border_radius), ToRgba(bg.color), clip);
  if (bg.image.empty()) return;
  const MotdImage* image = MotdImageLoader::Get(*this, bg.image, bg.baseurl);
  if (!image) return;
  // A size below 1 means none was worked out, so the picture's own size is used for the tile.
  const int tileW = bg.image_size.width < 1 ? image->width : bg.image_size.width;
  const int tileH = bg.image_size.height < 1 ? image->height : bg.image_size.height;
  const bool repeatX =
      bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
  const bool repeatY =
      bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
  canvas_.DrawImageTiled(*image, bg.position_x, bg.position_y, tileW, tileH, repeatX, repeatY, clip);
}

// The vertical sides are painted after the horizontal ones, so they end up on top where the two
// meet in the corners. The bars are straight; the corner radii are not used.
void Container::draw_borders(litehtml::uint_ptr, const litehtml::borders& borders, const litehtml::position& p, bool) {
  if (!canvas_.Bound()) return;
  if (Drawn(borders.top)) canvas_.FillRect({p.x, p.y, p.width, borders.top.width}, ToRgba(borders.top.color));
  if (Drawn(borders.bottom))
    canvas_.FillRect({p.x, p.y + p.height - borders.bottom.width, p.width, borders.bottom.width},
                     ToRgba(borders.bottom.color));
  if (Drawn(borders.left)) canvas_.FillRect({p.x, p.y, borders.left.width, p.height}, ToRgba(borders.left.color));
  if (Drawn(borders.right))
    canvas_.FillRect({p.x + p.width - borders.right.width, p.y, borders.right.width, p.height},
                     ToRgba(borders.right.color));
}

void Container::set_caption(const litehtml::tchar_t*) {}

void Container::set_base_url(const litehtml::tchar_t* baseUrl) {
  if (!baseUrl) return;
  // The new base may itself be relative, so it is resolved against the page's address. One that
  // does not resolve leaves the earlier base in force.
  std::string resolved = MotdUrl_Resolve(settings_.pageAddress, baseUrl);
  if (!resolved.empty()) baseAddress_ = std::move(resolved);
}

void Container::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {}

void Container::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) {
  // A click is only noted here; following the link is left to whoever reads clickedAnchor.
  clickedAnchor = url ? url : "";
}

void Container::set_cursor(const litehtml::tchar_t* name) { cursor = name ? name : ""; }

void Container::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  MotdText_Transform(text, static_cast<int>(tt));
}

void Container::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) {
  // The nearest base wins: the one handed in by litehtml, then the page's declared base, then the
  // page's own address.
  const std::string base = !baseurl.empty() ? baseurl : !baseAddress_.empty() ? baseAddress_ : settings_.pageAddress;
  const std::string resolved = MotdUrl_Resolve(base, url);
  // An address that does not resolve is tried as a local file. If that fails too, text stays as it
  // was handed in.
  if (resolved.empty()) {
    const std::string path = MotdImageLoader_LocalPath(url);
    std::vector<uint8_t> bytes;
    if (!path.empty() && settings_.loadFile && settings_.loadFile(path, bytes)) text.assign(bytes.begin(), bytes.end());
    return;
  }
  if (!settings_.remoteContent) return;
  std::vector<uint8_t> bytes;
  // This never waits for the network. The first call for an address only starts the request, and
  // the rules arrive with a later call made once the state is Done. A failed address is not
  // requested again here.
  switch (MotdFetcher::Status(resolved, &bytes)) {
    case MotdFetchState::Absent: MotdFetcher::Request(resolved); break;
    case MotdFetchState::Done:
      text = MotdText_ToUtf8(std::string(bytes.begin(), bytes.end()));
      // Relative addresses inside the sheet have to be resolved against the sheet itself, not the
      // page that imported it.
      baseurl = resolved;
      break;
    case MotdFetchState::Pending:
    case MotdFetchState::Failed: break;
  }
}

void Container::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) {
  // Only the rectangle limits painting; rounded corners are ignored. Each push stays in force
  // until del_clip takes it off.
  canvas_.PushClip(ToRect(pos));
}

void Container::del_clip() { canvas_.PopClip(); }

void Container::get_client_rect(litehtml::position& client) const {
  client.x = 0;
  client.y = 0;
  client.width = width;
  client.height = settings_.viewportHeight;
}

std::shared_ptr<litehtml::element> Container::create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                             const std::shared_ptr<litehtml::document>&) {
  // Returning null lets litehtml build its own element for the tag, so this callback serves only
  // to count the requests.
  ++elementsAsked;
  return nullptr;
}

void Container::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  media.width = width;
  media.height = settings_.viewportHeight;
  media.device_width = settings_.screenWidth;
  media.device_height = settings_.screenHeight;
  media.color = 8;
  media.color_index = 256;
  media.monochrome = 0;
  // Matches the 96 pixels per inch that pt_to_px uses.
  media.resolution = 96;
}

void Container::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  language = "en";
  culture.clear();
}

// A fresh canvas drops clips, spent budget and the stopped state of the previous paint. The budget
// must be set after the replacement, because a new canvas starts with no practical limit. The
// pixels and boxes stay the caller's and must last until EndPaint; null boxes turn recording off.
void Container::BeginPaint(uint8_t* pixels, int w, int h, std::vector<MotdTextBox>* boxes, uint64_t pixelBudget) {
  canvas_ = MotdCanvas(pixels, w, h);
  canvas_.SetBudget(pixelBudget);
  boxes_ = boxes;
}

// Lets go of both pointers, so a drawing callback that comes later finds the canvas unbound and
// cannot write to memory the caller may have freed.
void Container::EndPaint() {
  canvas_ = MotdCanvas();
  boxes_ = nullptr;
}
