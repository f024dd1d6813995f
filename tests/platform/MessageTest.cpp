// Typed message fields: each type round-trips, and a lookup by the wrong name or
// type fails with the kits' status instead of reinterpreting the value.
#include <Message.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

int g_pointee = 0;

struct FieldCase {
	const char* label;
	type_code type;
	std::function<status_t(BMessage&, const char*)> add;
	// Finds the field and reports whether the value read back is the one added.
	std::function<status_t(const BMessage&, const char*, bool*)> find;
};

const FieldCase kFieldCases[] = {
	{"int32", B_INT32_TYPE, [](BMessage& m, const char* n) { return m.AddInt32(n, -123456); },
		[](const BMessage& m, const char* n, bool* same) {
			int32 v = 0;
			const status_t s = m.FindInt32(n, &v);
			*same = v == -123456;
			return s;
		}},
	{"int64", B_INT64_TYPE, [](BMessage& m, const char* n) { return m.AddInt64(n, int64(1) << 40); },
		[](const BMessage& m, const char* n, bool* same) {
			int64 v = 0;
			const status_t s = m.FindInt64(n, &v);
			*same = v == int64(1) << 40;
			return s;
		}},
	{"bool", B_BOOL_TYPE, [](BMessage& m, const char* n) { return m.AddBool(n, true); },
		[](const BMessage& m, const char* n, bool* same) {
			bool v = false;
			const status_t s = m.FindBool(n, &v);
			*same = v;
			return s;
		}},
	{"float", B_FLOAT_TYPE, [](BMessage& m, const char* n) { return m.AddFloat(n, 9.98f); },
		[](const BMessage& m, const char* n, bool* same) {
			float v = 0;
			const status_t s = m.FindFloat(n, &v);
			*same = v == 9.98f;
			return s;
		}},
	{"pointer", B_POINTER_TYPE, [](BMessage& m, const char* n) { return m.AddPointer(n, &g_pointee); },
		[](const BMessage& m, const char* n, bool* same) {
			void* v = nullptr;
			const status_t s = m.FindPointer(n, &v);
			*same = v == &g_pointee;
			return s;
		}},
	{"string", B_STRING_TYPE, [](BMessage& m, const char* n) { return m.AddString(n, "random (cycle)"); },
		[](const BMessage& m, const char* n, bool* same) {
			const char* v = nullptr;
			const status_t s = m.FindString(n, &v);
			*same = v != nullptr && std::strcmp(v, "random (cycle)") == 0;
			return s;
		}},
	{"point", B_POINT_TYPE, [](BMessage& m, const char* n) { return m.AddPoint(n, BPoint(3.5f, -2)); },
		[](const BMessage& m, const char* n, bool* same) {
			BPoint v;
			const status_t s = m.FindPoint(n, &v);
			*same = v == BPoint(3.5f, -2);
			return s;
		}},
};

TEST(MessageFieldsTest, EachTypeRoundTrips)
{
	for (const FieldCase& c : kFieldCases) {
		SCOPED_TRACE(c.label);
		BMessage message('test');
		ASSERT_EQ(c.add(message, "field"), B_OK);
		bool same = false;
		EXPECT_EQ(c.find(message, "field", &same), B_OK);
		EXPECT_TRUE(same);
		EXPECT_TRUE(message.HasField("field", c.type));
		EXPECT_TRUE(message.HasField("field"));
		type_code type = 0;
		int32 count = 0;
		ASSERT_EQ(message.GetInfo(B_ANY_TYPE, 0, nullptr, &type, &count), B_OK);
		EXPECT_EQ(type, c.type);
		EXPECT_EQ(count, 1);
	}
}

TEST(MessageFieldsTest, MissingNameIsNotFound)
{
	for (const FieldCase& c : kFieldCases) {
		SCOPED_TRACE(c.label);
		BMessage message;
		message.AddInt32("other", 1);
		bool same = false;
		EXPECT_EQ(c.find(message, "field", &same), B_NAME_NOT_FOUND);
	}
}

TEST(MessageFieldsTest, OtherTypeIsBadTypeBothWays)
{
	for (const FieldCase& stored : kFieldCases) {
		for (const FieldCase& asked : kFieldCases) {
			if (stored.type == asked.type)
				continue;
			SCOPED_TRACE(std::string(stored.label) + " read as " + asked.label);
			BMessage message;
			ASSERT_EQ(stored.add(message, "field"), B_OK);
			bool same = false;
			EXPECT_EQ(asked.find(message, "field", &same), B_BAD_TYPE);
			// Adding a value of another type under the same name is refused and
			// leaves the stored value as it was.
			EXPECT_EQ(asked.add(message, "field"), B_BAD_TYPE);
			EXPECT_EQ(stored.find(message, "field", &same), B_OK);
			EXPECT_TRUE(same);
		}
	}
}

TEST(MessageFieldsTest, NullNamesAndOutputsAreBadValues)
{
	BMessage message;
	int32 value = 0;
	const char* text = nullptr;
	EXPECT_EQ(message.AddInt32(nullptr, 1), B_BAD_VALUE);
	EXPECT_EQ(message.AddString("s", nullptr), B_BAD_VALUE);
	EXPECT_EQ(message.FindInt32(nullptr, &value), B_BAD_VALUE);
	message.AddInt32("n", 1);
	message.AddString("s", "x");
	EXPECT_EQ(message.FindInt32("n", static_cast<int32*>(nullptr)), B_BAD_VALUE);
	EXPECT_EQ(message.FindString("s", static_cast<const char**>(nullptr)), B_BAD_VALUE);
	EXPECT_EQ(message.FindString(nullptr, &text), B_BAD_VALUE);
}

TEST(MessageFieldsTest, RepeatedAddsKeepEveryValueInOrder)
{
	BMessage message;
	for (int32 v : {10, 20, 30})
		ASSERT_EQ(message.AddInt32("interval", v), B_OK);
	int32 value = 0;
	EXPECT_EQ(message.FindInt32("interval", &value), B_OK);
	EXPECT_EQ(value, 10);
	EXPECT_EQ(message.FindInt32("interval", 2, &value), B_OK);
	EXPECT_EQ(value, 30);
	EXPECT_EQ(message.FindInt32("interval", 3, &value), B_BAD_INDEX);
	EXPECT_EQ(message.FindInt32("interval", -1, &value), B_BAD_INDEX);
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);
}

TEST(MessageFieldsTest, ReplaceRemoveAndEmpty)
{
	BMessage message('sett');
	message.AddInt32("type", 4);
	message.AddString("name", "x");
	EXPECT_EQ(message.ReplaceInt32("type", 9), B_OK);
	int32 value = 0;
	message.FindInt32("type", &value);
	EXPECT_EQ(value, 9);
	EXPECT_EQ(message.ReplaceInt32("name", 1), B_BAD_TYPE);
	EXPECT_EQ(message.ReplaceInt32("absent", 1), B_NAME_NOT_FOUND);

	EXPECT_EQ(message.RemoveName("type"), B_OK);
	EXPECT_EQ(message.FindInt32("type", &value), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.RemoveName("type"), B_NAME_NOT_FOUND);
	EXPECT_FALSE(message.IsEmpty());
	message.MakeEmpty();
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_EQ(message.what, uint32('sett'));
}

TEST(MessageFieldsTest, GetInfoWalksFieldsOfATypeInOrder)
{
	BMessage message;
	message.AddInt32("type", 1);
	message.AddString("label", "a");
	message.AddInt32("interval", 30);
	message.AddInt32("interval", 40);

	const char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	ASSERT_EQ(message.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "interval");
	EXPECT_EQ(count, 2);
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 2, &name, &type), B_BAD_INDEX);
	EXPECT_EQ(message.GetInfo(B_BOOL_TYPE, 0, &name, &type), B_BAD_TYPE);
	EXPECT_EQ(message.CountNames(B_INT32_TYPE), 2);
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 3);
}

TEST(MessageFieldsTest, CopiesAreIndependent)
{
	BMessage original('mTyp');
	original.AddString("label", "SCO UNIX");
	original.AddInt32("index", 2);
	BMessage copy(original);
	original.ReplaceInt32("index", 7);
	original.RemoveName("label");

	int32 index = 0;
	const char* label = nullptr;
	EXPECT_EQ(copy.what, uint32('mTyp'));
	EXPECT_EQ(copy.FindInt32("index", &index), B_OK);
	EXPECT_EQ(index, 2);
	ASSERT_EQ(copy.FindString("label", &label), B_OK);
	EXPECT_STREQ(label, "SCO UNIX");

	BMessage assigned;
	assigned.AddBool("stale", true);
	assigned = copy;
	EXPECT_FALSE(assigned.HasField("stale"));
	EXPECT_TRUE(assigned.HasField("label", B_STRING_TYPE));
}

TEST(MessageFieldsTest, FoundStringSurvivesAddingOtherFields)
{
	BMessage message;
	// A short string is held inside the field itself, not on the heap.
	message.AddString("label", "SCO UNIX");
	const char* label = nullptr;
	ASSERT_EQ(message.FindString("label", &label), B_OK);
	for (int32 i = 0; i < 100; ++i)
		message.AddInt32(("f" + std::to_string(i)).c_str(), i);
	EXPECT_STREQ(label, "SCO UNIX");
}

}  // namespace
