// The screen saver base class: every operation does nothing by default, and the
// tick length is kept here for the host to read before each Draw.
#include <ScreenSaver.h>

namespace {
constexpr bigtime_t kDefaultTickSize = 50000;  // microseconds
}

BScreenSaver::BScreenSaver(BMessage* /*archive*/, image_id /*thisImage*/)
	: m_tickSize(kDefaultTickSize), m_loopOnCount(0), m_loopOffCount(0), _reservedData{}
{}

BScreenSaver::~BScreenSaver() = default;

status_t
BScreenSaver::InitCheck()
{
	return B_OK;
}

status_t
BScreenSaver::StartSaver(BView* /*view*/, bool /*preview*/)
{
	return B_OK;
}

void
BScreenSaver::StopSaver()
{}

void
BScreenSaver::Draw(BView* /*view*/, int32 /*frame*/)
{}

void
BScreenSaver::DirectConnected(direct_buffer_info* /*info*/)
{}

void
BScreenSaver::DirectDraw(int32 /*frame*/)
{}

void
BScreenSaver::StartConfig(BView* /*configView*/)
{}

void
BScreenSaver::StopConfig()
{}

void
BScreenSaver::SupplyInfo(BMessage* /*info*/) const
{}

void
BScreenSaver::ModulesChanged(const BMessage* /*info*/)
{}

// A saver that keeps no settings has nothing to save.
status_t
BScreenSaver::SaveState(BMessage* /*into*/) const
{
	return B_ERROR;
}

void
BScreenSaver::SetTickSize(bigtime_t tickSize)
{
	m_tickSize = tickSize;
}

bigtime_t
BScreenSaver::TickSize() const
{
	return m_tickSize;
}

void
BScreenSaver::SetLoop(int32 onCount, int32 offCount)
{
	m_loopOnCount = onCount;
	m_loopOffCount = offCount;
}

int32
BScreenSaver::LoopOnCount() const
{
	return m_loopOnCount;
}

int32
BScreenSaver::LoopOffCount() const
{
	return m_loopOffCount;
}

void
BScreenSaver::_ReservedScreenSaver1()
{}
void
BScreenSaver::_ReservedScreenSaver2()
{}
void
BScreenSaver::_ReservedScreenSaver3()
{}
void
BScreenSaver::_ReservedScreenSaver4()
{}
void
BScreenSaver::_ReservedScreenSaver5()
{}
void
BScreenSaver::_ReservedScreenSaver6()
{}
void
BScreenSaver::_ReservedScreenSaver7()
{}
void
BScreenSaver::_ReservedScreenSaver8()
{}
