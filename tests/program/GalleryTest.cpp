// The README gallery stays true: each committed picture under docs/gallery/ is
// rendered afresh as docs/gallery/pictures.txt describes it and must match
// pixel for pixel. When a screen changes on purpose, scripts/gallery renders
// the pictures again.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testing_support::TempDir;

// One line of pictures.txt.
struct Picture {
	std::string file;
	std::string command;  // "render" or "preview"
	std::string type;
	int frame = 0;
	std::string size;
};

const std::string kGallery = std::string(CRASHMIME_SOURCE_DIR) + "/docs/gallery";
constexpr const char* kStartTime = "1000000000";

std::vector<Picture>
ReadList()
{
	std::istringstream lines(testing_support::ReadFile(kGallery + "/pictures.txt"));
	std::vector<Picture> pictures;
	std::string line;
	while (std::getline(lines, line)) {
		if (line.empty() || line[0] == '#')
			continue;
		std::istringstream words(line);
		Picture picture;
		words >> picture.file >> picture.command >> picture.type >> picture.frame >> picture.size;
		EXPECT_FALSE(words.fail()) << "malformed line: " << line;
		pictures.push_back(picture);
	}
	return pictures;
}

TEST(GalleryTest, ListsEveryCrashScreenAWideScreenAndThePreview)
{
	const std::vector<Picture> pictures = ReadList();
	std::vector<bool> types(8, false);
	bool wide = false;
	bool preview = false;
	for (const Picture& picture : pictures) {
		if (picture.command == "preview")
			preview = true;
		if (picture.command != "render")
			continue;
		const int type = std::stoi(picture.type);
		ASSERT_GE(type, 0);
		ASSERT_LT(type, 8) << picture.file << ": the gallery shows the eight screens, not the random modes";
		if (picture.size == "640x480") {
			types[size_t(type)] = true;
		} else {
			EXPECT_EQ(picture.size, "1920x1080")
				<< picture.file << ": the screens at 640x480, one wide screen";
			EXPECT_FALSE(wide) << picture.file << ": one wide-screen picture";
			wide = true;
		}
	}
	for (size_t type = 0; type < types.size(); ++type)
		EXPECT_TRUE(types[type]) << "no picture of type " << type << " at 640x480";
	EXPECT_TRUE(wide) << "no wide-screen picture";
	EXPECT_TRUE(preview);
}

TEST(GalleryTest, CommittedPicturesMatchWhatTheProgramDraws)
{
	TempDir home;
	for (const Picture& picture : ReadList()) {
		SCOPED_TRACE(picture.file);
		std::string fresh;
		if (picture.command == "render") {
			const std::string dir = home / (picture.file + ".frames");
			const auto result = testing_support::RunCrashmime(
				{"render", "--type", picture.type, "--size", picture.size, "--start-time", kStartTime,
					"--frames", std::to_string(picture.frame + 1), "--out", dir},
				home);
			ASSERT_EQ(result.exitCode, 0) << result.err;
			char name[32];
			std::snprintf(name, sizeof name, "/frame-%04d.png", picture.frame);
			fresh = dir + name;
		} else {
			fresh = home / picture.file;
			const auto result =
				testing_support::RunCrashmime({"preview", "--size", picture.size, "--out", fresh}, home);
			ASSERT_EQ(result.exitCode, 0) << result.err;
		}
		std::string error;
		const auto committed = testing_support::ReadPng(kGallery + "/" + picture.file, &error);
		ASSERT_TRUE(committed.has_value()) << error;
		const auto drawn = testing_support::ReadPng(fresh, &error);
		ASSERT_TRUE(drawn.has_value()) << error;
		EXPECT_TRUE(testing_support::SamePixels(*committed, *drawn))
			<< "docs/gallery/" << picture.file
			<< " no longer matches what crashmime draws: run scripts/gallery";
	}
}

}  // namespace
