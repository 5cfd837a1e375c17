// GraphDatabase: the graph database's endpoints (base URLs and preset aliases), its request URLs, the download of a
// missing graph and the collection pass's pieces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/names.h"
#include "support/array.h"
#include "support/string.h"

namespace bot {

class GraphDatabase {
 public:
  // What a configured base turned out to be.
  enum Kind : int32_t { PlainUrl = 0, Github = 1, Russia = 2, Workers = 3, Legacy = 4, UnknownAlias = 5 };

  static constexpr size_t kMaxGraphDownload = size_t{2} << 20;  // no graph file comes near it
  static constexpr size_t kMaxCollectReply = size_t{64} << 10;
  static constexpr int32_t kMinCollectNodes = 48;  // smaller graphs are not offered

  // False when the text does not start with "@" or names no alias; else the preset followed by the tail.
  static bool ResolveAlias(tstd::StringRef text, int32_t& kind, String& url);
  // The base URL of a configured value; empty: disabled (also for a value holding blanks or control bytes).
  static String NormalizeUrl(tstd::StringRef text, int32_t& kind);
  static String GetDownloadBase();
  static String GetUploadBase();
  static bool UsesTls();
  // Empty when downloads are disabled; the map name is lower-cased and percent-encoded.
  static String BuildDownloadUrl(tstd::StringRef map);
  // Empty unless the upload base uses HTTPS.
  static String BuildCollectUrl(tstd::StringRef have);
  // The loader's fallback: the current map's graph into the data folder, kept only when it is a sound graph file.
  static bool Download(const char* kindName);

  // One download or upload of the shared client, with this transfer's own status; server thread only.
  static bool Transfer(bool upload, tstd::StringRef url, tstd::StringRef path, size_t maxDownload, int* status);
  static bool Upload(tstd::StringRef url, tstd::StringRef path, int* status) {
    return Transfer(true, url, path, kMaxGraphDownload, status);
  }

  // Whether bytes are a whole graph file the loader will take: header, sizes, a full decode and the node checks.
  static bool IsSoundGraphFile(const uint8_t* data, size_t size);
  // Bytes as an URL path segment: everything but letters, digits and "-._~" as %XX.
  static String PercentEncode(tstd::StringRef text);
  // The names a collect reply asks for that are in the local list, are not the current map, each once.
  static tstd::Array<String> WantedNames(tstd::StringRef reply, const tstd::Array<String>& have,
                                         tstd::StringRef currentMap);

  // What the collection pass needs, taken on the server thread so the worker reads no live settings.
  struct CollectInputs {
    String uploadBase;   // as configured, normalised
    String collectUrl;   // empty: nothing to do
    String graphFolder;  // file-system form
    String replyPath;    // where the reply is stored for the moment
    String currentMap;   // lower case
    String caBundle;     // the trust anchors the pass's own client loads
    String userAgent;
    tstd::Array<String> have;
  };
  static CollectInputs CaptureCollectInputs();
  static void Collect(const CollectInputs& inputs);

  // Fills the graph loader's seams (download, older format, collection pass) for this level.
  static void Install();
};

}  // namespace bot
