// The stage: the largest 4:3 rectangle that fits a screen, centred, and the
// bars around it.
#include <gtest/gtest.h>

#include "Stage.h"

namespace host {
namespace {

TEST(StageTest, IsTheLargest4To3RectangleThatFitsCentredOrTheWholeScreenToFill)
{
	const struct {
		Size screen;
		kit::IntRect stage;
	} cases[] = {
		{{640, 480}, {0, 0, 639, 479}},
		{{1600, 1200}, {0, 0, 1599, 1199}},
		{{1920, 1080}, {240, 0, 1679, 1079}},
		{{1366, 768}, {171, 0, 1194, 767}},
		{{2560, 1080}, {560, 0, 1999, 1079}},
		{{1280, 1024}, {0, 32, 1279, 991}},
		// Portrait: the full width, 3/4 of it high, in the middle.
		{{1080, 1920}, {0, 555, 1079, 1364}},
		// 500 * 4 / 3 = 666.67: truncated, and the 534 left over shared evenly.
		{{1200, 500}, {267, 0, 932, 499}},
		// An odd remainder: the extra pixel goes to the right bar, then the bottom.
		{{1201, 500}, {267, 0, 932, 499}},
		{{640, 481}, {0, 0, 639, 479}},
		{{1, 1}, {0, 0, 0, 0}},
		{{1, 100}, {0, 49, 0, 49}},
		{{100, 1}, {49, 0, 49, 0}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
		EXPECT_EQ(StageOf(c.screen, Aspect::FourToThree), c.stage);
		EXPECT_EQ(
			StageOf(c.screen, Aspect::Fill), (kit::IntRect{0, 0, c.screen.width - 1, c.screen.height - 1}));
	}
}

TEST(StageTest, SurroundIsTheBarsAroundTheStageWithoutTheEmptyOnes)
{
	const kit::IntRect screen{0, 0, 9, 5};
	const struct {
		const char* name;
		kit::IntRect inner;
		std::vector<kit::IntRect> bars;
	} cases[] = {
		{"beside", {2, 0, 7, 5}, {{0, 0, 1, 5}, {8, 0, 9, 5}}},
		{"above and below", {0, 1, 9, 3}, {{0, 0, 9, 0}, {0, 4, 9, 5}}},
		{"all round", {1, 1, 8, 4}, {{0, 0, 9, 0}, {0, 5, 9, 5}, {0, 1, 0, 4}, {9, 1, 9, 4}}},
		{"one side only", {0, 0, 8, 5}, {{9, 0, 9, 5}}},
		{"none", {0, 0, 9, 5}, {}},
	};
	for (const auto& c : cases)
		EXPECT_EQ(Surround(screen, c.inner), c.bars) << c.name;
}

}  // namespace
}  // namespace host
