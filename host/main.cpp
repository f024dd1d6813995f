// crashmime: runs the screen saver module on Linux.
#include "cli/Commands.h"

int
main(int argc, char** argv)
{
	// argc is 0 when the program is started with no argv at all.
	return host::RunProgram(argc > 1 ? host::Args(argv + 1, argv + argc) : host::Args());
}
