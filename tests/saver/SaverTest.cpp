// The saver object: settings read from and written to the host's message, the
// entry point, and the release of a run's images.
#include <Bitmap.h>
#include <Message.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <climits>
#include <functional>
#include <memory>

#include "Crashmime.h"

namespace {

constexpr image_id kNoImage = -1;

struct SettingsCase {
	const char* label;
	std::function<void(BMessage&)> fill;
	int32 type;
	int32 interval;
};

const SettingsCase kSettingsCases[] = {
	{"empty message gives the defaults", [](BMessage&) {}, 0, 30},
	{"random cycle stays", [](BMessage& m) { m.AddInt32("type", 9); }, 9, 30},
	{"random once stays", [](BMessage& m) { m.AddInt32("type", 8); }, 8, 30},
	{"type 10 is replaced by 0", [](BMessage& m) { m.AddInt32("type", 10); }, 0, 30},
	{"type 12 is replaced by 0", [](BMessage& m) { m.AddInt32("type", 12); }, 0, 30},
	{"negative type stays", [](BMessage& m) { m.AddInt32("type", -1); }, -1, 30},
	{"interval 7 is kept unrounded", [](BMessage& m) { m.AddInt32("interval", 7); }, 0, 7},
	{"zero and negative intervals are kept",
		[](BMessage& m) {
			m.AddInt32("type", 9);
			m.AddInt32("interval", -5);
		},
		9, -5},
	{"huge interval is kept", [](BMessage& m) { m.AddInt32("interval", INT32_MAX); }, 0, INT32_MAX},
	{"type of the wrong field type gives its default, interval still read",
		[](BMessage& m) {
			m.AddString("type", "7");
			m.AddInt32("interval", 120);
		},
		0, 120},
	{"interval of the wrong field type gives its default, type still read",
		[](BMessage& m) {
			m.AddInt32("type", 3);
			m.AddInt64("interval", 60);
		},
		3, 30},
	{"other keys are ignored",
		[](BMessage& m) {
			m.AddInt32("Type", 5);
			m.AddInt32("cycle", 5);
		},
		0, 30},
};

TEST(SaverSettingsTest, ConstructionReadsTheMessage)
{
	for (const SettingsCase& c : kSettingsCases) {
		SCOPED_TRACE(c.label);
		BMessage archive;
		c.fill(archive);
		Crashmime saver(&archive, kNoImage);
		EXPECT_EQ(saver.type, c.type);
		EXPECT_EQ(saver.interval, c.interval);
		EXPECT_EQ(saver.current, 0);
		EXPECT_EQ(saver.bitmap, nullptr);
		EXPECT_EQ(saver.icon, nullptr);
		EXPECT_FALSE(saver.preview);
	}
}

TEST(SaverSettingsTest, NoMessageGivesTheDefaults)
{
	Crashmime saver(nullptr, 42);
	EXPECT_EQ(saver.type, 0);
	EXPECT_EQ(saver.interval, 30);
	EXPECT_EQ(saver.image, 42);
}

TEST(SaverSettingsTest, SaveStateAddsTypeThenInterval)
{
	BMessage archive;
	archive.AddInt32("type", 7);
	archive.AddInt32("interval", 7);
	const Crashmime saver(&archive, kNoImage);

	BMessage into;
	ASSERT_EQ(saver.SaveState(&into), B_OK);
	const char* name = nullptr;
	type_code type = 0;
	ASSERT_EQ(into.GetInfo(B_ANY_TYPE, 0, &name, &type), B_OK);
	EXPECT_STREQ(name, "type");
	EXPECT_EQ(type, B_INT32_TYPE);
	ASSERT_EQ(into.GetInfo(B_ANY_TYPE, 1, &name, &type), B_OK);
	EXPECT_STREQ(name, "interval");
	EXPECT_EQ(type, B_INT32_TYPE);
	EXPECT_EQ(into.CountNames(B_ANY_TYPE), 2);

	int32 value = 0;
	ASSERT_EQ(into.FindInt32("type", &value), B_OK);
	EXPECT_EQ(value, 7);
	ASSERT_EQ(into.FindInt32("interval", &value), B_OK);
	EXPECT_EQ(value, 7);
}

TEST(SaverSettingsTest, EmptyMessageRoundTripsTheDefaults)
{
	BMessage empty;
	const Crashmime first(&empty, kNoImage);
	BMessage saved;
	ASSERT_EQ(first.SaveState(&saved), B_OK);
	int32 value = -1;
	ASSERT_EQ(saved.FindInt32("type", &value), B_OK);
	EXPECT_EQ(value, 0);
	ASSERT_EQ(saved.FindInt32("interval", &value), B_OK);
	EXPECT_EQ(value, 30);

	// What the host stores and hands to the next instantiation.
	const Crashmime second(&saved, kNoImage);
	EXPECT_EQ(second.type, 0);
	EXPECT_EQ(second.interval, 30);
}

TEST(SaverEntryTest, InstantiateBuildsASaverFromTheMessage)
{
	BMessage archive;
	archive.AddInt32("type", 5);
	archive.AddInt32("interval", 90);
	std::unique_ptr<BScreenSaver> base(instantiate_screen_saver(&archive, 17));
	ASSERT_NE(base, nullptr);
	auto* saver = dynamic_cast<Crashmime*>(base.get());
	ASSERT_NE(saver, nullptr);
	EXPECT_EQ(saver->type, 5);
	EXPECT_EQ(saver->interval, 90);
	EXPECT_EQ(saver->image, 17);
	// The lock is the object itself, through its second base.
	BLocker* lock = saver;
	EXPECT_TRUE(lock->Lock());
	EXPECT_TRUE(saver->IsLocked());
	lock->Unlock();
}

BBitmap*
NewImage()
{
	return new BBitmap(BRect(0, 0, 7, 7), B_CMAP8);
}

TEST(SaverLifetimeTest, StopSaverFreesBothImagesAndMayRepeat)
{
	Crashmime saver(nullptr, kNoImage);
	saver.StopSaver();  // never ran
	EXPECT_EQ(saver.bitmap, nullptr);
	EXPECT_EQ(saver.icon, nullptr);

	saver.bitmap = NewImage();
	saver.icon = NewImage();
	saver.type = 4;
	saver.current = 6;
	saver.StopSaver();
	EXPECT_EQ(saver.bitmap, nullptr);
	EXPECT_EQ(saver.icon, nullptr);
	saver.StopSaver();
	EXPECT_EQ(saver.bitmap, nullptr);
	EXPECT_EQ(saver.icon, nullptr);
	// Nothing but the images changes.
	EXPECT_EQ(saver.type, 4);
	EXPECT_EQ(saver.current, 6);
}

// Bytes the C library's allocator holds for the program, heap and mapped.
size_t
BytesInUse()
{
	const struct mallinfo2 info = mallinfo2();
	return info.uordblks + info.hblkhd;
}

// A saver deleted in the middle of a run, without StopSaver, still frees its
// images. The images are large enough to show in the allocator's totals.
TEST(SaverLifetimeTest, DeletionFreesImagesStillHeld)
{
	constexpr size_t kImageBytes = 1024 * 1024;
	const BRect kBounds(0, 0, 1023, 1023);
	{
		const size_t before = BytesInUse();
		BBitmap probe(kBounds, B_CMAP8);
		if (BytesInUse() < before + kImageBytes)
			GTEST_SKIP() << "the allocator does not report its use";
	}

	BScreenSaver* base = instantiate_screen_saver(nullptr, kNoImage);
	auto* saver = static_cast<Crashmime*>(base);
	saver->bitmap = new BBitmap(kBounds, B_CMAP8);
	saver->icon = new BBitmap(kBounds, B_CMAP8);
	const size_t held = BytesInUse();
	delete base;
	EXPECT_LE(BytesInUse() + 2 * kImageBytes, held);
}

}  // namespace
