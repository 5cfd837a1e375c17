// A fresh test engine and a fresh load of the built library for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "tests/testengine/client_library.h"
#include "tests/testengine/test_engine.h"

class CLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    engine.Reset();
    ASSERT_TRUE(lib.Load()) << lib.Error();
    lib.FillTable();
  }

  void TearDown() override {
    EXPECT_EQ(engine.files.Outstanding(), 0u) << "game files loaded and never freed";
    lib.Unload();
  }

  // The HUD sprite list every game ships, enough for the number sprites.
  void AddHudSprites() {
    engine.files.Add("sprites/hud.txt",
                     "7\n"
                     "number_0 320 320hud7 0 0 12 16\n"
                     "number_0 640 640hud7 0 0 20 24\n"
                     "number_1 640 640hud7 20 0 20 24\n"
                     "radar 640 radar 0 0 128 128\n"
                     "radaropaque 640 radar 0 0 128 128\n"
                     "bucket1 640 640hud1 0 0 20 20\n"
                     "selection 640 640hud3 0 0 170 45\n");
  }

  template <class Fn>
  Fn Export(const char* name) {
    auto fn = lib.Get<Fn>(name);
    EXPECT_NE(fn, nullptr) << name << " is not exported";
    return fn;
  }

  CTestEngine& engine = TestEngine();
  CClientLibrary lib{HUDCLIENT_PATH};
};
