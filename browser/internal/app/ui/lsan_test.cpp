// Leak-checker settings of the tests that draw with the GL driver.
//
// The checker's walk of thread-local storage crashes now and then on an
// entry the driver leaves behind, so that storage is not scanned; heap
// roots and stacks still are. Without it, the loader's records of loaded
// libraries look unreferenced: they are suppressed, as is what fontconfig
// keeps of its configuration for the life of the process.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:add_to_global_resize\nleak:_dl_map_object_deps\n";
}
