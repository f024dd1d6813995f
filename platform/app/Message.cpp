// Messages: a command code and named fields, each holding one or more values of
// a single type. Pointers returned by FindString stay valid until a value is
// added to that field or the field is removed.
#include <Message.h>

#include <utility>

BMessage::BMessage() : what(0) {}

BMessage::BMessage(uint32 command) : what(command) {}

BMessage::BMessage(const BMessage& other) = default;

BMessage& BMessage::operator=(const BMessage& other) = default;

BMessage::~BMessage() = default;

const BMessage::Field*
BMessage::FindField(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (const Field& field : m_fields) {
		if (field.name == name)
			return &field;
	}
	return nullptr;
}

BMessage::Field*
BMessage::FindField(const char* name)
{
	return const_cast<Field*>(std::as_const(*this).FindField(name));
}

template <typename T>
status_t
BMessage::AddValue(const char* name, type_code type, T value)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	Field* existing = FindField(name);
	if (existing == nullptr) {
		m_fields.push_back(Field{name, type, {Value(std::move(value))}});
		return B_OK;
	}
	// A name holds values of one type only.
	if (existing->type != type)
		return B_BAD_TYPE;
	existing->values.emplace_back(std::move(value));
	return B_OK;
}

template <typename T>
status_t
BMessage::FindValue(const char* name, type_code type, int32 index, T* value) const
{
	if (name == nullptr || value == nullptr)
		return B_BAD_VALUE;
	const Field* field = FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || size_t(index) >= field->values.size())
		return B_BAD_INDEX;
	*value = std::get<T>(field->values[size_t(index)]);
	return B_OK;
}

status_t
BMessage::AddInt32(const char* name, int32 value)
{
	return AddValue(name, B_INT32_TYPE, value);
}

status_t
BMessage::AddInt64(const char* name, int64 value)
{
	return AddValue(name, B_INT64_TYPE, value);
}

status_t
BMessage::AddBool(const char* name, bool value)
{
	return AddValue(name, B_BOOL_TYPE, value);
}

status_t
BMessage::AddFloat(const char* name, float value)
{
	return AddValue(name, B_FLOAT_TYPE, value);
}

status_t
BMessage::AddPointer(const char* name, const void* pointer)
{
	return AddValue(name, B_POINTER_TYPE, pointer);
}

status_t
BMessage::AddString(const char* name, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	return AddValue(name, B_STRING_TYPE, std::string(string));
}

status_t
BMessage::AddPoint(const char* name, BPoint point)
{
	return AddValue(name, B_POINT_TYPE, point);
}

status_t
BMessage::FindInt32(const char* name, int32* value) const
{
	return FindInt32(name, 0, value);
}

status_t
BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	return FindValue(name, B_INT32_TYPE, index, value);
}

status_t
BMessage::FindInt64(const char* name, int64* value) const
{
	return FindValue(name, B_INT64_TYPE, 0, value);
}

status_t
BMessage::FindBool(const char* name, bool* value) const
{
	return FindValue(name, B_BOOL_TYPE, 0, value);
}

status_t
BMessage::FindFloat(const char* name, float* value) const
{
	return FindValue(name, B_FLOAT_TYPE, 0, value);
}

status_t
BMessage::FindPointer(const char* name, void** pointer) const
{
	if (pointer == nullptr)
		return B_BAD_VALUE;
	const void* found = nullptr;
	const status_t status = FindValue(name, B_POINTER_TYPE, 0, &found);
	if (status == B_OK)
		*pointer = const_cast<void*>(found);
	return status;
}

status_t
BMessage::FindString(const char* name, const char** string) const
{
	if (name == nullptr || string == nullptr)
		return B_BAD_VALUE;
	const Field* field = FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (field->type != B_STRING_TYPE)
		return B_BAD_TYPE;
	*string = std::get<std::string>(field->values.front()).c_str();
	return B_OK;
}

status_t
BMessage::FindPoint(const char* name, BPoint* point) const
{
	return FindValue(name, B_POINT_TYPE, 0, point);
}

status_t
BMessage::ReplaceInt32(const char* name, int32 value)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	Field* field = FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (field->type != B_INT32_TYPE)
		return B_BAD_TYPE;
	field->values.front() = value;
	return B_OK;
}

status_t
BMessage::RemoveName(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
		if (it->name == name) {
			m_fields.erase(it);
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}

status_t
BMessage::MakeEmpty()
{
	m_fields.clear();
	return B_OK;
}

bool
BMessage::IsEmpty() const
{
	return m_fields.empty();
}

bool
BMessage::HasField(const char* name, type_code type) const
{
	const Field* field = FindField(name);
	return field != nullptr && (type == B_ANY_TYPE || field->type == type);
}

status_t
BMessage::GetInfo(
	type_code type, int32 index, const char** nameFound, type_code* typeFound, int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	int32 matching = 0;
	for (const Field& field : m_fields) {
		if (type != B_ANY_TYPE && field.type != type)
			continue;
		if (matching++ != index)
			continue;
		if (nameFound != nullptr)
			*nameFound = field.name.c_str();
		if (typeFound != nullptr)
			*typeFound = field.type;
		if (countFound != nullptr)
			*countFound = int32(field.values.size());
		return B_OK;
	}
	// No field of the type at all is a type error; too few of them, an index error.
	return matching == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

int32
BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const Field& field : m_fields) {
		if (type == B_ANY_TYPE || field.type == type)
			++count;
	}
	return count;
}
