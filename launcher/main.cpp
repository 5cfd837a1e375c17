// Entry of the launcher Dunmark: one run, then exit without waiting.
#include "core/run.h"
#include "platform/linux_platform.h"

// The file version the shipped executable carries.
[[gnu::used]] static const char kFileVersion[] = "Dunmark file version 0.0.10.0";

int main(int argc, char** argv) {
  launcher::LinuxPlatform platform(launcher::config_from_environment(argc, argv));
  return launcher::WinMain(platform);
}
