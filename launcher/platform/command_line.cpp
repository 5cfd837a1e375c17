// Quoting that survives the Windows splitter byte for byte.
#include "platform/command_line.h"

namespace launcher {

// No quoting is done here, since each element reaches the program as one argument, blanks and
// empty texts included.
std::vector<std::string> browser_argv(const StartRequest& request) {
  std::vector<std::string> argv{request.program};
  if (request.enable_auto) argv.emplace_back(kEnableAutoFlag);
  argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
  return argv;
}

std::string quote_argument(std::string_view arg) {
  std::string out = "\"";
  // Backslashes are held back as a count, because only the next character tells whether they must
  // be doubled.
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // For a\"b the one held backslash becomes three, which read back as one backslash and a
      // plain quote.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Doubled so that the closing quote stays a quote.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

// The program path gets plain quotes without escapes, because the splitter reads none there. It
// must therefore contain no quote itself.
std::string build_command_line(const StartRequest& request) {
  std::string line = "\"";
  line += request.program;
  line += '"';
  if (request.enable_auto) {
    line += ' ';
    line += kEnableAutoFlag;
  }
  for (const auto& arg : request.arguments) {
    line += ' ';
    line += quote_argument(arg);
  }
  return line;
}

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> args;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  const std::size_t n = line.size();

  // The program name knows no escapes.
  std::string program;
  if (i < n && line[i] == '"') {
    ++i;
    while (i < n && line[i] != '"') program += line[i++];
    if (i < n) ++i;
  } else {
    while (i < n && !blank(line[i])) program += line[i++];
  }
  // Added even when empty, so the result has at least one element.
  args.push_back(program);

  while (true) {
    while (i < n && blank(line[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !blank(line[i]))) {
      const char c = line[i];
      if (c == '\\') {
        std::size_t run = 0;
        while (i < n && line[i] == '\\') {
          ++run;
          ++i;
        }
        if (i < n && line[i] == '"') {
          // Three backslashes and a quote give one backslash and a plain quote. After an even run
          // the quote is left for the next pass, where it opens or closes quoting.
          arg.append(run / 2, '\\');
          if (run % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(run, '\\');
        }
        continue;
      }
      if (c == '"') {
        // Inside quotes a doubled quote stands for one and quoting goes on, so "a""b" gives a"b.
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace launcher
