// A scripted game server of the tests' own: one server of the fake farm.
#pragma once

#include "fake_farm.h"
