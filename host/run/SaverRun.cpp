#include "run/SaverRun.h"

namespace host {

SaverRun::SaverRun(BScreenSaver& saver, Size screen, Aspect aspect)
	: m_saver(saver),
	  m_stage(StageOf(screen, aspect)),
	  m_surface(std::make_unique<kit::Surface>(screen.width, screen.height)),
	  m_view(std::make_unique<BView>(
		  BRect(float(m_stage.left), float(m_stage.top), float(m_stage.right), float(m_stage.bottom)),
		  "saver", B_FOLLOW_ALL, B_WILL_DRAW))
{
	kit::AttachSurface(*m_view, m_surface.get());
	m_surface->SetViewColorListener(this);
}

SaverRun::~SaverRun()
{
	Stop();
	m_surface->SetViewColorListener(nullptr);
	kit::AttachSurface(*m_view, nullptr);
}

void
SaverRun::ViewColorSet(rgb_color color)
{
	color.alpha = 255;  // the surface is opaque
	const rgb_color was = m_surroundColor;
	m_surroundColor = color;
	// Screens set their colour once, at their start: a tick that sets the same
	// colour again costs nothing here.
	if (color.red == was.red && color.green == was.green && color.blue == was.blue)
		return;
	for (const kit::IntRect& bar : Surround(m_surface->Bounds(), m_stage))
		m_surface->FillRect(bar, color);
	if (m_surroundListener != nullptr)
		m_surroundListener->ViewColorSet(color);
}

status_t
SaverRun::Start(RunMode mode)
{
	m_started = true;
	m_startStatus = m_saver.StartSaver(m_view.get(), mode == RunMode::Preview);
	return m_startStatus;
}

void
SaverRun::Tick()
{
	m_saver.Draw(m_view.get(), m_frame);
	++m_frame;
}

SaverPtr
MakeSaver(const LoadedModule& module, BMessage* settings)
{
	SaverPtr saver = module.Instantiate(settings);
	if (saver == nullptr)
		throw RuntimeError("module " + module.Path() + " made no screen saver");
	return saver;
}

RuntimeError
StartError(RunMode mode, const std::string& modulePath)
{
	if (mode == RunMode::Preview) {
		return RuntimeError("the module's icon could not be loaded from " + modulePath);
	}
	return RuntimeError("module " + modulePath + " did not start (StartSaver failed)");
}

void
SaverRun::Stop()
{
	if (!m_started || m_stopped)
		return;
	m_stopped = true;
	m_saver.StopSaver();
}

}  // namespace host
