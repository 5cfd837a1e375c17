// Fetching and splitting list texts.
#include <unicode/uchar.h>

#include "internal/a2s/lists/lists.h"
#include "internal/utils/text.h"
#include "internal/utils/utf8.h"

namespace lists {
namespace {

// Fetches a list text and cuts it into lines and fields. FetchText reports a partial body as
// usable but not complete, which leaves the choice to the caller, and fetchTextBody refuses it.
// SplitLines returns copies, while Fields returns views into its argument, so the line must
// outlive them.
constexpr auto kFetchLimit = std::chrono::seconds(5);

}  // namespace

Text FetchText(const web::Context& ctx, std::string_view url) {
  web::Response r = web::FetchURL(ctx.WithTimeout(kFetchLimit), "GET", url, std::nullopt, {}, 0);
  if (!r.Err) return Text{std::move(r.Body), true, true};
  if (web::IsIncompleteBody(r.Err) && r.Status >= 200 && r.Status <= 299 && !r.Body.empty())
    return Text{std::move(r.Body), false, true};
  return {};
}

std::optional<std::string> fetchTextBody(const web::Context& ctx, std::string_view url) {
  Text t = FetchText(ctx, url);
  if (!t.usable || !t.complete) return std::nullopt;
  return std::move(t.body);
}

std::vector<std::string> SplitLines(std::string_view body) {
  std::vector<std::string> out;
  while (!body.empty()) {
    const size_t nl = body.find('\n');
    // Trimming also removes the carriage return of a "\r\n" ending. Without a further line feed,
    // substr takes the rest of the body.
    const std::string_view line = utils::TrimSpace(body.substr(0, nl));
    body = nl == std::string_view::npos ? std::string_view() : body.substr(nl + 1);
    if (line.empty() || line.front() == '#' || line.substr(0, 2) == "//") continue;
    out.emplace_back(line);
  }
  return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = std::string_view::npos;
  for (size_t i = 0; i < line.size();) {
    const utils::Rune r = utils::DecodeRune(line, i);
    // A replacement character of size 1 marks a byte that failed to decode, and it counts as text.
    const bool white = !(r.cp == utils::kReplacementChar && r.size == 1) && u_isUWhiteSpace(static_cast<UChar32>(r.cp));
    if (white && start != std::string_view::npos) {
      out.push_back(line.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!white && start == std::string_view::npos) {
      start = i;
    }
    i += static_cast<size_t>(r.size);
  }
  // A field that runs to the end of the line has no white space after it to close it.
  if (start != std::string_view::npos) out.push_back(line.substr(start));
  return out;
}

}  // namespace lists
