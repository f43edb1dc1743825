/*
 * Provides in-process MIDI ports. Callers add named input and output ports, open them through the
 * backend interface, and push input messages in with deliver. Output ports call their Receiver
 * directly on the sending thread, while input messages are queued and handed by one delivery
 * thread to every started VirtualInput on that port. All shared state sits in a Core held by
 * shared_ptr from the backend, the thread and every open handle, so handles may outlive port
 * removal. A removed port is marked dead, and its handles then drop sends and report failure.
 */
#include <simulator/VirtualMidiBackend.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace dexlin::sim
{

struct Port
{
    // name may repeat; identifier is unique and is what openInput and openOutput search for.
    juce::String name, identifier;
    bool isInput = false;
    // Set false when the port is removed; handles still holding the Port see this and stop
    // working.
    bool alive = true; // guarded by Core::lock
    VirtualMidiBackend::Receiver receiver;
};

class VirtualInput;

struct VirtualMidiBackend::Core
{
    mutable std::mutex lock; // ports, open handles, fail set, queue
    std::vector<std::shared_ptr<Port>> ports;
    // Port names whose open must fail.
    std::set<juce::String> failing;
    int nextId = 1;
    // When false, hasFailed stays false even for a removed port.
    bool failureReported = true;

    // Raw pointers to live inputs; each VirtualInput adds itself on construction and removes
    // itself in its destructor.
    std::vector<VirtualInput*> openInputs;
    // Per-port tally of open handles. Entries are never removed, so a removed port's count still
    // shows in getOpenCount.
    std::vector<std::pair<std::shared_ptr<Port>, int>> openCounts;

    // Held while a callback runs, so that stopping an input waits for a delivery in
    // progress and none follows it.
    std::mutex deliveryLock;

    std::condition_variable wake, idle;
    std::deque<std::pair<std::shared_ptr<Port>, juce::MidiMessage>> queue;
    // True from popping a message until its callbacks have returned, so waitUntilDelivered does
    // not return mid-delivery.
    bool delivering = false;
    bool quit = false;

    std::shared_ptr<Port> findById (const juce::String& id, bool input)
    {
        // Finds a port by identifier and direction, skipping removed ones.
        for (auto& p : ports)
            if (p->identifier == id && p->isInput == input && p->alive)
                return p;
        return {};
    }

    void countOpen (const std::shared_ptr<Port>& port, int delta)
    {
        for (auto& c : openCounts)
            if (c.first == port)
            {
                c.second += delta;
                return;
            }
        // The first open of a port adds its entry with delta as the count.
        openCounts.emplace_back (port, delta);
    }

    void run();
};

class VirtualInput final : public dexlin::MidiBackendInput
{
public:
    VirtualInput (std::shared_ptr<VirtualMidiBackend::Core> c, std::shared_ptr<Port> p, juce::MidiInputCallback* cb)
        : core (std::move (c)), port (std::move (p)), callback (cb)
    {
        // The input is registered before it is started, so deliveries ignore it until start sets
        // started.
        std::lock_guard<std::mutex> g (core->lock);
        core->openInputs.push_back (this);
        core->countOpen (port, 1);
    }

    ~VirtualInput() override
    {
        // stop takes deliveryLock, so it waits for any callback in progress. After it returns, the
        // delivery thread sees started false and no longer picks this input before the pointer
        // leaves openInputs.
        stop();
        std::lock_guard<std::mutex> g (core->lock);
        core->openInputs.erase (std::remove (core->openInputs.begin(), core->openInputs.end(), this),
                                core->openInputs.end());
        core->countOpen (port, -1);
    }

    void start() override
    {
        std::lock_guard<std::mutex> g (core->deliveryLock);
        started = true;
    }

    void stop() override
    {
        std::lock_guard<std::mutex> g (core->deliveryLock);
        started = false;
    }

    bool hasFailed() const override
    {
        std::lock_guard<std::mutex> g (core->lock);
        // Reports failure only when the port has been removed and failure reporting is on.
        return core->failureReported && ! port->alive;
    }

    std::shared_ptr<VirtualMidiBackend::Core> core;
    std::shared_ptr<Port> port;
    juce::MidiInputCallback* callback;
    bool started = false; // guarded by deliveryLock
};

class VirtualOutput final : public dexlin::MidiBackendOutput
{
public:
    VirtualOutput (std::shared_ptr<VirtualMidiBackend::Core> c, std::shared_ptr<Port> p)
        : core (std::move (c)), port (std::move (p))
    {
        std::lock_guard<std::mutex> g (core->lock);
        core->countOpen (port, 1);
    }

    ~VirtualOutput() override
    {
        std::lock_guard<std::mutex> g (core->lock);
        core->countOpen (port, -1);
    }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        // The receiver is copied under the lock and called after the lock is released. This lets a
        // receiver call back into the backend without taking the non-recursive lock twice.
        VirtualMidiBackend::Receiver receiver;
        {
            std::lock_guard<std::mutex> g (core->lock);
            // Sends to a removed port are dropped without notice.
            if (! port->alive)
                return;
            receiver = port->receiver;
        }
        if (receiver)
            receiver (message);
    }

    bool hasFailed() const override
    {
        std::lock_guard<std::mutex> g (core->lock);
        return core->failureReported && ! port->alive;
    }

private:
    std::shared_ptr<VirtualMidiBackend::Core> core;
    std::shared_ptr<Port> port;
};

void VirtualMidiBackend::Core::run()
{
    // Runs on deliveryThread for the backend's lifetime, handling one queued message at a time.
    std::unique_lock<std::mutex> l (lock);

    for (;;)
    {
        wake.wait (l, [this] { return quit || ! queue.empty(); });
        // Quit ends the loop even when messages are left in the queue.
        if (quit)
            return;

        auto item = std::move (queue.front());
        queue.pop_front();
        delivering = true;

        // Lock order: deliveryLock before lock. Take the delivery lock first, then
        // look up the inputs that are started on this port.
        l.unlock();
        {
            // Held through the callbacks, so a callback must not start or stop an input, because
            // that would take this lock again on the same thread.
            std::lock_guard<std::mutex> d (deliveryLock);
            std::vector<VirtualInput*> targets;
            {
                std::lock_guard<std::mutex> g (lock);
                // Targets are collected under lock and called after it is released, so callbacks
                // may call deliver or other backend methods.
                if (item.first->alive)
                    for (auto* in : openInputs)
                        if (in->port == item.first && in->started)
                            targets.push_back (in);
            }
            for (auto* in : targets)
                in->callback->handleIncomingMidiMessage (nullptr, item.second);
        }
        l.lock();

        delivering = false;
        // Idle is signalled only when nothing is left to deliver.
        if (queue.empty())
            idle.notify_all();
    }
}

//==============================================================================
VirtualMidiBackend::VirtualMidiBackend() : core (std::make_shared<Core>())
{
    // The thread holds its own shared_ptr to the core.
    deliveryThread = std::thread ([c = core] { c->run(); });
}

VirtualMidiBackend::~VirtualMidiBackend()
{
    {
        std::lock_guard<std::mutex> g (core->lock);
        // Setting quit wakes the delivery thread and any caller of waitUntilDelivered; join then
        // waits for a delivery in progress to finish.
        core->quit = true;
        core->wake.notify_all();
        core->idle.notify_all();
    }
    deliveryThread.join();
}

void VirtualMidiBackend::addInputPort (const juce::String& name)
{
    std::lock_guard<std::mutex> g (core->lock);
    auto p = std::make_shared<Port>();
    p->name = name;
    // Identifiers share one counter across both directions: a first input gets virtual-in:1, and
    // an output added next gets virtual-out:2.
    p->identifier = "virtual-in:" + juce::String (core->nextId++);
    p->isInput = true;
    core->ports.push_back (std::move (p));
}

void VirtualMidiBackend::addOutputPort (const juce::String& name, Receiver receiver)
{
    std::lock_guard<std::mutex> g (core->lock);
    auto p = std::make_shared<Port>();
    p->name = name;
    p->identifier = "virtual-out:" + juce::String (core->nextId++);
    p->receiver = std::move (receiver);
    core->ports.push_back (std::move (p));
}

static void removePorts (VirtualMidiBackend::Core& core, const juce::String& name, bool input)
{
    std::lock_guard<std::mutex> g (core.lock);
    auto& ports = core.ports;
    // Every port with this name and direction is marked dead, then all dead ports leave the list.
    // Handles holding such a Port still see alive as false.
    for (auto& p : ports)
        if (p->name == name && p->isInput == input)
            p->alive = false;
    ports.erase (std::remove_if (ports.begin(), ports.end(), [] (auto& p) { return ! p->alive; }), ports.end());
}

void VirtualMidiBackend::removeInputPort (const juce::String& name)
{
    removePorts (*core, name, true);
}

void VirtualMidiBackend::removeOutputPort (const juce::String& name)
{
    removePorts (*core, name, false);
}

void VirtualMidiBackend::setFailureReported (bool reported)
{
    std::lock_guard<std::mutex> g (core->lock);
    core->failureReported = reported;
}

void VirtualMidiBackend::setOpenFails (const juce::String& name, bool fails)
{
    std::lock_guard<std::mutex> g (core->lock);
    // Names in this set make openInput and openOutput return null; the set is checked only at open
    // time.
    if (fails)
        core->failing.insert (name);
    else
        core->failing.erase (name);
}

bool VirtualMidiBackend::deliver (const juce::String& inputPortName, const juce::MidiMessage& message)
{
    std::lock_guard<std::mutex> g (core->lock);
    bool any = false;
    // Queues one copy per input port with this name, so two ports sharing a name each get the
    // message. Returns false if no port matches.
    for (auto& p : core->ports)
        if (p->isInput && p->name == inputPortName)
        {
            core->queue.emplace_back (p, message);
            any = true;
        }
    if (any)
        core->wake.notify_all();
    return any;
}

void VirtualMidiBackend::waitUntilDelivered()
{
    std::unique_lock<std::mutex> l (core->lock);
    // Also returns once the destructor sets quit.
    core->idle.wait (l, [this] { return core->quit || (core->queue.empty() && ! core->delivering); });
}

int VirtualMidiBackend::getOpenCount (const juce::String& name) const
{
    std::lock_guard<std::mutex> g (core->lock);
    int n = 0;
    // Sums over every port with this name, including removed ones still in openCounts.
    for (auto& c : core->openCounts)
        if (c.first->name == name)
            n += c.second;
    return n;
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiBackend::getInputDevices()
{
    std::lock_guard<std::mutex> g (core->lock);
    juce::Array<juce::MidiDeviceInfo> list;
    for (auto& p : core->ports)
        if (p->isInput)
            list.add ({ p->name, p->identifier });
    return list;
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiBackend::getOutputDevices()
{
    std::lock_guard<std::mutex> g (core->lock);
    juce::Array<juce::MidiDeviceInfo> list;
    for (auto& p : core->ports)
        if (! p->isInput)
            list.add ({ p->name, p->identifier });
    return list;
}

std::unique_ptr<dexlin::MidiBackendInput> VirtualMidiBackend::openInput (const juce::String& identifier,
                                                                       juce::MidiInputCallback* callback)
{
    std::shared_ptr<Port> port;
    {
        std::lock_guard<std::mutex> g (core->lock);
        port = core->findById (identifier, true);
        // A missing port, a null callback or a name in the failing set gives no handle.
        if (port == nullptr || callback == nullptr || core->failing.count (port->name) != 0)
            return {};
    }
    // Built after the lock is released, because the VirtualInput constructor takes the lock
    // itself.
    return std::make_unique<VirtualInput> (core, std::move (port), callback);
}

std::unique_ptr<dexlin::MidiBackendOutput> VirtualMidiBackend::openOutput (const juce::String& identifier)
{
    std::shared_ptr<Port> port;
    {
        std::lock_guard<std::mutex> g (core->lock);
        port = core->findById (identifier, false);
        if (port == nullptr || core->failing.count (port->name) != 0)
            return {};
    }
    return std::make_unique<VirtualOutput> (core, std::move (port));
}

} // namespace dexlin::sim
