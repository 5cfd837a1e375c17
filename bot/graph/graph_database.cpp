// The graph database exchange: endpoint aliases and URLs, the checked download of a missing graph, and the collection
// pass that offers local graphs the database asks for, on a client of its own.
#include "graph/graph_database.h"

#include <cstdio>
#include <cstring>

#include "console/config.h"
#include "console/control.h"
#include "console/endpoints.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "support/fatal.h"
#include "support/file.h"
#include "support/file_finder.h"
#include "support/http_client.h"
#include "support/path.h"
#include "support/random.h"
#include "support/ulz.h"
#include "support/url.h"

namespace bot {

namespace {

// Turns the URL settings into download, upload and collect addresses, fetches the current map's
// graph, and uploads local graphs that the database names. Install hooks Download and the
// old-format import into the data store and hands the graph a collection callable. Download reads
// the settings when it is called, whereas Collect works from inputs captured at Install, so a
// later change of the settings reaches it only through another Install. Both take a file or a name
// from outside only after checking it against local rules.
constexpr const char* kTrimmed = " \t\r\n\"'";
constexpr const char* kBlanks = " \t\r\n";

struct Preset {
  const char* variable;
  const char* builtIn;
};

// By kind; 0 and 5 have none.
const Preset kPresets[] = {
    {nullptr, nullptr},
    {"GraphGithubDownload", endpoints::kGraphGithubDownload},
    {"GraphRussiaWorker", endpoints::kGraphRussiaWorker},
    {"GraphWorkersUpload", endpoints::kGraphWorkersUpload},
    {"GraphLegacyBase", endpoints::kGraphLegacyBase},
};

// The kind is used unchecked as an index into kPresets, so an alias must carry one whose row is
// filled.
struct Alias {
  const char* name;
  int32_t kind;
};
const Alias kAliases[] = {
    {"github", GraphDatabase::Github},   {"russia", GraphDatabase::Russia}, {"ru", GraphDatabase::Russia},
    {"workers", GraphDatabase::Workers}, {"http", GraphDatabase::Legacy},   {"legacy", GraphDatabase::Legacy},
    {"pelko", GraphDatabase::Legacy},
};

// An empty custom variable falls back to the built-in address, so a preset cannot be switched off
// by blanking it.
String PresetValue(const char* variable, const char* builtIn) {
  String value = config().FetchCustomVariable(variable);
  if (value.empty()) value.assign(builtIn);
  return value;
}

bool DebugOn() {
  ConVar& debug = cv("debug");
  return debug.bound() && debug.int_value() >= 1;
}

// A variable that is not yet bound yields its default text, so the URL builders work before
// registration too.
const char* Text(const char* name) {
  ConVar& var = cv(name);
  return var.bound() ? var.text() : var.default_text();
}

// Blanks or control bytes inside a URL would change the request line.
bool SafeUrl(tstd::StringRef url) {
  for (size_t i = 0; i < url.length; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

// One download or upload of a client, with this transfer's own status.
bool TransferWith(tstd::HttpClient& client, bool upload, tstd::StringRef url, tstd::StringRef path, size_t maxDownload,
                  int* status) {
  // The size cap belongs to the client and outlives the call, so it is put back afterwards;
  // otherwise the next user of a shared client would inherit this transfer's limit.
  const size_t previous = client.max_download();
  client.set_max_download(maxDownload);
  const bool ok = upload ? client.upload(url, path) : client.download(url, path);
  if (status != nullptr) *status = client.last_status();
  client.set_max_download(previous);
  return ok;
}

// The size is tested before the buffer is allocated, so an oversized file costs no memory. A short
// read returns false, and out must then not be used.
bool ReadWhole(const String& path, size_t limit, tstd::Array<uint8_t>& out) {
  tstd::File file(path, "rb");
  if (!file.is_open() || file.size() > limit) return false;
  if (!out.resize(file.size())) tstd::fatal_error("Array: reserve failed");
  return file.read(out.data(), out.length()) == out.length();
}

void RemoveFile(const String& path) { std::remove(tstd::Path::native(path.view()).c_str()); }

}  // namespace

// Splits at the first slash: "@ru/maps" gives the name "ru" and the tail "/maps", which is
// appended to the preset's address. The name matches in any case. On false, kind and url are left
// as they were.
bool GraphDatabase::ResolveAlias(tstd::StringRef text, int32_t& kind, String& url) {
  if (text.empty() || text[0] != '@') return false;
  tstd::StringRef rest(text.data + 1, text.length - 1);
  const size_t slash = rest.find('/');
  String name(slash == tstd::npos ? rest : tstd::StringRef(rest.data, slash));
  tstd::StringRef tail =
      slash == tstd::npos ? tstd::StringRef() : tstd::StringRef(rest.data + slash, rest.length - slash);
  name.lowercase();
  for (const Alias& a : kAliases) {
    if (!name.equals(a.name)) continue;
    const Preset& p = kPresets[a.kind];
    url = PresetValue(p.variable, p.builtIn);
    url.append(tail);
    kind = a.kind;
    return true;
  }
  return false;
}

String GraphDatabase::NormalizeUrl(tstd::StringRef text, int32_t& kind) {
  tstd::StringRef t = text.trim(kTrimmed);
  if (t.empty()) return String();
  String url;
  if (ResolveAlias(t, kind, url)) {
    // A preset or tail holding blanks is refused like a written URL.
  } else if (t[0] == '@') {
    kind = UnknownAlias;
    return String();
  } else {
    kind = PlainUrl;
    if (t.find("://") == tstd::npos) url.assign("http://");
    url.append(t);
  }
  // Tested after the pieces are joined, so a preset taken from the configuration passes the same
  // check as typed text.
  if (!SafeUrl(url.view())) return String();
  return url;
}

String GraphDatabase::GetDownloadBase() {
  int32_t kind = PlainUrl;
  String base = NormalizeUrl(tstd::StringRef(Text("graph_url")), kind);
  // This alias downloads from a different address than the one it resolves to for uploads. The
  // replacement comes straight from the configuration and has not been through NormalizeUrl, so it
  // needs its own SafeUrl check.
  if (!base.empty() && kind == Russia) {
    base = PresetValue("GraphRussiaDownload", endpoints::kGraphRussiaDownload);
    if (!SafeUrl(base.view())) base.assign("");
  }
  return base;
}

String GraphDatabase::GetUploadBase() {
  int32_t kind = PlainUrl;
  return NormalizeUrl(tstd::StringRef(Text("graph_url_upload")), kind);
}

bool GraphDatabase::UsesTls() { return GetUploadBase().view().starts_with("https://"); }

String GraphDatabase::PercentEncode(tstd::StringRef text) {
  static const char kHex[] = "0123456789ABCDEF";
  String out;
  for (size_t i = 0; i < text.length; ++i) {
    // Unsigned, so that a byte of 0x80 or more shifts to an index of 8 to 15 and not to a negative
    // one. A space, 0x20, becomes "%20" and a slash, 0x2F, becomes "%2F".
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// The name is lowercased and then encoded, so "DE_Dust2" asks for graph/de_dust2.graph, and a
// slash in a name cannot add a path segment.
String GraphDatabase::BuildDownloadUrl(tstd::StringRef map) {
  const String base = GetDownloadBase();
  if (base.empty()) return String();
  String name(map);
  name.lowercase();
  String path;
  path.assignf("graph/%s.graph", PercentEncode(name.view()).c_str());
  return tstd::Url::join(base.view(), path.view());
}

String GraphDatabase::BuildCollectUrl(tstd::StringRef have) {
  // An upload base without https yields an empty URL, and Collect returns at once on that.
  if (!UsesTls()) return String();
  String base = GetUploadBase();
  // The collect address sits beside the upload one, so the seven characters of "/upload" are cut
  // off before "collect" is joined on.
  if (base.view().ends_with("/upload")) base.set_length(base.length() - 7);
  base.trim_right("/");
  String path("collect?have=");
  // The names arrive already encoded by CaptureCollectInputs; encoding the list here would also
  // change its separating commas.
  path.append(have);
  return tstd::Url::join(base.view(), path.view());
}

bool GraphDatabase::Transfer(bool upload, tstd::StringRef url, tstd::StringRef path, size_t maxDownload, int* status) {
  // The shared client is the server thread's alone, so its downloads never wait behind the worker's pass.
  return TransferWith(tstd::http_client(), upload, url, path, maxDownload, status);
}

// Each test makes the next one possible: the header must fit before it is read, the node count
// must be in range before it sizes the buffer, and the sizes must agree before anything is
// decompressed.
bool GraphDatabase::IsSoundGraphFile(const uint8_t* data, size_t size) {
  StorageHeader h{};
  if (data == nullptr || size < sizeof h) return false;
  // Copied out because the bytes carry no promise of the header's alignment.
  std::memcpy(&h, data, sizeof h);
  if (h.magic != kStorageMagic && h.magic != kStorageMagicOld) return false;
  if (h.length < kMinGraphNodes || h.length > kMaxNodes || (h.options & OptionGraph) == 0) return false;
  // The sign is tested before the cast, since a negative size would turn into a huge one. The
  // subtraction cannot wrap, as size was found to be at least the header's.
  if (h.compressedSize <= 0 || static_cast<size_t>(h.compressedSize) > size - sizeof h) return false;
  // The product is formed in 64 bits so that it cannot overflow, and equality makes the
  // decompressed data fill the node array exactly.
  const int64_t need = static_cast<int64_t>(h.length) * static_cast<int64_t>(sizeof(Node));
  if (h.uncompressedSize != need) return false;
  tstd::Array<Node> nodes;
  if (!nodes.resize_for_overwrite(static_cast<size_t>(h.length))) tstd::fatal_error("Array: reserve failed");
  if (tstd::ULZ::decompress(data + sizeof h, h.compressedSize, reinterpret_cast<uint8_t*>(nodes.data()),
                            h.uncompressedSize) != h.uncompressedSize)
    return false;
  for (size_t i = 0; i < nodes.length(); ++i)
    if (!DataStore::IsSoundNode(nodes[i], i, h.length)) return false;
  return true;
}

bool GraphDatabase::Download(const char* kindName) {
  Control& c = control();
  const String base = GetDownloadBase();
  if (DebugOn()) c.PrintReply("Graph download debug: url='%s' base='%s' tls=%d.", Text("graph_url"), base.c_str(), 1);
  if (base.empty()) {
    if (DebugOn()) c.PrintReply("Graph download skipped, downloads disabled or empty url.");
    return false;
  }
  const String path = DataStore::instance().BuildFilePath(StorageKind::Graph, false);
  // An empty file path also leaves the URL empty, so both failures take the same way out below.
  const String url = path.empty() ? String() : BuildDownloadUrl(tstd::StringRef(game().MapName()));
  if (url.empty()) {
    if (DebugOn()) c.PrintReply("Graph download skipped, empty download url for map '%s'.", game().MapName());
    return false;
  }
  // Nothing but a whole, sound graph file may become the map's graph.
  String part(path);
  part.append(".part");
  // Clears what an interrupted earlier download may have left under this name.
  RemoveFile(part);
  int status = tstd::HttpClient::kFileOrReply;
  bool ok = Transfer(false, url.view(), part.view(), kMaxGraphDownload, &status);
  if (ok) {
    tstd::Array<uint8_t> bytes;
    ok = ReadWhole(part, kMaxGraphDownload, bytes) && IsSoundGraphFile(bytes.data(), bytes.length());
    // The transfer itself succeeded, so its status would mislead in the message below; the failure
    // is reported as one of the file.
    if (!ok) status = tstd::HttpClient::kFileOrReply;
    // The rename comes last, so a failed transfer or check never touches the final path.
    ok = ok && std::rename(tstd::Path::native(part.view()).c_str(), tstd::Path::native(path.view()).c_str()) == 0;
  }
  if (!ok) {
    RemoveFile(part);
    c.PrintReply("Can't download '%s' from '%s' to '%s'... (%d).", kindName, url.c_str(), path.c_str(), status);
    if (status == tstd::HttpClient::kNoTransport) c.PrintReply("%s.", "https is unsupported by this build (no TLS)");
    return false;
  }
  c.PrintReply("%s file '%s' successfully downloaded. Processing...", kindName, path.c_str());
  return true;
}

tstd::Array<String> GraphDatabase::WantedNames(tstd::StringRef reply, const tstd::Array<String>& have,
                                               tstd::StringRef currentMap) {
  // Only the reply's first line counts. With local graphs aaa and bbb and aaa as the current map,
  // the reply "BBB, aaa, bbb" yields just bbb: the first piece matches in any case, the second is
  // the current map and the third is already taken.
  size_t end = 0;
  while (end < reply.length && reply[end] != '\n' && reply[end] != '\r') ++end;
  tstd::Array<String> out;
  tstd::Array<bool> taken;
  if (!taken.resize(have.length())) tstd::fatal_error("Array: reserve failed");
  for (const String& piece : tstd::StringRef(reply.data, end).split(",")) {
    const tstd::StringRef name = piece.view().trim(kBlanks);
    if (name.empty() || tstd::Strings::iequals(name, currentMap)) continue;
    // Only a name of the local list may become a path; the reply's own text never does.
    for (size_t i = 0; i < have.length(); ++i) {
      if (taken[i] || !tstd::Strings::iequals(name, have[i].view())) continue;
      taken[i] = true;
      if (!out.push(have[i])) tstd::fatal_error("Array: reserve failed");
      break;
    }
  }
  return out;
}

GraphDatabase::CollectInputs GraphDatabase::CaptureCollectInputs() {
  CollectInputs in;
  DataStore& store = DataStore::instance();
  in.graphFolder = store.BuildFilePath(StorageKind::Graph, false, true);
  in.currentMap.assign(game().MapName());
  in.currentMap.lowercase();
  in.uploadBase = GetUploadBase();
  String have;
  String pattern = DataStore::JoinPath(in.graphFolder.view(), "*.graph");
  for (tstd::FileFinder finder(pattern.view()); finder.valid(); finder.advance()) {
    tstd::StringRef entry = finder.current_name();
    const size_t dot = entry.find('.');
    tstd::StringRef name(entry.data, dot == tstd::npos ? entry.length : dot);
    // A name refused here enters neither list, so the database cannot ask for it later.
    if (!DataFolder::IsSafeMapName(name)) continue;
    if (!in.have.push(String(name))) tstd::fatal_error("Array: reserve failed");
    if (!have.empty()) have.push_back(',');
    // The query gets the encoded name while in.have keeps the plain one, which WantedNames
    // compares with and Collect builds file paths from.
    have.append(PercentEncode(name));
  }
  in.collectUrl = BuildCollectUrl(have.view());
  String reply;
  // A name of its own, so servers sharing the data folder never meet in it.
  tstd::Random random;
  reply.assignf("collect-%08x.reply", static_cast<unsigned>(random.next()));
  in.replyPath = DataStore::JoinPath(data_folder().GetDataFolder().view(), "data", reply.view());
  in.caBundle = Game::GetCaBundlePath(data_folder().GetDataFolder());
  in.userAgent = tstd::http_client().user_agent();
  return in;
}

// Asks the database which of the local graphs it wants and uploads those that qualify. It reports
// nothing: a failed request or an unreadable reply just ends the pass.
void GraphDatabase::Collect(const CollectInputs& in) {
  if (in.collectUrl.empty() || in.have.empty()) return;
  // The network check of the shared client still decides whether the network may be used.
  if (tstd::http_client().connectivity() != tstd::HttpClient::kReachable) return;
  tstd::HttpClient client;
  client.startup("", "");
  client.set_user_agent(in.userAgent.view());
  client.load_ca_bundle(in.caBundle.view());
  // Removed before the request so that no stale reply can be read, and again after reading so that
  // none stays behind.
  RemoveFile(in.replyPath);
  int status = 0;
  const bool ok = TransferWith(client, false, in.collectUrl.view(), in.replyPath.view(), kMaxCollectReply, &status);
  tstd::Array<uint8_t> bytes;
  const bool read = ok && ReadWhole(in.replyPath, kMaxCollectReply, bytes);
  RemoveFile(in.replyPath);
  if (!read) return;
  const tstd::StringRef reply(reinterpret_cast<const char*>(bytes.data()), bytes.length());
  String target(in.uploadBase);
  target.trim_right("/");
  for (const String& name : WantedNames(reply, in.have, in.currentMap.view())) {
    String file;
    file.assignf("%s.graph", name.c_str());
    const String path = DataStore::JoinPath(in.graphFolder.view(), file.view());
    StorageHeader h{};
    {
      // The inner scope closes the file before the upload opens it by path.
      tstd::File graph(path, "rb");
      if (!graph.is_open() || graph.read(&h, sizeof h) != sizeof h) continue;
    }
    if (h.magic != kStorageMagic && h.magic != kStorageMagicOld) continue;
    // Only graphs without the analysed option and with more than kMinCollectNodes nodes are sent.
    if ((h.options & OptionAnalyzed) != 0 || h.length <= kMinCollectNodes) continue;
    int ignored = 0;
    // The result is ignored, so one failed upload does not keep the remaining names from being
    // tried.
    TransferWith(client, true, target.view(), path.view(), kMaxGraphDownload, &ignored);
  }
}

void GraphDatabase::Install() {
  DataStore::Seams& seams = DataStore::instance().seams;
  seams.download = [](const char* kindName, const String&) { return Download(kindName); };
  seams.importOldFormat = [] { return graph().ImportOldFormat(); };
  // The pass may run on a worker: what it needs of the settings is taken now, on the server thread. The load
  // starts it only while collectBusy is clear.
  graph().collectOnline = [inputs = CaptureCollectInputs()] {
    graph().collectBusy.store(true);
    Collect(inputs);
  };
}

}  // namespace bot
