// The frame driver's preview run: the module file's own icon centred on a blue
// field, drawn once, and a failed start when the icon cannot be had.
#include <Bitmap.h>
#include <File.h>
#include <InterfaceDefs.h>
#include <NodeInfo.h>
#include <View.h>
#include <gtest/gtest.h>
#include <kit/Images.h>
#include <kit/Surface.h>
#include <kit/Testing.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Crashmime.h"
#include "DispatchHook.h"
#include "TestSupport.h"

namespace {

const std::string kModuleDir = CRASHMIME_MODULE_DIR;
const std::string kR5Module = kModuleDir + "/Crashmime for BeOS R5";
const std::string kR45Module = kModuleDir + "/Crashmime for BeOS R4.5.x";
constexpr rgb_color kFieldBlue = {0, 0, 165, 255};

using testing_support::RunProcess;
using testing_support::TempDir;

constexpr const char* kObjcopy = "/usr/bin/objcopy";

std::vector<uint8>
IconOf(const std::string& path)
{
	BFile file(path.c_str(), B_READ_ONLY);
	BNodeInfo info(&file);
	BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
	EXPECT_EQ(info.GetTrackerIcon(&icon, B_LARGE_ICON), B_OK) << path;
	const uint8* bits = static_cast<const uint8*>(icon.Bits());
	std::vector<uint8> pixels;
	for (int y = 0; y < 32; ++y)
		pixels.insert(pixels.end(), bits + y * icon.BytesPerRow(), bits + y * icon.BytesPerRow() + 32);
	return pixels;
}

class FrameDriverPreviewTest : public ::testing::Test {
protected:
	FrameDriverPreviewTest()
		: m_surface(200, 150), m_view(BRect(0, 0, 199, 149), "", B_FOLLOW_NONE, B_WILL_DRAW)
	{
		kit::AttachSurface(m_view, &m_surface);
	}
	~FrameDriverPreviewTest() override
	{
		kit::AttachSurface(m_view, nullptr);
		for (image_id image : m_images)
			kit::UnregisterImage(image);
	}

public:
	image_id Register(const std::string& path)
	{
		m_images.push_back(kit::RegisterImage(path));
		return m_images.back();
	}

protected:
	kit::Surface m_surface;
	BView m_view;
	std::vector<image_id> m_images;
};

TEST_F(FrameDriverPreviewTest, StartLoadsTheModuleIcon)
{
	for (const std::string& module : {kR5Module, kR45Module}) {
		SCOPED_TRACE(module);
		Crashmime saver(nullptr, Register(module));
		ASSERT_EQ(saver.StartSaver(&m_view, true), B_OK);
		EXPECT_TRUE(saver.preview);
		ASSERT_NE(saver.icon, nullptr);
		EXPECT_EQ(saver.icon->Bounds(), BRect(0, 0, 31, 31));
		EXPECT_EQ(saver.icon->ColorSpace(), B_CMAP8);
		EXPECT_EQ(saver.TickSize(), 1000000);
		saver.StopSaver();
		EXPECT_EQ(saver.icon, nullptr);
	}
	// Both builds carry the same icon.
	EXPECT_EQ(IconOf(kR5Module), IconOf(kR45Module));
}

// The icon goes at half the bounds' width and height less 16, which the view
// places on the pixel that point falls on: (83.5, 58.5) in the panel's 200 x 150
// preview lands on (84, 59). A view one pixel larger tells a width taken as
// right - left from one taken as the pixel count.
TEST(FrameDriverPreviewDrawTest, FrameZeroDrawsTheIconCentredOnBlue)
{
	const struct {
		int32 width;
		int32 height;
		int32 iconLeft;
		int32 iconTop;
	} kCases[] = {{200, 150, 84, 59}, {201, 151, 84, 59}, {640, 480, 304, 224}};
	const image_id image = kit::RegisterImage(kR5Module);
	const std::vector<uint8> icon = IconOf(kR5Module);
	const color_map* colors = system_colors();
	for (const auto& c : kCases) {
		SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
		kit::Surface surface(c.width, c.height);
		BView view(BRect(0, 0, float(c.width - 1), float(c.height - 1)), "", B_FOLLOW_NONE, B_WILL_DRAW);
		kit::AttachSurface(view, &surface);
		Crashmime saver(nullptr, image);
		ASSERT_EQ(saver.StartSaver(&view, true), B_OK);
		surface.SetRecording(kit::Recording::On);
		saver.Draw(&view, 0);

		const std::vector<kit::DrawRecord>& records = surface.Records();
		ASSERT_EQ(records.size(), 4u);
		EXPECT_EQ(records[0].op, kit::DrawOp::SetHighColor);
		EXPECT_EQ(records[0].color, (rgb_color{0, 0, 165, 0}));
		EXPECT_EQ(records[1].op, kit::DrawOp::FillRect);
		EXPECT_EQ(records[1].rect, view.Bounds());
		EXPECT_FALSE(records[1].lowPattern);
		EXPECT_EQ(records[2].op, kit::DrawOp::SetDrawingMode);
		EXPECT_EQ(records[2].mode, B_OP_OVER);
		EXPECT_EQ(records[3].op, kit::DrawOp::DrawBitmap);
		EXPECT_EQ(records[3].rect, BRect(c.iconLeft, c.iconTop, c.iconLeft + 31, c.iconTop + 31));
		EXPECT_EQ(view.DrawingMode(), B_OP_OVER);

		// The icon's pixels, with its transparent ones showing the blue; all
		// else is blue.
		int transparent = 0;
		for (int32 y = 0; y < c.height; ++y) {
			for (int32 x = 0; x < c.width; ++x) {
				rgb_color want = kFieldBlue;
				const int32 ix = x - c.iconLeft;
				const int32 iy = y - c.iconTop;
				if (ix >= 0 && ix < 32 && iy >= 0 && iy < 32) {
					const uint8 index = icon[iy * 32 + ix];
					if (index == B_TRANSPARENT_MAGIC_CMAP8) {
						++transparent;
					} else {
						want = colors->color_list[index];
						want.alpha = 255;
					}
				}
				ASSERT_EQ(surface.PixelAt(x, y), want) << "at " << x << ", " << y;
			}
		}
		EXPECT_GT(transparent, 0);
		saver.StopSaver();
		kit::AttachSurface(view, nullptr);
	}
	kit::UnregisterImage(image);
}

TEST_F(FrameDriverPreviewTest, LaterFramesDrawNothingWhateverTheType)
{
	int dispatched = 0;
	set_dispatch_hook([](void* count, int32, int32) { ++*static_cast<int*>(count); }, &dispatched);
	for (int32 type : {int32(kCrashWindows9x), int32(kCrashRandom), int32(kCrashRandomCycle), int32(-1)}) {
		SCOPED_TRACE(type);
		BMessage settings;
		settings.AddInt32("type", type);
		Crashmime saver(&settings, Register(kR5Module));
		ASSERT_EQ(saver.StartSaver(&m_view, true), B_OK);
		saver.Draw(&m_view, 0);
		const std::vector<uint8> after0(m_surface.Data(), m_surface.Data() + m_surface.Stride() * 150);
		m_surface.SetRecording(kit::Recording::On);
		for (int32 frame = 1; frame < 6; ++frame)
			saver.Draw(&m_view, frame);
		EXPECT_TRUE(m_surface.Records().empty());
		EXPECT_EQ(std::vector<uint8>(m_surface.Data(), m_surface.Data() + m_surface.Stride() * 150), after0);
		m_surface.SetRecording(kit::Recording::Off);
		saver.StopSaver();
	}
	set_dispatch_hook(nullptr, nullptr);
	EXPECT_EQ(dispatched, 0);
}

TEST_F(FrameDriverPreviewTest, FullStartAfterAPreviewRunsTheScreens)
{
	int dispatched = 0;
	set_dispatch_hook([](void* count, int32, int32) { ++*static_cast<int*>(count); }, &dispatched);
	Crashmime saver(nullptr, Register(kR5Module));
	ASSERT_EQ(saver.StartSaver(&m_view, true), B_OK);
	saver.StopSaver();
	ASSERT_EQ(saver.StartSaver(&m_view, false), B_OK);
	EXPECT_FALSE(saver.preview);
	saver.Draw(&m_view, 0);
	set_dispatch_hook(nullptr, nullptr);
	EXPECT_EQ(dispatched, 1);
	saver.StopSaver();
}

struct FailureCase {
	const char* label;
	// Makes the fixture in `dir` and returns the image id the saver is given.
	std::function<image_id(FrameDriverPreviewTest&, const TempDir&)> image;
	bool previewBefore;
	bool needsPermissions = false;  // root reads any file, so the case means nothing there
};

TEST_F(FrameDriverPreviewTest, StartFailsWithoutTheIcon)
{
	const FailureCase kCases[] = {
		{"an image the registry does not know",
			[](FrameDriverPreviewTest&, const TempDir&) { return image_id(999999); }, false},
		{"a module file that is gone",
			[](FrameDriverPreviewTest& t, const TempDir& dir) { return t.Register(dir / "gone"); }, false},
		{"a folder", [](FrameDriverPreviewTest& t, const TempDir& dir) { return t.Register(dir / ""); },
			false},
		{"an unreadable file",
			[](FrameDriverPreviewTest& t, const TempDir& dir) {
				const std::string path = dir / "locked";
				std::filesystem::copy_file(kR5Module, path);
				chmod(path.c_str(), 0);
				return t.Register(path);
			},
			false, true},
		{"a file that is no module",
			[](FrameDriverPreviewTest& t, const TempDir& dir) {
				const std::string path = dir / "notes.txt";
				std::ofstream(path) << "no icon here\n";
				return t.Register(path);
			},
			false},
		{"a module without its icon section",
			[](FrameDriverPreviewTest& t, const TempDir& dir) {
				const std::string path = dir / "bare";
				const auto stripped =
					RunProcess({kObjcopy, "--remove-section", ".kit.icons", kR5Module, path});
				EXPECT_EQ(stripped.exitCode, 0) << stripped.err;
				return t.Register(path);
			},
			false},
		{"a module whose icon section is damaged",
			[](FrameDriverPreviewTest& t, const TempDir& dir) {
				const std::string junk = dir / "junk";
				std::ofstream(junk) << "KICN\x01";
				const std::string path = dir / "damaged";
				const auto updated =
					RunProcess({kObjcopy, "--update-section", ".kit.icons=" + junk, kR5Module, path});
				EXPECT_EQ(updated.exitCode, 0) << updated.err;
				return t.Register(path);
			},
			false},
		{"an earlier preview stays in force",
			[](FrameDriverPreviewTest& t, const TempDir& dir) { return t.Register(dir / "gone"); }, true},
	};
	for (const FailureCase& c : kCases) {
		SCOPED_TRACE(c.label);
		if (c.needsPermissions && geteuid() == 0)
			continue;
		TempDir dir;
		Crashmime saver(nullptr, c.image(*this, dir));
		saver.preview = c.previewBefore;
		saver.SetTickSize(123456);
		EXPECT_EQ(saver.StartSaver(&m_view, true), B_ERROR);
		EXPECT_EQ(saver.icon, nullptr);
		EXPECT_EQ(saver.preview, c.previewBefore);
		EXPECT_EQ(saver.TickSize(), 123456);
	}
}

TEST_F(FrameDriverPreviewTest, StartFailsWhenTheIconBitmapCannotBeMade)
{
	Crashmime saver(nullptr, Register(kR5Module));
	kit::FailNextBitmapAllocations(1);
	EXPECT_EQ(saver.StartSaver(&m_view, true), B_ERROR);
	EXPECT_EQ(saver.icon, nullptr);
	EXPECT_FALSE(saver.preview);
	// The next attempt has memory again.
	EXPECT_EQ(saver.StartSaver(&m_view, true), B_OK);
	saver.StopSaver();
}

}  // namespace
