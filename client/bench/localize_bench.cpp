// Localised-text lookup against a standard hash map on the same keys, and loading a 5,000-key UTF-16 file.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/localize.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// Compares Localize_Lookup with std::unordered_map over the same 5000 generated keys, and times a
// full dictionary load. The file is built in memory as UTF-16 and handed to the quiet engine, from
// which Localize_AddToDict is expected to read it. Both lookup loops walk their keys in insertion
// order and wrap round.
constexpr int kKeys = 5000;

// 7919 shares no factor with 100000, so the 5000 numbers are distinct but out of order: i = 13
// gives 102947 % 100000 = 2947. The largest product, 39587081, fits an int.
std::string Key(int i) { return "Dunmark_Key_" + std::to_string(i * 7919 % 100000); }

std::string Utf16File() {
  std::u16string text = u"\"lang\"\n{\n\"Language\" \"English\"\n\"Tokens\"\n{\n";
  for (int i = 0; i < kKeys; ++i) {
    std::string key = Key(i);
    std::string number = std::to_string(i);
    // Widening char by char is right just because keys and numbers are ASCII.
    text += u"\"" + std::u16string(key.begin(), key.end()) + u"\" \"Text \u0416\u0905 number " +
            std::u16string(number.begin(), number.end()) + u"\"\n";
  }
  text += u"}\n}\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    // Low byte first, to match the FF FE mark: U+0416 is stored as 16 04.
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

void LoadDictionary() {
  // Static, so the bytes handed to SetFile outlive this call and are built once.
  static const std::string file = Utf16File();
  QuietEngine_StartHud();
  g_localizeDict.Clear();
  QuietEngine().SetFile(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  Localize_AddToDict("corvel", "english");
}

void BM_LocalizeLookup(benchmark::State& state) {
  LoadDictionary();
  std::vector<std::string> keys;
  for (int i = 0; i < kKeys; ++i) keys.push_back("#" + Key(i));
  // Find takes the key without the leading # that Localize_Lookup is given, hence the + 1.
  if (g_localizeDict.Find(keys[0].c_str() + 1) < 0) state.SkipWithError("the dictionary did not load");
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Localize_Lookup(keys[i].c_str()));
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_LocalizeLookup);

void BM_UnorderedMapLookup(benchmark::State& state) {
  std::unordered_map<std::string, std::string> map;
  std::vector<std::string> keys;
  for (int i = 0; i < kKeys; ++i) {
    map[Key(i)] = "Text number " + std::to_string(i);
    keys.push_back(Key(i));
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(keys[i]));
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_UnorderedMapLookup);

void BM_LoadUtf16File5000Keys(benchmark::State& state) {
  for (auto _ : state) LoadDictionary();
  state.counters["keys"] = g_localizeDict.Count();
}
BENCHMARK(BM_LoadUtf16File5000Keys)->Unit(benchmark::kMillisecond);

}  // namespace
