#include "run/SaverRun.h"

namespace host {

SaverRun::SaverRun(BScreenSaver& saver, int32 width, int32 height)
	: m_saver(saver),
	  m_surface(std::make_unique<kit::Surface>(width, height)),
	  m_view(std::make_unique<BView>(BRect(0, 0, width - 1, height - 1), "saver", B_FOLLOW_ALL, B_WILL_DRAW))
{
	kit::AttachSurface(*m_view, m_surface.get());
}

SaverRun::~SaverRun()
{
	Stop();
	kit::AttachSurface(*m_view, nullptr);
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
