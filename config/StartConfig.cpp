// The saver's settings panel: a CrashmimeConfigView over the host's panel view.
#include "Crashmime.h"

#include "CrashmimeConfigView.h"


void
Crashmime::StartConfig(BView* configView)
{
	// The panel's view hierarchy owns the new view from here on.
	configView->AddChild(new CrashmimeConfigView(configView->Bounds(), this));
}
