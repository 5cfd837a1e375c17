// The texts of the version reply and the config file header that the build fills in.
#pragma once

namespace bot::build_info {

const char* Maker();
const char* Contact();
const char* WebAddress();
// Build number and source revision.
const char* BuildId();
// Month name, day, year and time of the compile.
const char* BuildDate();
const char* BuildMachine();
const char* Compiler();

}  // namespace bot::build_info
