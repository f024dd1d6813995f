// Handlers, the looper's own thread, and invokers delivering through it.
#include <Handler.h>
#include <Invoker.h>
#include <Looper.h>
#include <Message.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records what it receives and how: on which thread, with the looper locked,
// and whether another delivery was under way at the same time.
class Recorder : public BHandler {
public:
	explicit Recorder(uint32 handled = 0) : BHandler("recorder"), m_handled(handled) {}

	void MessageReceived(BMessage* message) override
	{
		if (m_handled != 0 && message->what != m_handled) {
			BHandler::MessageReceived(message);
			return;
		}
		if (m_inside.fetch_add(1) != 0)
			m_overlapped = true;
		std::lock_guard<std::mutex> guard(m_mutex);
		m_threads.push_back(std::this_thread::get_id());
		m_lockedOnDelivery.push_back(Looper() == nullptr || Looper()->IsLocked());
		m_messages.push_back(*message);
		m_inside.fetch_sub(1);
	}

	std::vector<BMessage> Messages()
	{
		std::lock_guard<std::mutex> guard(m_mutex);
		return m_messages;
	}
	std::vector<std::thread::id> Threads()
	{
		std::lock_guard<std::mutex> guard(m_mutex);
		return m_threads;
	}
	std::vector<bool> Locked()
	{
		std::lock_guard<std::mutex> guard(m_mutex);
		return m_lockedOnDelivery;
	}
	bool Overlapped() const { return m_overlapped; }

private:
	uint32 m_handled;
	std::mutex m_mutex;
	std::vector<BMessage> m_messages;
	std::vector<std::thread::id> m_threads;
	std::vector<bool> m_lockedOnDelivery;
	std::atomic<int> m_inside{0};
	std::atomic<bool> m_overlapped{false};
};

// Holds the looper's thread inside one message until released, so tests can
// act while messages wait in the queue.
class Gate : public BHandler {
public:
	void MessageReceived(BMessage*) override
	{
		std::unique_lock<std::mutex> guard(m_mutex);
		m_entered = true;
		m_changed.notify_all();
		m_changed.wait(guard, [this] { return m_open; });
	}
	void WaitEntered()
	{
		std::unique_lock<std::mutex> guard(m_mutex);
		m_changed.wait(guard, [this] { return m_entered; });
	}
	void Open()
	{
		std::lock_guard<std::mutex> guard(m_mutex);
		m_open = true;
		m_changed.notify_all();
	}

private:
	std::mutex m_mutex;
	std::condition_variable m_changed;
	bool m_entered = false;
	bool m_open = false;
};

int32
IntField(const BMessage& message, const char* name)
{
	int32 value = -1;
	EXPECT_EQ(message.FindInt32(name, &value), B_OK) << name;
	return value;
}

TEST(LooperTest, DeliversInOrderOnItsOwnThreadWithTheLooperLocked)
{
	BLooper looper("window");
	Recorder recorder;
	looper.AddHandler(&recorder);
	ASSERT_EQ(looper.Run(), B_OK);
	EXPECT_EQ(looper.Run(), B_ERROR);
	EXPECT_TRUE(looper.IsRunning());

	// Two posting threads: deliveries must still come one at a time.
	auto post = [&](int32 base) {
		for (int32 i = 0; i < 200; ++i) {
			BMessage message('seq ');
			message.AddInt32("n", base + i);
			ASSERT_EQ(looper.PostMessage(&message, &recorder), B_OK);
		}
	};
	std::thread a(post, 0), b(post, 1000);
	a.join();
	b.join();
	looper.WaitForIdle();

	const auto messages = recorder.Messages();
	ASSERT_EQ(messages.size(), 400u);
	EXPECT_FALSE(recorder.Overlapped());
	int32 lastA = -1, lastB = 999;
	for (const BMessage& message : messages) {
		const int32 n = IntField(message, "n");
		int32& last = n < 1000 ? lastA : lastB;
		EXPECT_EQ(n, last + 1) << "messages from one poster arrive in posting order";
		last = n;
	}
	for (std::thread::id id : recorder.Threads()) {
		EXPECT_EQ(id, looper.Thread());
		EXPECT_NE(id, std::this_thread::get_id());
	}
	for (bool locked : recorder.Locked())
		EXPECT_TRUE(locked);
	looper.Quit();
	EXPECT_FALSE(looper.IsRunning());
}

TEST(LooperTest, PostMessageTakesACopy)
{
	BLooper looper;
	Recorder recorder;
	looper.AddHandler(&recorder);
	looper.Run();
	{
		BMessage message('mInv');
		message.AddInt32("interval", 30);
		looper.PostMessage(&message, &recorder);
		message.ReplaceInt32("interval", 300);
	}  // the original is gone before delivery may happen
	looper.WaitForIdle();
	const auto messages = recorder.Messages();
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].what, uint32('mInv'));
	EXPECT_EQ(IntField(messages[0], "interval"), 30);
}

TEST(LooperTest, RefusesForeignHandlersAndNullMessages)
{
	BLooper looper;
	Recorder stranger;
	BMessage message('x   ');
	EXPECT_EQ(looper.PostMessage(&message, &stranger), B_BAD_VALUE);
	EXPECT_EQ(looper.PostMessage(nullptr), B_BAD_VALUE);
}

TEST(LooperTest, QuitDeliversWhatWasPostedThenJoins)
{
	BLooper looper;
	Gate gate;
	Recorder recorder;
	looper.AddHandler(&gate);
	looper.AddHandler(&recorder);
	// Posted before Run: held until the thread starts.
	BMessage first('1st ');
	looper.PostMessage(&first, &gate);
	looper.Run();
	gate.WaitEntered();
	for (int i = 0; i < 5; ++i)
		looper.PostMessage('more');
	BMessage last('last');
	looper.PostMessage(&last, &recorder);
	std::thread opener([&] {
		std::this_thread::sleep_for(20ms);
		gate.Open();
	});
	looper.Quit();
	opener.join();
	EXPECT_FALSE(looper.IsRunning());
	ASSERT_EQ(recorder.Messages().size(), 1u);
	EXPECT_EQ(recorder.Messages()[0].what, uint32('last'));
	EXPECT_EQ(looper.PostMessage('late'), B_ERROR);
}

TEST(LooperTest, QuitWhileTheCallerHoldsTheLockDoesNotDeadlock)
{
	BLooper looper;
	Recorder recorder;
	looper.AddHandler(&recorder);
	looper.Run();
	looper.Lock();
	BMessage message('pend');
	looper.PostMessage(&message, &recorder);
	looper.Quit();  // the pending message needs the lock to be delivered
	EXPECT_TRUE(looper.IsLocked()) << "the caller's hold is given back";
	looper.Unlock();
	EXPECT_EQ(recorder.Messages().size(), 1u);
}

TEST(LooperHandlerTest, UnhandledMessagesGoToTheNextHandlerElseAreDropped)
{
	BLooper looper;
	Recorder parent;
	Recorder child('mine');  // handles only 'mine'
	looper.AddHandler(&parent);
	looper.AddHandler(&child);
	child.SetNextHandler(&parent);
	EXPECT_EQ(child.NextHandler(), &parent);
	looper.Run();

	BMessage mine('mine'), other('othr');
	looper.PostMessage(&mine, &child);
	looper.PostMessage(&other, &child);
	looper.WaitForIdle();
	ASSERT_EQ(child.Messages().size(), 1u);
	EXPECT_EQ(child.Messages()[0].what, uint32('mine'));
	ASSERT_EQ(parent.Messages().size(), 1u);
	EXPECT_EQ(parent.Messages()[0].what, uint32('othr'));

	// With no next handler at all the message is dropped.
	BHandler alone("alone");
	BMessage dropped('drop');
	alone.MessageReceived(&dropped);
	looper.Quit();
}

TEST(LooperHandlerTest, RemovedOrDeletedHandlerGetsNoQueuedMessages)
{
	BLooper looper;
	Recorder kept;
	looper.AddHandler(&kept);
	auto removed = std::make_unique<Recorder>();
	auto deleted = std::make_unique<Recorder>();
	looper.AddHandler(removed.get());
	looper.AddHandler(deleted.get());
	EXPECT_EQ(deleted->Looper(), &looper);

	// Queued before the thread runs, so nothing is delivered until Run.
	BMessage note('note');
	looper.PostMessage(&note, removed.get());
	looper.PostMessage(&note, deleted.get());
	looper.PostMessage(&note, &kept);
	EXPECT_TRUE(looper.RemoveHandler(removed.get()));
	EXPECT_EQ(removed->Looper(), nullptr);
	EXPECT_FALSE(looper.RemoveHandler(removed.get()));
	deleted.reset();

	looper.Run();
	looper.WaitForIdle();
	EXPECT_TRUE(removed->Messages().empty());
	EXPECT_EQ(kept.Messages().size(), 1u);
	EXPECT_EQ(looper.PostMessage(&note, removed.get()), B_BAD_VALUE);
	looper.Quit();
}

class NamedInvoker : public BInvoker {
public:
	using BInvoker::BInvoker;
	const void* InvokeSource() const override { return &m_name; }
	const int* SourceId() const { return &m_name; }

private:
	int m_name = 0;
};

TEST(LooperInvokerTest, PostsACopyWithWhenAndSourceToTheTargetsLooper)
{
	BLooper looper;
	Recorder target;
	looper.AddHandler(&target);
	looper.Run();

	BMessage* message = new BMessage('mTyp');
	message->AddInt32("index", 5);
	NamedInvoker invoker(message, &target);
	EXPECT_EQ(invoker.Command(), uint32('mTyp'));
	BLooper* targetLooper = nullptr;
	EXPECT_EQ(invoker.Target(&targetLooper), &target);
	EXPECT_EQ(targetLooper, &looper);

	ASSERT_EQ(invoker.Invoke(), B_OK);
	ASSERT_EQ(invoker.Invoke(), B_OK);
	looper.WaitForIdle();

	const auto messages = target.Messages();
	ASSERT_EQ(messages.size(), 2u);
	for (const BMessage& received : messages) {
		EXPECT_EQ(IntField(received, "index"), 5);
		void* source = nullptr;
		ASSERT_EQ(received.FindPointer("source", &source), B_OK);
		EXPECT_EQ(source, invoker.SourceId());
		int64 when = 0;
		EXPECT_EQ(received.FindInt64("when", &when), B_OK);
		type_code type = 0;
		int32 count = 0;
		received.GetInfo(B_POINTER_TYPE, 0, nullptr, &type, &count);
		EXPECT_EQ(count, 1) << "one source per invocation";
	}
	for (std::thread::id id : target.Threads())
		EXPECT_EQ(id, looper.Thread());
	EXPECT_FALSE(invoker.Message()->HasField("when")) << "the invoker's own message is untouched";
	looper.Quit();
}

TEST(LooperInvokerTest, CallsATargetWithoutALooperDirectly)
{
	Recorder target;
	BInvoker invoker(new BMessage('mInv'), &target);
	BMessage other('othr');
	ASSERT_EQ(invoker.Invoke(&other), B_OK);
	const auto messages = target.Messages();
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].what, uint32('othr'));
	EXPECT_EQ(target.Threads()[0], std::this_thread::get_id());
	void* source = nullptr;
	ASSERT_EQ(messages[0].FindPointer("source", &source), B_OK);
	EXPECT_EQ(source, static_cast<void*>(&invoker));
}

TEST(LooperInvokerTest, FindsTheLooperAttachedAfterSetTarget)
{
	Recorder target;
	BInvoker invoker(new BMessage('late'), &target);
	BLooper looper;
	looper.AddHandler(&target);
	looper.Run();
	ASSERT_EQ(invoker.Invoke(), B_OK);
	looper.WaitForIdle();
	ASSERT_EQ(target.Threads().size(), 1u);
	EXPECT_EQ(target.Threads()[0], looper.Thread());
	looper.Quit();
}

TEST(LooperInvokerTest, FailsWithoutMessageOrTarget)
{
	Recorder target;
	BInvoker noMessage(nullptr, &target);
	EXPECT_EQ(noMessage.Invoke(), B_BAD_VALUE);
	BInvoker noTarget(new BMessage('none'), nullptr);
	EXPECT_EQ(noTarget.Invoke(), B_BAD_VALUE);
	BLooper looper;
	EXPECT_EQ(noTarget.SetTarget(&target, &looper), B_BAD_VALUE) << "handler not in that looper";
}

}  // namespace
