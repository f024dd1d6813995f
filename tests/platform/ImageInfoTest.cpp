// get_image_info over the host's registry of loaded files.
#include <gtest/gtest.h>
#include <image.h>
#include <kit/Images.h>

#include <string>

namespace {

TEST(ImageInfoTest, NamesARegisteredImage)
{
	const image_id module = kit::RegisterImage("/opt/savers/Crashmime for BeOS R5");
	const image_id program = kit::RegisterImage("/usr/bin/crashmime", B_APP_IMAGE);
	ASSERT_GT(module, 0);
	ASSERT_GT(program, 0);
	EXPECT_NE(module, program);

	image_info info;
	ASSERT_EQ(get_image_info(module, &info), B_OK);
	EXPECT_EQ(info.id, module);
	EXPECT_EQ(info.type, B_ADD_ON_IMAGE);
	EXPECT_STREQ(info.name, "/opt/savers/Crashmime for BeOS R5");
	ASSERT_EQ(get_image_info(program, &info), B_OK);
	EXPECT_EQ(info.type, B_APP_IMAGE);
	EXPECT_STREQ(info.name, "/usr/bin/crashmime");

	kit::UnregisterImage(module);
	kit::UnregisterImage(program);
}

TEST(ImageInfoTest, UnknownAndUnloadedIdsAreBadImageIds)
{
	image_info info;
	const image_id ids[] = {0, -1, 0x7fffffff};
	for (image_id id : ids)
		EXPECT_EQ(get_image_info(id, &info), B_BAD_IMAGE_ID) << id;

	const image_id gone = kit::RegisterImage("/tmp/gone.so");
	kit::UnregisterImage(gone);
	EXPECT_EQ(get_image_info(gone, &info), B_BAD_IMAGE_ID);
	// A later image does not take over the unloaded one's id.
	const image_id next = kit::RegisterImage("/tmp/next.so");
	EXPECT_NE(next, gone);
	EXPECT_EQ(get_image_info(gone, &info), B_BAD_IMAGE_ID);
	kit::UnregisterImage(next);
}

TEST(ImageInfoTest, RefusesWhatCannotBeAnsweredWhole)
{
	const image_id image = kit::RegisterImage("/tmp/short.so");
	EXPECT_EQ(_get_image_info(image, nullptr, sizeof(image_info)), B_BAD_VALUE);
	image_info info;
	EXPECT_EQ(_get_image_info(image, &info, sizeof(info) - 1), B_BAD_VALUE);

	// A path cut to fit the name buffer would name some other file.
	const image_id longPath = kit::RegisterImage("/" + std::string(MAXPATHLEN, 'x'));
	EXPECT_EQ(get_image_info(longPath, &info), B_BAD_VALUE);
	const std::string fits = "/" + std::string(MAXPATHLEN - 2, 'y');
	const image_id fitting = kit::RegisterImage(fits);
	ASSERT_EQ(get_image_info(fitting, &info), B_OK);
	EXPECT_EQ(std::string(info.name), fits);

	kit::UnregisterImage(image);
	kit::UnregisterImage(longPath);
	kit::UnregisterImage(fitting);
}

}  // namespace
