// The base class of screen saver modules. The host calls, in this order:
// instantiate_screen_saver, StartConfig (settings panel), then for each run
// StartSaver, Draw once per tick, StopSaver; SaveState to collect settings; delete.
#ifndef _SCREEN_SAVER_H
#define _SCREEN_SAVER_H

#include <Message.h>
#include <View.h>
#include <image.h>

struct direct_buffer_info;

class BScreenSaver {
public:
	BScreenSaver(BMessage* archive, image_id thisImage);
	virtual ~BScreenSaver();

	virtual status_t InitCheck();
	virtual status_t StartSaver(BView* view, bool preview);
	virtual void StopSaver();
	virtual void Draw(BView* view, int32 frame);
	virtual void DirectConnected(direct_buffer_info* info);
	virtual void DirectDraw(int32 frame);
	virtual void StartConfig(BView* configView);
	virtual void StopConfig();
	virtual void SupplyInfo(BMessage* info) const;
	virtual void ModulesChanged(const BMessage* info);
	virtual status_t SaveState(BMessage* into) const;

	// Microseconds between calls of Draw, from the next tick on.
	void SetTickSize(bigtime_t tickSize);
	bigtime_t TickSize() const;
	void SetLoop(int32 onCount, int32 offCount);
	int32 LoopOnCount() const;
	int32 LoopOffCount() const;

private:
	virtual void _ReservedScreenSaver1();
	virtual void _ReservedScreenSaver2();
	virtual void _ReservedScreenSaver3();
	virtual void _ReservedScreenSaver4();
	virtual void _ReservedScreenSaver5();
	virtual void _ReservedScreenSaver6();
	virtual void _ReservedScreenSaver7();
	virtual void _ReservedScreenSaver8();

	bigtime_t m_tickSize;
	int32 m_loopOnCount;
	int32 m_loopOffCount;
	uint32 _reservedData[6];
};

// Every module exports this with C linkage.
extern "C" {
typedef BScreenSaver* (*instantiate_screen_saver_func)(BMessage* message, image_id image);
}

#endif  // _SCREEN_SAVER_H
