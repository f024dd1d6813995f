// crashmime-module-probe: loads a module the way the host does, in a program
// that carries no screen saver kit of its own and links none.
//
//   crashmime-module-probe MODULE
//
// Prints "loaded" and exits 0, or prints the loader's one-line error and exits 1.
#include <Message.h>

#include <cstdio>
#include <string>

#include "ModuleLoader.h"

int
main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: crashmime-module-probe MODULE\n");
		return 2;
	}
	std::string error;
	const std::unique_ptr<host::LoadedModule> module = host::LoadedModule::Load(argv[1], error);
	if (!module) {
		std::fprintf(stderr, "%s\n", error.c_str());
		return 1;
	}
	{
		BMessage settings;
		const host::SaverPtr saver = module->Instantiate(&settings);
		if (!saver) {
			std::fprintf(stderr, "no saver\n");
			return 1;
		}
	}
	std::printf("loaded\n");
	return 0;
}
