// Fuzz entry: the readers of the data folder's files, and a write-read round
// trip of whatever they accept.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "internal/config/store/records.h"

namespace {

// Hands the same input to each of the five decoders. Whatever one accepts is written with
// WriteJSON and decoded again; an encoding error, a refused second decode or an unequal value
// aborts, which the fuzzer reports as a crash.
template <class T, class Decode>
void roundTrip(std::string_view text, Decode decode) {
  T first{};
  // Refused input is an ordinary outcome and ends the round quietly.
  if (decode(text, first) != nullptr) return;
  store::JsonWriter w;
  WriteJSON(w, first);
  store::JsonWriter::Result out = w.Finish();
  if (out.err) std::abort();
  T second{};
  if (decode(out.text, second) != nullptr || !(second == first)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  roundTrip<std::vector<std::string>>(text, store::DecodeFavorites);
  roundTrip<std::vector<store::HistoryEntry>>(text, store::DecodeHistory);
  roundTrip<store::InstanceInfo>(text, store::DecodeInstance);
  roundTrip<store::MasterCache>(text, store::DecodeMasterCache);
  roundTrip<store::RatingCache>(text, store::DecodeRatingCache);
  return 0;
}
