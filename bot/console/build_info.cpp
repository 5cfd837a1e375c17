// The build's texts for the version reply: from the values the build wrote, and the compile's own date.
#include "console/build_info.h"

#include "build_info_values.h"

namespace bot::build_info {

const char* Maker() { return TREVIN_BUILD_MAKER; }
const char* Contact() { return TREVIN_BUILD_CONTACT; }
const char* WebAddress() { return TREVIN_BUILD_WEB_ADDRESS; }
const char* BuildId() { return TREVIN_BUILD_ID; }
const char* BuildDate() { return __DATE__ " " __TIME__; }
const char* BuildMachine() { return TREVIN_BUILD_MACHINE; }
const char* Compiler() { return TREVIN_BUILD_COMPILER; }

}  // namespace bot::build_info
