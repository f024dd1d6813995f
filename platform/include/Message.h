// Messages: a command code and typed, named fields. Find... on a missing name
// gives B_NAME_NOT_FOUND, on a field of another type B_BAD_TYPE, and on an index
// past the field's values B_BAD_INDEX.
#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <Point.h>
#include <SupportDefs.h>

#include <string>
#include <variant>
#include <vector>

class BMessage {
public:
	uint32 what;

	BMessage();
	BMessage(uint32 what);
	BMessage(const BMessage& other);
	BMessage& operator=(const BMessage& other);
	virtual ~BMessage();

	status_t AddInt32(const char* name, int32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddFloat(const char* name, float value);
	status_t AddPointer(const char* name, const void* pointer);
	status_t AddString(const char* name, const char* string);
	status_t AddPoint(const char* name, BPoint point);

	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindPointer(const char* name, void** pointer) const;
	status_t FindString(const char* name, const char** string) const;
	status_t FindPoint(const char* name, BPoint* point) const;

	status_t ReplaceInt32(const char* name, int32 value);
	status_t RemoveName(const char* name);
	status_t MakeEmpty();
	bool IsEmpty() const;
	bool HasField(const char* name, type_code type = B_ANY_TYPE) const;

	// The index-th field (in the order the names were first added) matching `type`
	// (B_ANY_TYPE for any): its name, type and number of values.
	status_t GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
		int32* countFound = NULL) const;
	int32 CountNames(type_code type) const;

private:
	using Value = std::variant<int32, int64, bool, float, const void*, std::string, BPoint>;
	struct Field {
		std::string name;
		type_code type;
		std::vector<Value> values;
	};

	const Field* FindField(const char* name) const;
	Field* FindField(const char* name);
	template <typename T>
	status_t AddValue(const char* name, type_code type, T value);
	template <typename T>
	status_t FindValue(const char* name, type_code type, int32 index, T* value) const;

	std::vector<Field> m_fields;
};

#endif  // _MESSAGE_H
