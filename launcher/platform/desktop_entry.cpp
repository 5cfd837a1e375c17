// Reading and merging key files line by line, so a user's own lines survive.
#include "platform/desktop_entry.h"

namespace launcher {
namespace {

// Edits key files as plain text: the text is cut into lines, each line is classed as a group
// header, a key line or something else, and lookups and merges act on those lines. The helpers
// return views into the caller's text, which must outlive them, while the public functions return
// owned strings. find_value and set_value handle raw values and leave escaping to the caller. A
// command goes through exec_quote first and escape_value second, and reading it back with
// unescape_value undoes only the second step.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A final line break adds no empty last line: "a\nb\n" and "a\nb" both give a and b. A '\r' stays
// on its line, so set_value can write untouched lines back with it.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    if (nl == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, nl));
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// The group name of a header line, none for any other line.
std::optional<std::string_view> group_of(std::string_view line) {
  line = trim(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return line.substr(1, line.size() - 2);
}

// The key of a "key=value" line, none for comments and other lines.
std::optional<std::string_view> key_of(std::string_view line) {
  const auto t = trim(line);
  if (t.empty() || t.front() == '#' || t.front() == '[') return std::nullopt;
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return trim(t.substr(0, eq));
}

// Meant for lines that key_of accepted. Without an '=' the npos + 1 wraps to 0 and the whole line
// comes back.
std::string_view value_of(std::string_view line) {
  const auto t = trim(line);
  return trim(t.substr(t.find('=') + 1));
}

}  // namespace

std::string exec_quote(std::string_view arg) {
  std::string out = "\"";
  for (const char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

std::string escape_value(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // value_of trims the raw value, so a leading blank would be lost on reading unless it is
      // written as \s.
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += c;
    }
  }
  return out;
}

std::string unescape_value(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept; the test also keeps the ++i
    // below inside the value.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default:  // not an escape of the format: keep both characters
        out += '\\';
        out += value[i];
    }
  }
  return out;
}

std::optional<std::string> find_value(std::string_view text, std::string_view group, std::string_view key) {
  bool in_group = false;
  bool seen_group = false;
  for (const auto line : split_lines(text)) {
    if (const auto g = group_of(line)) {
      if (seen_group) return std::nullopt;  // only the first group of that name counts
      in_group = *g == group;
      seen_group = in_group;
      continue;
    }
    // An empty optional never equals key, so comments and blank lines fall through. The match is
    // exact: "Exec[de]" is not "Exec".
    if (in_group && key_of(line) == key) return std::string(value_of(line));
  }
  return std::nullopt;
}

std::string set_value(std::string_view text, std::string_view group, std::string_view key, std::string_view value) {
  const std::string entry = std::string(key) + "=" + std::string(value);
  std::vector<std::string> lines;
  for (const auto line : split_lines(text)) lines.emplace_back(line);

  std::size_t start = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (group_of(lines[i]) == group) {
      start = i;
      break;
    }
  }
  if (start == lines.size()) {
    // One blank line sets the new group apart, unless the text is empty or already ends in a blank
    // line.
    if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
    std::string header = "[";
    header += group;
    header += ']';
    lines.push_back(std::move(header));
    lines.push_back(entry);
  } else {
    bool placed = false;
    // Follows the last non-blank line of the group, so a new key lands before the blank lines that
    // lead to the next group. With the header at 0, an entry at 1 and a blank at 2, it ends as 2.
    std::size_t insert_at = start + 1;
    for (std::size_t i = start + 1; i < lines.size() && !group_of(lines[i]);) {
      if (key_of(lines[i]) == key) {
        if (placed) {  // a repeated key would contradict the one just set
          // The next line moves into position i, so i must not advance here.
          lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
          continue;
        }
        lines[i] = entry;
        placed = true;
      }
      if (!trim(lines[i]).empty()) insert_at = i + 1;
      ++i;
    }
    if (!placed) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at), entry);
  }

  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

std::vector<std::string> split_list(std::string_view value) {
  std::vector<std::string> items;
  while (!value.empty()) {
    const auto semi = value.find(';');
    // Without a further ';' semi is npos and substr takes the rest, so the last entry needs no
    // closing ';'.
    const auto item = trim(value.substr(0, semi));
    if (!item.empty()) items.emplace_back(item);
    if (semi == std::string_view::npos) break;
    value.remove_prefix(semi + 1);
  }
  return items;
}

std::string scheme_desktop_entry(std::string_view exec, std::string_view icon) {
  std::string out = "[Desktop Entry]\n";
  out += "Type=Application\n";
  out += "Name=Vantor\n";
  out += "Comment=URL:Vantor\n";
  out += "Icon=" + escape_value(icon) + "\n";
  // exec arrives already quoted as a command; escape_value adds the file's own layer, so one
  // backslash in a path is stored as four.
  out += "Exec=" + escape_value(exec) + "\n";
  out += "Terminal=false\n";
  out += "NoDisplay=true\n";
  out += "MimeType=x-scheme-handler/vtr;\n";
  return out;
}

}  // namespace launcher
