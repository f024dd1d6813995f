// The version word that the R5 screen saver host looks for in a module. Only
// the R5 build carries it; nothing in the module reads or writes it.
#include <SupportDefs.h>

extern "C" {
__attribute__((visibility("default"))) int32 saverVersionID = 0;
}
