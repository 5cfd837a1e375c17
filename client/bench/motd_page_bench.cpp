// Benchmarks of the message-of-the-day layout: each fixture page at 1024 px, a 64 KiB page at 1500 px, the hostile
// pages.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "extensions/motd_document.h"
#include "extensions/motd_images.h"
#include "fuzz/motd_page_fonts.h"

namespace {

// Times a complete MotdDocument build for fixture files, a page of about 64 KiB and a set of
// extreme pages. Register runs during static initialisation, prepares most page strings there and
// registers one benchmark per page, each of which ends in BuildPage. BuildPage resets the image
// loader before each build, so no iteration profits from pictures decoded by the one before.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, not an error; the html_bytes counter then
  // shows 0.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A 1 x 1 opaque PNG.
constexpr const char* kDot =
    "data:image/"
    "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

std::string Base64(const std::string& bytes) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned char matter: a byte such as 0xFF in a signed char would extend its
    // sign over the other bytes of the group.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    // Shifts 18, 12, 6 and 0 take the 24-bit group apart into four 6-bit indexes, highest first.
    for (int s = 18; s >= 0; s -= 6) out.push_back(a[v >> s & 63]);
  }
  // One leftover byte gives two characters and "==", two give three characters and "=". Input
  // whose length is a multiple of three skips this.
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += {a[v >> 18 & 63], a[v >> 12 & 63], i + 1 < bytes.size() ? a[v >> 6 & 63] : '=', '='};
  }
  return out;
}

void BuildPage(benchmark::State& state, const std::string& html, int width) {
  // Static, so the settings are made once, before the first timed loop.
  static const MotdPageSettings settings = MotdFilesSettings();
  bool built = false;
  for (auto _ : state) {
    // Cold every time: pictures are decoded again as for a new page.
    MotdImageLoader::ResetProcessState();
    MotdDocument d;
    built = d.Build(html, width, 8192, settings);
    benchmark::DoNotOptimize(d.pixels.data());
  }
  // Tells the outcome of the last build, so a page that was refused can be told from one that was
  // laid out quickly.
  state.counters["built"] = built ? 1 : 0;
  state.counters["html_bytes"] = static_cast<double>(html.size());
}

std::string SixtyFourKiB() {
  const std::string block =
      "<h2>Server rules</h2><p>Welcome to the <b>server</b>. Please read the <i>rules</i> below and "
      "<a href='rules.html'>the full list</a>.</p><ul><li>No cheating of any kind</li><li>Respect other "
      "players</li><li>Use <code>say_team</code> for tactics</li></ul><table border=1><tr><th>Map</th><th>Time"
      "</th></tr><tr><td>de_dust</td><td>20 min</td></tr><tr><td>de_aztec</td><td>15 min</td></tr></table>"
      "<div style='background:#203040;border-radius:6px;padding:4px'>Visit us every day for new events and "
      "prizes.</div>\n";
  // Whole blocks are appended, so the page ends with complete markup and slightly above 65536
  // bytes.
  std::string page;
  while (page.size() < 65536) page += block;
  return page;
}

const char* const kFixtures[] = {"headings", "lists",  "table", "inline",   "rounded",
                                 "picture",  "repeat", "tall",  "cyrillic", "links"};

struct Hostile {
  const char* name;
  // A plain function pointer, which works because none of the lambdas in the table captures
  // anything.
  std::string (*page)();
};
const Hostile kHostile[] = {
    {"nested_100000", [] { return Repeat("<div>", 100000) + "x"; }},
    {"eight_nested_tables", [] { return Repeat("<table><tr><td>", 8) + "x"; }},
    {"twenty_nested_tables", [] { return Repeat("<table><tr><td>", 20) + "x"; }},
    {"misnested_formatting", [] { return Repeat("<b><i><u>x</b></i></u><p><s>y</p></s>", 20000); }},
    {"declared_65535",
     [] {
       // The length is given because the literal contains zero bytes, at which the constructor
       // without a length would stop. As 33 is a multiple of three, Base64 adds no padding of its
       // own.
       std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\xff\xff\0\0\xff\xff\x08\x06\0\0\0\0\0\0\0", 33);
       std::string html;
       // The number after the "=" makes the five sources differ as strings although the picture
       // data is the same.
       for (int i = 0; i < 5; ++i)
         html += "<img src=\"data:image/png;base64," + Base64(png) + "=" + std::to_string(i) + "\">";
       return html;
     }},
    {"dozens_of_4096",
     [] {
       const std::string side = Base64(Read(MOTD_FIXTURES "/pictures/side4096.png"));
       std::string html;
       for (int i = 0; i < 10; ++i)
         html += "<img width=20 height=20 src=\"data:image/png;base64," + side + "=" + std::to_string(i) + "\">";
       return html;
     }},
    {"broken_utf8",
     [] {
       // Broken in several ways: E2 82 lacks its third byte, C3 is followed by a bracket, F0 9F 98
       // lacks its fourth byte, and FF and FE do not occur in UTF-8. They stand in an attribute,
       // in text and in a style sheet.
       return Repeat(
           "<p title='\xE2\x82'>t\xC3(\xE2\x82x\xF0\x9F\x98 \xFF\xFE end</p><style>p{font-family:'\xFF'}</style>", 500);
     }},
    {"4mib_of_short_words", [] { return Repeat("ab cd ", (4u << 20) / 6); }},
    {"one_4mib_word", [] { return std::string(4u << 20, 'w'); }},
    {"huge_font_sizes",
     [] { return std::string("<p style='font-size:100000px'>W</p><h1 style='font-size:99999em'>zz</h1>"); }},
    {"one_pixel_tile_8192_rows",
     [] { return "<div style=\"height:9000px;background:url('" + std::string(kDot) + "') repeat\"></div>"; }},
    {"backgrounds_far_off",
     [] {
       // The offsets lie near the lower end of a 32-bit int, -2147483648, while the one-pixel tile
       // still has to cover 8000 rows.
       return "<div style=\"height:8000px;background:url('" + std::string(kDot) +
              "') repeat;background-position:-2000000000px -2000000000px\"></div>";
     }},
};

int Register() {
  for (const char* name : kFixtures) {
    const std::string html = Read(std::string(MOTD_FIXTURES "/pages/") + name + ".html");
    // The lambda holds its own copy of the page, since the local string is gone by the time the
    // benchmark runs.
    benchmark::RegisterBenchmark((std::string("MotdFixture/") + name).c_str(), [html](benchmark::State& s) {
      BuildPage(s, html, 1024);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("MotdPage64KiB/1500", [](benchmark::State& s) {
    // The page is built as an argument, before BuildPage enters its loop, so this is not timed.
    BuildPage(s, SixtyFourKiB(), 1500);
  })->Unit(benchmark::kMillisecond);
  for (const Hostile& h : kHostile) {
    // Each page is generated at start-up, even when a filter later leaves its benchmark out.
    const std::string html = h.page();
    benchmark::RegisterBenchmark((std::string("MotdHostile/") + h.name).c_str(), [html](benchmark::State& s) {
      BuildPage(s, html, 1024);
    })->Unit(benchmark::kMillisecond);
  }
  return 0;
}
// The value is unused; the initialiser is there to run Register. It must stay below the tables,
// because variables in one source file are initialised from top to bottom.
const int kRegistered = Register();

}  // namespace
