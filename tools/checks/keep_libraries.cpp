// Linked into every program of the address-sanitizer build. The leak checker finds live memory by scanning the
// globals of the libraries still loaded when the program ends; the graphics drivers that SDL and EGL load are
// unloaded again at shut-down, and what their globals held would then be reported as leaked, from code that no
// longer has a name to suppress it by. So under the sanitizer nothing is unloaded.

extern "C" int dlclose(void* /*library*/) { return 0; }
