// The library's export surface: the dynamic symbols, the client table and the shared empty operation.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "tests/library_fixture.h"

namespace {

// Checks the built client library from outside: which symbols it exports, what its table-filling
// function writes, and how it behaves before initialisation and after unloading. The name lists
// here are the expected side. The symbol test joins them and compares the result with what nm
// reports, while the other tests look names up in the loaded library and compare addresses. Adding
// or removing an export therefore means changing these lists, and a change to the table's layout
// means changing the slot list as well.
const std::set<std::string> kPlainExports = {
    "F",
    "Initialize",
    "CreateInterface",
    "HUD_GetRenderInterface",
    "HUD_MobilityInterface",
    "HUD_Init",
    "HUD_VidInit",
    "HUD_Redraw",
    "HUD_UpdateClientData",
    "HUD_Reset",
    "HUD_PlayerMove",
    "HUD_PlayerMoveInit",
    "HUD_PlayerMoveTexture",
    "IN_MouseEvent",
    "IN_ClientLookEvent",
    "IN_ClientMoveEvent",
    "IN_ActivateMouse",
    "IN_DeactivateMouse",
    "IN_ClearStates",
    "IN_Accumulate",
    "HUD_ChatInputPosition",
    "CL_CreateMove",
    "CL_IsThirdPerson",
    "CL_CameraOffset",
    "KB_Find",
    "CAM_Think",
    "V_CalcRefdef",
    "HUD_AddEntity",
    "HUD_CreateEntities",
    "HUD_DrawNormalTriangles",
    "HUD_DrawTransparentTriangles",
    "HUD_StudioEvent",
    "HUD_PostRunCmd",
    "HUD_Shutdown",
    "HUD_TxferLocalOverrides",
    "HUD_ProcessPlayerState",
    "HUD_TxferPredictionData",
    "Demo_ReadBuffer",
    "HUD_ConnectionlessPacket",
    "HUD_GetHullBounds",
    "HUD_Frame",
    "HUD_Key_Event",
    "HUD_TempEntUpdate",
    "HUD_GetUserEntity",
    "HUD_VoiceStatus",
    "HUD_DirectorMessage",
    "HUD_GetStudioModelInterface",
    "HUD_GetPlayerTeam",
};

// Decorated member names and what they stand for.
const std::pair<const char*, const char*> kMemberExports[] = {
    {"_ZN15CBasePlayerItem20AttemptToMaterializeEv", "CBasePlayerItem::AttemptToMaterialize()"},
    {"_ZN8CGrenade7C4TouchEP11CBaseEntity", "CGrenade::C4Touch(CBaseEntity*)"},
    {"_ZN15CBasePlayerAmmo12DefaultTouchEP11CBaseEntity", "CBasePlayerAmmo::DefaultTouch(CBaseEntity*)"},
    {"_ZN15CBasePlayerItem12DefaultTouchEP11CBaseEntity", "CBasePlayerItem::DefaultTouch(CBaseEntity*)"},
    {"_ZN15CBasePlayerItem11DestroyItemEv", "CBasePlayerItem::DestroyItem()"},
    {"_ZN15CBasePlayerItem9FallThinkEv", "CBasePlayerItem::FallThink()"},
    {"_ZN15CBasePlayerAmmo11MaterializeEv", "CBasePlayerAmmo::Materialize()"},
    {"_ZN15CBasePlayerItem11MaterializeEv", "CBasePlayerItem::Materialize()"},
    {"_ZN11CBaseEntity10SUB_RemoveEv", "CBaseEntity::SUB_Remove()"},
    {"_ZN6CKnife5SmackEv", "CKnife::Smack()"},
    {"_ZN11CBaseEntity17SUB_CallUseToggleEv", "CBaseEntity::SUB_CallUseToggle()"},
    {"_ZN6CKnife10SwingAgainEv", "CKnife::SwingAgain()"},
};

// Runs nm on the library and collects the third column of its output. If the pipe cannot be
// opened, or nm prints nothing, the set is empty and the caller's comparison fails instead of
// passing by accident.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::set<std::string> symbols;
  // Imported symbols are left out by the defined-only option, since they have no address and are
  // not part of what the library offers. The quotes keep a path with spaces in one piece.
  std::string command = "nm -D --defined-only '" + path + "'";
  // The deleter is pclose, which a popen stream needs instead of fclose; it also waits for the
  // child process to end.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return symbols;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe.get())) {
    char address[64], type[8], name[900];
    // The widths are one less than the buffers to leave room for the terminating zero. Lines
    // without all three fields are skipped.
    if (std::sscanf(line, "%63s %7s %899s", address, type, name) == 3) symbols.insert(name);
  }
  return symbols;
}

}  // namespace

using LibraryExports = CLibraryTest;

// Equality works both ways: a missing entry point fails, and so does a helper that leaks out
// because its visibility was not restricted.
TEST_F(LibraryExports, DynamicSymbolsAreExactlyTheEntryPoints) {
  std::set<std::string> expected = kPlainExports;
  for (const auto& member : kMemberExports) expected.insert(member.first);
  EXPECT_EQ(DefinedDynamicSymbols(HUDCLIENT_PATH), expected);
}

// Guards the hand-written pairs against typing errors by demangling the first half, then checks
// that the loaded library really has the symbol.
TEST_F(LibraryExports, MemberExportsDemangleToTheirMembers) {
  for (const auto& [mangled, readable] : kMemberExports) {
    int status = 0;
    // With no buffer passed in, the demangler allocates the result with malloc, so it has to be
    // released with free and not delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    // This stops the test on a failed demangle, because the result would then be null and not a
    // string to compare.
    ASSERT_EQ(status, 0) << mangled;
    EXPECT_STREQ(demangled.get(), readable);
    EXPECT_NE(lib.Symbol(mangled), nullptr) << mangled;
  }
}

TEST_F(LibraryExports, FWritesAllSlotsWithTheExportsOfTheSameName) {
  ClientFuncTable table;
  // The filler makes untouched slots recognisable. Without it, the null expected in slot 42 could
  // be a leftover instead of something F wrote.
  std::memset(&table, 0xAB, sizeof table);
  Export<ClientTableFillFn>("F")(&table);

  // Viewing the table as an array of pointers relies on its holding nothing but pointer-sized
  // slots, so that the index matches the position.
  void* const* slots = reinterpret_cast<void* const*>(&table);
  // Position is the slot number. A null entry means that the name loop skips the slot: 9, 10, 12,
  // 13 and 40 are compared with the empty operation instead, and 42 has to be null.
  const char* named[kClientTableSlots] = {"Initialize",
                                          "HUD_Init",
                                          "HUD_VidInit",
                                          "HUD_Redraw",
                                          "HUD_UpdateClientData",
                                          "HUD_Reset",
                                          "HUD_PlayerMove",
                                          "HUD_PlayerMoveInit",
                                          "HUD_PlayerMoveTexture",
                                          nullptr,
                                          nullptr,
                                          "IN_MouseEvent",
                                          nullptr,
                                          nullptr,
                                          "CL_CreateMove",
                                          "CL_IsThirdPerson",
                                          "CL_CameraOffset",
                                          "KB_Find",
                                          "CAM_Think",
                                          "V_CalcRefdef",
                                          "HUD_AddEntity",
                                          "HUD_CreateEntities",
                                          "HUD_DrawNormalTriangles",
                                          "HUD_DrawTransparentTriangles",
                                          "HUD_StudioEvent",
                                          "HUD_PostRunCmd",
                                          "HUD_Shutdown",
                                          "HUD_TxferLocalOverrides",
                                          "HUD_ProcessPlayerState",
                                          "HUD_TxferPredictionData",
                                          "Demo_ReadBuffer",
                                          "HUD_ConnectionlessPacket",
                                          "HUD_GetHullBounds",
                                          "HUD_Frame",
                                          "HUD_Key_Event",
                                          "HUD_TempEntUpdate",
                                          "HUD_GetUserEntity",
                                          "HUD_VoiceStatus",
                                          "HUD_DirectorMessage",
                                          "HUD_GetStudioModelInterface",
                                          nullptr,
                                          "HUD_GetPlayerTeam",
                                          nullptr};
  void* empty = lib.Symbol("IN_ActivateMouse");
  // Stops here if the lookup failed; otherwise null slots would match a null address and the next
  // check would pass for the wrong reason.
  ASSERT_NE(empty, nullptr);
  for (int slot : {9, 10, 12, 13, 40}) EXPECT_EQ(slots[slot], empty) << "slot " << slot;
  for (int slot = 0; slot < kClientTableSlots; ++slot) {
    if (named[slot]) {
      EXPECT_EQ(slots[slot], lib.Symbol(named[slot])) << "slot " << slot << " " << named[slot];
    }
  }
  EXPECT_EQ(slots[42], nullptr);
}

// Compares addresses, not behaviour: separate functions with equally empty bodies would fail here
// unless they were merged into one.
TEST_F(LibraryExports, TheEmptyOperationIsOneFunctionUnderEveryName) {
  void* empty = lib.Symbol("IN_ActivateMouse");
  for (const char* name : {"IN_DeactivateMouse", "IN_ClearStates", "IN_Accumulate", "HUD_ChatInputPosition"})
    EXPECT_EQ(lib.Symbol(name), empty) << name;
  // Takes the first ten member pairs and leaves out the last two, so the order of that list
  // matters. A new pair placed ahead of those two shifts which names are expected to share the
  // address.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(lib.Symbol(kMemberExports[i].first), empty) << kMemberExports[i].second;
}

// Calls the entry points without starting the library, so no engine functions have been handed
// over through Initialize. Each must cope with that, and those whose results are checked still
// return 1.
TEST_F(LibraryExports, EntryPointsBeforeInitializeCallNothingOfTheEngine) {
  lib.table.hudInit();
  EXPECT_EQ(lib.table.hudVidInit(), 1);
  EXPECT_EQ(lib.table.hudRedraw(1.0f, 0), 1);
  ClientDataRecord data{};
  EXPECT_EQ(lib.table.hudUpdateClientData(&data, 1.0f), 1);
  lib.table.hudFrame(1.0);
  lib.table.hudVoiceStatus(3, 1);
  uint8_t demo[8] = {1, 0, 0, 0, 0, 0, 0x20, 0x42};
  lib.table.demoReadBuffer(sizeof demo, demo);
  EXPECT_EQ(lib.table.hudKeyEvent(1, 13, "+attack"), 1);
  lib.table.hudShutdown();
  // An empty log covers all the calls above at once, so a logged engine call from any of them
  // fails the test here.
  EXPECT_TRUE(engine.log.All().empty());
}

// A loader may keep a library mapped after its handle is closed, for instance while references or
// unique symbols remain, so the mapping itself is checked. Starting it first makes the unload
// follow real use, and shutdown has to come before it, while the table still points at mapped
// code.
TEST_F(LibraryExports, UnloadingReallyUnmapsTheLibrary) {
  ASSERT_TRUE(lib.Start(engine));
  lib.table.hudShutdown();
  lib.Unload();
  EXPECT_FALSE(lib.StillMapped());
}
