// A stand-in for another server module: it knows GetBotAPI and the slot numbers of the two tables, nothing more.
#include "api_client.h"

namespace api_client {
namespace {

// Calls entry `slot` of the object's table, with the object as the first argument.
template <int Slot, class R, class... A>
R Call(void* object, A... args) {
  // The object must start with a pointer to its function table, as C++ objects with virtual
  // methods do on this platform. It is read without a check, so a null object is not allowed.
  void** table = *static_cast<void***>(object);
  // The cast takes R and A on trust: the object stands in for the hidden this argument, and a
  // signature that differs from the real method still compiles but passes the wrong arguments.
  return reinterpret_cast<R (*)(void*, A...)>(table[Slot])(object, args...);
}

// A missing export gives null, just like a refused version, so the caller has one result to test.
void* Get(GetBotApiFn get_bot_api, int32_t version) { return get_bot_api != nullptr ? get_bot_api(version) : nullptr; }

// Entries are matched to the fields of Client by position, so both lists must keep the same order.
// The compiler catches a shift only where the signatures differ: slots 20 and 21 could be swapped
// unnoticed. After slot 64 the numbers start again at 0, because the last four entries index the
// chat object's own table.
const Client kClient = {
    &Get,
    &Call<0, void, bool>,
    &Call<1, const char*>,
    &Call<2, bool>,
    &Call<3, bool, int32_t>,
    &Call<4, int32_t, const float*>,
    &Call<5, bool, int32_t>,
    &Call<6, const float*, int32_t>,
    &Call<7, int32_t, int32_t>,
    &Call<8, void, int32_t, int32_t>,
    &Call<9, int32_t, int32_t>,
    &Call<10, void, int32_t, const float*>,
    &Call<11, bool>,
    &Call<12, int32_t, int32_t>,
    &Call<13, const float*, int32_t>,
    &Call<14, int32_t, int32_t>,
    &Call<15, int32_t, int32_t>,
    &Call<16, int32_t, int32_t, int32_t>,
    &Call<17, int32_t, int32_t>,
    &Call<18, int32_t, int32_t>,
    &Call<19, bool, int32_t, int32_t>,
    &Call<20, int32_t, int32_t>,
    &Call<21, int32_t, int32_t>,
    &Call<22, int32_t, int32_t>,
    &Call<23, int32_t>,
    &Call<24, int32_t, int32_t>,
    &Call<25, int32_t, int32_t>,
    &Call<26, int32_t, int32_t>,
    &Call<27, bool, int32_t>,
    &Call<28, const float*, int32_t>,
    &Call<29, bool, int32_t>,
    &Call<30, float, int32_t>,
    &Call<31, const float*, int32_t>,
    &Call<32, int32_t, int32_t>,
    &Call<33, bool, int32_t>,
    &Call<34, int32_t, const float*, float>,
    &Call<35, int32_t, const float*, float>,
    &Call<36, int32_t, const float*, float>,
    &Call<37, bool, int32_t, int32_t>,
    &Call<38, float, int32_t, int32_t>,
    &Call<39, int32_t>,
    &Call<40, float, int32_t>,
    &Call<41, float, int32_t>,
    &Call<42, int32_t, int32_t>,
    &Call<43, int32_t, int32_t, int32_t>,
    &Call<44, int32_t, int32_t, int32_t>,
    &Call<45, int32_t, int32_t>,
    &Call<46, const char*>,
    &Call<47, const char*>,
    &Call<48, bool, const char*, int32_t, int32_t, int32_t>,
    &Call<49, void, int32_t, uint8_t>,
    &Call<50, uint8_t, int32_t>,
    &Call<51, int32_t, int32_t, int32_t>,
    &Call<52, void, int32_t, const float*>,
    &Call<53, int32_t>,
    &Call<54, bool, int32_t, bool>,
    &Call<55, bool, int32_t>,
    &Call<56, bool, int32_t>,
    &Call<57, bool, int32_t>,
    &Call<58, bool, int32_t, bool, bool>,
    &Call<59, bool, int32_t, int32_t>,
    &Call<60, const char*, int32_t>,
    &Call<61, int32_t>,
    &Call<62, bool, int32_t>,
    &Call<63, void, EventCallback>,
    &Call<64, void*>,
    &Call<0, void, bool>,
    &Call<1, bool, int32_t, const char*, bool, bool>,
    &Call<2, bool, int32_t, int32_t>,
    &Call<3, int32_t, int32_t>,
};

}  // namespace
}  // namespace api_client

// C linkage keeps the name unmangled, so that dlsym finds it under kClientExport, and default
// visibility exports it even in a build that hides symbols.
extern "C" __attribute__((visibility("default"))) const api_client::Client* trevin_api_client() {
  // Points to a constant inside this module: the caller does not free it and must not use it after
  // unloading the module.
  return &api_client::kClient;
}
