// The X11 part's entry, under the name the program looks up (LiveParts): the
// only symbol the part exports.
#include "live/LiveParts.h"

namespace host {

// The entry must have the type the program calls it by.
extern "C" RunEmbeddedEntry crashmime_x11_run_embedded;

extern "C" int
crashmime_x11_run_embedded(const LoadedModule& module, const BMessage& settings, const EmbedRequest& request,
	const StopSignals& signals)
{
	return RunEmbedded(module, settings, request, signals);
}

}  // namespace host
